/*
 * Translates one stage's SPIR-V into GLSL 4.50 through a SPIRV-Cross session. For each resource it
 * records a ProgramBinding that ties the D3D register slot to the GL binding or unit drawn from
 * the caller's BindingCounters, so stages sharing those counters get distinct numbers. Inputs take
 * the locations of the upstream outputs with the same semantic, and the stage's own outputs are
 * collected in the same form. Constant buffers get HLSL packing, possibly by flattening them to
 * vec4 arrays, and generateStageGlsl tries three packing strategies, keeping the first that
 * compiles.
 */
#include "platform/gfx/glsl_generator.hpp"

#include <regex>

#include "platform/gfx/hlsl_layout.hpp"
#include "platform/gfx/shader_reflection.hpp"
#include "platform/gfx/spirv_cross_session.hpp"

namespace tavro::gfx {
namespace {

// Indexed by stageIndex, so the entries follow the ShaderStage order Vertex, Hull, Domain,
// Geometry, Pixel, Compute.
const char* stagePrefix(ShaderStage s) {
    static const char* prefixes[] = {"vs", "hs", "ds", "gs", "ps", "cs"};
    return prefixes[stageIndex(s)];
}

// GLSL reserves names with "__" or a "gl_" start; resource names become `<stage>_<id>_<name>`.
std::string glslName(ShaderStage stage, unsigned id, const std::string& name) {
    // Every character other than a letter or digit becomes '_', and runs of '_' collapse into one,
    // including a '_' right after the prefix. For Pixel, id 7 and "g__Tex.x" this gives
    // "ps_7_g_Tex_x". The id keeps names apart even when two resources clean to the same text.
    std::string out = std::string(stagePrefix(stage)) + "_" + std::to_string(id) + "_";
    for (char c : name) {
        bool ok = std::isalnum(static_cast<unsigned char>(c));
        char put = ok ? c : '_';
        if (put == '_' && !out.empty() && out.back() == '_') continue;
        out += put;
    }
    return out;
}

void setOptions(spvc_compiler c) {
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(c, &options);
    // Desktop GLSL 4.50 (not ES), with GL rather than Vulkan semantics.
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    // SV_InstanceID counts from 0 whatever the base instance, as in D3D.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SUPPORT_NONZERO_BASE_INSTANCE, SPVC_FALSE);
    spvc_compiler_install_compiler_options(c, options);
}

void placeInputs(SpirvCrossSession& s, const std::vector<SignatureElement>* upstream) {
    // With no upstream signature, the locations the SPIR-V already carries are kept.
    if (!upstream) return;
    spvc_compiler c = s.compiler();
    std::uint32_t spare = 0;
    // Unmatched inputs are numbered from one past the highest upstream location so they collide
    // with none of them. Upstream locations 0, 1 and 3 give spare 4, and two unmatched inputs then
    // take 4 and 5.
    for (const SignatureElement& e : *upstream) spare = std::max(spare, e.location + 1);
    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
        if (spvc_compiler_has_decoration(c, r.id, SpvDecorationBuiltIn)) continue;
        const char* semantic = spvc_compiler_get_decoration_string(c, r.id, SpvDecorationUserSemantic);
        // Matching uses the normalised semantic when SPIR-V carries one, else the variable's name.
        // The patch flag must agree too, so a per-patch input and a per-vertex input with the same
        // semantic stay apart.
        std::string name = normaliseSemantic(semantic && *semantic ? semantic : r.name);
        bool patch = spvc_compiler_has_decoration(c, r.id, SpvDecorationPatch);
        std::uint32_t location = spare;
        bool found = false;
        for (const SignatureElement& e : *upstream) {
            if (e.semantic == name && e.patch == patch) {
                location = e.location;
                found = true;
                break;
            }
        }
        if (!found) ++spare;  // read but never written: undefined, as in D3D
        spvc_compiler_set_decoration(c, r.id, SpvDecorationLocation, location);
    }
}

// Records each non-built-in output's normalised semantic, location and patch flag, which is the
// form placeInputs reads as its upstream list.
void collectOutputs(SpirvCrossSession& s, std::vector<SignatureElement>& outputs) {
    spvc_compiler c = s.compiler();
    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
        if (spvc_compiler_has_decoration(c, r.id, SpvDecorationBuiltIn)) continue;
        const char* semantic = spvc_compiler_get_decoration_string(c, r.id, SpvDecorationUserSemantic);
        outputs.push_back({normaliseSemantic(semantic && *semantic ? semantic : r.name),
                           spvc_compiler_get_decoration(c, r.id, SpvDecorationLocation),
                           spvc_compiler_has_decoration(c, r.id, SpvDecorationPatch) != 0});
    }
}

// A flattened constant buffer's GL name and binding, kept so bindFlattenedBlocks can attach that
// binding after compilation.
struct FlattenedBlock {
    std::string name;
    std::uint16_t binding;
};

// Gives a constant buffer HLSL offsets; a block GLSL cannot then express is flattened to
// a vec4 array (bound as a std140 block after generation) so the engine's bytes bind unchanged.
bool applyHlslOffsets(spvc_compiler c, const spvc_reflected_resource& r) {
    // Without HLSL offsets for this type nothing is touched and false is returned. Otherwise each
    // member whose current offset differs is redecorated, and any such difference makes the block
    // count as changed.
    auto offsets = hlslConstantBufferOffsets(c, r.base_type_id);
    if (!offsets) return false;
    spvc_type t = spvc_compiler_get_type_handle(c, r.base_type_id);
    bool changed = false;
    for (unsigned i = 0; i < offsets->size(); ++i) {
        unsigned now = 0;
        spvc_compiler_type_struct_member_offset(c, t, i, &now);
        if (now != (*offsets)[i]) {
            spvc_compiler_set_member_decoration(c, r.base_type_id, i, SpvDecorationOffset, (*offsets)[i]);
            changed = true;
        }
    }
    return changed;
}

std::string bindFlattenedBlocks(std::string source, const std::vector<FlattenedBlock>& blocks) {
    for (const FlattenedBlock& b : blocks) {
        // The pattern expects a flattened block as a bare `uniform vec4 name[N];` and rewrites it
        // into a std140 block at the recorded binding, keeping N through $1 and the array's name
        // so the shader body still compiles. The name needs no escaping because glslName leaves
        // only letters, digits and '_'.
        std::regex declaration("uniform vec4 " + b.name + "\\[(\\d+)\\];");
        source = std::regex_replace(source, declaration,
                                    "layout(binding = " + std::to_string(b.binding) + ", std140) uniform " + b.name +
                                        "_block { vec4 " + b.name + "[$1]; };");
    }
    return source;
}

// How constant buffers get HLSL's packing: flatten the blocks whose offsets had to change,
// flatten every block (a vector straddling where GLSL cannot place it), or keep glslang's.
enum class ConstantLayout { FlattenChanged, FlattenAll, Compiler };

// The first attribute location the vertex shader's own inputs leave free.
std::uint32_t firstFreeInputLocation(const ShaderBytecode& bytecode) {
    // One past the highest reflected input location, or 0 when there are none; inputs at 0 and 2
    // give 3.
    std::uint32_t free = 0;
    for (const SignatureElement& input : bytecode.reflection.inputs) free = std::max(free, input.location + 1);
    return free;
}

bool generate(const ShaderBytecode& bytecode, const std::vector<SignatureElement>* upstream,
              const ShaderBytecode* hull, BindingCounters& counters, StageGlsl& out, ConstantLayout constantLayout,
              bool instanceStreams) {
    SpirvCrossSession s(bytecode.spirv, SPVC_BACKEND_GLSL);
    if (!s.valid()) {
        out.error = s.error();
        return false;
    }
    spvc_compiler c = s.compiler();
    setOptions(c);
    ShaderStage stage = bytecode.stage;
    placeInputs(s, upstream);
    // HLSL declares the tessellation modes on the hull shader, but GLSL declares them in the
    // evaluation stage, so the domain stage copies its hull's modes.
    if (hull && stage == ShaderStage::Domain) {
        for (std::uint32_t mode : hull->reflection.tessellationModes) {
            spvc_compiler_set_execution_mode(c, static_cast<SpvExecutionMode>(mode));
        }
    }

    std::vector<FlattenedBlock> flattened;
    std::vector<InstanceStreamCandidate> streamCandidates;
    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
        // The SPIR-V binding encodes the D3D register, which becomes the ProgramBinding's slot;
        // the GL binding is the next number from the shared counter.
        std::uint32_t slot = registerOfBinding(spvc_compiler_get_decoration(c, r.id, SpvDecorationBinding));
        std::uint16_t binding = counters.uniformBuffers++;
        std::string name = glslName(stage, r.id, r.name);
        // The block type takes the cleaned name and the variable takes it with a `_v` suffix, so
        // the two never clash.
        spvc_compiler_set_name(c, r.base_type_id, name.c_str());
        spvc_compiler_set_name(c, r.id, (name + "_v").c_str());
        spvc_compiler_set_decoration(c, r.id, SpvDecorationBinding, binding);
        // The Compiler layout never calls applyHlslOffsets, so glslang's offsets stand.
        // FlattenChanged flattens only blocks whose offsets changed, and FlattenAll flattens every
        // block. A block that fails to flatten is left out of the rewrite list but is still
        // recorded.
        bool changed = constantLayout != ConstantLayout::Compiler && applyHlslOffsets(c, r);
        if (changed || constantLayout == ConstantLayout::FlattenAll) {
            if (spvc_compiler_flatten_buffer_block(c, r.id) == SPVC_SUCCESS) {
                flattened.push_back({name, binding});
            }
        }
        out.bindings.push_back({BindingKind::UniformBuffer, stage, noSampler, static_cast<std::uint16_t>(slot), binding,
                                false, nullptr, 0, 0});
    }

    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_STORAGE_BUFFER)) {
        // Counter buffers are bound below through the buffer that owns them, not on their own.
        if (spvc_compiler_buffer_is_hlsl_counter_buffer(c, r.id)) continue;
        std::uint32_t slot = registerOfBinding(spvc_compiler_get_decoration(c, r.id, SpvDecorationBinding));
        bool readOnly = false;
        // A buffer in a shader-resource (t) register is read-only; a buffer found in no reflected
        // entry with the same name and slot is treated as writable.
        for (const ResourceBinding& b : bytecode.reflection.resources) {
            if (b.kind == ResourceKind::StorageBuffer && b.name == r.name && b.slot == slot) {
                readOnly = b.registerClass == RegisterClass::ShaderResource;
            }
        }
        std::uint16_t binding = counters.storageBuffers++;
        std::string name = glslName(stage, r.id, r.name);
        spvc_compiler_set_name(c, r.base_type_id, name.c_str());
        spvc_compiler_set_name(c, r.id, (name + "_v").c_str());
        spvc_compiler_set_decoration(c, r.id, SpvDecorationBinding, binding);
        ProgramBinding pb{BindingKind::StorageBuffer, stage, noSampler, static_cast<std::uint16_t>(slot), binding,
                          !readOnly, nullptr, 0, 0};
        // Once std430 is applied, the GL record layout is compared with HLSL's. When their bytes
        // differ, the binding carries the word map and both strides so the data can be repacked.
        applyStd430Layout(c, r.base_type_id);
        auto record = structuredRecordLayout(c, r.base_type_id);
        if (record && !record->sameBytes()) {
            pb.repack = std::make_shared<const std::vector<std::uint32_t>>(std::move(record->glWordOfHlslWord));
            pb.hlslStride = record->hlslStride;
            pb.glStride = record->glStride;
        }
        spvc_variable_id counter = 0;
        const bool hasCounter = spvc_compiler_buffer_get_hlsl_counter_buffer(c, r.id, &counter);
        // Only a read-only vertex-stage buffer with a known record, an HLSL-identical layout and
        // no counter may become an instance stream.
        if (instanceStreams && stage == ShaderStage::Vertex && readOnly && record && !pb.repack && !hasCounter) {
            streamCandidates.push_back({r.base_type_id, name, static_cast<std::uint16_t>(slot), record->hlslStride});
        }
        out.bindings.push_back(std::move(pb));
        if (hasCounter) {
            // The counter takes the binding right after its buffer's and records the same D3D
            // slot.
            std::uint16_t counterBinding = counters.storageBuffers++;
            spvc_compiler_set_decoration(c, counter, SpvDecorationBinding, counterBinding);
            std::string counterName = name + "_count";
            spvc_compiler_set_name(c, counter, (counterName + "_v").c_str());
            out.bindings.push_back({BindingKind::Counter, stage, noSampler, static_cast<std::uint16_t>(slot),
                                    counterBinding, true, nullptr, 0, 0});
        }
    }
    // Counter blocks share one type name; give each its own.
    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_STORAGE_BUFFER)) {
        if (spvc_compiler_buffer_is_hlsl_counter_buffer(c, r.id)) {
            spvc_compiler_set_name(c, r.base_type_id, glslName(stage, r.id, "counter").c_str());
        }
    }

    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_STORAGE_IMAGE)) {
        std::uint32_t slot = registerOfBinding(spvc_compiler_get_decoration(c, r.id, SpvDecorationBinding));
        // Storage images take units from their own counter and are always recorded as writable.
        std::uint16_t unit = counters.imageUnits++;
        spvc_compiler_set_name(c, r.id, glslName(stage, r.id, r.name).c_str());
        spvc_compiler_set_decoration(c, r.id, SpvDecorationBinding, unit);
        out.bindings.push_back(
            {BindingKind::Image, stage, noSampler, static_cast<std::uint16_t>(slot), unit, true, nullptr, 0, 0});
    }

    // Textures are used with samplers in HLSL; GL wants one combined object per pair.
    spvc_variable_id dummySampler = 0;
    // The dummy sampler stands in for images used without a sampler, and pairs formed with it
    // record noSampler rather than a sampler slot.
    spvc_compiler_build_dummy_sampler_for_combined_images(c, &dummySampler);
    spvc_compiler_build_combined_image_samplers(c);
    const spvc_combined_image_sampler* pairs = nullptr;
    std::size_t pairCount = 0;
    spvc_compiler_get_combined_image_samplers(c, &pairs, &pairCount);
    for (std::size_t i = 0; i < pairCount; ++i) {
        const spvc_combined_image_sampler& p = pairs[i];
        std::uint32_t slot = registerOfBinding(spvc_compiler_get_decoration(c, p.image_id, SpvDecorationBinding));
        std::uint8_t samplerSlot = noSampler;
        if (p.sampler_id != dummySampler) {
            samplerSlot = static_cast<std::uint8_t>(
                registerOfBinding(spvc_compiler_get_decoration(c, p.sampler_id, SpvDecorationBinding)));
        }
        // Each pair takes its own texture unit, so one texture read through two samplers uses two
        // units that both record the same texture slot.
        std::uint16_t unit = counters.textureUnits++;
        spvc_compiler_set_name(c, p.combined_id, glslName(stage, p.combined_id, "tex").c_str());
        spvc_compiler_set_decoration(c, p.combined_id, SpvDecorationBinding, unit);
        out.bindings.push_back(
            {BindingKind::Texture, stage, samplerSlot, static_cast<std::uint16_t>(slot), unit, false, nullptr, 0, 0});
    }

    // Images only ever fetched from (typed buffers, Load) stay uncombined in GLSL.
    for (const spvc_reflected_resource& r : s.list(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE)) {
        bool combined = false;
        for (std::size_t i = 0; i < pairCount; ++i) combined = combined || pairs[i].image_id == r.id;
        if (combined) continue;
        std::uint32_t slot = registerOfBinding(spvc_compiler_get_decoration(c, r.id, SpvDecorationBinding));
        std::uint16_t unit = counters.textureUnits++;
        spvc_compiler_set_name(c, r.id, glslName(stage, r.id, r.name).c_str());
        spvc_compiler_set_decoration(c, r.id, SpvDecorationBinding, unit);
        out.bindings.push_back(
            {BindingKind::Texture, stage, noSampler, static_cast<std::uint16_t>(slot), unit, false, nullptr, 0, 0});
    }

    const char* source = nullptr;
    if (spvc_compiler_compile(c, &source) != SPVC_SUCCESS || !source) {
        // The fallback text keeps out.error non-empty when the session reports nothing.
        out.error = s.error().empty() ? "translation failed" : s.error();
        return false;
    }
    out.source = bindFlattenedBlocks(source, flattened);
    // Stream attributes start at the first location the vertex shader's inputs leave free; the
    // location is computed only when a candidate exists.
    const std::uint32_t lowestLocation = streamCandidates.empty() ? 0 : firstFreeInputLocation(bytecode);
    // Candidates are tried in order, and the first that rewrites becomes the stage's only stream
    // and loses its storage-buffer binding.
    for (const InstanceStreamCandidate& candidate : streamCandidates) {
        InstanceStream stream;
        if (!rewriteAsInstanceStream(c, candidate, out.source, lowestLocation, stream)) continue;
        // GL no longer sees the block; the slot feeds the attributes instead.
        std::erase_if(out.bindings, [&](const ProgramBinding& b) {
            return b.kind == BindingKind::StorageBuffer && b.stage == stage && b.slot == candidate.slot;
        });
        out.instanceStream = std::move(stream);
        break;
    }
    collectOutputs(s, out.outputs);
    return true;
}

}  // namespace

bool generateStageGlsl(const ShaderBytecode& bytecode, const std::vector<SignatureElement>* upstream,
                       const ShaderBytecode* hull, BindingCounters& counters, StageGlsl& out, bool instanceStreams) {
    // Each attempt starts from the caller's counters and an empty result, so the bindings and
    // counter advances of a failed attempt do not carry into the next.
    BindingCounters start = counters;
    std::string firstError;
    // Blocks mixing int and float members cannot be flattened: the last try keeps glslang's offsets.
    for (ConstantLayout layout : {ConstantLayout::FlattenChanged, ConstantLayout::FlattenAll, ConstantLayout::Compiler}) {
        counters = start;
        out = StageGlsl{};
        if (generate(bytecode, upstream, hull, counters, out, layout, instanceStreams)) return true;
        // If all three attempts fail, the caller sees the earliest non-empty error.
        if (firstError.empty()) firstError = out.error;
    }
    out.error = firstError;
    return false;
}

}  // namespace tavro::gfx
