// Values that can only be a mistake and were once taken without a word: camera ranges,
// fields of view, aspect ratios and orthographic boxes that give no projection, sector sizes
// that file everything in the catch-all sector, rays that are not rays, a handle of another
// kind given to a DELETE command, and glue that closes a cycle through the limbs of an
// object. Each ends the program with its exit code and text. Beside them, the cases whose
// result is defined and kept, and key codes and mouse buttons outside the tables, which read
// as up with one warning.
#include "object_test_support.hpp"

#include <cmath>

#include "input/input.hpp"
#include "platform/dialog.hpp"
#include "render/world_sectors.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

U newCamera() { return call<U>("TAVRO CREATE CAMERA[", "D"); }

const std::vector<FatalCase>& refusedCases() {
    static const std::vector<FatalCase> cases = {
        // ---- cameras ----
        {"a near range beyond the far one", [] { call<void>("TAVRO SET CAMERA RANGE", "DFF", newCamera(), 10.0f, 5.0f); },
         1, "TAVRO SET CAMERA RANGE: the near range (10) must be below the far range (5), both finite."},
        {"a near range equal to the far one", [] { call<U>("TAVRO CREATE CAMERA[", "DFF", 7.0f, 7.0f); }, 1,
         "TAVRO CREATE CAMERA[: the near range (7) must be below the far range (7), both finite."},
        {"an infinite far range", [] { call<void>("TAVRO SET CAMERA RANGE", "DFF", newCamera(), 1.0f, INFINITY); }, 1,
         "TAVRO SET CAMERA RANGE: the near range (1) must be below the far range (inf), both finite."},
        {"a NaN near range", [] { call<U>("TAVRO CREATE CAMERA[", "DFF", NAN, 100.0f); }, 1,
         "TAVRO CREATE CAMERA[: the near range (nan) must be below the far range (100), both finite."},
        {"no field of view", [] { call<void>("TAVRO SET CAMERA FOV", "DF", newCamera(), 0.0f); }, 1,
         "TAVRO SET CAMERA FOV: the field of view (0) must be above 0 and below 180 degrees."},
        {"a field of view of half a turn", [] { call<U>("TAVRO CREATE CAMERA[", "DFFF", 1.0f, 100.0f, 180.0f); }, 1,
         "TAVRO CREATE CAMERA[: the field of view (180) must be above 0 and below 180 degrees."},
        {"a NaN field of view", [] { call<void>("TAVRO SET CAMERA FOV", "DF", newCamera(), NAN); }, 1,
         "TAVRO SET CAMERA FOV: the field of view (nan) must be above 0 and below 180 degrees."},
        {"no aspect ratio", [] { call<void>("TAVRO SET CAMERA ASPECT RATIO", "DF", newCamera(), 0.0f); }, 1,
         "TAVRO SET CAMERA ASPECT RATIO: the aspect ratio (0) must be finite and above 0."},
        {"an infinite aspect ratio",
         [] { call<U>("TAVRO CREATE CAMERA[", "DFFFF", 1.0f, 100.0f, 60.0f, INFINITY); }, 1,
         "TAVRO CREATE CAMERA[: the aspect ratio (inf) must be finite and above 0."},
        {"an orthographic box without width",
         [] { call<U>("TAVRO CREATE ORTHO CAMERA[", "DFFFFFF", 5.0f, 5.0f, 0.0f, 10.0f, 0.0f, 1.0f); }, 1,
         "TAVRO CREATE ORTHO CAMERA[: left (5) and right (5), bottom (0) and top (10) must be finite, and each pair "
         "must differ."},
        {"an orthographic box without depth",
         [] { call<U>("TAVRO CREATE ORTHO CAMERA[", "DFFFFFF", 0.0f, 10.0f, 10.0f, 0.0f, 3.0f, 3.0f); }, 1,
         "TAVRO CREATE ORTHO CAMERA[: the near range (3) must be below the far range (3), both finite."},
        // ---- sectors ----
        {"sectors of no size",
         [] { call<void>("TAVRO SET WORLD SECTORS", "DDDFFF", 4u, 4u, 4u, 100.0f, 0.0f, 100.0f); }, 1,
         "TAVRO SET WORLD SECTORS: sectors of 100 x 0 x 100 cannot be; each size must be finite and above 0."},
        {"sectors of a negative size",
         [] { call<void>("TAVRO SET WORLD SECTORS", "DDDFFF", 4u, 4u, 4u, -100.0f, 100.0f, 100.0f); }, 1,
         "TAVRO SET WORLD SECTORS: sectors of -100 x 100 x 100 cannot be; each size must be finite and above 0."},
        {"sectors of infinite size",
         [] { call<void>("TAVRO SET WORLD SECTORS", "DDDFFF", 4u, 4u, 4u, INFINITY, 100.0f, 100.0f); }, 1,
         "TAVRO SET WORLD SECTORS: sectors of inf x 100 x 100 cannot be; each size must be finite and above 0."},
        {"sectors of NaN size",
         [] { call<void>("TAVRO SET WORLD SECTORS", "DDDFFF", 4u, 4u, 4u, 100.0f, 100.0f, NAN); }, 1,
         "TAVRO SET WORLD SECTORS: sectors of 100 x 100 x nan cannot be; each size must be finite and above 0."},
        // ---- rays ----
        {"a ray without direction",
         [] {
             call<U>("TAVRO INTERSECT OBJECT[", "FDFFFFFF", tavroCreateObject(makeQuad()), 0.0f, 0.0f, -5.0f, 0.0f,
                         0.0f, 0.0f);
         },
         1,
         "TAVRO INTERSECT OBJECT[: the ray from (0, 0, -5) along (0, 0, 0) is no ray; its values must be finite and its "
         "direction not zero."},
        {"a ray from a NaN origin",
         [] {
             call<U>("TAVRO INTERSECT OBJECT[", "FDFFFFFF", tavroCreateObject(makeQuad()), NAN, 0.0f, -5.0f, 0.0f,
                         0.0f, 1.0f);
         },
         1,
         "TAVRO INTERSECT OBJECT[: the ray from (nan, 0, -5) along (0, 0, 1) is no ray; its values must be finite and "
         "its direction not zero."},
        {"a ray along an infinite direction",
         [] {
             call<U>("TAVRO INTERSECT OBJECT[", "FDFFFFFF", tavroCreateObject(makeQuad()), 0.0f, 0.0f, -5.0f, 0.0f,
                         0.0f, INFINITY);
         },
         1,
         "TAVRO INTERSECT OBJECT[: the ray from (0, 0, -5) along (0, 0, inf) is no ray; its values must be finite and "
         "its direction not zero."},
        // ---- glue cycles through limbs ----
        {"an object glued to its own limb",
         [] {
             const U object = tavroCreateObject(makeQuad());
             const U arm = addLimb(object, 0, makeQuad(), "Arm");
             call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", object, arm);
         },
         1,
         "TAVRO GLUE OBJECT TO LIMB: gluing here would form a cycle through the limbs of an object. An entity cannot "
         "be glued to a limb that moves with it."},
        {"an object glued to the root limb of an object glued to it",
         [] {
             const U parent = tavroCreateObject(makeQuad()), child = tavroCreateObject(makeQuad());
             call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", child, parent);
             call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", parent, tavroGetObjectRootLimb(child));
         },
         1,
         "TAVRO GLUE OBJECT TO LIMB: gluing here would form a cycle through the limbs of an object. An entity cannot "
         "be glued to a limb that moves with it."},
        {"an object glued to an object that follows one of its limbs",
         [] {
             const U body = tavroCreateObject(makeQuad()), rider = tavroCreateObject(makeQuad());
             const U saddle = addLimb(body, 0, makeQuad(), "Saddle");
             call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", rider, saddle);
             call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", body, rider);
         },
         1,
         "TAVRO GLUE OBJECT TO OBJECT: gluing here would form a cycle through the limbs of an object. An entity "
         "cannot be glued to a limb that moves with it."},
        {"a camera glued to a limb below a limb glued to the camera",
         [] {
             const U object = tavroCreateObject(makeQuad());
             const U arm = addLimb(object, 0, makeQuad(), "Arm");
             const U hand = addLimb(object, arm, makeQuad(), "Hand");
             const U camera = newCamera();
             call<void>("TAVRO GLUE LIMB TO CAMERA", "DD", arm, camera);
             call<void>("TAVRO GLUE CAMERA TO LIMB", "DD", camera, hand);
         },
         1,
         "TAVRO GLUE CAMERA TO LIMB: gluing here would form a cycle through the limbs of an object. An entity cannot "
         "be glued to a limb that moves with it."},
    };
    return cases;
}

TEST(RefusedValuesDeathTest, EachMistakeEndsTheProgramWithItsCodeAndText) {
    for (const FatalCase& c : refusedCases()) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern(c.caption, c.text))
            << c.what;
    }
}

// Every DELETE command that took any handle without a word: given the handle of a live
// object, it names its own kind and the command.
TEST(RefusedValuesDeathTest, ADeleteGivenAHandleOfAnotherKindEndsTheProgram) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());  // made here, so that each case's process has it
    const std::string handle = std::to_string(object);
    const struct {
        const char* command;
        const char* missingText;
    } deletes[] = {
        {"TAVRO DELETE MESH", "No such Mesh exists!"},
        {"TAVRO DELETE IMAGE", "No such Image exists!"},
        {"TAVRO DELETE CAMERA", "No such Camera exists!"},
        {"TAVRO DELETE COMPUTE SHADER", "No such resource exists!"},
        {"TAVRO DELETE CBUFFER", "No such ConstantBuffer exists!"},
        {"TAVRO DELETE SHADER TECHNIQUE", "No such ShaderTechnique exists!"},
        {"TAVRO DELETE PIXELMAP", "No such PixelMap exists!"},
        {"TAVRO DELETE VERTEX LAYOUT", "No such VertexLayout exists!"},
        {"TAVRO DELETE VERTEX SHADER", "No such VertexShader exists!"},
        {"TAVRO DELETE PIXEL SHADER", "No such PixelShader exists!"},
        {"TAVRO DELETE GEOMETRY SHADER", "No such GeometryShader exists!"},
        {"TAVRO DELETE HULL SHADER", "No such HullShader exists!"},
        {"TAVRO DELETE DOMAIN SHADER", "No such DomainShader exists!"},
        {"TAVRO DELETE BLEND STATE", "No such BlendState exists!"},
        {"TAVRO DELETE DEPTH STENCIL STATE", "No such DepthStencilState exists!"},
        {"TAVRO DELETE RASTERIZER STATE", "No such RenderState exists!"},
        {"TAVRO DELETE SAMPLER STATE", "No such SamplerState exists!"},
        {"TAVRO DELETE VERTEX", "No such resource exists!"},
    };
    for (const auto& d : deletes) {
        EXPECT_EXIT(call<void>(d.command, "D", object), ::testing::ExitedWithCode(2),
                    fatalPattern("Error", std::string(d.missingText) + "\r\n" + d.command + " was given the handle " +
                                              handle + ", which names another kind of resource."))
            << d.command;
    }
}

// Where the result is defined, it is kept: each of these goes on without an error.
TEST(RefusedValues, DefinedResultsAreKept) {
    ensureEngine();
    // A stale handle, 0, or a handle never given: DELETE changes nothing, as deleting twice
    // leaves what the program asked for.
    const U mesh = makeQuad(), object = tavroCreateObject(makeQuad());
    call<void>("TAVRO DELETE MESH", "D", mesh);
    for (const U stale : {mesh, 0u, 0x7FFF1234u}) {
        call<void>("TAVRO DELETE MESH", "D", stale);
        call<void>("TAVRO DELETE IMAGE", "D", stale);
        call<void>("TAVRO DELETE SAMPLER STATE", "D", stale);
    }
    EXPECT_EQ(tavroMeshExists(mesh), 0);
    EXPECT_EQ(tavroObjectExists(object), 1) << "a stale handle deletes nothing else";

    // Non-finite placement propagates into the matrices; the sector grid files such an object
    // in the catch-all sector.
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, NAN, 0.0f, 0.0f);
    EXPECT_TRUE(std::isnan(objectAt(object).transform().getWorldMatrix()(3, 0)));
    refileMovedAndGluedObjects();
    EXPECT_EQ(objectAt(object).sector, worldSectors()->catchAll());

    // The ends of the key and button tables are in them; past them keys and buttons read as
    // up, with one warning for keys and one for buttons however often they are asked.
    platform::clearShownDialogs();
    for (const U key : {0u, 255u}) EXPECT_EQ(call<std::int32_t>("TAVRO IS KEY DOWN[", "DD", key), 0) << key;
    for (const U button : {0u, 3u}) EXPECT_EQ(call<std::int32_t>("TAVRO IS MOUSE BUTTON DOWN[", "DD", button), 0);
    EXPECT_TRUE(platform::shownDialogs().empty());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(call<std::int32_t>("TAVRO IS KEY DOWN[", "DD", 256u), 0);
        EXPECT_EQ(call<std::int32_t>("TAVRO IS KEY ACTIVE[", "DD", 0xFFFFFFFFu), 0);
        EXPECT_EQ(call<std::int32_t>("TAVRO IS MOUSE BUTTON HIT[", "DD", 4u), 0);
    }
    const auto& warnings = platform::shownDialogs();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].icon, platform::DialogIcon::Warning);
    EXPECT_EQ(warnings[0].caption, "Key code out of range");
    EXPECT_EQ(warnings[0].text,
              "TAVRO IS KEY DOWN[: the key code 256 is out of range; key codes are 0 to 255, and others read as up.");
    EXPECT_EQ(warnings[1].caption, "Mouse button out of range");
    EXPECT_EQ(warnings[1].text,
              "TAVRO IS MOUSE BUTTON HIT[: the mouse button 4 is out of range; buttons are 0 to 3, and others read as "
              "up.");

    // A caret offset past the text is put before its last character.
    call<void>("TAVRO BEGIN STRING CAPTURE", "S", "abc");
    call<void>("TAVRO SET CAPTURE CARET OFFSET", "D", 1000u);
    EXPECT_EQ(call<U>("TAVRO GET CAPTURE CARET OFFSET[", "D"), 2u);
    call<void>("TAVRO END STRING CAPTURE", "0");

    // A ray is measured in multiples of its direction's length, whatever the length.
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(asFloat(call<U>("TAVRO INTERSECT OBJECT[", "FDFFFFFF", object, 0.0f, 0.0f, -5.0f, 0.0f, 0.0f, 2.0f)),
                3.0f, 1e-4f);

    // A limb glued to its own object, or to a limb of another object, closes no cycle.
    const U other = tavroCreateObject(makeQuad());
    const U arm = addLimb(other, 0, makeQuad(), "Arm");
    call<void>("TAVRO GLUE LIMB TO OBJECT", "DD", arm, other);
    call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", object, arm);
    EXPECT_NE(objectAt(object).transform().parent(), nullptr);
}

}  // namespace
}  // namespace tavro
