// Animations built from a model's channels, the commands that read them from an object,
// and the animations made from others: frame ranges cut out, copies, deletion.
#include "animation_test_support.hpp"

#include <cstdlib>

#include "objects/object_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// Takes the name from the host as an address, copies it into a std::string and then releases the
// host's buffer with free, so the result outlives that buffer.
std::string animationName(U animation) {
    FakeHost hostSide;  // the string's allocator
    const std::uintptr_t text = host::tavroGetAnimationName(0, animation);
    std::string name(reinterpret_cast<const char*>(text));
    std::free(reinterpret_cast<void*>(text));
    return name;
}

// "Tail" names no limb, so its channel is dropped. The other two keep their import order, Leg and
// then Arm. "Head" has no channel, so it gets no byLimb entry.
TEST(AnimationBuild, ChannelsMatchLimbsByNameAndTheRestAreDropped) {
    AnimatedObject o({"Arm", "Leg", "Head"});
    const U walk = o.addAnimation({channel("Leg", {key(0, 1, 0, 0)}), channel("Tail", {key(0, 2, 0, 0)}),
                                   channel("Arm", {key(0, 3, 0, 0)})},
                                  10, 5, "Walk");
    const Animation& a = animationAt(walk);
    ASSERT_EQ(a.channels.size(), 2u);
    const std::uint32_t leg = o.limb("Leg").flatIndex, arm = o.limb("Arm").flatIndex;
    EXPECT_EQ(a.channels[0]->flatIndex, leg);
    EXPECT_EQ(a.channels[1]->flatIndex, arm);
    // byLimb maps a limb's flat index to the channel that drives it, so these must be the same
    // objects as in channels.
    EXPECT_EQ(a.byLimb.at(leg), a.channels[0].get());
    EXPECT_EQ(a.byLimb.at(arm), a.channels[1].get());
    EXPECT_EQ(a.byLimb.count(o.limb("Head").flatIndex), 0u);
    // Only Arm's key has x = 3, so this confirms that channel 1 kept Arm's keys and not Leg's.
    EXPECT_EQ(a.channels[1]->keys[PositionKeys][0].value.x, 3.0f);
    for (const auto& c : a.channels) EXPECT_EQ(c->animation, &a);
    EXPECT_EQ(animationName(walk), "Walk");
}

// Duration and rate as the file gives them, or from the keys; one frame per tick.
TEST(AnimationBuild, DurationRateAndFramesFollowTheFileOrTheKeys) {
    // Each case gives the file's duration and rate, the values expected after the build, and the
    // frame count. A rate of 0 falls back to 24, and a duration of 0 falls back to the latest key.
    const struct {
        const char* what;
        double duration, ticksPerSecond;
        double expectedDuration, expectedRate;
        std::uint32_t frames;
    } cases[] = {
        {"both given", 30, 15, 30, 15, 30},
        {"no rate: 24 per second, duration from the keys", 30, 0, 12.4, 24, 12},
        {"no duration: from the keys", 0, 10, 12.4, 10, 12},
        {"a fraction of a tick rounds to a frame", 0.3, 10, 0.3, 10, 1},
    };
    // A fresh object for each case, so no case reads another's animation.
    for (const auto& c : cases) {
        AnimatedObject o;
        // The latest key of all kinds is a rotation key at 12.4.
        const U h = o.addAnimation({channel("Arm", {key(0, 0, 0, 0), key(8, 1, 0, 0)}, {yawKey(0, 0), yawKey(12.4f, 30)},
                                            {key(3, 1, 1, 1)})},
                                   c.duration, c.ticksPerSecond);
        const Animation& a = animationAt(h);
        EXPECT_NEAR(a.duration, c.expectedDuration, 1e-5) << c.what;
        EXPECT_EQ(a.ticksPerSecond, c.expectedRate) << c.what;
        EXPECT_EQ(host::tavroGetAnimationFrameCount(h), c.frames) << c.what;
        const ChannelState& state = *a.channels[0];
        // The frame time is duration divided by frames: 30 / 30 = 1 for the first case, and 12.4 /
        // 12 ≈ 1.033 for the second.
        EXPECT_NEAR(state.frameTime, c.expectedDuration / c.frames, 1e-6) << c.what;
        EXPECT_EQ(state.rate, c.expectedRate) << c.what;
        EXPECT_NEAR(state.rangeLength, c.expectedDuration, 1e-5) << c.what;
        // Frames per second is frames divided by the length in seconds. For the first case that is
        // 30 / (30 / 15) = 15; for the second it is 12 / (12.4 / 24) ≈ 23.2.
        EXPECT_NEAR(asFloat(host::tavroGetAnimationFramesPerSecond(h)), c.frames / (c.expectedDuration / c.expectedRate),
                    1e-3)
            << c.what;
    }
}

TEST(AnimationCommands, AnObjectsAnimationsAreCountedAndHandedOutOnce) {
    AnimatedObject o;
    EXPECT_EQ(host::tavroObjectHasAnimations(o.handle), 0);
    EXPECT_EQ(host::tavroGetObjectAnimationCount(o.handle), 0u);
    const U walk = o.addAnimation({channel("Arm", {key(0, 0, 0, 0)})}, 10, 10, "Walk");
    const U run = o.addAnimation({channel("Arm", {key(0, 1, 0, 0)})}, 10, 10, "Run");
    EXPECT_EQ(host::tavroObjectHasAnimations(o.handle), 1);
    EXPECT_EQ(host::tavroGetObjectAnimationCount(o.handle), 2u);
    EXPECT_NE(walk, run);
    // Asking the object for index 0 again returns the handle given when Walk was added, not a new
    // one.
    EXPECT_EQ(host::tavroGetAnimationFromObject(o.handle, 0), walk) << "the same animation keeps its handle";
    // The registry and the object's list hold the same Animation object, not a copy.
    EXPECT_EQ(&animationAt(run), o.object->animationOrNone().animations[1].get());

    // Deleting the handle leaves the object's animation; asking again gives it back.
    host::tavroDeleteAnimation(walk);
    // Deleting removes only the handle's registry entry; the object's animation stays.
    EXPECT_EQ(host::tavroAnimationExists(walk), 0);
    // Asking the object for index 0 registers the animation again under its old handle.
    EXPECT_EQ(host::tavroGetAnimationFromObject(o.handle, 0), walk);
    EXPECT_EQ(host::tavroAnimationExists(walk), 1);
}

// x(t) = t up to tick 10, then 10 + 3 (t - 10); 4.5 degrees and 0.1 of scale per tick.
std::vector<ImportedChannel> walkChannels() {
    // Yaw goes from 0 to 90 degrees and scale from 1 to 3 over the 20 ticks.
    return {channel("Arm", {key(0, 0, 0, 0), key(10, 10, 0, 0), key(20, 40, 0, 0)}, {yawKey(0, 0), yawKey(20, 90)},
                    {key(0, 1, 1, 1), key(20, 3, 3, 3)})};
}

// Cutting frames 5 to 15 gives 10 frames. Keys are resampled at both ends and shifted so that the
// cut starts at time 0.
TEST(AnimationCommands, ExtractCutsAFrameRangeOfEveryChannelSampledAtItsEnds) {
    AnimatedObject o;
    const U walk = o.addAnimation(walkChannels(), 20, 10);
    const U middle = host::tavroExtractAnimation(walk, 5, 15, "Middle");
    EXPECT_EQ(host::tavroAnimationExists(middle), 1);
    EXPECT_EQ(animationName(middle), "Middle");
    EXPECT_EQ(host::tavroGetAnimationFrameCount(middle), 10u);
    const Animation& cut = animationAt(middle);
    EXPECT_DOUBLE_EQ(cut.duration, 10);
    EXPECT_DOUBLE_EQ(cut.ticksPerSecond, 10);
    ASSERT_EQ(cut.channels.size(), 1u);
    const auto& positions = cut.channels[0]->keys[PositionKeys];
    ASSERT_EQ(positions.size(), 3u) << "the key at 10 and both ends";
    // Worked values: at tick 5, x = 5; the key at tick 10 becomes time 5 with x = 10; at tick 15,
    // x = 10 + 3 × 5 = 25, at time 10.
    const float expected[3][2] = {{0, 5}, {5, 10}, {10, 25}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(positions[i].time, expected[i][0]);
        EXPECT_FLOAT_EQ(positions[i].value.x, expected[i][1]);
    }
    const auto& rotations = cut.channels[0]->keys[RotationKeys];
    ASSERT_EQ(rotations.size(), 2u);
    // The yaw at tick 5 is 22.5 degrees and at tick 15 it is 67.5 degrees. A key stores the sine
    // of half the angle in y.
    EXPECT_NEAR(rotations[0].value.y, std::sin(22.5f * pi / 360.0f), 1e-5f);
    EXPECT_NEAR(rotations[1].value.y, std::sin(67.5f * pi / 360.0f), 1e-5f);

    // Played, tick 2.5 of the cut is tick 7.5 of the whole.
    setObjectAnimation(o.handle, middle, 0);
    setEngineTime(1000);
    playObjectAnimation(o.handle, 0);
    Frame frame;
    // 250 ms at 10 ticks a second is tick 2.5 of the cut, which is tick 7.5 of the walk: x = 7.5,
    // yaw 7.5 × 4.5 = 33.75 and scale 1.75.
    frame.run(1250, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, poseOf({7.5f, 0, 0}, 33.75f, 1.75f)));

    // Backwards and open-ended ranges.
    const U tail = host::tavroExtractAnimation(walk, 15, -1, "Tail");
    // An end of -1 means the last frame, so 15 to 20 gives 5 frames.
    EXPECT_EQ(host::tavroGetAnimationFrameCount(tail), 5u);
    const U swapped = host::tavroExtractAnimation(walk, 15, 5, "Swapped");
    EXPECT_EQ(host::tavroGetAnimationFrameCount(swapped), 10u);
    // The reversed ends give the same 10 frames, and the cut starts at frame 5, where x = 5.
    EXPECT_FLOAT_EQ(animationAt(swapped).channels[0]->keys[PositionKeys][0].value.x, 5.0f);
}

// A clone gets new channel objects that point back to the clone, the same keys, and playback state
// of its own.
TEST(AnimationCommands, ACloneHasItsOwnHandleAndPlayback) {
    AnimatedObject o;
    const U walk = o.addAnimation(walkChannels(), 20, 10, "Walk");
    const U copy = host::tavroCloneAnimation(walk);
    EXPECT_NE(copy, walk);
    EXPECT_EQ(animationName(copy), "Walk");
    EXPECT_EQ(host::tavroGetAnimationFrameCount(copy), 20u);
    const Animation &original = animationAt(walk), &cloned = animationAt(copy);
    ASSERT_EQ(cloned.channels.size(), 1u);
    EXPECT_NE(cloned.channels[0].get(), original.channels[0].get());
    EXPECT_EQ(cloned.channels[0]->animation, &cloned);
    EXPECT_EQ(cloned.byLimb.at(o.limb("Arm").flatIndex), cloned.channels[0].get());
    // Kinds 0 to 2 are the position, rotation and scale key lists.
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(cloned.channels[0]->keys[kind].size(), original.channels[0]->keys[kind].size());
        for (std::size_t i = 0; i < original.channels[0]->keys[kind].size(); ++i) {
            EXPECT_EQ(cloned.channels[0]->keys[kind][i].time, original.channels[0]->keys[kind][i].time);
            EXPECT_EQ(cloned.channels[0]->keys[kind][i].value, original.channels[0]->keys[kind][i].value);
        }
    }

    setEngineTime(1000);
    setObjectAnimation(o.handle, copy, 1);
    playObjectAnimation(o.handle, 1);
    EXPECT_EQ(host::tavroIsAnimationPlaying(copy), 1);
    EXPECT_EQ(host::tavroIsAnimationLooping(copy), 1);
    // Playing and looping the copy leave the original's flags as they were.
    EXPECT_EQ(host::tavroIsAnimationPlaying(walk), 0);
    EXPECT_EQ(host::tavroIsAnimationLooping(walk), 0);

    host::tavroDeleteAnimation(copy);
    EXPECT_EQ(host::tavroAnimationExists(copy), 0);
    EXPECT_EQ(host::tavroAnimationExists(walk), 1);
    // The object still plays the deleted clone: it keeps it alive.
    Frame frame;
    frame.run(1500, *o.object);
    // 500 ms after the start is tick 5: x = 5, yaw 22.5 and scale 1.5, so the deleted clone is
    // still evaluated.
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, poseOf({5, 0, 0}, 22.5f, 1.5f)));
}

}  // namespace
}  // namespace tavro
