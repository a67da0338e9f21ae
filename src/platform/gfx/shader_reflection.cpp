/*
 * Fills a shader's reflection from its SPIR-V through SPIRV-Cross, with no target language.
 * reflectShader opens a session and reads the input and output signatures. It then walks six
 * resource types to record each resource's register class, kind and register number, and reads
 * execution modes for thread-group size, hull control points and tessellation settings. All
 * helpers read through the one session, whose resource lists are built once and reused. Results
 * are appended to the vectors already in the reflection.
 */
#include "platform/gfx/shader_reflection.hpp"

#include <algorithm>

#include "platform/gfx/spirv_cross_session.hpp"

namespace tavro::gfx {
namespace {

// Built-in variables are skipped, so only user varyings are matched by semantic. The semantic
// decoration is preferred; when it is absent or empty, the variable's name is normalised instead.
// Sorting by location makes the order follow locations, not declaration order.
void readSignature(SpirvCrossSession& s, spvc_resource_type type, std::vector<SignatureElement>& out) {
    spvc_compiler c = s.compiler();
    for (const spvc_reflected_resource& r : s.list(type)) {
        if (spvc_compiler_has_decoration(c, r.id, SpvDecorationBuiltIn)) continue;
        SignatureElement e;
        const char* semantic = spvc_compiler_get_decoration_string(c, r.id, SpvDecorationUserSemantic);
        e.semantic = normaliseSemantic(semantic && *semantic ? semantic : r.name);
        e.location = spvc_compiler_get_decoration(c, r.id, SpvDecorationLocation);
        e.patch = spvc_compiler_has_decoration(c, r.id, SpvDecorationPatch);
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
}

// The decorations read here are the ones the block's members all carry. A buffer whose members are
// all non-writable therefore counts as read-only even without the decoration on the variable.
bool hasBlockDecoration(spvc_compiler c, spvc_variable_id id, SpvDecoration wanted) {
    const SpvDecoration* decorations = nullptr;
    std::size_t count = 0;
    if (spvc_compiler_get_buffer_block_decorations(c, id, &decorations, &count) != SPVC_SUCCESS) return false;
    return std::find(decorations, decorations + count, wanted) != decorations + count;
}

// Counter buffers are not listed as resources of their own; their owners are marked through
// hasCounter instead. Binding numbers are folded into register numbers, so binding 1003 gives
// register 3.
void addResources(SpirvCrossSession& s, spvc_resource_type type, ShaderReflection& out) {
    spvc_compiler c = s.compiler();
    for (const spvc_reflected_resource& r : s.list(type)) {
        if (type == SPVC_RESOURCE_TYPE_STORAGE_BUFFER && spvc_compiler_buffer_is_hlsl_counter_buffer(c, r.id)) continue;
        ResourceBinding b;
        b.name = r.name;
        b.slot = registerOfBinding(spvc_compiler_get_decoration(c, r.id, SpvDecorationBinding));
        spvc_type t = spvc_compiler_get_type_handle(c, r.type_id);
        switch (type) {
            case SPVC_RESOURCE_TYPE_UNIFORM_BUFFER: {
                b.registerClass = RegisterClass::ConstantBuffer;
                b.kind = ResourceKind::ConstantBuffer;
                std::size_t size = 0;
                // The size comes from the base struct type, not from the variable's own type.
                spvc_compiler_get_declared_struct_size(c, spvc_compiler_get_type_handle(c, r.base_type_id), &size);
                b.byteSize = static_cast<std::uint32_t>(size);
                break;
            }
            case SPVC_RESOURCE_TYPE_STORAGE_BUFFER: {
                // A read-only storage buffer goes to the t registers and a writable one to the u
                // registers.
                bool readOnly = spvc_compiler_has_decoration(c, r.id, SpvDecorationNonWritable) ||
                                hasBlockDecoration(c, r.id, SpvDecorationNonWritable);
                b.registerClass = readOnly ? RegisterClass::ShaderResource : RegisterClass::UnorderedAccess;
                b.kind = ResourceKind::StorageBuffer;
                spvc_variable_id counter = 0;
                b.hasCounter = spvc_compiler_buffer_get_hlsl_counter_buffer(c, r.id, &counter);
                break;
            }
            case SPVC_RESOURCE_TYPE_SEPARATE_IMAGE:
            case SPVC_RESOURCE_TYPE_SAMPLED_IMAGE:
                b.registerClass = RegisterClass::ShaderResource;
                // Images of buffer dimension are typed buffers; all other dimensions are textures.
                b.kind = spvc_type_get_image_dimension(t) == SpvDimBuffer ? ResourceKind::TexelBuffer
                                                                          : ResourceKind::Texture;
                break;
            case SPVC_RESOURCE_TYPE_STORAGE_IMAGE:
                b.registerClass = RegisterClass::UnorderedAccess;
                b.kind = spvc_type_get_image_dimension(t) == SpvDimBuffer ? ResourceKind::StorageTexelBuffer
                                                                          : ResourceKind::StorageImage;
                break;
            case SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS:
                b.registerClass = RegisterClass::Sampler;
                b.kind = ResourceKind::Sampler;
                break;
            // Any other resource type adds nothing.
            default: continue;
        }
        out.resources.push_back(std::move(b));
    }
}

}  // namespace

bool reflectShader(ShaderBytecode& bytecode, std::string& error) {
    // No backend is chosen because the session only reads the module.
    SpirvCrossSession s(bytecode.spirv, SPVC_BACKEND_NONE);
    if (!s.valid()) {
        error = "cannot read the compiled code: " + s.error();
        return false;
    }
    ShaderReflection& r = bytecode.reflection;
    readSignature(s, SPVC_RESOURCE_TYPE_STAGE_INPUT, r.inputs);
    readSignature(s, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, r.outputs);
    // This order sets the order of entries in resources: constant buffers, storage buffers,
    // separate images, sampled images, storage images, then samplers.
    for (auto type : {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, SPVC_RESOURCE_TYPE_STORAGE_BUFFER,
                      SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE,
                      SPVC_RESOURCE_TYPE_STORAGE_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS}) {
        addResources(s, type, r);
    }
    spvc_compiler c = s.compiler();
    const SpvExecutionMode* modes = nullptr;
    std::size_t count = 0;
    // Execution modes not named below are ignored.
    spvc_compiler_get_execution_modes(c, &modes, &count);
    for (std::size_t i = 0; i < count; ++i) {
        switch (modes[i]) {
            case SpvExecutionModeLocalSize:
                // Local size has three arguments, x, y and z, which are read one by one.
                for (unsigned k = 0; k < 3; ++k) {
                    r.threadGroupSize[k] = spvc_compiler_get_execution_mode_argument_by_index(c, modes[i], k);
                }
                break;
            case SpvExecutionModeOutputVertices:
                r.outputControlPoints = spvc_compiler_get_execution_mode_argument(c, modes[i]);
                break;
            case SpvExecutionModeSpacingEqual:
            case SpvExecutionModeSpacingFractionalEven:
            case SpvExecutionModeSpacingFractionalOdd:
            case SpvExecutionModeVertexOrderCw:
            case SpvExecutionModeVertexOrderCcw:
            case SpvExecutionModeTriangles:
            case SpvExecutionModeQuads:
            case SpvExecutionModeIsolines:
            case SpvExecutionModePointMode:
                // Only the hull stage's modes are kept, because GL wants them on the evaluation
                // stage.
                if (bytecode.stage == ShaderStage::Hull) r.tessellationModes.push_back(modes[i]);
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace tavro::gfx
