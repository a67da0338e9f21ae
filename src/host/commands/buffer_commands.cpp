// Shader-resource buffer commands: creation of the four kinds, element-wise writes and
// reads of the CPU copy, fetching the GPU's contents, and the hidden counter of
// append/consume buffers.
#include "host/commands/buffer_commands.hpp"

#include <string>

#include "core/registries.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "math/math_handles.hpp"

namespace tavro::host {
namespace {

using U = std::uint32_t;
using I = std::int32_t;

// Looks only in the structured registry, which also holds the append/consume buffers.
StructuredBuffer& structuredBuffer(U h, const char* fn) { return registries().structuredBuffers.resolve(h, fn); }

// Modes arrive as signed values: negative ones are read-only, above GPU-writable is fatal.
BufferAccessMode checkedMode(I mode, const char* command) {
    // Anything above 2 is fatal with code 98. Negative modes map to GpuReadOnly and 0 to 2 are
    // cast as they stand. For example, -5 gives GpuReadOnly and 3 is fatal.
    if (mode > 2) core::reportFatalError(std::string("Invalid access mode provided to ") + command + "!", 98);
    return mode < 0 ? BufferAccessMode::GpuReadOnly : static_cast<BufferAccessMode>(mode);
}

// Copies `sizeof(T)` bytes of the value to the position of `offset` inside `element`. Booleans
// arrive as `I`, so they are written as 4-byte integers.
template <class T> void writeScalar(U h, U element, U offset, T value, const char* fn) {
    SRBuffer& b = resolveBuffer(h, fn);
    b.write(b.elementPosition(element, offset), &value, sizeof value);
}

template <class T> T readScalar(U h, U element, U offset, const char* fn) {
    SRBuffer& b = resolveBuffer(h, fn);
    // Value-initialised, so the result starts at zero before the bytes are copied in.
    T value{};
    b.read(b.elementPosition(element, offset), &value, sizeof value);
    return value;
}

// Array buffers hold one value of their format per element, so they take no vectors or
// matrices: `what` names the value for the message.
SRBuffer& compositeCapable(U h, const char* fn, bool writing, const char* what) {
    // Only the array kind is refused. Structured and byte-address buffers accept composites, and
    // `writing` picks between the "set" and "read" wording of the message.
    SRBuffer& b = resolveBuffer(h, fn);
    if (b.kind() == SRBufferKind::Array) {
        core::reportFatalError(writing ? std::string("Can only set primitive data types to an array buffer (bool, int, "
                                                     "uint, float); currently attempting to set ") +
                                             what + "!"
                                       : std::string("Can only store primitive data types in an array buffer (bool, "
                                                     "int, uint, float); currently attempting to read ") +
                                             what + "!",
                               98);
    }
    return b;
}

template <class V> void writeVector(U h, U element, U offset, U vector, const char* what, const char* fn) {
    SRBuffer& b = compositeCapable(h, fn, true, what);
    // Resolves the math handle to its value and copies `sizeof(V)` bytes of it at the element's
    // position.
    b.write(b.elementPosition(element, offset), &math::resolveValue<V>(vector, fn), sizeof(V));
}

template <class V> U readVector(U h, U element, U offset, U out, const char* what, const char* fn) {
    SRBuffer& b = compositeCapable(h, fn, false, what);
    V value;
    b.read(b.elementPosition(element, offset), &value, sizeof(V));
    // `out` decides where the read value is stored; the header describes handle 0 as a temporary
    // of the frame.
    return math::storeOptionalResult(value, out, fn);
}

// The count is 4 bytes written by the GPU at the offset, which D3D requires to be aligned.
void checkCountDestination(std::uint32_t destinationSize, U byteOffset, const char* fn) {
    // The sum is widened to 64 bits so it cannot wrap. For example, offset 0xFFFFFFFC is a
    // multiple of 4, and adding 4 in 32 bits would give 0 and pass. With a 16-byte destination,
    // offset 12 passes (12 + 4 = 16), while 16 and 6 are fatal with code 3.
    if (byteOffset % 4 != 0 || std::uint64_t(byteOffset) + 4 > destinationSize) {
        core::reportFatalError(findCommandName(fn) + ": the byte offset " + std::to_string(byteOffset) +
                                   " must be a multiple of 4 and leave room for the 4-byte count inside the "
                                   "destination buffer of " +
                                   std::to_string(destinationSize) + " bytes!",
                               3);
    }
}

}  // namespace

SRBuffer& resolveBuffer(U handle, const char* functionName) {
    // Structured and byte-address buffers are checked with `contains` first. The array registry is
    // resolved last without a check, so a handle that matches no buffer fails inside that resolve.
    checkHandle(handle, functionName);
    auto& r = registries();
    if (r.structuredBuffers.contains(handle)) return r.structuredBuffers.resolve(handle, functionName);
    if (r.byteAddressBuffers.contains(handle)) return r.byteAddressBuffers.resolve(handle, functionName);
    return r.arrayBuffers.resolve(handle, functionName);
}

// Same search order as `resolveBuffer`, but an unknown handle gives null instead of a fatal.
std::shared_ptr<SRBuffer> findBuffer(U handle) {
    auto& r = registries();
    if (r.structuredBuffers.contains(handle)) return r.structuredBuffers.get(handle);
    if (r.byteAddressBuffers.contains(handle)) return r.byteAddressBuffers.get(handle);
    if (r.arrayBuffers.contains(handle)) return r.arrayBuffers.get(handle);
    return nullptr;
}

// ---- creation and lifetime ----

U tavroCreateArrayBuffer(U count, U format, I mode) {
    // The mode is validated before anything is allocated, so a fatal mode creates no buffer.
    const BufferAccessMode m = checkedMode(mode, "tavroCreateArrayBuffer");
    return registries().arrayBuffers.add(std::make_shared<ArrayBuffer>(count, format, m));
}

U tavroCreateStructuredBuffer(U count, U stride, I mode) {
    const BufferAccessMode m = checkedMode(mode, "tavroCreateStructuredBuffer");
    // The last argument, false here, marks a plain structured buffer. Append/consume buffers share
    // this registry with true.
    return registries().structuredBuffers.add(std::make_shared<StructuredBuffer>(count, stride, m, false));
}

U tavroCreateAppendConsumeBuffer(U count, U stride) {
    // Takes no mode: an append/consume buffer is always created GPU-writable.
    return registries().structuredBuffers.add(
        std::make_shared<StructuredBuffer>(count, stride, BufferAccessMode::GpuWritable, true));
}

U tavroCreateByteAddressBuffer(U bytes, I mode) {
    // Unlike `checkedMode`, only 1 and 2 are taken as given. Every other value, 3 and above
    // included, becomes GpuReadOnly without a fatal.
    const BufferAccessMode m = mode == 1 || mode == 2 ? static_cast<BufferAccessMode>(mode) : BufferAccessMode::GpuReadOnly;
    return registries().byteAddressBuffers.add(std::make_shared<ByteAddressBuffer>(bytes, m, false));
}

U tavroCreateIndirectBuffer(U bytes) {
    // Indirect buffers are byte-address buffers flagged true, always GPU-writable, and they share
    // the byte-address registry.
    return registries().byteAddressBuffers.add(
        std::make_shared<ByteAddressBuffer>(bytes, BufferAccessMode::GpuWritable, true));
}

void tavroDeleteBuffer(U h) {
    SRBuffer& b = resolveBuffer(h, __func__);
    // The buffer is removed from the registry that holds its kind. ByteAddress and Indirect both
    // live in the byte-address registry.
    switch (b.kind()) {
        case SRBufferKind::Array: registries().arrayBuffers.remove(h); break;
        case SRBufferKind::Structured: registries().structuredBuffers.remove(h); break;
        case SRBufferKind::ByteAddress:
        case SRBufferKind::Indirect: registries().byteAddressBuffers.remove(h); break;
    }
}

// Exported without a table entry.
I tavroBufferExists(U h) { return findBuffer(h) ? 1 : 0; }

// Reports the element count, not the byte size that the counter-copy checks use.
U tavroGetBufferSize(U h) { return resolveBuffer(h, __func__).elementCount(); }
I tavroIsBufferGpuWritable(U h) { return resolveBuffer(h, __func__).isGpuWritable() ? 1 : 0; }
// Fetches the GPU's contents into the CPU copy that the element-wise reads use.
void tavroFetchBufferContents(U h) { resolveBuffer(h, __func__).fetchContents(); }

// ---- the hidden counter ----

U tavroGetAppendConsumeBufferElementCount(U h) { return structuredBuffer(h, __func__).readCounter(); }

// The count is passed on signed, as received, to `setPendingCount`.
void tavroSetAppendConsumeBufferElementCount(U h, I count) { structuredBuffer(h, __func__).setPendingCount(count); }

void tavroCopyAppendConsumeBufferElementCountToBuffer(U source, U destination, U byteOffset) {
    // Both handles are resolved, and the source is required to be a counter source, before the
    // offset check and the copy. Any failure is fatal before a copy is issued. The destination may
    // be a buffer of any of the three kinds, measured by its `size()`.
    StructuredBuffer& from = structuredBuffer(source, __func__);
    SRBuffer& to = resolveBuffer(destination, __func__);
    gfx::Buffer& target = *to.getBuffer();
    from.requireCounterSource();
    checkCountDestination(to.size(), byteOffset, __func__);
    from.copyCounterTo(target, byteOffset);
}

void tavroCopyAppendConsumeBufferElementCountToCBuffer(U source, U destination, U byteOffset) {
    // The same as the buffer form, but the destination is a constant buffer resolved from its own
    // registry.
    StructuredBuffer& from = structuredBuffer(source, __func__);
    ConstantBuffer& to = registries().constantBuffers.resolve(destination, __func__);
    gfx::Buffer& target = *to.getBuffer();
    from.requireCounterSource();
    checkCountDestination(to.size(), byteOffset, __func__);
    from.copyCounterTo(target, byteOffset);
}

// ---- element-wise writes ----

void tavroSetBufferBoolean(U h, U element, U offset, I v) { writeScalar(h, element, offset, v, __func__); }
// Integers and booleans are both written as 4-byte signed values.
void tavroSetBufferInteger(U h, U element, U offset, I v) { writeScalar(h, element, offset, v, __func__); }
void tavroSetBufferDword(U h, U element, U offset, U v) { writeScalar(h, element, offset, v, __func__); }
// The float is copied as its 4 raw bytes.
void tavroSetBufferFloat(U h, U element, U offset, float v) { writeScalar(h, element, offset, v, __func__); }
void tavroSetBufferVector2(U h, U element, U offset, U v) {
    // Vectors go through `compositeCapable`, so the array kind is fatal before any write.
    writeVector<math::Float2>(h, element, offset, v, "vector2", __func__);
}
void tavroSetBufferVector3(U h, U element, U offset, U v) {
    writeVector<math::Float3>(h, element, offset, v, "vector3", __func__);
}
void tavroSetBufferVector4(U h, U element, U offset, U v) {
    writeVector<math::Float4>(h, element, offset, v, "vector4", __func__);
}
void tavroSetBufferMatrix(U h, U element, U offset, U m) {
    SRBuffer& b = compositeCapable(h, __func__, true, "a matrix");
    // Matrices are written through `writeMatrix` rather than the plain byte copy used by scalars
    // and vectors.
    b.writeMatrix(b.elementPosition(element, offset), math::resolveValue<math::Float4x4>(m, __func__));
}

// Each short form calls its full form with offset 0, so it behaves exactly like writing at the
// start of the element.
void tavroSetBufferBoolean(U h, U element, I v) { tavroSetBufferBoolean(h, element, 0, v); }
void tavroSetBufferInteger(U h, U element, I v) { tavroSetBufferInteger(h, element, 0, v); }
void tavroSetBufferDword(U h, U element, U v) { tavroSetBufferDword(h, element, 0, v); }
void tavroSetBufferFloat(U h, U element, float v) { tavroSetBufferFloat(h, element, 0, v); }
void tavroSetBufferVector2(U h, U element, U v) { tavroSetBufferVector2(h, element, 0, v); }
void tavroSetBufferVector3(U h, U element, U v) { tavroSetBufferVector3(h, element, 0, v); }
void tavroSetBufferVector4(U h, U element, U v) { tavroSetBufferVector4(h, element, 0, v); }
void tavroSetBufferMatrix(U h, U element, U m) { tavroSetBufferMatrix(h, element, 0, m); }

// ---- element-wise reads ----

I tavroGetBufferBoolean(U h, U element, U offset) { return readScalar<I>(h, element, offset, __func__); }
// Read back as 4-byte signed values, the same way booleans are.
I tavroGetBufferInteger(U h, U element, U offset) { return readScalar<I>(h, element, offset, __func__); }
U tavroGetBufferDword(U h, U element, U offset) { return readScalar<U>(h, element, offset, __func__); }
// The float's bits, as float results travel.
U tavroGetBufferFloat(U h, U element, U offset) { return readScalar<U>(h, element, offset, __func__); }
U tavroGetBufferVector2(U h, U element, U offset, U out) {
    // Vector reads refuse array buffers, just like vector writes.
    return readVector<math::Float2>(h, element, offset, out, "a vector2", __func__);
}
U tavroGetBufferVector3(U h, U element, U offset, U out) {
    return readVector<math::Float3>(h, element, offset, out, "a vector3", __func__);
}
U tavroGetBufferVector4(U h, U element, U offset, U out) {
    return readVector<math::Float4>(h, element, offset, out, "a vector4", __func__);
}
U tavroGetBufferMatrix(U h, U element, U offset, U out) {
    // Matrices come back through `readMatrix`, then go to `out` as vectors do.
    SRBuffer& b = compositeCapable(h, __func__, false, "a matrix");
    return math::storeOptionalResult(b.readMatrix(b.elementPosition(element, offset)), out, __func__);
}

// A SET BUFFER command in its two forms: without and with the offset inside the element.
#define TAVRO_BUFFER_SETTER(NAME, VALUE_LETTER, FUNCTION, VALUE_TYPE)                          \
    TAVRO_COMMAND_OVERLOAD(NAME, "DD" VALUE_LETTER, FUNCTION, void(U, U, VALUE_TYPE)),        \
        TAVRO_COMMAND_OVERLOAD(NAME, "DDD" VALUE_LETTER, FUNCTION, void(U, U, U, VALUE_TYPE))

// Each `TAVRO_BUFFER_SETTER` adds two entries under one name. One has a three-parameter type
// string for the form without offset, and one has four for the form with it. The function type
// given to `TAVRO_COMMAND_OVERLOAD` selects which C++ overload each entry binds.
std::span<const CommandEntry> bufferCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO CREATE ARRAY BUFFER[", "DDDD", tavroCreateArrayBuffer),
        TAVRO_COMMAND("TAVRO CREATE STRUCTURED BUFFER[", "DDDD", tavroCreateStructuredBuffer),
        TAVRO_COMMAND("TAVRO CREATE APPEND CONSUME BUFFER[", "DDD", tavroCreateAppendConsumeBuffer),
        TAVRO_COMMAND("TAVRO CREATE BYTE ADDRESS BUFFER[", "DDD", tavroCreateByteAddressBuffer),
        TAVRO_COMMAND("TAVRO CREATE INDIRECT BUFFER[", "DD", tavroCreateIndirectBuffer),
        TAVRO_COMMAND("TAVRO DELETE BUFFER", "D", tavroDeleteBuffer),
        TAVRO_COMMAND("TAVRO GET BUFFER SIZE[", "DD", tavroGetBufferSize),
        TAVRO_COMMAND("TAVRO IS BUFFER GPU WRITABLE[", "DD", tavroIsBufferGpuWritable),
        TAVRO_COMMAND("TAVRO FETCH BUFFER CONTENTS", "D", tavroFetchBufferContents),
        TAVRO_COMMAND("TAVRO GET APPEND CONSUME BUFFER ELEMENT COUNT[", "DD", tavroGetAppendConsumeBufferElementCount),
        TAVRO_COMMAND("TAVRO SET APPEND CONSUME BUFFER ELEMENT COUNT", "DL", tavroSetAppendConsumeBufferElementCount),
        TAVRO_COMMAND("TAVRO COPY APPEND CONSUME BUFFER ELEMENT COUNT TO BUFFER", "DDD",
                      tavroCopyAppendConsumeBufferElementCountToBuffer),
        TAVRO_COMMAND("TAVRO COPY APPEND CONSUME BUFFER ELEMENT COUNT TO CBUFFER", "DDD",
                      tavroCopyAppendConsumeBufferElementCountToCBuffer),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER BOOLEAN", "D", tavroSetBufferBoolean, I),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER INTEGER", "L", tavroSetBufferInteger, I),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER DWORD", "D", tavroSetBufferDword, U),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER FLOAT", "F", tavroSetBufferFloat, float),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER VECTOR2", "D", tavroSetBufferVector2, U),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER VECTOR3", "D", tavroSetBufferVector3, U),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER VECTOR4", "D", tavroSetBufferVector4, U),
        TAVRO_BUFFER_SETTER("TAVRO SET BUFFER MATRIX", "D", tavroSetBufferMatrix, U),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER BOOLEAN[", "DDDD", tavroGetBufferBoolean, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER INTEGER[", "LDDD", tavroGetBufferInteger, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER DWORD[", "DDDD", tavroGetBufferDword, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER FLOAT[", "FDDD", tavroGetBufferFloat, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER VECTOR2[", "DDDDD", tavroGetBufferVector2, (2, 3, 4), 0u, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER VECTOR3[", "DDDDD", tavroGetBufferVector3, (2, 3, 4), 0u, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER VECTOR4[", "DDDDD", tavroGetBufferVector4, (2, 3, 4), 0u, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET BUFFER MATRIX[", "DDDDD", tavroGetBufferMatrix, (2, 3, 4), 0u, 0u));
    // A span over the static list, valid for the rest of the program.
    return entries;
}

#undef TAVRO_BUFFER_SETTER

}  // namespace tavro::host
