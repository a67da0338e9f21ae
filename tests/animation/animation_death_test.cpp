// The fatal errors of the animation commands: exit code and text of each.
#include "animation_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

struct FatalCase {
    const char* what;
    void (*run)();
    int exitCode;
    const char* text;
};

const FatalCase fatalCases[] = {
    {"an animation index past the object's animations",
     [] {
         AnimatedObject o;
         o.addAnimation({channel("Arm", {key(0, 0, 0, 0)})}, 10, 10);
         host::tavroGetAnimationFromObject(o.handle, 1);
     },
     4, "Invalid animation id provided to tavroGetAnimationFromObject."},
    {"a handle that names no animation", [] { host::tavroGetAnimationFrameCount(0x7FFF1234); }, 2,
     "No such Animation exists!"},
    {"a deleted animation",
     [] {
         AnimatedObject o;
         const U walk = o.addAnimation({channel("Arm", {key(0, 0, 0, 0)})}, 10, 10);
         host::tavroDeleteAnimation(walk);
         host::tavroIsAnimationPlaying(walk);
     },
     2, "No such Animation exists!"},
    {"a limb of another object",
     [] {
         AnimatedObject mine, theirs;
         call<void>("TAVRO PLAY OBJECT ANIMATION", "DDD", mine.handle, 0, theirs.limbHandle("Arm"));
     },
     4, "TAVRO PLAY OBJECT ANIMATION: the limb does not belong to the object."},
};

TEST(AnimationDeathTest, FatalErrorsEndTheProgramWithTheirCodeAndText) {
    for (const FatalCase& c : fatalCases) {
        EXPECT_EXIT(
            {
                ensureEngine();
                c.run();
            },
            ::testing::ExitedWithCode(c.exitCode), fatalPattern("Error", c.text))
            << c.what;
    }
}

}  // namespace
}  // namespace tavro
