// The fatal errors of meshes: exit code, caption and text of each.
#include "mesh_test_support.hpp"

#include "engine/engine.hpp"
#include "host/commands/buffer_commands.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

using MeshDeathTest = ::testing::Test;

// One fatal case: `what` labels a failure, `run` is the statement the death-test child executes,
// and `exitCode`, `caption` and `text` are what that child must end with. fatalPattern turns the
// caption and text into the pattern gtest matches against the child's stderr.
struct FatalCase {
    const char* what;
    // A captureless lambda converts to this plain function pointer, which lets every case sit in a
    // constant array.
    void (*run)();
    int exitCode;
    const char* caption;
    const char* text;
};

// Each case runs in its own death-test child process (see the loop in the test below), so a mesh
// created by one case is gone before the next case starts.
const FatalCase fatalCases[] = {
    {"no vertices", [] { createMesh(0, 3); }, 9, "Error",
     "A mesh needs at least one vertex and one index (TAVRO CREATE MESH)."},
    {"no indices", [] { tavroCreateMesh(3, 0, 0, 4); }, 9, "Error",
     "A mesh needs at least one vertex and one index (TAVRO CREATE MESH)."},
    {"technique pass out of order",
     [] {
         // A fresh mesh holds one technique, pass 0. EveryTechniquePassIsOneDraw sets passes 1 and
         // 2 and ends up with three, so pass 1 is the next one in order here.
         Mesh& mesh = meshOf(createMesh(3, 3));
         mesh.setTechniquePass(1, defaultPipeline().defaultTechnique);  // the next pass: fine
         // After pass 1 the next allowed pass is 2, and skipping to 3 is what ends the program.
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
         // Holding the vertex lock alone is enough to refuse a new index buffer. The next case
         // holds the index lock instead and expects the same text.
         const U mesh = createMesh(3, 3);
         tavroLockMeshVertexData(mesh);
         // The command takes the array's address(), not the array itself.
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
         // An array of zero indices, from which the mesh cannot rebuild its index buffer.
         HostArray none({});
         tavroSetMeshIndexBuffer(createMesh(3, 3), none.address());
     },
     4, "Error", "Failed to recreate index buffer for Mesh!"},
    {"tangents without texture coordinates",
     [] {
         // This layout has POSITION and NORMAL but not TEXCOORD, the third semantic that tangent
         // generation needs.
         Mesh& mesh = meshOf(createMesh(3, 3, makeLayout({{"POSITION", float3}, {"NORMAL", float3}})));
         // The bytes are zeroed and passed as all three vertices. Their contents play no part,
         // because the case expects the missing semantic to end the program.
         const std::uint8_t bytes[24] = {};
         mesh.triangleTangents(bytes, bytes, bytes);
     },
     4, "Missing vertex data for operation",
     "In order to generate tangent and binormal vectors, the associated vertex layout must contain the POSITION, "
     "NORMAL and TEXCOORD semantics."},
    {"a byte-address buffer that is no indirect one",
     [] {
         // A byte-address buffer passes the handle lookup (compare
         // ArgumentBuffersAreByteAddressBuffers) but is not an indirect buffer, so it is refused.
         // No offset argument is given here.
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

// ensureEngine sits inside the statement, so the child has an engine before the case's call. The
// streamed c.what names the case whose exit code or stderr pattern did not match.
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

// A layout of `count` four-float elements: 16 bytes each.
U wideLayout(U count) {
    // Held by shared_ptr until the registry takes it. add returns the handle that createMesh
    // accepts as its layout argument.
    auto layout = std::make_shared<VertexLayout>();
    // Each element is a TEXCOORD with its own semantic index i and four 32-bit floats, 16 bytes.
    // So count 128 gives 2048 bytes, exactly the vertex limit, and 129 gives 2064.
    for (U i = 0; i < count; ++i) layout->addElement("TEXCOORD", i, gfx::dxgi::R32G32B32A32_Float);
    // The layout is finalised before it is registered, so no handle ever names an unfinished
    // layout.
    layout->finalise();
    return core::registries().vertexLayouts.add(std::move(layout));
}

// 36 bytes a vertex, the size of the engine's built-in layout.
U layoutOf36Bytes() { return makeLayout({{"POSITION", float3}, {"NORMAL", float3}, {"TEXCOORD", float3}}); }

// Creates an indirect buffer of `bytes` bytes through the command dispatcher by name and returns
// its handle. The tests below ask for 32.
U indirectBuffer(U bytes) { return call<U>("TAVRO CREATE INDIRECT BUFFER[", "DD", bytes); }

// Going through the command name is what makes the size errors below start with "TAVRO SET NULL
// MESH INDIRECT DRAW ARGUMENT BUFFER".
void setIndirectArguments(U mesh, U buffer, U offset) {
    call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DDD", mesh, buffer, offset);
}

// The values move into the HostArray. It stays alive until this function returns, which is after
// the command has read from its address.
void setIndexBuffer(U mesh, std::vector<U> values) {
    HostArray indices(std::move(values));
    call<void>("TAVRO SET MESH INDEX BUFFER", "DH", mesh, indices.address());
}

// Sizes are taken in 64 bits and held against what a Direct3D 11 device takes: a product
// that wrapped in 32 bits once made a small buffer the accessors then read far past.
TEST(MeshDeathTest, SizesPastWhatTheDeviceTakesEndTheProgramNamingTheCommand) {
    // The labels work out each byte count. 119304648 × 36 = 4294967328 = 2^32 + 32, which is 32
    // once cut to 32 bits. 59652324 × 36 = 2147483664, 16 past the 2^31-byte limit, while one
    // vertex fewer gives 2147483628, which fits. Indices take 4 bytes: 1073741825 × 4 = 2^32 + 4,
    // and 536870913 × 4 = 2^31 + 4, whereas 536870912 indices make exactly the limit.
    const FatalCase cases[] = {
        {"119304648 vertices of 36 bytes (4 GiB + 32 bytes, 32 once wrapped)",
         [] { createMesh(119304648, 3, layoutOf36Bytes()); }, 4, "Error",
         "TAVRO CREATE MESH: a vertex buffer of 4294967328 bytes is more than the limit of 2147483648 bytes!"},
        {"one vertex more than 2 GiB holds", [] { createMesh(59652324, 3, layoutOf36Bytes()); }, 4, "Error",
         "TAVRO CREATE MESH: a vertex buffer of 2147483664 bytes is more than the limit of 2147483648 bytes!"},
        {"1073741825 indices (4 bytes once wrapped)", [] { createMesh(3, 1073741825); }, 4, "Error",
         "TAVRO CREATE MESH: an index buffer of 4294967300 bytes is more than the limit of 2147483648 bytes!"},
        {"one index more than 2 GiB holds", [] { createMesh(3, 536870913); }, 4, "Error",
         "TAVRO CREATE MESH: an index buffer of 2147483652 bytes is more than the limit of 2147483648 bytes!"},
        {"a vertex of 2064 bytes", [] { createMesh(1, 1, wideLayout(129)); }, 4, "Error",
         "TAVRO CREATE MESH: a vertex of 2064 bytes is more than the limit of 2048 bytes!"},
        {"an index naming the vertex past the last", [] { setIndexBuffer(createMesh(3, 3), {0, 1, 3}); }, 4, "Error",
         "TAVRO SET MESH INDEX BUFFER: the index 3 at position 2 names no vertex: the mesh has 3 vertices, so indices "
         "must be below 3!"},
        {"an index of 2^32 - 1", [] { setIndexBuffer(createMesh(4, 3), {0xFFFFFFFFu, 1, 2}); }, 4, "Error",
         "TAVRO SET MESH INDEX BUFFER: the index 4294967295 at position 0 names no vertex: the mesh has 4 vertices, "
         "so indices must be below 4!"},
        {"draw arguments at an unaligned offset",
         [] { setIndirectArguments(tavroCreateNullMesh(3), indirectBuffer(32), 2); }, 4, "Error",
         "TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER: the byte offset 2 must be a multiple of 4 and leave room "
         "for the 16 bytes of draw arguments inside the indirect buffer of 32 bytes!"},
        {"draw arguments running past the buffer",
         [] { setIndirectArguments(tavroCreateNullMesh(3), indirectBuffer(32), 20); }, 4, "Error",
         "TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER: the byte offset 20 must be a multiple of 4 and leave room "
         "for the 16 bytes of draw arguments inside the indirect buffer of 32 bytes!"},
        {"draw arguments past the end of the 32-bit offsets",
         [] { setIndirectArguments(tavroCreateNullMesh(3), indirectBuffer(32), 0xFFFFFFFCu); }, 4, "Error",
         "TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER: the byte offset 4294967292 must be a multiple of 4 and "
         "leave room for the 16 bytes of draw arguments inside the indirect buffer of 32 bytes!"},
    };
    // The three offset cases work as follows. Offset 2 fails the multiple-of-4 rule. 20 + 16 = 36
    // runs past 32 bytes. 4294967292 + 16 = 2^32 + 12, which in 32 bits would wrap to 12 and seem
    // to fit, so the end of the arguments must be computed wider than 32 bits.
    for (const FatalCase& c : cases) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern(c.caption, c.text))
            << c.what;
    }
}

// The limits hold only for "more than": exactly 2048 bytes a vertex and an argument block ending
// at the buffer's last byte are accepted.
TEST(MeshDeathTest, SizesJustInsideTheLimitsStillWork) {
    ensureEngine();
    // 128 four-float elements make a stride of 2048, the limit itself.
    const U widest = createMesh(2, 3, wideLayout(128));
    EXPECT_EQ(meshOf(widest).stride(), 2048u);
    EXPECT_TRUE(meshOf(widest).vertexBuffer());

    // Three vertices, then four indices. The index count may differ from the vertex count as long
    // as each index is below 3, and vertex 2 may be named twice.
    const U mesh = createMesh(3, 3);
    setIndexBuffer(mesh, {2, 1, 0, 2});
    EXPECT_EQ(tavroGetMeshIndexCount(mesh), 4u);
    tavroLockMeshIndexData(mesh);
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 0), 2u);
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 3), 2u);
    tavroUnlockMeshIndexData(mesh);

    const U nullMesh = tavroCreateNullMesh(3);
    // Offset 16 plus the 16 bytes of arguments ends at 32, the buffer's size, so this is accepted
    // where offset 20 ended the program above.
    const U arguments = indirectBuffer(32);
    setIndirectArguments(nullMesh, arguments, 16);  // the last 16 bytes
    EXPECT_EQ(meshOf(nullMesh).indirectArgumentOffset(), 16u);
    // Without a buffer the offset means nothing and is not held against one.
    setIndirectArguments(nullMesh, 0, 2);
    EXPECT_FALSE(meshOf(nullMesh).indirectArguments());
}

// The argument buffer handle is looked up among byte-address buffers. A handle naming none fails
// that lookup with code 2, while a real byte-address buffer that is not indirect gets code 4 in
// the fatal cases above.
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
