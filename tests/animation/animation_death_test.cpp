// The fatal errors of the animation commands: exit code and text of each.
#include "animation_test_support.hpp"

#include <cmath>
#include <utility>

namespace tavro {
namespace {

using namespace testing;

// An object whose arm plays an animation of frames 0 to 10 (the object, the animation).
std::pair<U, U> tenFrames() {
    // The object is made on the heap and never destroyed, so its registry entries outlive the
    // call. Each call makes a new one.
    static AnimatedObject* o = nullptr;  // kept: each case runs in a process of its own
    o = new AnimatedObject();
    // Keys at ticks 0 and 10 with a duration of 10 at 1 tick a second: frames 0 to 10, as the
    // messages below state.
    const U walk = o->addAnimation({channel("Arm", {key(0, 0, 0, 0), key(10, 1, 0, 0)})}, 10, 1);
    // The animation is set looping on the object before any play, cut or rate call is made on it.
    call<void>("TAVRO SET OBJECT ANIMATION", "DDD", o->handle, walk, 1);
    return {o->handle, walk};
}

void playRange(std::int32_t start, std::int32_t end) {
    // Only the start and end frames vary here; the object, the loop flag and the remaining
    // arguments stay fixed.
    call<void>("TAVRO PLAY OBJECT ANIMATION", "DDDDDDD", tenFrames().first, 1, 0u, start, end, 0, 0);
}

// A case to run in a child process, with the exit code and message text it must end with.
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
         // The object has one animation, so index 1 is past the end.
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
         // Any command on the deleted handle must fail as if the handle had never existed.
         host::tavroIsAnimationPlaying(walk);
     },
     2, "No such Animation exists!"},
    {"a limb of another object",
     [] {
         AnimatedObject mine, theirs;
         // The limb handle comes from a different object than the one the command names.
         call<void>("TAVRO PLAY OBJECT ANIMATION", "DDD", mine.handle, 0, theirs.limbHandle("Arm"));
     },
     4, "TAVRO PLAY OBJECT ANIMATION: the limb does not belong to the object."},
    // Frames outside the animation (frames 0 to 10 here) and rates that cannot play: accepted
    // once, they played or cut a range the program never asked for, or stopped the
    // animation for good.
    {"a start frame past the last", [] { playRange(11, -1); }, 4,
     "TAVRO PLAY OBJECT ANIMATION: the start frame 11 lies outside the animation, whose frames are 0 to 10."},
    {"a negative start frame", [] { playRange(-1, 5); }, 4,
     "TAVRO PLAY OBJECT ANIMATION: the start frame -1 lies outside the animation, whose frames are 0 to 10."},
    {"an end frame past the last", [] { playRange(0, 12); }, 4,
     "TAVRO PLAY OBJECT ANIMATION: the end frame 12 lies outside the animation, whose frames are 0 to 10 (-1 for "
     "the last)."},
    {"an end frame below -1", [] { playRange(0, -2); }, 4,
     "TAVRO PLAY OBJECT ANIMATION: the end frame -2 lies outside the animation, whose frames are 0 to 10 (-1 for "
     "the last)."},
    {"a first frame cut past the last",
     [] { call<U>("TAVRO EXTRACT ANIMATION[", "DDDDS", tenFrames().second, 11, 12, "cut"); }, 4,
     "TAVRO EXTRACT ANIMATION[: the first frame 11 lies outside the animation, whose frames are 0 to 10."},
    {"a last frame cut below -1",
     [] { call<U>("TAVRO EXTRACT ANIMATION[", "DDDDS", tenFrames().second, 0, -5, "cut"); }, 4,
     "TAVRO EXTRACT ANIMATION[: the last frame -5 lies outside the animation, whose frames are 0 to 10 (-1 for the "
     "last)."},
    {"no frames per second", [] { host::tavroSetAnimationFramesPerSecond(tenFrames().second, 0.0f); }, 4,
     "TAVRO SET ANIMATION FRAMES PER SECOND: 0 frames per second cannot be; the rate must be finite and above 0."},
    {"negative frames per second", [] { host::tavroSetAnimationFramesPerSecond(tenFrames().second, -5.0f); }, 4,
     "TAVRO SET ANIMATION FRAMES PER SECOND: -5 frames per second cannot be; the rate must be finite and above 0."},
    {"NaN frames per second", [] { host::tavroSetAnimationFramesPerSecond(tenFrames().second, NAN); }, 4,
     "TAVRO SET ANIMATION FRAMES PER SECOND: nan frames per second cannot be; the rate must be finite and above "
     "0."},
    {"infinite frames per second", [] { host::tavroSetAnimationFramesPerSecond(tenFrames().second, INFINITY); }, 4,
     "TAVRO SET ANIMATION FRAMES PER SECOND: inf frames per second cannot be; the rate must be finite and above "
     "0."},
};

// EXPECT_EXIT runs each case in a child process that sets up the engine first. The case's code
// must end that process, matched against fatalPattern built from "Error" and the case's text.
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
