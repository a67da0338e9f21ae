// Work on locked geometry: smooth normals, overlapping vertices and tangent frames.
#include "mesh_test_support.hpp"

#include "platform/debug_output.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// A cube of six faces with four vertices of their own each; every triangle's winding makes
// cross(p1 - p0, p2 - p0) point out of the cube.
struct Face {
    // u and v span the face's plane; makeCube places the corners at normal*0.5 ± u*0.5 ± v*0.5, so
    // each face is a unit square half a unit out from the origin.
    math::Float3 normal, u, v;  // cross(u, v) == normal
};
// The entry order fixes the vertex numbering: vertex v belongs to face v / 4, which the first
// smoothing test relies on.
const Face cubeFaces[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

// Returns a mesh with both locks released: 24 vertices with NORMAL from the default layout, and
// positions written at offset 0. For the +X face, p1 - p0 = (0,1,0) and p2 - p0 = (0,1,1), whose
// cross product is (1,0,0).
U makeCube() {
    const U mesh = createMesh(24, 36);
    const U normal = semanticOffset(mesh, "NORMAL");
    tavroLockMeshVertexData(mesh);
    tavroLockMeshIndexData(mesh);
    std::vector<U> indices;
    for (U f = 0; f < 6; ++f) {
        const Face& face = cubeFaces[f];
        const math::Float3 centre = face.normal * 0.5f, halfU = face.u * 0.5f, halfV = face.v * 0.5f;
        const math::Float3 corners[4] = {centre - halfU - halfV, centre + halfU - halfV, centre + halfU + halfV,
                                         centre - halfU + halfV};
        for (U c = 0; c < 4; ++c) {
            writeFloats(mesh, f * 4 + c, 0, {corners[c].x, corners[c].y, corners[c].z});
            writeFloats(mesh, f * 4 + c, normal, {0.3f, 0.3f, 0.3f});  // anything but the answer
        }
        // Each face indexes only its own four vertices (f * 4 + i), so no vertex touches two
        // faces.
        for (U i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(f * 4 + i);
    }
    writeIndices(mesh, indices);
    tavroUnlockMeshIndexData(mesh);
    tavroUnlockMeshVertexData(mesh);
    return mesh;
}

// Each vertex lies only in the two coplanar triangles of its face, so smoothing must give the
// exact face normal; EXPECT_EQ compares without tolerance. The mesh comes in unlocked, so the
// calculation takes both locks and must release them.
TEST(SmoothNormals, ACubeWithVerticesPerFaceKeepsItsFaceNormals) {
    ensureEngine();
    const U cube = makeCube();
    tavroCalculateSmoothMeshNormals(cube);
    EXPECT_FALSE(meshOf(cube).vertexDataLocked()) << "locked for the work only";
    EXPECT_FALSE(meshOf(cube).indexDataLocked());
    const U normal = semanticOffset(cube, "NORMAL");
    tavroLockMeshVertexData(cube);
    // v / 4 matches makeCube's numbering f * 4 + c.
    for (U v = 0; v < 24; ++v) EXPECT_EQ(readFloat3(cube, v, normal), cubeFaces[v / 4].normal) << "vertex " << v;
    tavroUnlockMeshVertexData(cube);
}

// Here both locks are held before the call, and the test expects them to still be held afterwards.
TEST(SmoothNormals, SharedVerticesAverageTheirFacesAndUnusedOnesGetZero) {
    ensureEngine();
    // Two triangles folded along the edge of vertices 0 and 1: one facing -Z, one facing +Y.
    const U mesh = createMesh(5, 6);
    const U normal = semanticOffset(mesh, "NORMAL");
    tavroLockMeshVertexData(mesh);
    tavroLockMeshIndexData(mesh);  // stays locked: the calculation uses the lock it finds
    const float positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
    for (U v = 0; v < 5; ++v) {
        writeFloats(mesh, v, 0, {positions[v][0], positions[v][1], positions[v][2]});
        writeFloats(mesh, v, normal, {9, 9, 9});
    }
    // Triangle (0,2,1): (0,1,0) × (1,0,0) = (0,0,-1). Triangle (0,3,1): (0,0,1) × (1,0,0) =
    // (0,1,0).
    writeIndices(mesh, {0, 2, 1, 0, 3, 1});
    tavroCalculateSmoothMeshNormals(mesh);
    EXPECT_TRUE(meshOf(mesh).vertexDataLocked());
    EXPECT_TRUE(meshOf(mesh).indexDataLocked());
    const float half = 1.0f / std::sqrt(2.0f);
    // Vertices 0 and 1 sum to (0,1,-1), normalised to (0, half, -half). Vertex 2 and vertex 3 each
    // keep their one face. Unused vertex 4 gets zero in place of the 9s.
    const math::Float3 expected[5] = {{0, half, -half}, {0, half, -half}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
    for (U v = 0; v < 5; ++v) {
        const math::Float3 n = readFloat3(mesh, v, normal);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(n[axis], expected[v][axis], 1e-6f) << v << "/" << axis;
    }
    tavroUnlockMeshIndexData(mesh);
    tavroUnlockMeshVertexData(mesh);

    // Without normals in the layout nothing is touched.
    const U bare = createMesh(3, 3, makeLayout({{"POSITION", float3}}));
    tavroLockMeshVertexData(bare);
    writeFloats(bare, 0, 0, {1, 2, 3});
    // The layout has only POSITION, so the position at offset 0 must survive the call.
    tavroCalculateSmoothMeshNormals(bare);
    EXPECT_EQ(readFloat3(bare, 0, 0), (math::Float3{1, 2, 3}));
    tavroUnlockMeshVertexData(bare);
}

TEST(OverlappingVertices, EachVertexRepeatingAnotherIsMarkedAndCounted) {
    ensureEngine();
    // OVERLAPSTATE is a dword at byte 12, just after the 12-byte float3 position.
    const U mesh = createMesh(5, 3, makeLayout({{"POSITION", float3}, {"OVERLAPSTATE", gfx::dxgi::R32_UInt}}));
    tavroLockMeshVertexData(mesh);
    // Vertices 0 and 2 repeat each other, and 1 and 4 differ only in the sign of zero. Vertex 3 is
    // off by 0.0001 in z, so it matches nothing.
    const float positions[5][3] = {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3.0001f}, {-0.0f, 0, 0}};
    for (U v = 0; v < 5; ++v) {
        writeFloats(mesh, v, 0, {positions[v][0], positions[v][1], positions[v][2]});
        tavroSetMeshVertexDataDword(mesh, v, 12, 7);  // cleared where nothing overlaps
    }
    tavroUnlockMeshVertexData(mesh);
    // The capture starts before the call so its single count line is caught. It stays open to show
    // that the later call on the plain mesh adds none.
    platform::DebugOutputCapture debugOutput;
    meshOf(mesh).identifyOverlappingVertices();
    ASSERT_EQ(debugOutput.texts().size(), 1u);
    // 4 counts both members of each pair (0, 2 and 1, 4), not only the later repeats.
    EXPECT_EQ(debugOutput.texts()[0], "@IdentifyOverlappingVertices: 4 / 5 vertices found to overlap!\r\n");
    tavroLockMeshVertexData(mesh);
    std::vector<U> states;
    for (U v = 0; v < 5; ++v) states.push_back(tavroGetMeshVertexDataDword(mesh, v, 12));
    EXPECT_EQ(states, (std::vector<U>{1, 1, 1, 0, 1})) << "-0 and 0 are the same position";
    tavroUnlockMeshVertexData(mesh);

    // Without OVERLAPSTATE nothing happens, not even the count.
    const U plain = createMesh(2, 3, makeLayout({{"POSITION", float3}}));
    meshOf(plain).identifyOverlappingVertices();
    EXPECT_EQ(debugOutput.texts().size(), 1u);
}

// POSITION 0, NORMAL 12, TEXCOORD 24, TANGENT 32, BINORMAL 44 (56 bytes).
U makeTangentLayout() {
    return makeLayout({{"POSITION", float3}, {"NORMAL", float3}, {"TEXCOORD", float2}, {"TANGENT", float3},
                       {"BINORMAL", float3}});
}

// Positions give edges (2,0,0) and (0,3,0), and texture steps (1,0) and (0,cv). Only the third
// vertex's v changes between cases.
TEST(Tangents, OneTriangleGivesNormalisedTangentAndBinormal) {
    ensureEngine();
    const U mesh = createMesh(3, 3, makeTangentLayout());
    const struct {
        float cv;  // texture v of the third vertex
        math::Float3 tangent, binormal;
    } cases[] = {
        {1, {1, 0, 0}, {0, 1, 0}},
        {-1, {1, 0, 0}, {0, -1, 0}},  // a mirrored mapping turns the binormal round
    };
    for (const auto& c : cases) {
        tavroLockMeshVertexData(mesh);
        writeFloats(mesh, 0, 0, {0, 0, 0});
        writeFloats(mesh, 1, 0, {2, 0, 0});
        writeFloats(mesh, 2, 0, {0, 3, 0});
        writeFloats(mesh, 0, 24, {0, 0});
        writeFloats(mesh, 1, 24, {1, 0});
        writeFloats(mesh, 2, 24, {0, c.cv});
        std::uint8_t bytes[3][56];
        // Each raw buffer holds one whole 56-byte vertex of this layout, which is what
        // triangleTangents reads. ASSERT stops the test before unfilled bytes are used.
        for (U v = 0; v < 3; ++v) ASSERT_TRUE(meshOf(mesh).getVertexData(v, 0, bytes[v], 56));
        const TangentFrame frame = meshOf(mesh).triangleTangents(bytes[0], bytes[1], bytes[2]);
        EXPECT_EQ(frame.tangent, c.tangent);
        EXPECT_EQ(frame.binormal, c.binormal);
        tavroUnlockMeshVertexData(mesh);
    }
}

// The test name says results are written unnormalised. Vertex 0 lies only in the first triangle
// and keeps that triangle's binormal; vertices 1 and 2 take the second triangle's frame rather
// than an average. Unlike smoothing, the locks this test took are released too.
TEST(Tangents, TheWholeMeshTakesTheLastTrianglesUnnormalisedFrame) {
    ensureEngine();
    const U mesh = createMesh(4, 6, makeTangentLayout());
    tavroLockMeshVertexData(mesh);
    const float positions[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {2, 3, 0}};
    // Vertex 3's u of 2 is what makes the second triangle's binormal differ from the first's.
    const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 1}};
    for (U v = 0; v < 4; ++v) {
        writeFloats(mesh, v, 0, {positions[v][0], positions[v][1], positions[v][2]});
        writeFloats(mesh, v, 24, {uvs[v][0], uvs[v][1]});
    }
    tavroLockMeshIndexData(mesh);
    writeIndices(mesh, {0, 1, 2, 1, 3, 2});
    meshOf(mesh).generateTangents();
    EXPECT_FALSE(meshOf(mesh).vertexDataLocked()) << "both locks end with the work";
    EXPECT_FALSE(meshOf(mesh).indexDataLocked());

    // First triangle: e1 (2,0,0), e2 (0,3,0), uv steps (1,0), (0,1): tangent (2,0,0), binormal (0,3,0).
    // Second: e1 (0,3,0), e2 (-2,3,0), uv steps (1,1), (-1,1): tangent (2,0,0), binormal (-2,6,0).
    const math::Float3 binormals[4] = {{0, 3, 0}, {-2, 6, 0}, {-2, 6, 0}, {-2, 6, 0}};
    tavroLockMeshVertexData(mesh);
    for (U v = 0; v < 4; ++v) {
        // Both triangles give the tangent (2,0,0), so every vertex must hold it whichever triangle
        // wrote it last.
        EXPECT_EQ(readFloat3(mesh, v, 32), (math::Float3{2, 0, 0})) << v;
        EXPECT_EQ(readFloat3(mesh, v, 44), binormals[v]) << v;
    }
    tavroUnlockMeshVertexData(mesh);
}

}  // namespace
}  // namespace tavro
