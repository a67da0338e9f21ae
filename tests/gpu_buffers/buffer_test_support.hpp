#pragma once
// Helpers of the buffer tests: the engine of the process, buffers by handle, fatal texts as
// exact death-test patterns, the shorter table forms of the GET commands, and shaders
// compiled through the engine's HLSL compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fatal_pattern.hpp"
#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/commands/buffer_commands.hpp"
#include "math/command_calls.hpp"
#include "platform/gfx/hlsl_compiler.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

inline SRBuffer& bufferOf(std::uint32_t handle) { return host::resolveBuffer(handle, "test"); }
inline StructuredBuffer& structuredOf(std::uint32_t handle) {
    return core::registries().structuredBuffers.resolve(handle, "test");
}

// The whole line a fatal error prints, for the text first and the usual caption.
inline std::string errorPattern(std::string_view text, std::string_view caption = "Error") {
    return fatalPattern(caption, text);
}

// Bytes of the buffer's CPU copy.
template <class T> T storedAt(std::uint32_t handle, std::uint64_t position) {
    T value;
    std::memcpy(&value, bufferOf(handle).data() + position, sizeof value);
    return value;
}

// The GPU's copy, read directly (no staging buffer, no change of the CPU copy).
inline std::vector<std::uint8_t> gpuBytes(SRBuffer& buffer) { return engine().context->readBuffer(*buffer.getBuffer()); }

inline std::uint32_t getBufferDword(std::uint32_t h, std::uint32_t element) {
    return call<std::uint32_t>("TAVRO GET BUFFER DWORD[", "DDD", h, element);
}
inline std::uint32_t getBufferFloatBits(std::uint32_t h, std::uint32_t element) {
    return call<std::uint32_t>("TAVRO GET BUFFER FLOAT[", "FDD", h, element);
}
inline std::uint32_t getBufferVector4(std::uint32_t h, std::uint32_t element) {
    return call<std::uint32_t>("TAVRO GET BUFFER VECTOR4[", "DDD", h, element);
}
inline std::uint32_t getBufferVector3(std::uint32_t h, std::uint32_t element, std::uint32_t offset) {
    return call<std::uint32_t>("TAVRO GET BUFFER VECTOR3[", "DDDD", h, element, offset);
}
inline void setCameraRWBuffer(std::uint32_t camera, std::uint32_t buffer) {
    call<void>("TAVRO SET CAMERA RWBUFFER", "DD", camera, buffer);
}

inline std::shared_ptr<gfx::Shader> compileShader(const std::string& source, const std::string& entry,
                                                  const std::string& profile) {
    gfx::CompileResult r = gfx::compileHlsl(source, "buffers.fx", entry, profile, nullptr);
    EXPECT_TRUE(r.succeeded()) << r.messages;
    if (!r.succeeded()) return nullptr;
    return engine().device->createShader(r.bytecode->stage, r.bytecode);
}

}  // namespace tavro::testing
