/*
 * Compiles HLSL for the engine through the process's include handler and wraps the bytecode in GPU
 * shader objects. compileGenericShader takes source from a file, an embedded resource or memory,
 * and returns compiler messages to its caller. compileShaderFile instead treats any failure as
 * fatal, from reading through the profile checks to compilation. shaderKindInfo supplies each
 * stage's names and error caption.
 */
#include "gpu/shaders.hpp"

#include "core/engine_state.hpp"
#include "core/file_paths.hpp"
#include "gpu/shader_include_handler.hpp"
#include "core/fatal_error.hpp"

namespace tavro {

const ShaderKindInfo& shaderKindInfo(gfx::ShaderStage stage) {
    // Looked up by position, so the rows must stay in stageIndex order; each row also names its
    // own stage.
    static const ShaderKindInfo kinds[] = {
        {gfx::ShaderStage::Vertex, "OnTheFlyVertexShader", "Error compiling vertex shader", "vertex"},
        {gfx::ShaderStage::Hull, "OnTheFlyHullShader", "Error compiling hull shader", "hull"},
        {gfx::ShaderStage::Domain, "OnTheFlyDomainShader", "Error compiling domain shader", "domain"},
        {gfx::ShaderStage::Geometry, "OnTheFlyGeometryShader", "Error compiling geometry shader", "geometry"},
        {gfx::ShaderStage::Pixel, "OnTheFlyPixelShader", "Error compiling pixel shader", "pixel"},
        {gfx::ShaderStage::Compute, "OnTheFlyComputeShader", "Error compiling compute shader", "compute"},
    };
    return kinds[gfx::stageIndex(stage)];
}

std::shared_ptr<gfx::Shader> createGpuShader(gfx::ShaderStage stage, const std::shared_ptr<const gfx::ShaderBytecode>& code) {
    EngineState& e = engineState();
    // Null when the engine has no device or no bytecode was given.
    return e.device && code ? e.device->createShader(stage, code) : nullptr;
}

gfx::CompileResult compileGenericShader(const std::string& name, ShaderSourceKind kind, std::string_view source,
                                        const std::string& entryPoint, std::string_view profile) {
    switch (kind) {
        case ShaderSourceKind::File: {
            std::string path = resolvedFilePath(source);
            std::string text;
            if (readRegularFile(path, text, maxShaderFileSize) != FileReadResult::Read) {
                // A read failure is returned in the compiler's message form with null bytecode,
                // rather than being fatal.
                return gfx::CompileResult{nullptr, path + ": error: the file cannot be read as a shader source\n"};
            }
            // Messages name the file as it was opened, as the platform's compiler does.
            return gfx::compileHlsl(text, path, entryPoint, profile, &shaderIncludeHandler());
        }
        case ShaderSourceKind::Resource: {
            // Here source is the resource id in decimal. std::stoul throws on text that is not a
            // number, and a missing resource compiles as empty source.
            std::string_view text = shaderResource(static_cast<std::uint32_t>(std::stoul(std::string(source))));
            return gfx::compileHlsl(text, name, entryPoint, profile, &shaderIncludeHandler());
        }
        case ShaderSourceKind::Memory:
            return gfx::compileHlsl(source, name, entryPoint, profile, &shaderIncludeHandler());
    }
    // Reached only for a kind value outside the three cases.
    core::reportFatalError("Unknown shader source type provided to CompileGenericShader?", "CompileGenericShader", 98);
}

std::shared_ptr<const gfx::ShaderBytecode> compileShaderFile(gfx::ShaderStage stage, const std::string& fileName,
                                                             const std::string& entryPoint, std::string_view profile) {
    const ShaderKindInfo& info = shaderKindInfo(stage);
    const std::string path = resolvedFilePath(fileName);
    std::string text;
    readFileOrFatal(path, text, maxShaderFileSize);

    gfx::CompileResult result;
    gfx::ShaderStage profileStage;
    // Example: a pixel-stage profile given for a vertex shader passes the first check and fails
    // the second, which names both stages.
    if (!gfx::stageOfProfile(profile, profileStage)) {
        result.messages = path + ": error: invalid profile '" + std::string(profile) + "': " +
                          std::string(info.kindName) + " shaders take " + gfx::validProfiles(stage) + "\n";
    } else if (profileStage != stage) {
        result.messages = path + ": error: profile '" + std::string(profile) + "' is for " +
                          shaderKindInfo(profileStage).kindName + " shaders; " + info.kindName + " shaders take " +
                          gfx::validProfiles(stage) + "\n";
    } else {
        ShaderIncludeHandler& includes = shaderIncludeHandler();
        // Pushed for this compile only and popped right after, so local includes resolve from the
        // shader file's own folder.
        includes.pushDirectory(directoryOfPath(path));
        // Messages name the file as it was opened, as the platform's compiler does.
        result = gfx::compileHlsl(text, path, entryPoint, profile, &includes);
        includes.popDirectory();
    }
    // Every failure above, including the profile checks, ends here with exit code 99 and the
    // stage's caption.
    if (!result.succeeded()) {
        core::reportFatalError(result.messages.empty() ? "The shader compiler failed without a message." : result.messages,
                               info.errorCaption, 99);
    }
    return result.bytecode;
}

}  // namespace tavro
