// The TAVRO CREATE OBJECT shape commands through the command table as the host calls them:
// every form makes a registered object with a root limb "Root" showing the shape's mesh in
// the layout asked for (0 or none: the engine's default one) with the defaults filled in.
#include "primitive_test_support.hpp"

#include "engine/engine.hpp"
#include "scene/limb.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

using namespace testing;
using math::Float3;

// One host command form with what it must build: create calls the command, passing the layout
// handle only in forms that take one; vertices and indices are the mesh's counts, box is both the
// mesh bounds and the object's bounding box, and firstPosition and firstNormal are the POSITION
// and NORMAL of vertex 0.
struct CommandCase {
    const char* what;
    U (*create)(U layout);
    bool givesLayout;  // false: the form has no layout argument
    U vertices, indices;
    MeshBounds box;
    Float3 firstPosition, firstNormal;
};

// Sizes give the bounds: a 3 x 2 quad spans +-1.5 by +-1, a 1 x 2 x 3 box +-0.5, +-1, +-1.5, a
// radius-2 sphere +-2, and a cylinder of radii 1 and 0.5 and height 2 spans +-1. The counts fit,
// for a sphere of a x b, (b - 1) x a + 2 vertices and 6 x a x (b - 1) indices (8 x 4: 26 and 144),
// and for a cylinder of a x b, a x (b + 1) + 2 vertices and 6 x a x (b + 1) indices (5 x 3: 22 and
// 120).
const CommandCase commandCases[] = {
    {"quad",
     [](U) { return call<U>("TAVRO CREATE OBJECT QUAD[", "DFF", 3.0f, 2.0f); },
     false,
     4,
     6,
     {{-1.5f, -1, 0}, {1.5f, 1, 0}},
     {1.5f, -1, 0},
     {0, 0, 1}},
    {"quad facing -Z",
     [](U) { return call<U>("TAVRO CREATE OBJECT QUAD[", "DFFD", 3.0f, 2.0f, 1u); },
     false,
     4,
     6,
     {{-1.5f, -1, 0}, {1.5f, 1, 0}},
     {-1.5f, -1, 0},
     {0, 0, -1}},
    {"quad with a layout",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT QUAD[", "DFFDD", 3.0f, 2.0f, 0u, layout); },
     true,
     4,
     6,
     {{-1.5f, -1, 0}, {1.5f, 1, 0}},
     {1.5f, -1, 0},
     {0, 0, 1}},
    {"cube",
     [](U) { return call<U>("TAVRO CREATE OBJECT CUBE[", "DF", 2.0f); },
     false,
     24,
     36,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, -1},
     {0, 0, -1}},
    {"cube with a layout",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT CUBE[", "DFD", 2.0f, layout); },
     true,
     24,
     36,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, -1},
     {0, 0, -1}},
    {"box",
     [](U) { return call<U>("TAVRO CREATE OBJECT BOX[", "DFFF", 1.0f, 2.0f, 3.0f); },
     false,
     24,
     36,
     {{-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}},
     {-0.5f, -1, -1.5f},
     {0, 0, -1}},
    {"box with a layout",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT BOX[", "DFFFD", 1.0f, 2.0f, 3.0f, layout); },
     true,
     24,
     36,
     {{-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}},
     {-0.5f, -1, -1.5f},
     {0, 0, -1}},
    {"sphere, 16 x 16",
     [](U) { return call<U>("TAVRO CREATE OBJECT SPHERE[", "DF", 2.0f); },
     false,
     242,
     1440,
     {{-2, -2, -2}, {2, 2, 2}},
     {0, 2, 0},
     {0, 1, 0}},
    {"sphere with a layout, 16 x 16",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT SPHERE[", "DFD", 2.0f, layout); },
     true,
     242,
     1440,
     {{-2, -2, -2}, {2, 2, 2}},
     {0, 2, 0},
     {0, 1, 0}},
    {"sphere 8 x 4",
     [](U) { return call<U>("TAVRO CREATE OBJECT SPHERE[", "DFDD", 2.0f, 8u, 4u); },
     false,
     26,
     144,
     {{-2, -2, -2}, {2, 2, 2}},
     {0, 2, 0},
     {0, 1, 0}},
    {"sphere 8 x 4 with a layout",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT SPHERE[", "DFDDD", 2.0f, 8u, 4u, layout); },
     true,
     26,
     144,
     {{-2, -2, -2}, {2, 2, 2}},
     {0, 2, 0},
     {0, 1, 0}},
    {"cylinder, 18 x 1",
     [](U) { return call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFF", 1.0f, 0.5f, 2.0f); },
     false,
     38,
     216,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, 0},
     Float3{-2, 0.5f, 0} * (1 / std::sqrt(4.25f))},
    {"cylinder with a layout, 18 x 1",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFFD", 1.0f, 0.5f, 2.0f, layout); },
     true,
     38,
     216,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, 0},
     Float3{-2, 0.5f, 0} * (1 / std::sqrt(4.25f))},
    {"cylinder 5 x 3",
     [](U) { return call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFFDD", 1.0f, 0.5f, 2.0f, 5u, 3u); },
     false,
     22,
     120,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, 0},
     Float3{-2, 0.5f, 0} * (1 / std::sqrt(4.25f))},
    {"cylinder 5 x 3 with a layout",
     [](U layout) { return call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFFDDD", 1.0f, 0.5f, 2.0f, 5u, 3u, layout); },
     true,
     22,
     120,
     {{-1, -1, -1}, {1, 1, 1}},
     {-1, -1, 0},
     Float3{-2, 0.5f, 0} * (1 / std::sqrt(4.25f))},
};

// Components are compared within 1e-6 rather than exactly because the cylinder's normal, (-2, 0.5,
// 0) scaled by 1 / sqrt(4 + 0.25) to unit length, comes from a square root and need not match bit
// for bit; bounds are checked exactly below.
void expectNear(const Float3& got, const Float3& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-6f);
    EXPECT_NEAR(got.y, expected.y, 1e-6f);
    EXPECT_NEAR(got.z, expected.z, 1e-6f);
}

TEST(PrimitiveCommands, EveryFormMakesAnObjectShowingItsShape) {
    ensureEngine();
    // The full layout, and 0 for the default one where the form takes a layout.
    const U full = fullLayout();
    for (const CommandCase& c : commandCases) {
        // Forms with a layout argument run twice, once with the full layout's handle and once with
        // 0; the rest run once with 0, which their create ignores.
        for (const U layout : c.givesLayout ? std::vector<U>{full, 0u} : std::vector<U>{0u}) {
            SCOPED_TRACE(std::string(c.what) + (layout ? ", full layout" : ", default layout"));
            const U handle = c.create(layout);
            const Object& object = core::registries().objects.resolve(handle, "test");
            // The object must have a root limb named Root that holds exactly one mesh slot.
            ASSERT_TRUE(object.rootLimb);
            EXPECT_EQ(object.rootLimb->name, "Root");
            ASSERT_EQ(object.rootLimb->meshSlots.size(), 1u);
            // Going through the host commands, root limb and then mesh slot 0, must reach the very
            // mesh the object's root limb holds, compared by address.
            const U rootLimb = call<U>("TAVRO GET OBJECT ROOT LIMB[", "DD", handle);
            const U mesh = call<U>("TAVRO GET LIMB MESH[", "DDD", rootLimb, 0u);
            const Mesh& m = meshOf(mesh);
            EXPECT_EQ(&m, object.rootLimb->meshSlots[0].mesh.get());
            // A non-zero handle must resolve to the registered layout and 0 to the engine's
            // default one, compared as shared pointers, so a copy of either layout fails.
            EXPECT_EQ(m.layout(), layout ? core::registries().vertexLayouts.resolveShared(layout, "test")
                                         : defaultPipeline().defaultVertexLayout);
            // None of the forms takes a texture, so slot 0 holds the engine's default image.
            EXPECT_EQ(m.texture(0), engine().defaultImage);
            EXPECT_EQ(host::tavroGetMeshVertexCount(mesh), c.vertices);
            EXPECT_EQ(host::tavroGetMeshIndexCount(mesh), c.indices);
            EXPECT_EQ(m.bounds.min, c.box.min);
            EXPECT_EQ(m.bounds.max, c.box.max);
            // The object's bounding box must equal the bounds of its single mesh.
            EXPECT_EQ(object.boundingBoxMin, c.box.min);
            EXPECT_EQ(object.boundingBoxMax, c.box.max);

            // Offsets are looked up in the mesh's own layout, so the same reads work with the
            // default and the full layout; the vertex data stays locked between the two reads.
            const U position = semanticOffset(mesh, "POSITION"), normal = semanticOffset(mesh, "NORMAL");
            host::tavroLockMeshVertexData(mesh);
            expectNear(readFloat3(mesh, 0, position), c.firstPosition);
            expectNear(readFloat3(mesh, 0, normal), c.firstNormal);
            host::tavroUnlockMeshVertexData(mesh);
        }
    }
}

// The handle reRegistered returns for the default layout must lead back to that same layout
// object, not to another layout built from it.
TEST(PrimitiveCommands, TheDefaultLayoutsOwnHandleGivesTheDefaultLayout) {
    ensureEngine();
    const U defaultHandle = core::registries().vertexLayouts.reRegistered(defaultPipeline().defaultVertexLayout);
    const U handle = call<U>("TAVRO CREATE OBJECT CUBE[", "DFD", 1.0f, defaultHandle);
    const Object& object = core::registries().objects.resolve(handle, "test");
    EXPECT_EQ(object.rootLimb->meshSlots[0].mesh->layout(), defaultPipeline().defaultVertexLayout);
}

// 36 bytes a vertex, the size of the engine's built-in layout.
U layoutOf36Bytes() { return makeLayout({{"POSITION", float3}, {"NORMAL", float3}, {"TEXCOORD", float3}}); }

// A command that must end the program: run issues it, and exitCode and text are the exit status
// and the message it must end with.
struct CommandFatalCase {
    const char* what;
    void (*run)();
    bool started;  // whether TAVRO INIT ran first
    int exitCode;
    const char* text;
};

TEST(PrimitiveCommandsDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
    // Zero radii fail whatever their sign (-0.0 counts as zero) and whatever the counts. A 36-byte
    // layout makes the sizes exact: 65536 x (65537 - 1) + 2 = 2^32 + 2 sphere vertices take
    // 154618822728 bytes, and 65535 x 65536 + 2 cylinder vertices take 154616463432, both above
    // the limit of 2^31 = 2147483648.
    const CommandFatalCase cases[] = {
        {"a cylinder without radii", [] { call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFF", 0.0f, 0.0f, 1.0f); }, true,
         1, "Cannot create a cylinder with bottom- / top radii of zero!"},
        {"a cylinder without radii, any slices",
         [] { call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFFDDD", 0.0f, -0.0f, 3.0f, 4u, 2u, 0u); }, true, 1,
         "Cannot create a cylinder with bottom- / top radii of zero!"},
        {"a layout that is not there", [] { call<U>("TAVRO CREATE OBJECT SPHERE[", "DFD", 1.0f, 0x7FFF1234u); }, true,
         2, "No such VertexLayout exists!"},
        {"before TAVRO INIT", [] { call<U>("TAVRO CREATE OBJECT CUBE[", "DF", 1.0f); }, false, 1,
         "TAVRO INIT has not been called. (TAVRO CREATE OBJECT CUBE)"},
        // Counts are multiplied in 64 bits: 65536 slices of 65536 rings once made 2 vertices.
        {"a sphere of 2^32 + 2 vertices",
         [] { call<U>("TAVRO CREATE OBJECT SPHERE[", "DFDDD", 1.0f, 65536u, 65537u, layoutOf36Bytes()); }, true, 4,
         "TAVRO CREATE OBJECT SPHERE: a vertex buffer of 154618822728 bytes is more than the limit of 2147483648 "
         "bytes!"},
        {"a cylinder of 65535 slices and stacks",
         [] { call<U>("TAVRO CREATE OBJECT CYLINDER[", "DFFFDDD", 1.0f, 1.0f, 1.0f, 65535u, 65535u, layoutOf36Bytes()); },
         true, 4,
         "TAVRO CREATE OBJECT CYLINDER: a vertex buffer of 154616463432 bytes is more than the limit of 2147483648 "
         "bytes!"},
    };
    // EXPECT_EXIT runs each block in a child process, so ensureEngine and the fatal exit there
    // leave the test process as it was; the output must match the pattern fatalPattern builds from
    // "Error" and the case's text.
    for (const CommandFatalCase& c : cases) {
        EXPECT_EXIT(
            {
                if (c.started) ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern("Error", c.text))
            << c.what;
    }
}

}  // namespace
}  // namespace tavro
