#pragma once
// Reads what the layer needs from a shader's SPIR-V: signatures by semantic, resources by
// register, tessellation and thread-group modes.
#include <string>

#include "platform/gfx/shader_bytecode.hpp"

namespace tavro::gfx {

// Register number of a SPIR-V binding made by the compiler (each class has its own range).
constexpr std::uint32_t registerOfBinding(std::uint32_t binding) { return binding % 1000; }

// Fills `bytecode.reflection` from `bytecode.spirv`; false with a reason when it cannot.
bool reflectShader(ShaderBytecode& bytecode, std::string& error);

}  // namespace tavro::gfx
