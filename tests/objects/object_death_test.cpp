// The fatal errors of objects and limbs: exit code, caption and text of each.
#include "object_test_support.hpp"

#include "gpu/shader_technique.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// Runs each fatal error path of objects and limbs in a child process through EXPECT_EXIT, and
// matches the exit code and the caption and text of the report with fatalPattern. FatalCase pairs
// a label, used as the failure message, with a capture-free lambda, which converts to the plain
// function pointer the static table needs, along with the expected code, caption and text. The
// first test walks fatalCases. The second builds glue chains whose last link closes a loop and
// expects code 1, with the refusing command's name before the shared cycle text.
struct FatalCase {
    const char* what;
    void (*run)();
    int exitCode;
    const char* caption;
    const char* text;
};

// Builds the smallest traversal pass, an identity view-projection and two empty draw lists, so
// that traverse reaches each limb's technique check.
void traverseOnce(Object& object) {
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::identityMatrix();
    pass.firstList = &first;
    pass.secondList = &second;
    object.traverse(pass);
}

// Shared by every cycle case and appended to the name of the command that closed the loop.
const char* const cycleText =
    ": gluing here would form a cycle. An entity cannot be glued to itself or to anything glued to it.";

// Checks inside commands exit with 4 and unknown handles with 2; 0x7FFF1234 is a handle the
// registries do not hold.
const FatalCase fatalCases[] = {
    {"creation without a mesh", [] { tavroCreateObject(0); }, 4, "Error",
     "Null mesh passed to Object::Create()!\r\nA valid Mesh instance must be provided."},
    {"creation without a mesh, in the engine", [] { Object::create(nullptr); }, 4, "Error",
     "Null mesh passed to Object::Create()!\r\nA valid Mesh instance must be provided."},
    {"a parent limb of another object",
     [] {
         const U mine = tavroCreateObject(makeQuad()), theirs = tavroCreateObject(makeQuad());
         // The parent is the root of a different object.
         addLimb(mine, tavroGetObjectRootLimb(theirs), makeQuad(), "Stray");
     },
     4, "Error", "Limb::Create() - The provided parent limb doesn't belong to the supplied object!"},
    {"a parent limb removed from the object",
     [] {
         const U object = tavroCreateObject(makeQuad());
         // The shared_ptr keeps Arm alive after its removal.
         const std::shared_ptr<Limb> arm = limbAt(addLimb(object, 0, makeQuad(), "Arm")).shared_from_this();
         tavroRemoveLimb(object, arm->handle());
         // Registering the removed limb again makes its handle resolve, so the failure comes from
         // the ownership check and not from a missing handle.
         core::registries().limbs.add(arm);
         addLimb(object, arm->handle(), makeQuad(), "Hand");
     },
     4, "Error", "Limb::Create() - The provided parent limb doesn't belong to the supplied object!"},
    {"a limb technique pass out of order",
     [] {
         const U object = tavroCreateObject(makeQuad());
         tavroSetLimbShaderTechnique(tavroGetObjectRootLimb(object), defaultTechnique(), 1);  // the next: fine
         // Pass 3 skips pass 2, so it is refused.
         tavroSetLimbShaderTechnique(tavroGetObjectRootLimb(object), defaultTechnique(), 3);
     },
     4, "Attempt to set shader technique pass out of order",
     "When setting multiple shader techniques (\"passes\"), they must be added in order, ie. you cannot for example "
     "set the shader technique for pass 2 before you have set the technique for pass 1."},
    {"an object technique pass out of order",
     [] { call<void>("TAVRO SET OBJECT SHADER TECHNIQUE", "DDD", tavroCreateObject(makeQuad()), defaultTechnique(), 2u); },
     4, "Attempt to set shader technique pass out of order",
     "When setting multiple shader techniques (\"passes\"), they must be added in order, ie. you cannot for example "
     "set the shader technique for pass 2 before you have set the technique for pass 1."},
    {"a limb without technique in the traversal",
     [] {
         const U object = tavroCreateObject(makeQuad());
         const U arm = addLimb(object, 0, makeQuad(), "Left Arm");
         // Clearing the list directly, outside the commands, leaves the limb with no technique,
         // and the message names the limb.
         limbAt(arm).techniques.clear();
         traverseOnce(objectAt(object));
     },
     4, "Error",
     "The limb 'Left Arm' does not have any shader technique set.\r\nThis is a necessity in order to render the limb."},
    {"removing a limb of another object",
     [] {
         const U mine = tavroCreateObject(makeQuad()), theirs = tavroCreateObject(makeQuad());
         // The limb exists but belongs to the other object.
         tavroRemoveLimb(mine, tavroGetObjectRootLimb(theirs));
     },
     4, "Error", "TAVRO REMOVE LIMB: the limb does not belong to the object."},
    {"a handle that names no object", [] { tavroGetObjectRootLimb(0x7FFF1234); }, 2, "Error", "No such Object exists!"},
    {"a handle that names no limb", [] { tavroGetLimbChildCount(0x7FFF1234); }, 2, "Error", "No such Limb exists!"},
};

// Each case runs in its own child process, so the engine is started there before the case runs.
TEST(ObjectDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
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

// Glue that closes a loop through any kinds would make the world matrix recurse for ever.
TEST(ObjectDeathTest, GlueThatWouldFormACycleIsRefusedNamingTheCommand) {
    // Each case glues step by step until the last call closes a loop; command names the call the
    // message is expected to name.
    const struct {
        const char* what;
        void (*run)();
        const char* command;
    } cases[] = {
        {"an object to itself",
         [] {
             const U a = tavroCreateObject(makeQuad());
             // The shortest loop: an object glued to itself.
             call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", a, a);
         },
         "TAVRO GLUE OBJECT TO OBJECT"},
        {"two objects",
         [] {
             const U a = tavroCreateObject(makeQuad()), b = tavroCreateObject(makeQuad());
             call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", a, b);
             call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", b, a);
         },
         "TAVRO GLUE OBJECT TO OBJECT"},
        {"object, limb and camera",
         [] {
             const U a = tavroCreateObject(makeQuad()), camera = tavroCreateCamera();
             const U limb = tavroGetObjectRootLimb(tavroCreateObject(makeQuad()));
             // Three kinds in one loop: object to limb, limb to camera, and camera back to the
             // object.
             call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", a, limb);
             call<void>("TAVRO GLUE LIMB TO CAMERA", "DD", limb, camera);
             call<void>("TAVRO GLUE CAMERA TO OBJECT", "DD", camera, a);
         },
         "TAVRO GLUE CAMERA TO OBJECT"},
        // (An object glued to its own limb is refused already: refused_values_death_test.cpp.)
        {"a limb to the chain of an object glued to it",
         [] {
             const U a = tavroCreateObject(makeQuad());
             const U root = tavroGetObjectRootLimb(tavroCreateObject(makeQuad()));
             // The limb belongs to a second object, so the loop closes only through object a,
             // which is glued to it.
             call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", a, root);
             call<void>("TAVRO GLUE LIMB TO OBJECT", "DD", root, a);
         },
         "TAVRO GLUE LIMB TO OBJECT"},
    };
    // Every cycle case exits with code 1 and the caption Error.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(1), fatalPattern("Error", std::string(c.command) + cycleText))
            << c.what;
    }
}

}  // namespace
}  // namespace tavro
