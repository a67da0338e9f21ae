#pragma once
// Compute shader commands, for callers inside the engine and tests. The shorter forms
// (default profile, z of 1, offset 0) exist as table entries only.
#include <cstdint>

namespace tavro::host {

std::uint32_t tavroLoadComputeShader(const char* file, const char* entry, const char* profile);
void tavroDeleteComputeShader(std::uint32_t shader);
std::int32_t tavroComputeShaderExists(std::uint32_t shader);

void tavroSetComputeShaderImage(std::uint32_t shader, std::uint32_t slot, std::uint32_t image);
void tavroSetComputeShaderBuffer(std::uint32_t shader, std::uint32_t slot, std::uint32_t buffer);
void tavroSetComputeShaderRWImage(std::uint32_t shader, std::uint32_t slot, std::uint32_t image);
void tavroSetComputeShaderRWBuffer(std::uint32_t shader, std::uint32_t slot, std::uint32_t buffer);
void tavroSetComputeShaderAppendConsumeBuffer(std::uint32_t shader, std::uint32_t slot, std::uint32_t buffer);
void tavroSetComputeShaderConstantBuffer(std::uint32_t shader, std::uint32_t slot, std::uint32_t buffer);
void tavroSetComputeShaderSamplerState(std::uint32_t shader, std::uint32_t slot, std::uint32_t state);

void tavroDispatchComputeShader(std::uint32_t shader, std::uint32_t x, std::uint32_t y, std::uint32_t z);
void tavroDispatchIndirectComputeShader(std::uint32_t shader, std::uint32_t buffer, std::uint32_t byteOffset);

}  // namespace tavro::host
