// Vertex access by value kind. Each access is a plain copy of the kind's bytes, with no
// conversion to the element's format; matrices are copied as stored (row-major).
#include "host/commands/vertex_access_commands.hpp"

#include <cstdint>
#include <type_traits>

#include "gpu/vertex.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"
#include "math/math_handles.hpp"

namespace tavro::host {
namespace {

// Every access below starts here, so the vertex handle is resolved before any bytes move.
VertexLayoutVertex& vertexOf(std::uint32_t handle, const char* functionName) {
    return registries().vertices.resolve(handle, functionName);
}

template <class Stored>
void setBySemantic(std::uint32_t vertex, const char* name, std::uint32_t index, Stored value, const char* functionName) {
    // The value is taken by copy and its address and size are passed on, so the Stored type alone
    // fixes how many bytes are written. That is one byte for std::uint8_t and four for
    // std::int32_t.
    vertexOf(vertex, functionName).writeSemantic(textOrEmpty(name), index, &value, sizeof value, functionName);
}

template <class Stored>
void setAt(std::uint32_t vertex, std::uint32_t offset, Stored value, const char* functionName) {
    // Same copy as setBySemantic, but placed at a byte offset in the vertex instead of found by
    // semantic name and index.
    vertexOf(vertex, functionName).write(offset, &value, sizeof value, functionName);
}

template <class Stored>
Stored getBySemantic(std::uint32_t vertex, const char* name, std::uint32_t index, const char* functionName) {
    // Value-initialised to zero before the read fills sizeof(Stored) bytes into it.
    Stored value{};
    vertexOf(vertex, functionName).readSemantic(textOrEmpty(name), index, &value, sizeof value, functionName);
    return value;
}

template <class Stored>
Stored getAt(std::uint32_t vertex, std::uint32_t offset, const char* functionName) {
    Stored value{};
    // Offset read of exactly sizeof(Stored) bytes, the counterpart of setAt.
    vertexOf(vertex, functionName).read(offset, &value, sizeof value, functionName);
    return value;
}

// Vector and matrix values cross as math handles: SET copies the handle's value into the
// vertex, GET copies the vertex bytes into the handle's value.
template <class Value>
void setValueBySemantic(std::uint32_t vertex, const char* name, std::uint32_t index, std::uint32_t value,
                        const char* functionName) {
    // The vertex is resolved before the math handle, so a bad vertex handle is met first.
    VertexLayoutVertex& v = vertexOf(vertex, functionName);
    // A reference to the math handle's own value, so its bytes go straight into the vertex with no
    // temporary copy.
    const Value& source = math::resolveValue<Value>(value, functionName);
    v.writeSemantic(textOrEmpty(name), index, &source, sizeof source, functionName);
}

template <class Value>
void setValueAt(std::uint32_t vertex, std::uint32_t offset, std::uint32_t value, const char* functionName) {
    VertexLayoutVertex& v = vertexOf(vertex, functionName);
    // Same as by semantic, but at a byte offset, sizeof(Value) bytes long.
    v.write(offset, &math::resolveValue<Value>(value, functionName), sizeof(Value), functionName);
}

template <class Value>
void getValueBySemantic(std::uint32_t vertex, const char* name, std::uint32_t index, std::uint32_t result,
                        const char* functionName) {
    const VertexLayoutVertex& v = vertexOf(vertex, functionName);
    // The vertex bytes land directly in the math handle's storage, overwriting its previous value;
    // nothing is returned.
    Value& target = math::resolveValue<Value>(result, functionName);
    v.readSemantic(textOrEmpty(name), index, &target, sizeof target, functionName);
}

template <class Value>
void getValueAt(std::uint32_t vertex, std::uint32_t offset, std::uint32_t result, const char* functionName) {
    const VertexLayoutVertex& v = vertexOf(vertex, functionName);
    // Offset form of the same in-place read into the math handle.
    v.read(offset, &math::resolveValue<Value>(result, functionName), sizeof(Value), functionName);
}

template <class Result, class Stored>
Result toResult(Stored value) {
    // Floats go through floatResult, since the host-facing Float getter returns std::uint32_t.
    // Other kinds are cast to Result, so a stored byte 0xFF becomes 255 and a stored word 0xFFFF
    // becomes 65535.
    if constexpr (std::is_same_v<Stored, float>) return floatResult(value);
    else return static_cast<Result>(value);
}

}  // namespace

// Six functions per scalar kind: SET and GET, each by name, by name and index, by offset.
// `Value` is the host's value type, `Stored` the bytes kept in the vertex.
#define TAVRO_VERTEX_SCALAR_ACCESS(Kind, Value, Stored, Result)                                                     \
    void tavroSetVertex##Kind(std::uint32_t vertex, const char* name, Value value) {                                 \
        setBySemantic<Stored>(vertex, name, 0, static_cast<Stored>(value), __func__);                                \
    }                                                                                                                \
    void tavroSetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t index, Value value) {            \
        setBySemantic<Stored>(vertex, name, index, static_cast<Stored>(value), __func__);                            \
    }                                                                                                                \
    void tavroSetVertex##Kind(std::uint32_t vertex, std::uint32_t offset, Value value) {                             \
        setAt<Stored>(vertex, offset, static_cast<Stored>(value), __func__);                                         \
    }                                                                                                                \
    Result tavroGetVertex##Kind(std::uint32_t vertex, const char* name) {                                            \
        return toResult<Result>(getBySemantic<Stored>(vertex, name, 0, __func__));                                   \
    }                                                                                                                \
    Result tavroGetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t index) {                       \
        return toResult<Result>(getBySemantic<Stored>(vertex, name, index, __func__));                               \
    }                                                                                                                \
    Result tavroGetVertex##Kind(std::uint32_t vertex, std::uint32_t offset) {                                        \
        return toResult<Result>(getAt<Stored>(vertex, offset, __func__));                                            \
    }

// Each kind pairs a host value type with a Stored type. The host value is narrowed by static_cast
// before writing, so setting a byte to 0x1234 writes 0x34 and setting a word to 0x12345 writes
// 0x2345. The Float kind returns through floatResult as std::uint32_t.
TAVRO_VERTEX_SCALAR_ACCESS(Byte, std::uint32_t, std::uint8_t, std::uint32_t)
TAVRO_VERTEX_SCALAR_ACCESS(Word, std::uint32_t, std::uint16_t, std::uint32_t)  // GET is exported only, no host command
TAVRO_VERTEX_SCALAR_ACCESS(Dword, std::uint32_t, std::uint32_t, std::uint32_t)
TAVRO_VERTEX_SCALAR_ACCESS(Integer, std::int32_t, std::int32_t, std::int32_t)
TAVRO_VERTEX_SCALAR_ACCESS(Float, float, float, std::uint32_t)

#undef TAVRO_VERTEX_SCALAR_ACCESS

// Six functions per vector or matrix kind; the last argument is always a math handle.
#define TAVRO_VERTEX_VALUE_ACCESS(Kind, Value)                                                                      \
    void tavroSetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t value) {                         \
        setValueBySemantic<Value>(vertex, name, 0, value, __func__);                                                 \
    }                                                                                                                \
    void tavroSetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t index, std::uint32_t value) {    \
        setValueBySemantic<Value>(vertex, name, index, value, __func__);                                             \
    }                                                                                                                \
    void tavroSetVertex##Kind(std::uint32_t vertex, std::uint32_t offset, std::uint32_t value) {                     \
        setValueAt<Value>(vertex, offset, value, __func__);                                                          \
    }                                                                                                                \
    void tavroGetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t result) {                        \
        getValueBySemantic<Value>(vertex, name, 0, result, __func__);                                                \
    }                                                                                                                \
    void tavroGetVertex##Kind(std::uint32_t vertex, const char* name, std::uint32_t index, std::uint32_t result) {   \
        getValueBySemantic<Value>(vertex, name, index, result, __func__);                                            \
    }                                                                                                                \
    void tavroGetVertex##Kind(std::uint32_t vertex, std::uint32_t offset, std::uint32_t result) {                    \
        getValueAt<Value>(vertex, offset, result, __func__);                                                         \
    }

TAVRO_VERTEX_VALUE_ACCESS(Vector2, math::Float2)
TAVRO_VERTEX_VALUE_ACCESS(Vector3, math::Float3)
TAVRO_VERTEX_VALUE_ACCESS(Vector4, math::Float4)
TAVRO_VERTEX_VALUE_ACCESS(Matrix, math::Float4x4)

#undef TAVRO_VERTEX_VALUE_ACCESS

// The three SET entries of a kind; LETTER is the value's type letter.
#define TAVRO_VERTEX_SET_ENTRIES(NAME, Kind, LETTER, Value)                                                          \
    TAVRO_COMMAND_OVERLOAD("TAVRO SET VERTEX " NAME, "DS" LETTER, tavroSetVertex##Kind,                              \
                           void(std::uint32_t, const char*, Value)),                                                 \
        TAVRO_COMMAND_OVERLOAD("TAVRO SET VERTEX " NAME, "DSD" LETTER, tavroSetVertex##Kind,                         \
                               void(std::uint32_t, const char*, std::uint32_t, Value)),                              \
        TAVRO_COMMAND_OVERLOAD("TAVRO SET VERTEX " NAME, "DD" LETTER, tavroSetVertex##Kind,                          \
                               void(std::uint32_t, std::uint32_t, Value))

// The three GET entries of a kind; RESULT is the result's type letter.
#define TAVRO_VERTEX_GET_ENTRIES(NAME, Kind, RESULT, Result)                                                         \
    TAVRO_COMMAND_OVERLOAD("TAVRO GET VERTEX " NAME "[", RESULT "DS", tavroGetVertex##Kind,                          \
                           Result(std::uint32_t, const char*)),                                                      \
        TAVRO_COMMAND_OVERLOAD("TAVRO GET VERTEX " NAME "[", RESULT "DSD", tavroGetVertex##Kind,                     \
                               Result(std::uint32_t, const char*, std::uint32_t)),                                   \
        TAVRO_COMMAND_OVERLOAD("TAVRO GET VERTEX " NAME "[", RESULT "DD", tavroGetVertex##Kind,                      \
                               Result(std::uint32_t, std::uint32_t))

// The three entries of a vector or matrix command (SET or GET): no result, the math handle last.
#define TAVRO_VERTEX_VALUE_ENTRIES(VERB, NAME, FUNCTION)                                                            \
    TAVRO_COMMAND_OVERLOAD("TAVRO " VERB " VERTEX " NAME, "DSD", FUNCTION,                                           \
                           void(std::uint32_t, const char*, std::uint32_t)),                                         \
        TAVRO_COMMAND_OVERLOAD("TAVRO " VERB " VERTEX " NAME, "DSDD", FUNCTION,                                      \
                               void(std::uint32_t, const char*, std::uint32_t, std::uint32_t)),                      \
        TAVRO_COMMAND_OVERLOAD("TAVRO " VERB " VERTEX " NAME, "DDD", FUNCTION,                                       \
                               void(std::uint32_t, std::uint32_t, std::uint32_t))

std::span<const CommandEntry> vertexAccessCommands() {
    // A static array built once. Within each kind the three overloads are told apart by their type
    // strings: S marks a semantic name and an extra D an index. GET entries put the result letter
    // first, so FLOAT GET is declared "F" to the host while its function returns std::uint32_t.
    // Vector and matrix commands return nothing and take the math handle last.
    static const CommandEntry entries[] = {
        TAVRO_VERTEX_SET_ENTRIES("BYTE", Byte, "D", std::uint32_t),
        TAVRO_VERTEX_GET_ENTRIES("BYTE", Byte, "D", std::uint32_t),
        TAVRO_VERTEX_SET_ENTRIES("WORD", Word, "D", std::uint32_t),
        TAVRO_VERTEX_SET_ENTRIES("DWORD", Dword, "D", std::uint32_t),
        TAVRO_VERTEX_GET_ENTRIES("DWORD", Dword, "D", std::uint32_t),
        TAVRO_VERTEX_SET_ENTRIES("INTEGER", Integer, "L", std::int32_t),
        TAVRO_VERTEX_GET_ENTRIES("INTEGER", Integer, "L", std::int32_t),
        TAVRO_VERTEX_SET_ENTRIES("FLOAT", Float, "F", float),
        TAVRO_VERTEX_GET_ENTRIES("FLOAT", Float, "F", std::uint32_t),
        TAVRO_VERTEX_VALUE_ENTRIES("SET", "VECTOR2", tavroSetVertexVector2),
        TAVRO_VERTEX_VALUE_ENTRIES("GET", "VECTOR2", tavroGetVertexVector2),
        TAVRO_VERTEX_VALUE_ENTRIES("SET", "VECTOR3", tavroSetVertexVector3),
        TAVRO_VERTEX_VALUE_ENTRIES("GET", "VECTOR3", tavroGetVertexVector3),
        TAVRO_VERTEX_VALUE_ENTRIES("SET", "VECTOR4", tavroSetVertexVector4),
        TAVRO_VERTEX_VALUE_ENTRIES("GET", "VECTOR4", tavroGetVertexVector4),
        TAVRO_VERTEX_VALUE_ENTRIES("SET", "MATRIX", tavroSetVertexMatrix),
        TAVRO_VERTEX_VALUE_ENTRIES("GET", "MATRIX", tavroGetVertexMatrix),
    };
    // The span covers the static array, so it stays valid after the function returns.
    return entries;
}

}  // namespace tavro::host
