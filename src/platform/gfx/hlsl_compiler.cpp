/*
 * Turns HLSL source for one entry point into SPIR-V bytecode with its reflection filled in.
 * compileHlsl maps the profile to a stage and strips effect blocks. It then bounds the text and
 * preflights it, configures a glslang shader through configureHlslShader and parses it with an
 * IncludeBridge that enforces the include bounds. After parsing it rejects entry points whose
 * declarations belong to another stage, then links, maps bindings, generates SPIR-V and reflects
 * it. Every glslang log passes through reformatLog, so each message becomes one "file(line):
 * severity: message" line. An IncludeBridge keeps the open count, byte total and first refusal for
 * a single compile.
 */
#include "platform/gfx/hlsl_compiler.hpp"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <sstream>

#include "platform/gfx/hlsl_front_end.hpp"
#include "platform/gfx/shader_reflection.hpp"

namespace tavro::gfx {
namespace {

// Register classes keep their own binding ranges in SPIR-V: register = binding % rangeSize.
constexpr unsigned textureShift = 1000, samplerShift = 2000, constantShift = 3000, uavShift = 4000;

// Names the stage for the "which a ... shader cannot have" message; a value outside the enum falls
// through to "unknown".
const char* stageName(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vertex";
        case ShaderStage::Hull: return "hull";
        case ShaderStage::Domain: return "domain";
        case ShaderStage::Geometry: return "geometry";
        case ShaderStage::Pixel: return "pixel";
        case ShaderStage::Compute: return "compute";
    }
    return "unknown";
}

// The front end compiles any function for any stage and quietly drops what the stage cannot
// use, so a geometry entry point would become an empty vertex shader. What the entry point
// declares tells its stage: empty when that fits `stage`, otherwise what does not fit.
std::string foreignDeclaration(const glslang::TIntermediate& entry, ShaderStage stage) {
    const bool geometry = stage == ShaderStage::Geometry, hull = stage == ShaderStage::Hull;
    const bool tessellation = hull || stage == ShaderStage::Domain;
    // Strips come only from stream outputs; a hull shader's output topology gives lists.
    const glslang::TLayoutGeometry output = entry.getOutputPrimitive();
    // Checks run in this order and the first mismatch is reported, so a pixel entry point with a
    // stream output names the stream output even if it also has [numthreads].
    if ((output == glslang::ElgLineStrip || output == glslang::ElgTriangleStrip) && !geometry) {
        return "a stream output parameter";
    }
    // The same vertex count holds [maxvertexcount] for geometry and [outputcontrolpoints] for
    // hull, so only those two stages may set it; a domain shader may not.
    if (entry.getVertices() != glslang::TQualifier::layoutNotSet && !geometry && !hull) {
        return "a vertex count ([maxvertexcount] or [outputcontrolpoints])";
    }
    // Geometry shaders declare an input primitive, and hull and domain shaders declare a patch
    // domain here, so only those three pass.
    if (entry.getInputPrimitive() != glslang::ElgNone && !geometry && !tessellation) {
        return "an input primitive or patch domain";
    }
    if (entry.getVertexSpacing() != glslang::EvsNone && !tessellation) return "a tessellation partitioning";
    if (entry.isLocalSizeSet() && stage != ShaderStage::Compute) return "[numthreads]";
    return {};
}

// glslang writes "ERROR: name:12: 'x' : message"; the platform's form is "name(12): error: message".
std::string reformatLog(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::string severity;
        std::string rest;
        // rfind with position 0 is a starts-with test; 7 and 9 are the lengths of the "ERROR: "
        // and "WARNING: " prefixes.
        if (line.rfind("ERROR: ", 0) == 0) {
            severity = "error";
            rest = line.substr(7);
        } else if (line.rfind("WARNING: ", 0) == 0) {
            severity = "warning";
            rest = line.substr(9);
        } else {
            // Lines without a severity prefix are dropped, so continuation text glslang prints on
            // its own line does not reach the output.
            continue;
        }
        // Summary lines ("1 compilation errors.  No code generated.") carry no place.
        if (rest.find("compilation errors") != std::string::npos ||
            rest.find("No code generated") != std::string::npos) {
            continue;
        }
        std::size_t colon = rest.find(':');
        std::size_t colon2 = colon == std::string::npos ? colon : rest.find(':', colon + 1);
        // A place needs two colons with a digit right after the first, e.g. "name:12: 'x' :
        // message" gives file "name", line "12", message "'x' : message" after the leading spaces
        // go.
        bool hasPlace = colon2 != std::string::npos && colon2 > colon + 1 &&
                        std::isdigit(static_cast<unsigned char>(rest[colon + 1]));
        if (hasPlace) {
            std::string file = rest.substr(0, colon);
            std::string lineNo = rest.substr(colon + 1, colon2 - colon - 1);
            std::string message = rest.substr(colon2 + 1);
            while (!message.empty() && message.front() == ' ') message.erase(0, 1);
            out += file + "(" + lineNo + "): " + severity + ": " + message + "\n";
        } else {
            // Without a place the message keeps glslang's text after the prefix, e.g. "error: some
            // message".
            out += severity + ": " + rest + "\n";
        }
    }
    return out;
}

}  // namespace

EShLanguage languageOf(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return EShLangVertex;
        case ShaderStage::Hull: return EShLangTessControl;
        case ShaderStage::Domain: return EShLangTessEvaluation;
        case ShaderStage::Geometry: return EShLangGeometry;
        case ShaderStage::Pixel: return EShLangFragment;
        case ShaderStage::Compute: return EShLangCompute;
    }
    // Only reached for a value outside the enum.
    return EShLangVertex;
}

void initialiseGlslangOnce() {
    // A function-local static runs InitializeProcess exactly once, even under concurrent first
    // calls; its result is not checked.
    static bool done = glslang::InitializeProcess();
    (void)done;
}

void configureHlslShader(glslang::TShader& shader, ShaderStage stage, const HlslSource& source,
                         const std::string& entryPoint) {
    EShLanguage language = languageOf(stage);
    // One source string with its length and name; the name is what glslang puts before the line
    // number in its log.
    shader.setStringsWithLengthsAndNames(source.strings, source.lengths, source.names, 1);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    // The 100 is the client input version; HLSL is read for a Vulkan client and emitted as SPIR-V
    // 1.0.
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    // HLSL IO mapping with auto-mapped bindings and locations assigns bindings from register
    // numbers plus the shifts below, e.g. t3 becomes binding 1003.
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setShiftBinding(glslang::EResTexture, textureShift);
    shader.setShiftBinding(glslang::EResSampler, samplerShift);
    shader.setShiftBinding(glslang::EResUbo, constantShift);
    shader.setShiftBinding(glslang::EResUav, uavShift);
    // Read-only buffers that become SSBOs share the t-register range and images share the
    // u-register range, so both follow the same register = binding % rangeSize rule.
    shader.setShiftBinding(glslang::EResSsbo, textureShift);
    shader.setShiftBinding(glslang::EResImage, uavShift);
}

// GLSL rules for offsets: structured buffers then come out expressible in std430, and the
// HLSL packing is restored per block when GLSL is generated.
EShMessages hlslMessages() { return static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules); }

// glslang tries the "system" search after a failed "local" one; the platform's compiler asks
// once, so that retry is refused.
IncludeBridge::IncludeResult* IncludeBridge::includeLocal(const char* name, const char*, size_t) {
    IncludeResult* r = open(IncludeType::Local, name);
    // The name is kept only so includeSystem can refuse the immediate system retry of this same
    // file.
    if (!r) failedLocal_ = name;
    return r;
}

IncludeBridge::IncludeResult* IncludeBridge::includeSystem(const char* name, const char*, size_t) {
    // The retry is refused once and the record cleared, so a later system include of that name
    // still reaches the handler.
    if (!failedLocal_.empty() && failedLocal_ == name) {
        failedLocal_.clear();
        return nullptr;
    }
    return open(IncludeType::System, name);
}

void IncludeBridge::releaseInclude(IncludeResult* result) {
    if (!result) return;
    // Only results made by open carry the userData marker, so the handler is asked to close only
    // buffers it handed out.
    if (handler_ && result->userData) handler_->close(result->headerData);
    // openCount_ counts files open at once, so it measures nesting depth rather than the number of
    // includes.
    if (openCount_ > 0) --openCount_;
    delete result;
}

IncludeBridge::IncludeResult* IncludeBridge::open(IncludeType type, const char* name) {
    // Once a refusal is recorded every later open also fails, and compileHlsl reports that first
    // reason ahead of glslang's log.
    if (!failure_.empty()) return nullptr;  // one refusal ends the compile
    if (openCount_ >= maxIncludeDepth) {
        failure_ = "#include \"" + std::string(name) + "\" nests deeper than " + std::to_string(maxIncludeDepth) +
                   " files (does a file include itself?)";
        return nullptr;
    }
    const char* data = nullptr;
    std::size_t size = 0;
    // With no handler the include fails without a recorded reason, so only glslang's own message
    // reports it.
    if (!handler_) return nullptr;
    if (!handler_->open(type, name, data, size)) {
        failure_ = handler_->lastError();
        return nullptr;
    }
    // The byte total runs across all includes of the compile, counting a file again each time it
    // is included.
    includedBytes_ += size;
    if (includedBytes_ > maxIncludedBytes) {
        // No IncludeResult will carry this buffer to releaseInclude, so it is closed here and
        // openCount_ is not raised.
        handler_->close(data);
        failure_ = "#include \"" + std::string(name) + "\" brings the included text above " +
                   std::to_string(maxIncludedBytes) + " bytes";
        return nullptr;
    }
    ++openCount_;
    // A null buffer from the handler is replaced by a static empty string with size 0, so glslang
    // always gets a valid pointer.
    static const char empty[] = "";
    // A marker in userData tells release that the handler owns the buffer.
    return new IncludeResult(name, data ? data : empty, data ? size : 0, reinterpret_cast<void*>(1));
}

std::string normaliseSemantic(const std::string& semantic) {
    std::string s;
    s.reserve(semantic.size() + 1);
    for (char c : semantic) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-cases the semantic and adds index 0 when it ends without a digit: "texcoord" becomes
    // "TEXCOORD0", "Color1" becomes "COLOR1", and an empty string becomes "0".
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back()))) s += '0';
    return s;
}

namespace {

struct StageProfiles {
    ShaderStage stage;
    const char* prefix;
    std::initializer_list<const char*> models;
};

// Each stage appears in exactly one row, so validProfiles lists a single prefix per stage.
const StageProfiles stageProfiles[] = {
    {ShaderStage::Vertex, "vs", {"4_0_level_9_1", "4_0_level_9_3", "4_0", "4_1", "5_0"}},
    {ShaderStage::Pixel, "ps", {"4_0_level_9_1", "4_0_level_9_3", "4_0", "4_1", "5_0"}},
    {ShaderStage::Geometry, "gs", {"4_0", "4_1", "5_0"}},
    {ShaderStage::Hull, "hs", {"5_0"}},
    {ShaderStage::Domain, "ds", {"5_0"}},
    {ShaderStage::Compute, "cs", {"4_0", "4_1", "5_0"}},
};

}  // namespace

bool stageOfProfile(std::string_view profile, ShaderStage& stage) {
    for (const StageProfiles& kind : stageProfiles) {
        // The size check makes profile[2] safe. The match is exact and case-sensitive: "vs_4_0"
        // matches the model "4_0", while "vs_4" and "VS_4_0" match nothing.
        if (profile.size() < 3 || profile.substr(0, 2) != kind.prefix || profile[2] != '_') continue;
        for (const char* model : kind.models) {
            if (profile.substr(3) == model) {
                stage = kind.stage;
                return true;
            }
        }
    }
    return false;
}

std::string validProfiles(ShaderStage stage) {
    std::string list;
    for (const StageProfiles& kind : stageProfiles) {
        if (kind.stage != stage) continue;
        // Models join with ", " in table order, e.g. "hs_5_0" for the hull stage.
        for (const char* model : kind.models) list += (list.empty() ? "" : ", ") + std::string(kind.prefix) + "_" + model;
    }
    return list;
}

CompileResult compileHlsl(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                          std::string_view profile, IncludeHandler* includes) {
    CompileResult result;
    ShaderStage stage;
    // A bad profile fails before glslang is initialised, so no glslang work happens for it.
    if (!stageOfProfile(profile, stage)) {
        result.messages = sourceName + ": error: invalid profile '" + std::string(profile) + "'\n";
        return result;
    }
    initialiseGlslangOnce();

    // Stripping comes first so the size check, the preflight and the parse all see the blanked
    // text; kept line breaks leave message lines unchanged.
    std::string text = stripEffectBlocks(source);
    // This bound applies to the text before includes and macros; the preflight checks the
    // preprocessed result.
    if (text.size() > maxPreprocessedBytes) {
        result.messages = sourceName + ": error: the source is larger than " + std::to_string(maxPreprocessedBytes) +
                          " bytes\n";
        return result;
    }
    std::string refusal = preflightHlsl(text, sourceName, stage, entryPoint, includes);
    if (!refusal.empty()) {
        result.messages = sourceName + ": error: " + refusal + "\n";
        return result;
    }
    EShLanguage language = languageOf(stage);
    const HlslSource strings(text, sourceName);
    glslang::TShader shader(language);
    configureHlslShader(shader, stage, strings, entryPoint);
    auto messages = hlslMessages();
    IncludeBridge includer(includes);
    // 100 is the default version and false turns off forward-compatible mode.
    bool parsed = shader.parse(GetDefaultResources(), 100, false, messages, includer);
    std::string log = shader.getInfoLog();
    if (!parsed) {
        result.messages = reformatLog(log);
        // The bridge's own reason, such as an include nesting too deep, goes ahead of glslang's
        // log.
        if (!includer.failure().empty()) result.messages = sourceName + ": error: " + includer.failure() + "\n" + result.messages;
        if (result.messages.empty()) result.messages = sourceName + ": error: compilation failed\n";
        return result;
    }
    // Checked on the parsed intermediate before linking, because the front end would otherwise
    // drop declarations the stage cannot use.
    if (std::string foreign = foreignDeclaration(*shader.getIntermediate(), stage); !foreign.empty()) {
        result.messages = sourceName + ": error: entry point '" + entryPoint + "' declares " + foreign +
                          ", which a " + stageName(stage) + " shader cannot have\n";
        return result;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    bool linked = program.link(messages);
    std::string linkLog = program.getInfoLog();
    // glslang only warns about a missing entry point and makes an empty shader.
    if (!linked || linkLog.find("Entry point not found") != std::string::npos) {
        result.messages = reformatLog(log + linkLog);
        if (linkLog.find("Entry point not found") != std::string::npos) {
            // For a missing entry point the whole log is replaced by this single line.
            result.messages = sourceName + ": error: entry point '" + entryPoint + "' not found\n";
        }
        if (result.messages.empty()) result.messages = sourceName + ": error: link failed\n";
        return result;
    }
    // Resolves the bindings and locations configured in configureHlslShader.
    if (!program.mapIO()) {
        result.messages = reformatLog(program.getInfoLog());
        if (result.messages.empty()) result.messages = sourceName + ": error: resource mapping failed\n";
        return result;
    }

    auto bytecode = std::make_shared<ShaderBytecode>();
    bytecode->stage = stage;
    bytecode->entryPoint = entryPoint;
    bytecode->sourceName = sourceName;
    glslang::SpvOptions options;
    options.disableOptimizer = false;  // the legalisation passes fix texture/sampler pairs passed to helpers
    options.validate = false;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), bytecode->spirv, &logger, &options);
    // Generation failure is detected by empty output; the logger's messages are appended as they
    // stand, not reformatted.
    if (bytecode->spirv.empty()) {
        result.messages = sourceName + ": error: code generation failed\n" + logger.getAllMessages();
        return result;
    }
    std::string reflectError;
    // Reflection fills the rest of the bytecode record; its failure discards the SPIR-V.
    if (!reflectShader(*bytecode, reflectError)) {
        result.messages = sourceName + ": error: " + reflectError + "\n";
        return result;
    }
    // On success the messages keep only warnings from parsing and linking.
    result.messages = reformatLog(log + linkLog);
    result.bytecode = std::move(bytecode);
    return result;
}

}  // namespace tavro::gfx
