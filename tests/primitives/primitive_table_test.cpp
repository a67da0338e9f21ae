// Quads and boxes vertex by vertex: every element of every vertex, the indices and the
// box, read back through the lock commands and compared exactly with the tables below.
#include "primitive_test_support.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;
using math::Float2;
using math::Float3;

// A vertex with its position as signs of the half extents.
struct Row {
    // Multiplied component by component by the case's half extents to give the expected position.
    Float3 sign;
    Float2 uv;
    Float3 normal, tangent, binormal;
};

// Faces -Z, +Y, +Z, -Y, -X, +X, four vertices each.
const Row boxRows[24] = {
    {{-1, -1, -1}, {0, 1}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 1, -1}, {0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 1, -1}, {1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, -1, -1}, {1, 1}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 1, -1}, {0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{-1, 1, 1}, {0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{1, 1, 1}, {1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{1, 1, -1}, {1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{-1, 1, 1}, {1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{-1, -1, 1}, {1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{1, -1, 1}, {0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{1, 1, 1}, {0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{-1, -1, -1}, {0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{1, -1, -1}, {1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{1, -1, 1}, {1, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{-1, -1, 1}, {0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{-1, -1, 1}, {0, 1}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 1, 1}, {0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 1, -1}, {1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, -1, -1}, {1, 1}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, -1, -1}, {0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 1, -1}, {0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 1, 1}, {1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, -1, 1}, {1, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
};

// The signs' z is 0, so the quad lies in the z = 0 plane at any size.
const Row quadFacingPlusZ[4] = {
    {{1, -1, 0}, {1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{1, 1, 0}, {1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{-1, 1, 0}, {0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{-1, -1, 0}, {0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
};
const Row quadFacingMinusZ[4] = {
    {{-1, -1, 0}, {0, 1}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 1, 0}, {0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 1, 0}, {1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, -1, 0}, {1, 1}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

// Each face's four vertices form triangles (0, 1, 2) and (0, 2, 3). Face 1 gives 4, 5, 6, 4, 6, 7.
std::vector<U> faceIndices(U faces) {
    std::vector<U> indices;
    for (U f = 0; f < faces; ++f) {
        for (U i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * f + i);
    }
    return indices;
}

struct TableCase {
    const char* what;
    ShapeMaker make;
    std::span<const Row> rows;
    // The shape's sizes halved: a 2 x 4 x 6 box gives (1, 2, 3), and a quad's z is 0.
    Float3 half;  // of the extents; the signs of the rows scale it
};

const TableCase tableCases[] = {
    {"box 2 x 4 x 6", [](const PrimitiveOptions& o) { return createBoxMesh(2, 4, 6, o); }, boxRows, {1, 2, 3}},
    {"box 0.5 x 3 x 1.25",
     [](const PrimitiveOptions& o) { return createBoxMesh(0.5f, 3, 1.25f, o); },
     boxRows,
     {0.25f, 1.5f, 0.625f}},
    {"cube 5", [](const PrimitiveOptions& o) { return createCubeMesh(5, o); }, boxRows, {2.5f, 2.5f, 2.5f}},
    {"quad 3 x 2 facing +Z",
     [](const PrimitiveOptions& o) { return createQuadMesh(3, 2, false, o); },
     quadFacingPlusZ,
     {1.5f, 1, 0}},
    {"quad 3 x 2 facing -Z",
     [](const PrimitiveOptions& o) { return createQuadMesh(3, 2, true, o); },
     quadFacingMinusZ,
     {1.5f, 1, 0}},
    {"quad 0.5 x 7 facing -Z",
     [](const PrimitiveOptions& o) { return createQuadMesh(0.5f, 7, true, o); },
     quadFacingMinusZ,
     {0.25f, 3.5f, 0}},
};

TEST(PrimitiveTables, EveryVertexElementIndexAndTheBoxAreAsTabled) {
    ensureEngine();
    const U layout = fullLayout();
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.what);
        const U mesh = registered(c.make(withLayout(layout)));
        const std::vector<ReadVertex> vertices = readVertices(mesh);
        // Stops the case before rows could be indexed past their end.
        ASSERT_EQ(vertices.size(), c.rows.size());
        for (U v = 0; v < vertices.size(); ++v) {
            const Row& row = c.rows[v];
            const ReadVertex& got = vertices[v];
            // The position is compared exactly, as are the other elements below.
            EXPECT_EQ(got.position, row.sign * c.half) << "vertex " << v;
            EXPECT_EQ(got.colour, 0xFFFFFFFFu) << "vertex " << v;
            EXPECT_EQ(got.uv, row.uv) << "vertex " << v;
            EXPECT_EQ(got.normal, row.normal) << "vertex " << v;
            EXPECT_EQ(got.tangent, row.tangent) << "vertex " << v;
            EXPECT_EQ(got.binormal, row.binormal) << "vertex " << v;
        }
        // Four rows make a face, so the box's 24 rows give 6 faces and 36 indices.
        EXPECT_EQ(readIndices(mesh), faceIndices(static_cast<U>(c.rows.size() / 4)));
        const Mesh& m = meshOf(mesh);
        EXPECT_EQ(m.topology, 4u);
        // The box runs exactly from -half to half.
        EXPECT_EQ(m.bounds.min, -c.half);
        EXPECT_EQ(m.bounds.max, c.half);
    }
}

// Elements the shapes do not know, before and between the ones they fill, stay zero;
// without POSITION there are simply no positions, and nothing complains.
TEST(PrimitiveTables, ElementsOutsideTheShapesStayZero) {
    ensureEngine();
    // Dialogs shown so far are counted, so only this test's dialogs are compared at the end.
    const std::size_t dialogs = platform::shownDialogs().size();
    const U layout = makeLayout({{"BLENDWEIGHT", gfx::dxgi::R32G32B32A32_Float},
                                 {"TEXCOORD", float2},
                                 {"PSIZE", gfx::dxgi::R32_Float},
                                 {"NORMAL", float3},
                                 {"COLOR", uint1}});
    const U mesh = registered(createBoxMesh(2, 2, 2, withLayout(layout)));
    const U uv = semanticOffset(mesh, "TEXCOORD"), normal = semanticOffset(mesh, "NORMAL"),
            colour = semanticOffset(mesh, "COLOR");
    // The offsets follow from the element sizes: BLENDWEIGHT takes 16 bytes, TEXCOORD 8 at 16,
    // PSIZE 4 at 24, NORMAL 12 at 28, and COLOR sits at 40.
    ASSERT_EQ(std::vector<U>({uv, normal, colour}), std::vector<U>({16, 28, 40}));
    tavroLockMeshVertexData(mesh);
    for (U v = 0; v < 24; ++v) {
        // Offsets 0 to 12 cover BLENDWEIGHT's four floats, and 24 is PSIZE.
        for (U unknown : {0u, 4u, 8u, 12u, 24u}) EXPECT_EQ(tavroGetMeshVertexDataDword(mesh, v, unknown), 0u) << v;
        EXPECT_EQ(readFloat2(mesh, v, uv), boxRows[v].uv) << v;
        EXPECT_EQ(readFloat3(mesh, v, normal), boxRows[v].normal) << v;
        EXPECT_EQ(tavroGetMeshVertexDataDword(mesh, v, colour), 0xFFFFFFFFu) << v;
    }
    tavroUnlockMeshVertexData(mesh);
    EXPECT_EQ(tavroGetMeshIndexCount(mesh), 36u);
    // An empty list means no dialog was shown while the box was built.
    EXPECT_EQ(dialogsSince(dialogs), std::vector<platform::DialogRecord>{});
}

// What the shapes build on: a mesh made with its buffers' first contents, in default and
// dynamic (shadowed) vertex buffers alike; data of the wrong size leaves zeros.
TEST(PrimitiveTables, MeshesStartWithTheGivenBytesAndIndices) {
    ensureEngine();
    const U layoutHandle = makeLayout({{"POSITION", float3}});
    const std::vector<float> positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<U> indices = {2, 0, 1};
    // The nine floats viewed as 36 bytes of vertex data.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(positions.data()),
                                              positions.size() * sizeof(float));
    for (bool dynamic : {false, true}) {
        for (bool fits : {true, false}) {
            SCOPED_TRACE(std::string(dynamic ? "dynamic" : "default") + (fits ? "" : ", wrong sizes"));
            Mesh::Options options;
            options.layout = core::registries().vertexLayouts.resolveShared(layoutHandle, "test");
            options.dynamic = dynamic;
            // For the wrong size, 8 bytes stand in place of 36, and two indices in place of three.
            options.initialVertices = fits ? bytes : bytes.first(8);
            options.initialIndices = fits ? std::span<const U>(indices) : std::span<const U>(indices).first(2);
            const U mesh = registered(std::make_shared<Mesh>(3, 3, options));
            // When the sizes are wrong, all three indices read back as zero.
            EXPECT_EQ(readIndices(mesh), fits ? indices : std::vector<U>(3, 0));
            tavroLockMeshVertexData(mesh);
            for (U v = 0; v < 3; ++v) {
                const Float3 expected =
                    fits ? Float3{positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]} : Float3{};
                // Offset 0 is POSITION, the layout's only element.
                EXPECT_EQ(readFloat3(mesh, v, 0), expected) << v;
            }
            tavroUnlockMeshVertexData(mesh);
        }
    }
}

}  // namespace
}  // namespace tavro
