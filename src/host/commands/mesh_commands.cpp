// Mesh commands: creation (ordinary, null, clones), locked access to vertices and indices,
// the index buffer, topology, normals and the draw arguments of null meshes.
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/sr_buffer.hpp"
#include "gpu/vertex_layout.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/mesh_commands.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "math/math_handles.hpp"
#include "scene/mesh.hpp"

namespace tavro::host {
namespace {

// Exit code handed to reportFatalError when tavroCreateMesh is asked for zero vertices or zero
// indices.
constexpr int emptyMeshExitCode = 9;

// Each mesh command resolves its handle through the mesh registry, passing fn so errors name the
// command.
Mesh& meshOf(std::uint32_t handle, const char* fn) { return registries().meshes.resolve(handle, fn); }

// 0 or the engine's default layout's handle give the default layout.
std::shared_ptr<VertexLayout> layoutOf(std::uint32_t handle, const char* fn) {
    // The default layout is taken from the pipeline rather than the registry. If the pipeline has
    // none, handle 0 yields that empty pointer.
    const auto& fallback = defaultPipeline().defaultVertexLayout;
    // The fallback check runs first, so the default layout is accepted both as 0 and by its own
    // handle without a registry lookup.
    if (handle == 0 || (fallback && handle == fallback->handle())) return fallback;
    return registries().vertexLayouts.resolveShared(handle, fn);
}

// Null meshes are built by Mesh::createNull and registered like any other mesh, so they share the
// delete and exists commands.
std::uint32_t createNull(std::uint32_t count, std::uint32_t topology, const MeshBounds& bounds) {
    return registries().meshes.add(Mesh::createNull(count, topology, bounds));
}

// The six floats become the min corner then the max corner; callers without bounds use a
// default-constructed MeshBounds.
MeshBounds boundsOf(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    return MeshBounds{{minX, minY, minZ}, {maxX, maxY, maxZ}};
}

// Scalar read of sizeof(Stored) bytes at the given vertex and byte offset.
template <class Stored>
Stored readVertex(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, const char* fn) {
    // The value starts zeroed and the bool result of getVertexData is ignored here, so a failed
    // read returns 0 for every scalar width.
    Stored value{};
    meshOf(mesh, fn).getVertexData(vertex, offset, &value, sizeof value);
    return value;
}

template <class Stored>
void writeVertex(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, Stored value, const char* fn) {
    // Writes exactly sizeof(Stored) bytes: 1 for Byte, 2 for Word, 4 for Dword and Float.
    meshOf(mesh, fn).setVertexData(vertex, offset, &value, sizeof value);
}

// Vectors cross as math handles; a failed read leaves the handle's value as it was.
template <class Value>
void readVertexValue(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t result,
                     const char* fn) {
    // The mesh and the target handle are both resolved before any read, so bad handles are
    // reported even when the read would fail.
    Mesh& m = meshOf(mesh, fn);
    Value& target = math::resolveValue<Value>(result, fn);
    Value read;
    // The target is assigned only when getVertexData reports success; otherwise it keeps its
    // previous value.
    if (m.getVertexData(vertex, offset, &read, sizeof read)) target = read;
}

template <class Value>
void writeVertexValue(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value,
                      const char* fn) {
    // Vector write: the handle's value is resolved, then its bytes are copied into the vertex.
    Mesh& m = meshOf(mesh, fn);
    // The vector is copied to a local before setVertexData, and sizeof source sets the byte count,
    // e.g. 12 for a Float3 of three floats.
    const Value source = math::resolveValue<Value>(value, fn);
    m.setVertexData(vertex, offset, &source, sizeof source);
}

}  // namespace

// Counts are checked before the layout is resolved or anything is allocated.
std::uint32_t tavroCreateMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t layout,
                              std::uint32_t topology) {
    // Either count at zero triggers reportFatalError with exit code 9.
    if (vertexCount == 0 || indexCount == 0) {
        reportFatalError("A mesh needs at least one vertex and one index (TAVRO CREATE MESH).", emptyMeshExitCode);
    }
    // The options carry the resolved layout, the topology as given, the engine's default image as
    // default texture, and the command name for errors.
    Mesh::Options options;
    options.layout = layoutOf(layout, __func__);
    options.topology = topology;
    options.defaultTexture = engine().defaultImage;
    options.functionName = __func__;
    // The new mesh is owned by a shared_ptr inside the registry, and the registry's handle is
    // returned.
    return registries().meshes.add(std::make_shared<Mesh>(vertexCount, indexCount, options));
}

// Without explicit arguments, null meshes use topology 5 and default-constructed bounds;
// tavroCreateMesh instead defaults to topology 4.
std::uint32_t tavroCreateNullMesh(std::uint32_t count) { return createNull(count, 5, MeshBounds{}); }
// Explicit topology with default bounds.
std::uint32_t tavroCreateNullMesh(std::uint32_t count, std::uint32_t topology) {
    return createNull(count, topology, MeshBounds{});
}
// Explicit bounds with the default topology 5.
std::uint32_t tavroCreateNullMesh(std::uint32_t count, float minX, float minY, float minZ, float maxX, float maxY,
                                  float maxZ) {
    return createNull(count, 5, boundsOf(minX, minY, minZ, maxX, maxY, maxZ));
}
// Explicit bounds and topology; the entry puts topology last, after the six bound floats.
std::uint32_t tavroCreateNullMesh(std::uint32_t count, float minX, float minY, float minZ, float maxX, float maxY,
                                  float maxZ, std::uint32_t topology) {
    return createNull(count, topology, boundsOf(minX, minY, minZ, maxX, maxY, maxZ));
}

// Deletion goes through core::deleteEntry with the command name.
void tavroDeleteMesh(std::uint32_t mesh) { core::deleteEntry(registries().meshes, mesh, __func__); }
// Queries the registry directly without resolving, so an unknown handle gives 0 instead of an
// error.
std::int32_t tavroMeshExists(std::uint32_t mesh) { return registries().meshes.contains(mesh) ? 1 : 0; }

// Discards lockVertexData's result; the "[" entry below returns it as 1 or 0.
void tavroLockMeshVertexData(std::uint32_t mesh) { meshOf(mesh, __func__).lockVertexData(); }
// Same lock, reporting success as 1 and failure as 0.
std::int32_t tavroTryLockMeshVertexData(std::uint32_t mesh) { return meshOf(mesh, __func__).lockVertexData() ? 1 : 0; }
// Discards unlockVertexData's result.
void tavroUnlockMeshVertexData(std::uint32_t mesh) { meshOf(mesh, __func__).unlockVertexData(); }
// Same unlock, reporting success as 1 or 0.
std::int32_t tavroTryUnlockMeshVertexData(std::uint32_t mesh) {
    return meshOf(mesh, __func__).unlockVertexData() ? 1 : 0;
}
// Index-data lock, result discarded.
void tavroLockMeshIndexData(std::uint32_t mesh) { meshOf(mesh, __func__).lockIndexData(); }
// Index-data lock, reported as 1 or 0.
std::int32_t tavroTryLockMeshIndexData(std::uint32_t mesh) { return meshOf(mesh, __func__).lockIndexData() ? 1 : 0; }
// Index-data unlock, result discarded.
void tavroUnlockMeshIndexData(std::uint32_t mesh) { meshOf(mesh, __func__).unlockIndexData(); }
// Index-data unlock, reported as 1 or 0.
std::int32_t tavroTryUnlockMeshIndexData(std::uint32_t mesh) { return meshOf(mesh, __func__).unlockIndexData() ? 1 : 0; }

// The read byte is zero-extended into the 32-bit result, so 0xFF returns 255.
std::uint32_t tavroGetMeshVertexDataByte(std::uint32_t m, std::uint32_t v, std::uint32_t o) {
    return readVertex<std::uint8_t>(m, v, o, __func__);
}
// Two-byte read, zero-extended.
std::uint32_t tavroGetMeshVertexDataWord(std::uint32_t m, std::uint32_t v, std::uint32_t o) {
    return readVertex<std::uint16_t>(m, v, o, __func__);
}
// Four-byte unsigned read.
std::uint32_t tavroGetMeshVertexDataDword(std::uint32_t m, std::uint32_t v, std::uint32_t o) {
    return readVertex<std::uint32_t>(m, v, o, __func__);
}
// Same four bytes read as signed, matching the "L" return code; 0xFFFFFFFF comes back as -1.
std::int32_t tavroGetMeshVertexDataInteger(std::uint32_t m, std::uint32_t v, std::uint32_t o) {
    return readVertex<std::int32_t>(m, v, o, __func__);
}
// Four bytes read as a float and returned through floatResult.
std::uint32_t tavroGetMeshVertexDataFloat(std::uint32_t m, std::uint32_t v, std::uint32_t o) {
    return floatResult(readVertex<float>(m, v, o, __func__));
}
// Vector reads write into the given math handle r rather than returning a value.
void tavroGetMeshVertexDataVector2(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t r) {
    readVertexValue<math::Float2>(m, v, o, r, __func__);
}
// Three-component vector read into r.
void tavroGetMeshVertexDataVector3(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t r) {
    readVertexValue<math::Float3>(m, v, o, r, __func__);
}
// Four-component vector read into r.
void tavroGetMeshVertexDataVector4(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t r) {
    readVertexValue<math::Float4>(m, v, o, r, __func__);
}

// The cast keeps only the low bits: 0x1234 stores 0x34.
void tavroSetMeshVertexDataByte(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertex(m, v, o, static_cast<std::uint8_t>(value), __func__);
}
// The cast to 16 bits wraps, so 70000 stores 4464.
void tavroSetMeshVertexDataWord(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertex(m, v, o, static_cast<std::uint16_t>(value), __func__);
}
// Full 32-bit write.
void tavroSetMeshVertexDataDword(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertex(m, v, o, value, __func__);
}
// Float written as its four bytes.
void tavroSetMeshVertexDataFloat(std::uint32_t m, std::uint32_t v, std::uint32_t o, float value) {
    writeVertex(m, v, o, value, __func__);
}
// Vector writes read their bytes from the math handle value.
void tavroSetMeshVertexDataVector2(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertexValue<math::Float2>(m, v, o, value, __func__);
}
// Three-component vector write from a math handle.
void tavroSetMeshVertexDataVector3(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertexValue<math::Float3>(m, v, o, value, __func__);
}
// Four-component vector write from a math handle.
void tavroSetMeshVertexDataVector4(std::uint32_t m, std::uint32_t v, std::uint32_t o, std::uint32_t value) {
    writeVertexValue<math::Float4>(m, v, o, value, __func__);
}

// The semantic text passes through textOrEmpty before the lookup; index defaults to 0 in the entry
// table.
std::uint32_t tavroGetMeshVertexDataSemanticOffset(std::uint32_t mesh, const char* semantic, std::uint32_t index) {
    return meshOf(mesh, __func__).semanticOffset(textOrEmpty(semantic), index);
}

std::uint32_t tavroGetMeshVertexDataVertexCount(std::uint32_t mesh) {
    const Mesh& m = meshOf(mesh, __func__);
    // Returns 0 unless vertex data is locked and the stride is nonzero, which also avoids division
    // by zero. Whole vertices only: 100 locked bytes at stride 32 gives 3.
    return m.vertexDataLocked() && m.stride() ? m.lockedVertexBytes() / m.stride() : 0;
}

// Reads one index at position through the mesh.
std::uint32_t tavroGetMeshIndexData(std::uint32_t mesh, std::uint32_t position) {
    return meshOf(mesh, __func__).getIndexData(position);
}
// Writes one index at position through the mesh.
void tavroSetMeshIndexData(std::uint32_t mesh, std::uint32_t position, std::uint32_t value) {
    meshOf(mesh, __func__).setIndexData(position, value);
}
// Index count as held by the mesh.
std::uint32_t tavroGetMeshIndexCount(std::uint32_t mesh) { return meshOf(mesh, __func__).indexCount(); }
// Vertex count as held by the mesh.
std::uint32_t tavroGetMeshVertexCount(std::uint32_t mesh) { return meshOf(mesh, __func__).vertexCount(); }

// The order matters: the mesh is resolved first, then the host address is checked, then the count
// is read and its size validated before any allocation.
void tavroSetMeshIndexBuffer(std::uint32_t mesh, std::uintptr_t array) {
    Mesh& m = meshOf(mesh, __func__);
    checkAddress(static_cast<std::int64_t>(array), __func__);
    // The element count comes from the host array itself, not from a parameter.
    const std::uint32_t count = hostArrayCount(array);
    Mesh::requireIndexBufferSize(count, __func__);  // before the copy is allocated
    std::vector<std::uint32_t> indices(count);
    // Elements are copied one by one into a 32-bit vector before the mesh sees them.
    for (std::uint32_t i = 0; i < count; ++i) indices[i] = *hostArrayElement(array, i);
    m.setIndexBuffer(indices, __func__);
}

// The topology field is written directly, with no check in this command.
void tavroSetMeshTopology(std::uint32_t mesh, std::uint32_t topology) { meshOf(mesh, __func__).topology = topology; }
std::uint32_t tavroGetMeshTopology(std::uint32_t mesh) { return meshOf(mesh, __func__).topology; }

// The clone is registered as a new mesh with its own handle and is given the engine's default
// image.
std::uint32_t tavroCloneMesh(std::uint32_t mesh) {
    return registries().meshes.add(meshOf(mesh, __func__).clone(engine().defaultImage));
}

// Recomputes normals in place on the resolved mesh.
void tavroCalculateSmoothMeshNormals(std::uint32_t mesh) { meshOf(mesh, __func__).calculateSmoothNormals(); }

// Sets the vertex count of a null mesh through the mesh.
void tavroSetNullMeshVertexCount(std::uint32_t mesh, std::uint32_t count) {
    meshOf(mesh, __func__).setNullVertexCount(count);
}

// A buffer handle of 0 passes nullptr, clearing the indirect arguments. Any other value must
// resolve in the byte-address buffer registry, and byteOffset defaults to 0.
void tavroSetNullMeshIndirectDrawArgumentBuffer(std::uint32_t mesh, std::uint32_t buffer, std::uint32_t byteOffset) {
    Mesh& m = meshOf(mesh, __func__);
    m.setIndirectArguments(buffer ? registries().byteAddressBuffers.resolveShared(buffer, __func__) : nullptr, byteOffset,
                           __func__);
}

// Built once into a static vector, like the math table; the span stays valid afterwards.
std::span<const CommandEntry> meshCommands() {
    using U = std::uint32_t;
    using F = float;
    // CREATE MESH defaults topology to 4, while the null-mesh overloads use 5; plain and "["
    // entries with the same words separate the discarding forms from the 1/0-reporting ones.
    static const std::vector<CommandEntry> entries = commandList(
        // Layout 0 is the engine's default layout.
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE MESH[", "DDDDD", tavroCreateMesh, (4, 3, 2), 0u, 4u),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE NULL MESH[", "DD", tavroCreateNullMesh, U(U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE NULL MESH[", "DDD", tavroCreateNullMesh, U(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE NULL MESH[", "DDFFFFFF", tavroCreateNullMesh, U(U, F, F, F, F, F, F)),
        TAVRO_COMMAND_OVERLOAD("TAVRO CREATE NULL MESH[", "DDFFFFFFD", tavroCreateNullMesh, U(U, F, F, F, F, F, F, U)),
        TAVRO_COMMAND("TAVRO DELETE MESH", "D", tavroDeleteMesh),
        TAVRO_COMMAND("TAVRO MESH EXISTS[", "DD", tavroMeshExists),
        TAVRO_COMMAND("TAVRO LOCK MESH VERTEXDATA", "D", tavroLockMeshVertexData),
        TAVRO_COMMAND("TAVRO LOCK MESH VERTEXDATA[", "DD", tavroTryLockMeshVertexData),
        TAVRO_COMMAND("TAVRO UNLOCK MESH VERTEXDATA", "D", tavroUnlockMeshVertexData),
        TAVRO_COMMAND("TAVRO UNLOCK MESH VERTEXDATA[", "DD", tavroTryUnlockMeshVertexData),
        TAVRO_COMMAND("TAVRO LOCK MESH INDEXDATA", "D", tavroLockMeshIndexData),
        TAVRO_COMMAND("TAVRO LOCK MESH INDEXDATA[", "DD", tavroTryLockMeshIndexData),
        TAVRO_COMMAND("TAVRO UNLOCK MESH INDEXDATA", "D", tavroUnlockMeshIndexData),
        TAVRO_COMMAND("TAVRO UNLOCK MESH INDEXDATA[", "DD", tavroTryUnlockMeshIndexData),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA BYTE[", "DDDD", tavroGetMeshVertexDataByte),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA WORD[", "DDDD", tavroGetMeshVertexDataWord),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA DWORD[", "DDDD", tavroGetMeshVertexDataDword),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA INTEGER[", "LDDD", tavroGetMeshVertexDataInteger),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA FLOAT[", "FDDD", tavroGetMeshVertexDataFloat),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA VECTOR2", "DDDD", tavroGetMeshVertexDataVector2),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA VECTOR3", "DDDD", tavroGetMeshVertexDataVector3),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA VECTOR4", "DDDD", tavroGetMeshVertexDataVector4),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA BYTE", "DDDD", tavroSetMeshVertexDataByte),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA WORD", "DDDD", tavroSetMeshVertexDataWord),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA DWORD", "DDDD", tavroSetMeshVertexDataDword),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA FLOAT", "DDDF", tavroSetMeshVertexDataFloat),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA VECTOR2", "DDDD", tavroSetMeshVertexDataVector2),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA VECTOR3", "DDDD", tavroSetMeshVertexDataVector3),
        TAVRO_COMMAND("TAVRO SET MESH VERTEXDATA VECTOR4", "DDDD", tavroSetMeshVertexDataVector4),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET MESH VERTEXDATA SEMANTIC OFFSET[", "DDSD",
                               tavroGetMeshVertexDataSemanticOffset, (3, 2), 0u),
        TAVRO_COMMAND("TAVRO GET MESH VERTEXDATA VERTEX COUNT[", "DD", tavroGetMeshVertexDataVertexCount),
        TAVRO_COMMAND("TAVRO GET MESH INDEXDATA[", "DDD", tavroGetMeshIndexData),
        TAVRO_COMMAND("TAVRO SET MESH INDEXDATA", "DDD", tavroSetMeshIndexData),
        TAVRO_COMMAND("TAVRO GET MESH INDEX COUNT[", "DD", tavroGetMeshIndexCount),
        TAVRO_COMMAND("TAVRO GET MESH VERTEX COUNT[", "DD", tavroGetMeshVertexCount),
        TAVRO_COMMAND("TAVRO SET MESH INDEX BUFFER", "DH", tavroSetMeshIndexBuffer),
        TAVRO_COMMAND("TAVRO SET MESH TOPOLOGY", "DD", tavroSetMeshTopology),
        TAVRO_COMMAND("TAVRO GET MESH TOPOLOGY[", "DD", tavroGetMeshTopology),
        TAVRO_COMMAND("TAVRO CLONE MESH[", "DD", tavroCloneMesh),
        TAVRO_COMMAND("TAVRO CALCULATE SMOOTH MESH NORMALS", "D", tavroCalculateSmoothMeshNormals),
        TAVRO_COMMAND("TAVRO SET NULL MESH VERTEX COUNT", "DD", tavroSetNullMeshVertexCount),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DDD",
                               tavroSetNullMeshIndirectDrawArgumentBuffer, (3, 2), 0u));
    // Returns a span over the static table.
    return entries;
}

}  // namespace tavro::host
