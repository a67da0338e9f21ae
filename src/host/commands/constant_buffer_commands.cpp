// Constant buffer commands: create, delete, test, size, and writes by byte offset.
#include "gpu/constant_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/registries.hpp"
#include "math/math_handles.hpp"

namespace tavro::host {
namespace {

ConstantBuffer& cbuffer(std::uint32_t h, const char* fn) { return registries().constantBuffers.resolve(h, fn); }

// Copies the raw bytes of value, sizeof(T) of them, to the byte offset; a float at offset 16 fills
// bytes 16 to 19.
template <class T>
void writeValue(std::uint32_t h, std::uint32_t offset, const T& value, const char* fn) {
    cbuffer(h, fn).write(offset, &value, sizeof value);
}

template <class V>
void writeVector(std::uint32_t h, std::uint32_t offset, std::uint32_t vector, const char* fn) {
    ConstantBuffer& b = cbuffer(h, fn);
    // Taking the address needs resolveValue to return an lvalue, so sizeof(V) bytes are copied
    // straight from where the math handle keeps the vector.
    b.write(offset, &math::resolveValue<V>(vector, fn), sizeof(V));
}

}  // namespace

std::uint32_t tavroCreateCbuffer(std::uint32_t size, std::int32_t dynamic) {
    // Any nonzero dynamic flag makes a dynamic buffer; the size goes to the constructor unchanged.
    return registries().constantBuffers.add(std::make_shared<ConstantBuffer>(dynamic != 0, size));
}
void tavroDeleteCbuffer(std::uint32_t h) { core::deleteEntry(registries().constantBuffers, h, __func__); }
// Returns the result of contains as 1 or 0 without resolving the handle.
std::int32_t tavroCbufferExists(std::uint32_t h) { return registries().constantBuffers.contains(h); }
std::uint32_t tavroGetCBufferSize(std::uint32_t h) { return cbuffer(h, __func__).size(); }

void tavroSetCbufferFloat(std::uint32_t h, std::uint32_t offset, float v) { writeValue(h, offset, v, __func__); }
void tavroSetCbufferInteger(std::uint32_t h, std::uint32_t offset, std::int32_t v) { writeValue(h, offset, v, __func__); }
void tavroSetCbufferDword(std::uint32_t h, std::uint32_t offset, std::uint32_t v) { writeValue(h, offset, v, __func__); }
// A boolean is written as a full 32-bit integer, the same four bytes SET CBUFFER INTEGER writes,
// not as a single byte.
void tavroSetCbufferBoolean(std::uint32_t h, std::uint32_t offset, std::int32_t v) { writeValue(h, offset, v, __func__); }
void tavroSetCbufferVector2(std::uint32_t h, std::uint32_t offset, std::uint32_t v) {
    writeVector<math::Float2>(h, offset, v, __func__);
}
void tavroSetCbufferVector3(std::uint32_t h, std::uint32_t offset, std::uint32_t v) {
    writeVector<math::Float3>(h, offset, v, __func__);
}
void tavroSetCbufferVector4(std::uint32_t h, std::uint32_t offset, std::uint32_t v) {
    writeVector<math::Float4>(h, offset, v, __func__);
}
// Matrices go through writeMatrix instead of the raw byte copy used for the other types.
void tavroSetCbufferMatrix(std::uint32_t h, std::uint32_t offset, std::uint32_t m) {
    ConstantBuffer& b = cbuffer(h, __func__);
    b.writeMatrix(offset, math::resolveValue<math::Float4x4>(m, __func__));
}

std::span<const CommandEntry> constantBufferCommands() {
    // INTEGER is the only entry whose value is an L argument; BOOLEAN and DWORD take D.
    static const std::vector<CommandEntry> entries = commandList(
        // Dynamic unless asked otherwise.
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE CBUFFER[", "DDD", tavroCreateCbuffer, (2, 1), 1),
        TAVRO_COMMAND("TAVRO DELETE CBUFFER", "D", tavroDeleteCbuffer),
        TAVRO_COMMAND("TAVRO CBUFFER EXISTS[", "DD", tavroCbufferExists),
        TAVRO_COMMAND("TAVRO GET CBUFFER SIZE[", "DD", tavroGetCBufferSize),
        TAVRO_COMMAND("TAVRO SET CBUFFER FLOAT", "DDF", tavroSetCbufferFloat),
        TAVRO_COMMAND("TAVRO SET CBUFFER INTEGER", "DDL", tavroSetCbufferInteger),
        TAVRO_COMMAND("TAVRO SET CBUFFER DWORD", "DDD", tavroSetCbufferDword),
        TAVRO_COMMAND("TAVRO SET CBUFFER BOOLEAN", "DDD", tavroSetCbufferBoolean),
        TAVRO_COMMAND("TAVRO SET CBUFFER VECTOR2", "DDD", tavroSetCbufferVector2),
        TAVRO_COMMAND("TAVRO SET CBUFFER VECTOR3", "DDD", tavroSetCbufferVector3),
        TAVRO_COMMAND("TAVRO SET CBUFFER VECTOR4", "DDD", tavroSetCbufferVector4),
        TAVRO_COMMAND("TAVRO SET CBUFFER MATRIX", "DDD", tavroSetCbufferMatrix));
    return entries;
}

}  // namespace tavro::host
