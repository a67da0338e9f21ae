#pragma once
// Shader objects of the five graphics stages, compiled from HLSL through the one compile
// routine every shader of the engine goes through (compute shaders, with their resource
// tables, are in gpu/compute_shader.hpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine_state.hpp"
#include "core/handles.hpp"
#include "platform/gfx/hlsl_compiler.hpp"
#include "platform/gfx/shader_bytecode.hpp"
#include "platform/gfx/shader_objects.hpp"

namespace tavro {

// What each stage's shader kind is called in messages and names.
struct ShaderKindInfo {
    gfx::ShaderStage stage;
    const char* onTheFlyName;   // the source name compiled sources are given
    const char* errorCaption;   // caption of a compile failure
    const char* kindName;       // "vertex", "pixel", ...
};

// The GPU shader object of a compiled stage; null before the device exists.
std::shared_ptr<gfx::Shader> createGpuShader(gfx::ShaderStage stage, const std::shared_ptr<const gfx::ShaderBytecode>& code);

template <gfx::ShaderStage Stage>
class Shader : public core::HandleOwner {
  public:
    static constexpr gfx::ShaderStage stage = Stage;
    explicit Shader(std::shared_ptr<const gfx::ShaderBytecode> bytecode)
        : bytecode_(std::move(bytecode)), gpuShader_(createGpuShader(Stage, bytecode_)) {}
    // Kept for the shader's whole life: input layouts are made against it.
    const std::shared_ptr<const gfx::ShaderBytecode>& bytecode() const { return bytecode_; }
    const std::shared_ptr<gfx::Shader>& gpuShader() const { return gpuShader_; }

  private:
    std::shared_ptr<const gfx::ShaderBytecode> bytecode_;
    std::shared_ptr<gfx::Shader> gpuShader_;
};

class VertexShader : public Shader<gfx::ShaderStage::Vertex> { using Shader::Shader; };
class PixelShader : public Shader<gfx::ShaderStage::Pixel> { using Shader::Shader; };
class GeometryShader : public Shader<gfx::ShaderStage::Geometry> { using Shader::Shader; };
class HullShader : public Shader<gfx::ShaderStage::Hull> { using Shader::Shader; };
class DomainShader : public Shader<gfx::ShaderStage::Domain> { using Shader::Shader; };

const ShaderKindInfo& shaderKindInfo(gfx::ShaderStage stage);

enum class ShaderSourceKind : std::uint32_t { File = 0, Resource = 1, Memory = 2 };

// Compiles one entry point. File: `source` is a file name resolved through the search
// folders; Resource: `source` is the decimal id of an embedded "SHADER" source; Memory:
// `source` is the text itself. Unknown kinds are fatal (exit code 98).
gfx::CompileResult compileGenericShader(const std::string& name, ShaderSourceKind kind, std::string_view source,
                                        const std::string& entryPoint, std::string_view profile);

// Compile-and-create: reads the file (fatal, exit code 4, when it is missing or no regular
// file), checks that the profile is a valid one of this stage, keeps the include
// directories, compiles, and turns a failure into the stage's fatal error (exit code 99).
std::shared_ptr<const gfx::ShaderBytecode> compileShaderFile(gfx::ShaderStage stage, const std::string& fileName,
                                                             const std::string& entryPoint, std::string_view profile);

template <class ShaderType>
std::shared_ptr<ShaderType> loadShader(const std::string& fileName, const std::string& entryPoint,
                                       std::string_view profile) {
    requireDevice();  // a shader without its GPU object could never be used
    return std::make_shared<ShaderType>(compileShaderFile(ShaderType::stage, fileName, entryPoint, profile));
}

}  // namespace tavro
