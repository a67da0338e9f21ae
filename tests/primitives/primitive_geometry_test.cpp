// Spheres, cylinders and cones: their counts and boxes, overlapping vertices, the winding
// of every triangle, the sphere's and cone's vertices and the tangents the mesh derives.
#include "primitive_test_support.hpp"

#include <algorithm>

#include "core/boundary_guard.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;
using math::Float2;
using math::Float3;

// Single-precision pi. The expected angles and texture coordinates below are computed in float
// with it.
constexpr float pi = 3.1415927f;

// The radius, slices and stacks are captured by value, so a case table can hold the shape and
// build it later with whatever options the test passes in.
ShapeMaker sphere(float radius, U slices, U stacks) {
    return [=](const PrimitiveOptions& o) { return createSphereMesh(radius, slices, stacks, o); };
}
ShapeMaker cylinder(float bottom, float top, float height, U slices, U stacks) {
    return [=](const PrimitiveOptions& o) { return createCylinderMesh(bottom, top, height, slices, stacks, o); };
}

// A shape's expected vertex and index counts and exact bounding box, checked under two different
// layouts.
struct CountCase {
    const char* what;
    ShapeMaker make;
    U vertices, indices;
    MeshBounds box;
};

// Spheres have slices * (stacks - 1) + 2 vertices and 6 * slices * (stacks - 1) indices (16 x 16
// gives 242 and 1440). Cylinders and cones have slices * (stacks + 1) + 2 vertices and 6 * slices
// * (stacks + 1) indices (18 x 1 gives 38 and 216). Their box reaches the larger radius sideways
// and half the height either way, so 5 x 3 with radii 0.5 and 2 spans ±2 by ±1.5.
const CountCase countCases[] = {
    {"sphere 16 x 16", sphere(1, 16, 16), 242, 1440, {{-1, -1, -1}, {1, 1, 1}}},
    {"sphere 8 x 4", sphere(2.5f, 8, 4), 26, 144, {{-2.5f, -2.5f, -2.5f}, {2.5f, 2.5f, 2.5f}}},
    {"sphere 3 x 2", sphere(0.5f, 3, 2), 5, 18, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
    {"cylinder 18 x 1", cylinder(1, 1, 2, 18, 1), 38, 216, {{-1, -1, -1}, {1, 1, 1}}},
    {"cylinder 5 x 3", cylinder(0.5f, 2, 3, 5, 3), 22, 120, {{-2, -1.5f, -2}, {2, 1.5f, 2}}},
    {"cone 6 x 2", cylinder(0, 1.5f, 1, 6, 2), 20, 108, {{-1.5f, -0.5f, -1.5f}, {1.5f, 0.5f, 1.5f}}},
    {"box",
     [](const PrimitiveOptions& o) { return createBoxMesh(1, 2, 3, o); },
     24,
     36,
     {{-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}}},
    {"quad",
     [](const PrimitiveOptions& o) { return createQuadMesh(4, 1, false, o); },
     4,
     6,
     {{-2, -0.5f, 0}, {2, 0.5f, 0}}},
};

// Counts do not depend on the layout: the same with POSITION alone as with everything.
TEST(PrimitiveGeometry, CountsAndBoxesOfEveryShape) {
    ensureEngine();
    for (const U layout : {makeLayout({{"POSITION", float3}}), fullLayout()}) {
        for (const CountCase& c : countCases) {
            SCOPED_TRACE(c.what);
            // The shape is built with the case's layout and registered, so the host commands below
            // can read it by handle.
            const U mesh = registered(c.make(withLayout(layout)));
            EXPECT_EQ(tavroGetMeshVertexCount(mesh), c.vertices);
            EXPECT_EQ(tavroGetMeshIndexCount(mesh), c.indices);
            const std::vector<U> indices = readIndices(mesh);
            // Every index must name one of the mesh's vertices.
            EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](U i) { return i < c.vertices; }));
            // Every vertex is used by some triangle.
            std::vector<bool> used(c.vertices);
            for (U i : indices) used[i] = true;
            EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
            // The box is compared exactly, with no tolerance.
            EXPECT_EQ(meshOf(mesh).bounds.min, c.box.min);
            EXPECT_EQ(meshOf(mesh).bounds.max, c.box.max);
        }
    }
}

TEST(PrimitiveGeometry, TheDefaultLayoutAndTheBuiltInOneWhenNoneIsGiven) {
    ensureEngine();
    // Options left at their defaults give the mesh the built-in layout. A layout and a default
    // texture that are given are both kept, as the box checks next.
    const auto made = createSphereMesh(1, 16, 16, PrimitiveOptions{});
    EXPECT_EQ(made->layout(), Mesh::builtInLayout());
    PrimitiveOptions options;
    options.layout = defaultPipeline().defaultVertexLayout;
    options.defaultTexture = engine().defaultImage;
    const auto textured = createBoxMesh(1, 1, 1, options);
    EXPECT_EQ(textured->layout(), defaultPipeline().defaultVertexLayout);
    EXPECT_EQ(textured->texture(0), engine().defaultImage);
    EXPECT_EQ(textured->techniques().front(), defaultPipeline().defaultTechnique);
}

struct OverlapCase {
    const char* what;
    ShapeMaker make;
    // Expected overlap marks are listed by vertex index, and the expected vector is built from
    // them.
    std::vector<U> overlapping;  // the vertices marked 1, all others 0
};

// Half-open: range(12, 18) is 12..17, and the result is empty when first is not below end.
std::vector<U> range(U first, U end) {
    std::vector<U> r;
    for (U v = first; v < end; ++v) r.push_back(v);
    return r;
}

TEST(PrimitiveGeometry, OverlappingVerticesAreMarked) {
    ensureEngine();
    const OverlapCase cases[] = {
        {"box: every corner is three vertices", [](const PrimitiveOptions& o) { return createBoxMesh(1, 2, 3, o); },
         range(0, 24)},
        {"quad", [](const PrimitiveOptions& o) { return createQuadMesh(1, 1, true, o); }, {}},
        {"sphere", sphere(1, 16, 16), {}},
        {"cylinder", cylinder(1, 1, 1, 18, 1), {}},
        // The top ring of 6 shrinks to the apex, where the top's centre is too.
        {"cone", cylinder(1, 0, 1, 6, 2),
         [] {
             // With 6 slices and 2 stacks the rings are vertices 0..17, ring k starting at 6k. The
             // top ring, 12..17, has radius 0. Vertex 19 = 6 * 3 + 1 is the top's centre, and
             // vertex 18, the bottom's centre, stays unmarked.
             std::vector<U> v = range(12, 18);
             v.push_back(19);
             return v;
         }()},
    };
    // This layout is just enough for readOverlapStates, which reads only OVERLAPSTATE.
    const U layout = makeLayout({{"POSITION", float3}, {"OVERLAPSTATE", uint1}});
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.what);
        const U mesh = registered(c.make(withLayout(layout)));
        // Every vertex is expected to be 0 unless its case lists it.
        std::vector<U> expected(tavroGetMeshVertexCount(mesh), 0);
        for (U v : c.overlapping) expected[v] = 1;
        EXPECT_EQ(readOverlapStates(mesh), expected);
    }
}

// Seen from outside every triangle is clockwise, so cross(p1 - p0, p2 - p0) points out:
// away from the centre of the convex solids, along the quad's normal.
TEST(PrimitiveGeometry, EveryTriangleIsClockwiseSeenFromOutside) {
    ensureEngine();
    const struct {
        const char* what;
        ShapeMaker make;
        bool flat;
    } cases[] = {
        {"quad facing +Z", [](const PrimitiveOptions& o) { return createQuadMesh(2, 1, false, o); }, true},
        {"quad facing -Z", [](const PrimitiveOptions& o) { return createQuadMesh(2, 1, true, o); }, true},
        {"box", [](const PrimitiveOptions& o) { return createBoxMesh(1, 2, 3, o); }, false},
        {"sphere 16 x 16", sphere(1, 16, 16), false},
        {"sphere 5 x 3", sphere(2, 5, 3), false},
        {"cylinder", cylinder(1, 1, 2, 18, 1), false},
        {"cylinder 7 x 4", cylinder(0.5f, 1, 3, 7, 4), false},
        {"cone", cylinder(1, 0, 2, 9, 1), false},
        {"cone upside down", cylinder(0, 1, 2, 9, 3), false},
    };
    const U layout = fullLayout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const U mesh = registered(c.make(withLayout(layout)));
        const std::vector<ReadVertex> vertices = readVertices(mesh);
        const std::vector<U> indices = readIndices(mesh);
        U facing = 0, degenerate = 0;
        // Only whole triangles are read. The test t + 3 <= size stops before any trailing partial
        // triple.
        for (std::size_t t = 0; t + 3 <= indices.size(); t += 3) {
            const ReadVertex &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c2 = vertices[indices[t + 2]];
            const Float3 face = math::cross(b.position - a.position, c2.position - a.position);
            // Zero-area triangles have no direction to check, so they are only counted.
            if (math::length(face) < 1e-6f) {
                ++degenerate;
                continue;
            }
            // The quads use their first vertex's normal. The solids are centred on the origin, so
            // the sum of the three positions, three times the centroid, points outward.
            const Float3 outward = c.flat ? a.normal : a.position + b.position + c2.position;
            EXPECT_GT(math::dot(face, outward), 0) << "triangle " << t / 3;
            ++facing;
        }
        // At least one triangle must have been checked, so the loop cannot pass while testing
        // nothing.
        EXPECT_GT(facing, 0u);
        // Only a cone's apex makes triangles of no area: its ring's and its cap's.
        const bool cone = std::string_view(c.what).starts_with("cone");
        // Both cones have 9 slices. The band next to the collapsed ring has one zero-area triangle
        // per slice, and the cap at the apex adds 9 more, giving 18.
        EXPECT_EQ(degenerate, cone ? 2 * 9u : 0u);
    }
}

// asin maps each component from [-1, 1] to [-pi/2, pi/2], so dividing by pi and adding 0.5 gives
// [0, 1]. A normal of (0, 1, 0) gives (0.5, 1).
Float2 asinUv(const Float3& n) { return {std::asin(n.x) / pi + 0.5f, std::asin(n.y) / pi + 0.5f}; }

// Each component is compared on its own, and the label says which vertex failed.
void expectNear(const Float3& got, const Float3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, expected.x, tolerance) << what;
    EXPECT_NEAR(got.y, expected.y, tolerance) << what;
    EXPECT_NEAR(got.z, expected.z, tolerance) << what;
}

TEST(PrimitiveGeometry, SphereVerticesLieOnTheSphereWithUnitNormalsAndAsinTextureCoordinates) {
    ensureEngine();
    const float radius = 2.5f;
    const U slices = 12, stacks = 7;
    const U mesh = registered(createSphereMesh(radius, slices, stacks, withLayout(fullLayout())));
    const std::vector<ReadVertex> vertices = readVertices(mesh);
    // 12 slices and 7 stacks give 12 * 6 + 2 = 74 vertices.
    ASSERT_EQ(vertices.size(), slices * (stacks - 1) + 2);

    // The pole written first: +Y, with the texture's top centre.
    EXPECT_EQ(vertices.front().position, (Float3{0, radius, 0}));
    EXPECT_EQ(vertices.front().normal, (Float3{0, 1, 0}));
    EXPECT_EQ(vertices.front().uv, (Float2{0.5f, 0}));
    // The last pole is only checked to within 1e-6f, not exactly like the first.
    expectNear(vertices.back().position, {0, -radius, 0}, 1e-6f, "the other pole");

    for (U v = 0; v < vertices.size(); ++v) {
        const ReadVertex& r = vertices[v];
        const std::string at = "vertex " + std::to_string(v);
        // The tolerance grows with the radius, so it stays relative.
        EXPECT_NEAR(math::length(r.position), radius, 2e-6f * radius) << at;
        EXPECT_NEAR(math::length(r.normal), 1, 2e-6f) << at;
        // Each normal must be the position scaled down to unit length.
        expectNear(r.normal, r.position * (1 / radius), 2e-6f, at);
        EXPECT_EQ(r.colour, 0xFFFFFFFFu) << at;
        // The first pole is stored with uv (0.5, 0), but asinUv would give it (0.5, 1), so it is
        // skipped.
        if (v == 0) continue;
        const Float2 uv = asinUv(r.normal);
        EXPECT_NEAR(r.uv.x, uv.x, 1e-6f) << at;
        EXPECT_NEAR(r.uv.y, uv.y, 1e-6f) << at;
    }
    // Ring k lies pi/stacks above the one before, the first next to the -Y pole; vertex j
    // of a ring is 2 pi j / slices round from +X towards +Z.
    for (U k = 0; k + 1 < stacks; ++k) {
        // theta is measured from +Y. For k = 0 it is pi - pi/7, just above the -Y pole, and it
        // falls by pi/7 with each later ring.
        const float theta = pi - float(k + 1) * pi / float(stacks);
        for (U j = 0; j < slices; ++j) {
            const float phi = float(j) * 2 * pi / float(slices);
            const Float3 expected{radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                  radius * std::sin(theta) * std::sin(phi)};
            // The rings start at vertex 1, right after the +Y pole.
            expectNear(vertices[1 + k * slices + j].position, expected, 1e-5f,
                       "ring " + std::to_string(k) + ", vertex " + std::to_string(j));
        }
    }
}

TEST(PrimitiveGeometry, ConesAndCylindersHaveTheirRingsMirroredThroughTheAxis) {
    ensureEngine();
    const U slices = 8;
    // The cases are a cone with its apex on top, one with its apex at the bottom, and a tapered
    // cylinder.
    const struct { float bottom, top; } cases[] = {{1, 0}, {0, 1}, {1, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("radii " + std::to_string(c.bottom) + " / " + std::to_string(c.top));
        const float height = 2;
        const U stacks = 2;
        const U mesh =
            registered(createCylinderMesh(c.bottom, c.top, height, slices, stacks, withLayout(fullLayout())));
        const std::vector<ReadVertex> vertices = readVertices(mesh);
        // 8 slices and 3 rings, plus the two cap centres, give 26 vertices.
        ASSERT_EQ(vertices.size(), slices * (stacks + 1) + 2);
        for (U k = 0; k <= stacks; ++k) {
            // With height 2 and 2 stacks the rings sit at y = -1, 0 and 1. The radius runs
            // linearly, so radii 1 and 0.5 give 0.75 in the middle ring.
            const float y = -1 + float(k), radius = c.bottom + (c.top - c.bottom) * float(k) / float(stacks);
            for (U j = 0; j < slices; ++j) {
                const float phi = float(j) * 2 * pi / float(slices);
                // Unlike the sphere's, the rings start at vertex 0.
                const ReadVertex& r = vertices[k * slices + j];
                const std::string at = "ring " + std::to_string(k) + ", vertex " + std::to_string(j);
                // The ring starts at -X and turns towards -Z: the sphere's ring mirrored through
                // the Y axis.
                expectNear(r.position, {-radius * std::cos(phi), y, -radius * std::sin(phi)}, 1e-6f, at);
                // The side leans in as the radius shrinks: rise (bottom - top) over height.
                expectNear(r.normal,
                           math::normalize(Float3{-height * std::cos(phi), c.bottom - c.top, -height * std::sin(phi)}),
                           1e-6f, at);
                // The texture coordinates come from the direction of the position, not from the
                // normal. A radius-0 ring at y = 1 therefore maps like (0, 1, 0).
                const Float2 uv = asinUv(math::normalize(r.position));
                EXPECT_NEAR(r.uv.x, uv.x, 1e-6f) << at;
                EXPECT_NEAR(r.uv.y, uv.y, 1e-6f) << at;
            }
        }
        // The two cap centres follow the rings: the bottom at 24 and the top at 25.
        const ReadVertex &bottom = vertices[slices * (stacks + 1)], &top = vertices[slices * (stacks + 1) + 1];
        EXPECT_EQ(bottom.position, (Float3{0, -1, 0}));
        EXPECT_EQ(bottom.normal, (Float3{0, -1, 0}));
        EXPECT_EQ(top.position, (Float3{0, 1, 0}));
        EXPECT_EQ(top.normal, (Float3{0, 1, 0}));
    }
}

// The sphere's and cylinder's tangents are the mesh's own whole-mesh ones: clearing them
// and running that operation again gives back the same values, bit for bit.
TEST(PrimitiveGeometry, TangentsAreTheMeshsWholeMeshTangents) {
    ensureEngine();
    const struct {
        const char* what;
        ShapeMaker make;
    } cases[] = {{"sphere", sphere(1.5f, 10, 6)}, {"cylinder", cylinder(1, 0.5f, 2, 7, 3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const U mesh = registered(c.make(withLayout(fullLayout())));
        const std::vector<ReadVertex> made = readVertices(mesh);
        U nonZero = 0;
        // A vertex counts only if both its tangent and its binormal have length. More than half
        // must, so the comparison below cannot pass on zeros alone.
        for (const ReadVertex& r : made) nonZero += math::length(r.tangent) > 0 && math::length(r.binormal) > 0;
        EXPECT_GT(nonZero, made.size() / 2);

        const U tangent = semanticOffset(mesh, "TANGENT"), binormal = semanticOffset(mesh, "BINORMAL");
        // The writes happen between the vertex lock and unlock, the same way the reads do.
        tavroLockMeshVertexData(mesh);
        for (U v = 0; v < made.size(); ++v) {
            writeFloats(mesh, v, tangent, {0, 0, 0});
            writeFloats(mesh, v, binormal, {0, 0, 0});
        }
        tavroUnlockMeshVertexData(mesh);
        // Tangents are regenerated over the whole mesh from the zeroed state.
        meshOf(mesh).generateTangents();
        const std::vector<ReadVertex> again = readVertices(mesh);
        for (U v = 0; v < made.size(); ++v) {
            // memcmp compares the bits, so even a change from 0 to -0 would fail, which EXPECT_EQ
            // on floats would let pass.
            EXPECT_EQ(std::memcmp(&again[v].tangent, &made[v].tangent, sizeof(Float3)), 0) << "vertex " << v;
            EXPECT_EQ(std::memcmp(&again[v].binormal, &made[v].binormal, sizeof(Float3)), 0) << "vertex " << v;
        }
    }
}

// Both radii are zero, the case the expected fatal message names.
void zeroRadiiCylinder() { createCylinderMesh(0, 0, 1, 18, 1, PrimitiveOptions{}); }
// As the command table calls the engine: an escaping exception becomes a fatal error there.
using GuardedZeroRadiiCylinder = core::BoundaryGuard<void(), &zeroRadiiCylinder>;

TEST(PrimitiveDeathTest, ACylinderWithoutRadiiStopsTheProgram) {
    // The child process must end with exit code 1 and print the fatal message built by
    // fatalPattern.
    EXPECT_EXIT(
        {
            ensureEngine();
            GuardedZeroRadiiCylinder::call();
        },
        ::testing::ExitedWithCode(1),
        fatalPattern("Error", "Cannot create a cylinder with bottom- / top radii of zero!"));
}

}  // namespace
}  // namespace tavro
