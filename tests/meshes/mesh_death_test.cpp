// The fatal errors of meshes: exit code, caption and text of each.
#include "mesh_test_support.hpp"

#include "engine/engine.hpp"
#include "host/commands/buffer_commands.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

using MeshDeathTest = ::testing::Test;

struct FatalCase {
    const char* what;
    void (*run)();
    int exitCode;
    const char* caption;
    const char* text;
};

const FatalCase fatalCases[] = {
    {"no vertices", [] { createMesh(0, 3); }, 9, "Error",
     "A mesh needs at least one vertex and one index (TAVRO CREATE MESH)."},
    {"no indices", [] { tavroCreateMesh(3, 0, 0, 4); }, 9, "Error",
     "A mesh needs at least one vertex and one index (TAVRO CREATE MESH)."},
    {"technique pass out of order",
     [] {
         Mesh& mesh = meshOf(createMesh(3, 3));
         mesh.setTechniquePass(1, defaultPipeline().defaultTechnique);  // the next pass: fine
         mesh.setTechniquePass(3, defaultPipeline().defaultTechnique);
     },
     4, "Attempt to set shader technique pass out of order",
     "When setting multiple shader techniques (\"passes\"), they must be added in order, ie. you cannot for example "
     "set the shader technique for pass 2 before you have set the technique for pass 1."},
    {"texture slot 16", [] { meshOf(createMesh(3, 3)).setTexture(16, nullptr); }, 4, "Error",
     "Only up to 16 individual texture stages can be set!"},
    {"buffer slot 8", [] { meshOf(createMesh(3, 3)).setBuffer(8, nullptr); }, 4, "Error",
     "Only up to 8 individual buffer stages can be set!"},
    {"null mesh vertex lock", [] { tavroLockMeshVertexData(tavroCreateNullMesh(4)); }, 4, "Error",
     "Cannot lock non-existant vertex data for a null-vertex mesh!"},
    {"null mesh index lock", [] { tavroTryLockMeshIndexData(tavroCreateNullMesh(4)); }, 4, "Error",
     "Cannot lock non-existant index data for a null-vertex mesh!"},
    {"null vertex count of an ordinary mesh", [] { tavroSetNullMeshVertexCount(createMesh(3, 3), 6); }, 4, "Error",
     "Can only set null vertex count for a null-vertex mesh!"},
    {"index buffer while vertices are locked",
     [] {
         const U mesh = createMesh(3, 3);
         tavroLockMeshVertexData(mesh);
         HostArray indices({0, 1, 2});
         tavroSetMeshIndexBuffer(mesh, indices.address());
     },
     4, "Error",
     "Index / vertex data must not be locked when calling SetIndexBuffer() as it can change the meaning of the locked "
     "data!"},
    {"index buffer while indices are locked",
     [] {
         const U mesh = createMesh(3, 3);
         tavroLockMeshIndexData(mesh);
         HostArray indices({0, 1, 2});
         tavroSetMeshIndexBuffer(mesh, indices.address());
     },
     4, "Error",
     "Index / vertex data must not be locked when calling SetIndexBuffer() as it can change the meaning of the locked "
     "data!"},
    {"an empty index buffer",
     [] {
         HostArray none({});
         tavroSetMeshIndexBuffer(createMesh(3, 3), none.address());
     },
     4, "Error", "Failed to recreate index buffer for Mesh!"},
    {"tangents without texture coordinates",
     [] {
         Mesh& mesh = meshOf(createMesh(3, 3, makeLayout({{"POSITION", float3}, {"NORMAL", float3}})));
         const std::uint8_t bytes[24] = {};
         mesh.triangleTangents(bytes, bytes, bytes);
     },
     4, "Missing vertex data for operation",
     "In order to generate tangent and binormal vectors, the associated vertex layout must contain the POSITION, "
     "NORMAL and TEXCOORD semantics."},
    {"a byte-address buffer that is no indirect one",
     [] {
         call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DD", tavroCreateNullMesh(4),
                    tavroCreateByteAddressBuffer(16, 0));
     },
     4, "Error",
     "Can only set an indirect buffer as argument buffer for providing mesh draw call arguments from the GPU without "
     "CPU intervention!"},
    {"a handle that names no mesh", [] { tavroGetMeshVertexCount(0x7FFF1234); }, 2, "Error", "No such Mesh exists!"},
    {"a handle that is no handle", [] { tavroLockMeshVertexData(5); }, 2, "Error",
     "Invalid resource pointer (5) sent to TAVRO LOCK MESH VERTEXDATA.\r\nDid you make a typo for this function "
     "call?"},
};

TEST(MeshDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
    for (const FatalCase& c : fatalCases) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern(c.caption, c.text))
            << c.what;
    }
}

TEST(MeshDeathTest, ArgumentBuffersAreByteAddressBuffers) {
    EXPECT_EXIT(
        {
            ensureEngine();
            call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DDD", tavroCreateNullMesh(3), 0x7FFF1234u,
                       0u);
        },
        ::testing::ExitedWithCode(2), fatalPattern("Error", "No such ByteAddressBuffer exists!"));
}

}  // namespace
}  // namespace tavro
