/*
 * Declares the mesh commands: creating and deleting meshes, locking vertex and index data, reading
 * and writing single vertex fields by vertex number and byte offset, and reading or replacing
 * indices, topology and counts. Every mesh is named by a 32-bit handle. Each lock and unlock call
 * has a Try form that returns a signed 32-bit result, while the plain form returns nothing. Vector
 * reads take a 32-bit `result` and vector writes a 32-bit `value`, so no vector crosses as
 * separate float components.
 */
#pragma once
// Mesh commands, for callers inside the engine and tests. Forms with trailing defaults
// exist as table entries only.
#include <cstdint>

namespace tavro::host {

std::uint32_t tavroCreateMesh(std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t layout,
                              std::uint32_t topology);
// The four null-mesh overloads differ only in whether a bounding box follows the count (six
// floats, the min corner then the max corner) and whether a topology comes last.
std::uint32_t tavroCreateNullMesh(std::uint32_t count);
std::uint32_t tavroCreateNullMesh(std::uint32_t count, std::uint32_t topology);
std::uint32_t tavroCreateNullMesh(std::uint32_t count, float minX, float minY, float minZ, float maxX, float maxY,
                                  float maxZ);
std::uint32_t tavroCreateNullMesh(std::uint32_t count, float minX, float minY, float minZ, float maxX, float maxY,
                                  float maxZ, std::uint32_t topology);
void tavroDeleteMesh(std::uint32_t mesh);
std::int32_t tavroMeshExists(std::uint32_t mesh);

// Vertex data and index data are locked separately, and only the Try forms give the caller an
// outcome.
void tavroLockMeshVertexData(std::uint32_t mesh);
std::int32_t tavroTryLockMeshVertexData(std::uint32_t mesh);
void tavroUnlockMeshVertexData(std::uint32_t mesh);
std::int32_t tavroTryUnlockMeshVertexData(std::uint32_t mesh);
void tavroLockMeshIndexData(std::uint32_t mesh);
std::int32_t tavroTryLockMeshIndexData(std::uint32_t mesh);
void tavroUnlockMeshIndexData(std::uint32_t mesh);
std::int32_t tavroTryUnlockMeshIndexData(std::uint32_t mesh);

// Float results cross as their bit pattern.
std::uint32_t tavroGetMeshVertexDataByte(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset);
std::uint32_t tavroGetMeshVertexDataWord(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset);
std::uint32_t tavroGetMeshVertexDataDword(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset);
// This is the only vertex getter with a signed result; the Byte, Word and Dword getters return
// unsigned 32-bit values.
std::int32_t tavroGetMeshVertexDataInteger(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset);
std::uint32_t tavroGetMeshVertexDataFloat(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset);
void tavroGetMeshVertexDataVector2(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t result);
void tavroGetMeshVertexDataVector3(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t result);
void tavroGetMeshVertexDataVector4(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t result);
void tavroSetMeshVertexDataByte(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
void tavroSetMeshVertexDataWord(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
void tavroSetMeshVertexDataDword(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
// Unlike the float getter, which returns a bit pattern, the float setter takes a real float.
void tavroSetMeshVertexDataFloat(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, float value);
void tavroSetMeshVertexDataVector2(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
void tavroSetMeshVertexDataVector3(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
void tavroSetMeshVertexDataVector4(std::uint32_t mesh, std::uint32_t vertex, std::uint32_t offset, std::uint32_t value);
// Takes a semantic name and an index and returns a 32-bit value of the same type as the offset
// parameters of the getters and setters above.
std::uint32_t tavroGetMeshVertexDataSemanticOffset(std::uint32_t mesh, const char* semantic, std::uint32_t index);
std::uint32_t tavroGetMeshVertexDataVertexCount(std::uint32_t mesh);

std::uint32_t tavroGetMeshIndexData(std::uint32_t mesh, std::uint32_t position);
void tavroSetMeshIndexData(std::uint32_t mesh, std::uint32_t position, std::uint32_t value);
std::uint32_t tavroGetMeshIndexCount(std::uint32_t mesh);
std::uint32_t tavroGetMeshVertexCount(std::uint32_t mesh);
// The index buffer arrives as an address-sized value, not as a 32-bit handle.
void tavroSetMeshIndexBuffer(std::uint32_t mesh, std::uintptr_t array);
void tavroSetMeshTopology(std::uint32_t mesh, std::uint32_t topology);
std::uint32_t tavroGetMeshTopology(std::uint32_t mesh);
std::uint32_t tavroCloneMesh(std::uint32_t mesh);
void tavroCalculateSmoothMeshNormals(std::uint32_t mesh);
void tavroSetNullMeshVertexCount(std::uint32_t mesh, std::uint32_t count);
void tavroSetNullMeshIndirectDrawArgumentBuffer(std::uint32_t mesh, std::uint32_t buffer, std::uint32_t byteOffset);

}  // namespace tavro::host
