// Playing animations on an object's limbs at engine times set by hand: the pose between
// keys, loops and their wrap, the end of a range, stop and resume, backward ranges and
// the reversed flag, blends from the previous animation, frame rate changes, frames set
// and read, and one evaluation per time stamp.
#include "animation_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// x(t) = t up to tick 10, then 10 + 3 (t - 10); 4.5 degrees about Y and 0.1 of scale per
// tick. 10 ticks a second, 20 ticks long: a frame is one tick.
std::vector<ImportedChannel> walkChannels() {
    return {channel("Arm", {key(0, 0, 0, 0), key(10, 10, 0, 0), key(20, 40, 0, 0)}, {yawKey(0, 0), yawKey(20, 90)},
                    {key(0, 1, 1, 1), key(20, 3, 3, 3)})};
}

math::Float4x4 walkPose(float tick) {
    const float x = tick <= 10 ? tick : 10 + 3 * (tick - 10);
    return poseOf({x, 0, 0}, 4.5f * tick, 1 + 0.1f * tick);
}

// The walk set on the object and played from engine time `start`.
struct Walking : AnimatedObject {
    explicit Walking(bool loop, U start = 1000) {
        walk = addAnimation(walkChannels(), 20, 10, "Walk");
        setEngineTime(start);
        setObjectAnimation(handle, walk, loop);
        playObjectAnimation(handle, loop);
    }
    const math::Float4x4& arm() const { return limb("Arm").animationMatrix; }
    U walk = 0;
    Frame frame;
};

TEST(AnimationPlayback, ThePoseInterpolatesTheKeysAroundThePlaybackTime) {
    Walking o(false);
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 1);
    EXPECT_EQ(host::tavroIsAnimationLooping(o.walk), 0);
    const struct {
        U time;
        float tick;
    } cases[] = {{1000, 0}, {1250, 2.5f}, {1960, 9.6f}, {2000, 10}, {2500, 15}, {2730, 17.3f}};
    for (const auto& c : cases) {
        o.frame.run(c.time, *o.object);
        EXPECT_TRUE(matricesNear(o.arm(), walkPose(c.tick))) << "at tick " << c.tick;
    }
    EXPECT_TRUE(matricesNear(o.limb("Root").animationMatrix, math::identityMatrix())) << "the root is not animated";
}

// A pose in the limb's world: the animation matrix sits between its transform and its parent's.
TEST(AnimationPlayback, TheAnimationMatrixIsPartOfTheLimbsWorld) {
    Walking o(false);
    o.limb("Arm").transform().setPosition(0, 1, 0);
    o.frame.run(1500, *o.object);
    const Limb& arm = o.limb("Arm");
    EXPECT_TRUE(matricesNear(arm.accumulatedMatrix, math::translation(0, 1, 0) * walkPose(5)));
}

TEST(AnimationPlayback, ALoopWrapsAndCrossesFromTheLastKeyToTheFirst) {
    Walking o(true);
    EXPECT_EQ(host::tavroIsAnimationLooping(o.walk), 1);
    const struct {
        U time;
        float tick;
    } cases[] = {{2500, 15}, {3500, 5}, {5000, 0}, {5150, 1.5f}, {6990, 19.9f}};
    for (const auto& c : cases) {
        o.frame.run(c.time, *o.object);
        EXPECT_TRUE(matricesNear(o.arm(), walkPose(c.tick), 2e-3f)) << "at tick " << c.tick;
    }
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 1);

    // Keys that end before the animation does: past the last key the pose moves back to
    // the first one over the rest of the range (here ticks 16 to 20).
    AnimatedObject early;
    const U sway = early.addAnimation({channel("Arm", {key(0, 0, 0, 0), key(16, 16, 0, 0)})}, 20, 10);
    setEngineTime(1000);
    setObjectAnimation(early.handle, sway, 1);
    playObjectAnimation(early.handle, 1);
    Frame frame;
    const struct {
        U time;
        float x;
    } wrap[] = {{2600, 16}, {2800, 8}, {2900, 4}, {3100, 1}};
    for (const auto& c : wrap) {
        frame.run(c.time, *early.object);
        EXPECT_TRUE(matricesNear(early.limb("Arm").animationMatrix, poseOf({c.x, 0, 0}))) << "at " << c.time;
    }
}

TEST(AnimationPlayback, ARangePlayedOnceHoldsItsEndPose) {
    Walking o(false);
    o.frame.run(4000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(20)));
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 0);
    o.frame.run(9000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(20)));

    // Frames 4 to 8 of it.
    playObjectAnimation(o.handle, 0, 0, 4, 8);
    o.frame.run(9000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(4)));
    o.frame.run(9300, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(7)));
    o.frame.run(12000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(8)));
}

TEST(AnimationPlayback, StopHoldsThePoseAndResumeContinuesFromIt) {
    Walking o(true);
    o.frame.run(1500, *o.object);
    stopObjectAnimation(o.handle);  // at 1500
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 0);
    o.frame.run(4000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(5)));
    resumeObjectAnimation(o.handle);  // at 4000
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 1);
    o.frame.run(4200, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(7)));
    EXPECT_EQ(host::tavroGetAnimationFrame(o.walk), 7);
}

TEST(AnimationPlayback, ARangeGivenBackwardsPlaysBackwardAndHoldsItsFirstFrame) {
    Walking o(false);
    setEngineTime(3000);
    stopObjectAnimation(o.handle);
    playObjectAnimation(o.handle, 0, 0, 15, 5);
    const struct {
        U time;
        float tick;
    } cases[] = {{3000, 15}, {3200, 13}, {3500, 10}, {3950, 5.5f}, {6000, 5}};
    for (const auto& c : cases) {
        o.frame.run(c.time, *o.object);
        EXPECT_TRUE(matricesNear(o.arm(), walkPose(c.tick))) << "at tick " << c.tick;
    }
    EXPECT_EQ(host::tavroIsAnimationPlaying(o.walk), 0);
}

TEST(AnimationPlayback, ReversingAPlayingAnimationTurnsAroundAtTheFrameItShows) {
    Walking o(true);
    EXPECT_EQ(host::tavroIsAnimationReversed(o.walk), 0);
    o.frame.run(1500, *o.object);
    reverseAnimation(o.walk);  // at 1500, tick 5
    EXPECT_EQ(host::tavroIsAnimationReversed(o.walk), 1);
    o.frame.run(1500, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(5)));
    o.frame.run(1700, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(3)));
    o.frame.run(2100, *o.object);  // round the loop backwards
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(19), 2e-3f));

    call<void>("TAVRO REVERSE ANIMATION", "DD", o.walk, 0);  // at 2100
    EXPECT_EQ(host::tavroIsAnimationReversed(o.walk), 0);
    o.frame.run(2150, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(19.5f), 2e-3f));
}

// From a standing pose A to a turned, moved pose B over 200 ms, playing or not.
TEST(AnimationPlayback, ABlendMovesFromThePreviousPoseToTheNewOneOverTheBlendTime) {
    for (const bool playing : {true, false}) {
        AnimatedObject o;
        const U stand = o.addAnimation({channel("Arm", {key(0, 0, 0, 0)}, {yawKey(0, 0)}, {key(0, 1, 1, 1)})}, 10, 10);
        const U turn = o.addAnimation({channel("Arm", {key(0, 10, 0, 0)}, {yawKey(0, 90)}, {key(0, 2, 2, 2)})}, 10, 10);
        Frame frame;
        setEngineTime(1000);
        setObjectAnimation(o.handle, stand, 1);
        if (playing) playObjectAnimation(o.handle, 1);
        frame.run(1000, *o.object);
        EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, math::identityMatrix()));

        setEngineTime(2000);
        setObjectAnimation(o.handle, turn, 1, 200);
        EXPECT_EQ(host::tavroIsAnimationPlaying(turn), playing ? 1 : 0) << "the playing flag carries over";
        const struct {
            U time;
            float towardsTurn;
        } cases[] = {{2000, 0}, {2050, 0.25f}, {2100, 0.5f}, {2150, 0.75f}, {2200, 1}, {2500, 1}};
        for (const auto& c : cases) {
            frame.run(c.time, *o.object);
            EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix,
                                     poseOf({10 * c.towardsTurn, 0, 0}, 90 * c.towardsTurn, 1 + c.towardsTurn)))
                << (playing ? "playing" : "stopped") << ", " << c.time;
        }
        const ChannelState& state = *animationAt(turn).channels[0];
        EXPECT_EQ(state.blendSource, nullptr) << "the source is dropped at the blend's end";

        // No blend time: the new pose at once.
        setEngineTime(3000);
        setObjectAnimation(o.handle, stand, 1, 0);
        frame.run(3000, *o.object);
        EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, math::identityMatrix()));
    }
}

TEST(AnimationPlayback, AFrameRateChangeContinuesFromTheCurrentFrame) {
    Walking o(true);
    EXPECT_FLOAT_EQ(asFloat(host::tavroGetAnimationFramesPerSecond(o.walk)), 10.0f);
    o.frame.run(1500, *o.object);
    host::tavroSetAnimationFramesPerSecond(o.walk, 20);  // at 1500
    EXPECT_FLOAT_EQ(asFloat(host::tavroGetAnimationFramesPerSecond(o.walk)), 20.0f);
    EXPECT_DOUBLE_EQ(animationAt(o.walk).ticksPerSecond, 20);
    o.frame.run(1500, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(5)));
    o.frame.run(1600, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(7)));

    // Stopped, the frame stays where it is through the change.
    stopObjectAnimation(o.handle);  // at 1600
    setEngineTime(2600);
    host::tavroSetAnimationFramesPerSecond(o.walk, 5);
    resumeObjectAnimation(o.handle);
    o.frame.run(3000, *o.object);
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(9)));
}

TEST(AnimationPlayback, AFrameSetIsShownAndPlayingContinuesFromIt) {
    AnimatedObject o;
    const U walk = o.addAnimation(walkChannels(), 20, 10);
    Frame frame;
    setEngineTime(1000);
    setObjectAnimation(o.handle, walk, 0);
    host::tavroSetAnimationFrame(walk, 7);
    EXPECT_EQ(host::tavroGetAnimationFrame(walk), 7);
    frame.run(1000, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, walkPose(7)));
    frame.run(1800, *o.object);  // not playing: nothing moves
    EXPECT_EQ(host::tavroGetAnimationFrame(walk), 7);

    resumeObjectAnimation(o.handle);  // at 1800
    frame.run(2100, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, walkPose(10)));
    EXPECT_EQ(host::tavroGetAnimationFrame(walk), 10);

    // Beyond the last frame while playing: the end of the range, which ends the playing.
    host::tavroSetAnimationFrame(walk, 500);
    frame.run(2100, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, walkPose(20)));
    EXPECT_EQ(host::tavroIsAnimationPlaying(walk), 0);
    host::tavroSetAnimationFrame(walk, 2);
    frame.run(2100, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, walkPose(2)));
    resumeObjectAnimation(o.handle);
    frame.run(2150, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, walkPose(2.5f)));
}

// A state is evaluated once per time stamp, however many limbs (here of an instance too)
// show it.
TEST(AnimationPlayback, AStateIsEvaluatedOncePerTimeStamp) {
    Walking o(true);
    std::shared_ptr<Object> copy = o.object->instance();
    o.frame.run(1500, {o.object.get(), copy.get()});
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(5)));
    EXPECT_EQ(copy->findLimb("Arm")->animationMatrix, o.arm());

    // New keys take effect at the next time stamp only.
    ChannelState& state = *animationAt(o.walk).channels[0];
    state.keys[PositionKeys][1].value.x = 100;
    o.frame.run(1500, {o.object.get(), copy.get()});
    EXPECT_TRUE(matricesNear(o.arm(), walkPose(5)));
    o.frame.run(1501, {o.object.get(), copy.get()});
    const float x = 5.01f * 10;  // halfway up to 100 at tick 5.01
    EXPECT_TRUE(matricesNear(o.arm(), poseOf({x, 0, 0}, 4.5f * 5.01f, 1.501f), 1e-3f));
    EXPECT_EQ(copy->findLimb("Arm")->animationMatrix, o.arm());
    EXPECT_EQ(state.lastEvaluation, 1501u);
}

// Only the limbs asked for: a limb and below it, or that limb alone.
TEST(AnimationPlayback, CommandsReachTheSelectedLimbs) {
    AnimatedObject o({"Arm", "Leg"});
    Limb& hand = *o.object->addLimb(o.object->findLimb("Arm"), triangleMesh(), defaultPipeline().defaultTechnique, "Hand");
    const U hop = o.addAnimation({channel("Arm", {key(0, 0, 0, 0), key(10, 10, 0, 0)}),
                                  channel("Hand", {key(0, 0, 0, 0), key(10, 0, 10, 0)}),
                                  channel("Leg", {key(0, 0, 0, 0), key(10, 0, 0, 10)})},
                                 10, 10);
    const U arm = o.limbHandle("Arm");
    setEngineTime(1000);
    call<void>("TAVRO SET OBJECT ANIMATION", "DDDDD", o.handle, hop, 0, 0u, arm);
    EXPECT_NE(o.limb("Arm").animationState, nullptr);
    EXPECT_NE(hand.animationState, nullptr);
    EXPECT_EQ(o.limb("Leg").animationState, nullptr);
    EXPECT_EQ(o.object->animationOrNone().currentAnimation.get(), &animationAt(hop));

    call<void>("TAVRO PLAY OBJECT ANIMATION", "DDDDDDD", o.handle, 0, arm, 0, -1, 0, 1);  // the arm alone
    Frame frame;
    frame.run(1500, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, poseOf({5, 0, 0})));
    EXPECT_TRUE(matricesNear(hand.animationMatrix, poseOf({0, 0, 0})));

    call<void>("TAVRO PLAY OBJECT ANIMATION", "DDD", o.handle, 0, arm);  // the arm and the hand
    frame.run(1700, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, poseOf({7, 0, 0})));
    EXPECT_TRUE(matricesNear(hand.animationMatrix, poseOf({0, 2, 0})));
    call<void>("TAVRO STOP OBJECT ANIMATION", "DDD", o.handle, arm, 1);  // at 1700
    frame.run(1900, *o.object);
    EXPECT_TRUE(matricesNear(o.limb("Arm").animationMatrix, poseOf({7, 0, 0})));
    EXPECT_TRUE(matricesNear(hand.animationMatrix, poseOf({0, 4, 0})));
}

}  // namespace
}  // namespace tavro
