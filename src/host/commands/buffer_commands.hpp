#pragma once
// Shader-resource buffer commands, for callers inside the engine and tests, and the lookup
// of a buffer handle of any of the three kinds.
#include <cstdint>
#include <memory>

namespace tavro {
class SRBuffer;
}

namespace tavro::host {

// The buffer behind a handle, looked for among structured, byte-address and array buffers
// in that order; none is the array registry's bad-handle fatal (exit code 2).
SRBuffer& resolveBuffer(std::uint32_t handle, const char* functionName);
// The same lookup without the fatal: null when no buffer has the handle.
std::shared_ptr<SRBuffer> findBuffer(std::uint32_t handle);

std::uint32_t tavroCreateArrayBuffer(std::uint32_t count, std::uint32_t format, std::int32_t mode);
std::uint32_t tavroCreateStructuredBuffer(std::uint32_t count, std::uint32_t stride, std::int32_t mode);
std::uint32_t tavroCreateAppendConsumeBuffer(std::uint32_t count, std::uint32_t stride);
std::uint32_t tavroCreateByteAddressBuffer(std::uint32_t bytes, std::int32_t mode);
std::uint32_t tavroCreateIndirectBuffer(std::uint32_t bytes);
void tavroDeleteBuffer(std::uint32_t h);
std::int32_t tavroBufferExists(std::uint32_t h);
std::uint32_t tavroGetBufferSize(std::uint32_t h);
std::int32_t tavroIsBufferGpuWritable(std::uint32_t h);
void tavroFetchBufferContents(std::uint32_t h);

std::uint32_t tavroGetAppendConsumeBufferElementCount(std::uint32_t h);
void tavroSetAppendConsumeBufferElementCount(std::uint32_t h, std::int32_t count);
void tavroCopyAppendConsumeBufferElementCountToBuffer(std::uint32_t source, std::uint32_t destination,
                                                     std::uint32_t byteOffset);
void tavroCopyAppendConsumeBufferElementCountToCBuffer(std::uint32_t source, std::uint32_t destination,
                                                      std::uint32_t byteOffset);

// With and without the offset inside the element.
void tavroSetBufferBoolean(std::uint32_t h, std::uint32_t element, std::int32_t value);
void tavroSetBufferInteger(std::uint32_t h, std::uint32_t element, std::int32_t value);
void tavroSetBufferDword(std::uint32_t h, std::uint32_t element, std::uint32_t value);
void tavroSetBufferFloat(std::uint32_t h, std::uint32_t element, float value);
void tavroSetBufferVector2(std::uint32_t h, std::uint32_t element, std::uint32_t vector);
void tavroSetBufferVector3(std::uint32_t h, std::uint32_t element, std::uint32_t vector);
void tavroSetBufferVector4(std::uint32_t h, std::uint32_t element, std::uint32_t vector);
void tavroSetBufferMatrix(std::uint32_t h, std::uint32_t element, std::uint32_t matrix);
void tavroSetBufferBoolean(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::int32_t value);
void tavroSetBufferInteger(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::int32_t value);
void tavroSetBufferDword(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t value);
void tavroSetBufferFloat(std::uint32_t h, std::uint32_t element, std::uint32_t offset, float value);
void tavroSetBufferVector2(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t vector);
void tavroSetBufferVector3(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t vector);
void tavroSetBufferVector4(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t vector);
void tavroSetBufferMatrix(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t matrix);

// Full forms; the shorter ones (offset 0, output handle 0) exist as table entries.
std::int32_t tavroGetBufferBoolean(std::uint32_t h, std::uint32_t element, std::uint32_t offset);
std::int32_t tavroGetBufferInteger(std::uint32_t h, std::uint32_t element, std::uint32_t offset);
std::uint32_t tavroGetBufferDword(std::uint32_t h, std::uint32_t element, std::uint32_t offset);
std::uint32_t tavroGetBufferFloat(std::uint32_t h, std::uint32_t element, std::uint32_t offset);
// Output handle 0: the value goes into a temporary of the frame.
std::uint32_t tavroGetBufferVector2(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t out);
std::uint32_t tavroGetBufferVector3(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t out);
std::uint32_t tavroGetBufferVector4(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t out);
std::uint32_t tavroGetBufferMatrix(std::uint32_t h, std::uint32_t element, std::uint32_t offset, std::uint32_t out);

}  // namespace tavro::host
