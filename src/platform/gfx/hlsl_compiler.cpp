#include "platform/gfx/hlsl_compiler.hpp"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <sstream>

#include "platform/gfx/shader_reflection.hpp"

namespace tavro::gfx {
namespace {

// Register classes keep their own binding ranges in SPIR-V: register = binding % rangeSize.
constexpr unsigned textureShift = 1000, samplerShift = 2000, constantShift = 3000, uavShift = 4000;

EShLanguage languageOf(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return EShLangVertex;
        case ShaderStage::Hull: return EShLangTessControl;
        case ShaderStage::Domain: return EShLangTessEvaluation;
        case ShaderStage::Geometry: return EShLangGeometry;
        case ShaderStage::Pixel: return EShLangFragment;
        case ShaderStage::Compute: return EShLangCompute;
    }
    return EShLangVertex;
}

void initialiseOnce() {
    static bool done = glslang::InitializeProcess();
    (void)done;
}

// Bridges glslang's includer to the engine's handler. glslang tries the "system" search
// after a failed "local" one; the platform's compiler asks once, so that retry is refused.
class IncludeBridge : public glslang::TShader::Includer {
  public:
    explicit IncludeBridge(IncludeHandler* handler) : handler_(handler) {}

    IncludeResult* includeLocal(const char* name, const char*, size_t) override {
        IncludeResult* r = open(IncludeType::Local, name);
        if (!r) failedLocal_ = name;
        return r;
    }
    IncludeResult* includeSystem(const char* name, const char*, size_t) override {
        if (!failedLocal_.empty() && failedLocal_ == name) {
            failedLocal_.clear();
            return nullptr;
        }
        return open(IncludeType::System, name);
    }
    void releaseInclude(IncludeResult* result) override {
        if (!result) return;
        if (handler_ && result->userData) handler_->close(result->headerData);
        delete result;
    }

  private:
    IncludeResult* open(IncludeType type, const char* name) {
        const char* data = nullptr;
        std::size_t size = 0;
        if (!handler_ || !handler_->open(type, name, data, size)) return nullptr;
        static const char empty[] = "";
        // A marker in userData tells release that the handler owns the buffer.
        return new IncludeResult(name, data ? data : empty, data ? size : 0, reinterpret_cast<void*>(1));
    }
    IncludeHandler* handler_;
    std::string failedLocal_;
};

// glslang writes "ERROR: name:12: 'x' : message"; the platform's form is "name(12): error: message".
std::string reformatLog(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::string severity;
        std::string rest;
        if (line.rfind("ERROR: ", 0) == 0) {
            severity = "error";
            rest = line.substr(7);
        } else if (line.rfind("WARNING: ", 0) == 0) {
            severity = "warning";
            rest = line.substr(9);
        } else {
            continue;
        }
        // Summary lines ("1 compilation errors.  No code generated.") carry no place.
        if (rest.find("compilation errors") != std::string::npos ||
            rest.find("No code generated") != std::string::npos) {
            continue;
        }
        std::size_t colon = rest.find(':');
        std::size_t colon2 = colon == std::string::npos ? colon : rest.find(':', colon + 1);
        bool hasPlace = colon2 != std::string::npos && colon2 > colon + 1 &&
                        std::isdigit(static_cast<unsigned char>(rest[colon + 1]));
        if (hasPlace) {
            std::string file = rest.substr(0, colon);
            std::string lineNo = rest.substr(colon + 1, colon2 - colon - 1);
            std::string message = rest.substr(colon2 + 1);
            while (!message.empty() && message.front() == ' ') message.erase(0, 1);
            out += file + "(" + lineNo + "): " + severity + ": " + message + "\n";
        } else {
            out += severity + ": " + rest + "\n";
        }
    }
    return out;
}

}  // namespace

std::string normaliseSemantic(const std::string& semantic) {
    std::string s;
    s.reserve(semantic.size() + 1);
    for (char c : semantic) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back()))) s += '0';
    return s;
}

bool stageOfProfile(std::string_view profile, ShaderStage& stage) {
    if (profile.size() < 3 || profile[2] != '_') return false;
    std::string_view kind = profile.substr(0, 2);
    if (kind == "vs") stage = ShaderStage::Vertex;
    else if (kind == "ps") stage = ShaderStage::Pixel;
    else if (kind == "gs") stage = ShaderStage::Geometry;
    else if (kind == "hs") stage = ShaderStage::Hull;
    else if (kind == "ds") stage = ShaderStage::Domain;
    else if (kind == "cs") stage = ShaderStage::Compute;
    else return false;
    return true;
}

CompileResult compileHlsl(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                          std::string_view profile, IncludeHandler* includes) {
    CompileResult result;
    ShaderStage stage;
    if (!stageOfProfile(profile, stage)) {
        result.messages = sourceName + ": error: invalid profile '" + std::string(profile) + "'\n";
        return result;
    }
    initialiseOnce();

    std::string text = stripEffectBlocks(source);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    const char* names[] = {sourceName.c_str()};
    EShLanguage language = languageOf(stage);
    glslang::TShader shader(language);
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setShiftBinding(glslang::EResTexture, textureShift);
    shader.setShiftBinding(glslang::EResSampler, samplerShift);
    shader.setShiftBinding(glslang::EResUbo, constantShift);
    shader.setShiftBinding(glslang::EResUav, uavShift);
    shader.setShiftBinding(glslang::EResSsbo, textureShift);
    shader.setShiftBinding(glslang::EResImage, uavShift);

    // GLSL rules for offsets: structured buffers then come out expressible in std430, and
    // the HLSL packing is restored per block when GLSL is generated.
    auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules);
    IncludeBridge includer(includes);
    bool parsed = shader.parse(GetDefaultResources(), 100, false, messages, includer);
    std::string log = shader.getInfoLog();
    if (!parsed) {
        result.messages = reformatLog(log);
        if (result.messages.empty()) result.messages = sourceName + ": error: compilation failed\n";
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
            result.messages = sourceName + ": error: entry point '" + entryPoint + "' not found\n";
        }
        if (result.messages.empty()) result.messages = sourceName + ": error: link failed\n";
        return result;
    }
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
    if (bytecode->spirv.empty()) {
        result.messages = sourceName + ": error: code generation failed\n" + logger.getAllMessages();
        return result;
    }
    std::string reflectError;
    if (!reflectShader(*bytecode, reflectError)) {
        result.messages = sourceName + ": error: " + reflectError + "\n";
        return result;
    }
    result.messages = reformatLog(log + linkLog);
    result.bytecode = std::move(bytecode);
    return result;
}

}  // namespace tavro::gfx
