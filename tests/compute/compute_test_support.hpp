#pragma once
// Helpers of the compute tests: HLSL sources written to shader files and loaded through the
// host's command, the other commands called through the table as a host calls them, and
// what the GPU wrote read back the host's ways: FETCH BUFFER CONTENTS and the image lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "gpu/compute_shader.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/compute_commands.hpp"
#include "math/command_calls.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro::testing {

using U = std::uint32_t;
using I = std::int32_t;

// A shader file named after its text, in a folder the test programs share: processes that
// write the same source at once write the same bytes, each through its own temporary name.
inline std::string shaderFile(const std::string& source, const char* extension = ".hlsl") {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavro_compute_tests";
    std::filesystem::create_directories(folder);
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(source));
    const std::filesystem::path path = folder / (name + std::string(extension));
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path scratch = folder / (name + std::string(".") + std::to_string(::getpid()));
        std::ofstream(scratch) << source;
        std::filesystem::rename(scratch, path);
    }
    return path.string();
}

// Loaded with the two-argument form: the mode's default profile.
inline U loadComputeShader(const std::string& source, const char* entry = "CS") {
    return call<U>("TAVRO LOAD COMPUTE SHADER[", "DSS", shaderFile(source).c_str(), entry);
}
inline ComputeShader& computeShaderOf(U handle) { return core::registries().computeShaders.resolve(handle, "test"); }

inline void dispatch(U shader, U x, U y) { call<void>("TAVRO DISPATCH COMPUTE SHADER", "DDD", shader, x, y); }
inline void dispatch(U shader, U x, U y, U z) { call<void>("TAVRO DISPATCH COMPUTE SHADER", "DDDD", shader, x, y, z); }
inline void dispatchIndirect(U shader, U buffer) {
    call<void>("TAVRO DISPATCH COMPUTE SHADER INDIRECT", "DD", shader, buffer);
}
inline void dispatchIndirect(U shader, U buffer, U offset) {
    call<void>("TAVRO DISPATCH COMPUTE SHADER INDIRECT", "DDD", shader, buffer, offset);
}

// "TAVRO SET COMPUTE SHADER " + what: IMAGE, BUFFER, RWIMAGE, RWBUFFER, APPEND CONSUME
// BUFFER, CBUFFER, SAMPLER.
inline void setSlot(const std::string& what, U shader, U slot, U resource) {
    call<void>(("TAVRO SET COMPUTE SHADER " + what).c_str(), "DDD", shader, slot, resource);
}

inline U gpuWritableImage(U width, U height, U format) {
    return call<U>("TAVRO CREATE IMAGE[", "DDDDDFFFFD", width, height, format, I(0), 0.0f, 0.0f, 0.0f, 0.0f, I(2));
}
inline U filledImage(U width, U height, U format, float r, float g, float b, float a) {
    return call<U>("TAVRO CREATE IMAGE[", "DDDDDFFFF", width, height, format, I(0), r, g, b, a);
}

inline SRBuffer& bufferOf(U handle) { return host::resolveBuffer(handle, "test"); }

// The first `count` 32-bit words of the CPU copy after FETCH BUFFER CONTENTS brought the
// GPU's contents into it.
inline std::vector<U> fetchedDwords(U buffer, U count) {
    call<void>("TAVRO FETCH BUFFER CONTENTS", "D", buffer);
    std::vector<U> values(count);
    std::memcpy(values.data(), bufferOf(buffer).data(), count * 4);
    return values;
}
inline U dwordAt(U buffer, U element) { return call<U>("TAVRO GET BUFFER DWORD[", "DDD", buffer, element); }
inline float floatAt(U buffer, U element, U offset = 0) {
    return asFloat(call<U>("TAVRO GET BUFFER FLOAT[", "FDDD", buffer, element, offset));
}

// The whole top level of an image through its lock, rows packed.
inline std::vector<std::uint8_t> lockedPixels(U image) {
    EXPECT_EQ(call<I>("TAVRO LOCK IMAGE[", "DD", image), 1);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(call<std::int64_t>("TAVRO GET IMAGE PIXEL BUFFER POINTER[", "RD", image));
    const U size = call<U>("TAVRO GET IMAGE PIXEL BUFFER SIZE[", "DD", image);
    std::vector<std::uint8_t> bytes(pixels, pixels + size);
    call<void>("TAVRO UNLOCK IMAGE", "D", image);
    return bytes;
}

inline std::string errorPattern(std::string_view text, std::string_view caption = "Error") {
    return fatalPattern(caption, text);
}

}  // namespace tavro::testing
