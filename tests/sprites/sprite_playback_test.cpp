// Sheet animation on the engine tick: the frame clock is the test's, so each sync happens
// at a tick of its choosing; frames change only when the sprite is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame_loop.hpp"
#include "sprite_scene.hpp"

namespace tavro::testing {
namespace {

// The tick the engine reads when syncAt runs SYNC; it stays where the last sync set it.
std::uint32_t testTick = 0;
std::uint32_t readTestTick() { return testTick; }

// A 4 x 2 sheet sprite playing as the case says, synced at the given ticks after PLAY.
struct PlayCase {
    const char* what;
    // The frame range given to PLAY. A first frame above the last plays backwards.
    std::uint32_t first, last;
    // Passed to PLAY and compared with IS SPRITE LOOPING; 1 loops.
    std::int32_t loop;
    // Frames per second. At 10 a frame lasts 100 ticks. 0, negative values and 2000 all step one
    // frame per sync whose tick has moved.
    float fps;
    std::vector<std::uint32_t> ticks;   // after the tick PLAY came at
    std::vector<std::uint32_t> frames;  // GET SPRITE FRAME after each
    std::vector<std::int32_t> playing;  // IS SPRITE PLAYING after each
};

class SpritePlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureEngine(800, 600);
        // The clock is set before the first sync, so that sync already uses testTick.
        setFrameClock(&readTestTick);
        // Each test starts from a known tick, 1000, not from 0.
        syncAt(1000);
    }
    // Undoes SetUp's clock so later tests do not go on reading testTick.
    void TearDown() override { setFrameClock(nullptr); }
    static void syncAt(std::uint32_t tick) {
        // The tick must be set before SYNC so that SYNC's draw sees it.
        testTick = tick;
        call<void>("TAVRO SYNC", "0");
    }
};

TEST_F(SpritePlayback, RangesLoopRunBackwardsAndStopOnTheirLastFrame) {
    const std::vector<PlayCase> cases = {
        {"2..5 looping at 10 fps", 2, 5, 1, 10.0f,
         {50, 100, 200, 300, 400, 500}, {2, 3, 4, 5, 2, 3}, {1, 1, 1, 1, 1, 1}},
        {"5..2 looping runs backwards", 5, 2, 1, 10.0f,
         {100, 200, 300, 400, 500}, {4, 3, 2, 5, 4}, {1, 1, 1, 1, 1}},
        {"2..5 once, drawn every frame duration, stops on 5", 2, 5, 0, 10.0f,
         {100, 200, 300, 400, 500}, {3, 4, 5, 5, 5}, {1, 1, 1, 0, 0}},
        {"a late draw would pass the range: it ends on the frame shown before", 2, 5, 0, 10.0f,
         {250, 550}, {4, 4}, {1, 0}},
        {"a late draw of a loop wraps round", 2, 5, 1, 10.0f, {650}, {4}, {1}},
        {"a late draw advances by whole frame durations", 0, 7, 1, 4.0f, {249, 250, 499, 1000}, {0, 1, 1, 4}, {1, 1, 1, 1}},
        {"one frame: nothing to play through", 3, 3, 0, 10.0f, {100}, {3}, {0}},
        {"a range past the sheet is cut to its last frame", 6, 20, 1, 10.0f, {100, 200}, {7, 6}, {1, 1}},
        {"0 fps: one frame per drawn tick", 0, 3, 1, 0.0f, {0, 1, 2, 2, 500}, {0, 1, 2, 2, 3}, {1, 1, 1, 1, 1}},
        {"negative fps: one frame per drawn tick", 0, 3, 1, -5.0f, {1, 2}, {1, 2}, {1, 1}},
        {"2000 fps: one frame per drawn tick", 0, 3, 1, 2000.0f, {1, 5, 6}, {1, 2, 3}, {1, 1, 1}},
    };
    for (const PlayCase& c : cases) {
        SpriteScene scene;
        const std::uint32_t s = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
        call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 4u, 2u);
        const std::uint32_t start = testTick;
        call<void>("TAVRO PLAY SPRITE", "DDDDF", s, c.first, c.last, c.loop, c.fps);
        EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE LOOPING[", "DD", s), c.loop) << c.what;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            syncAt(start + c.ticks[i]);
            EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), c.frames[i]) << c.what << " at " << c.ticks[i];
            EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE PLAYING[", "DD", s), c.playing[i]) << c.what << " at " << c.ticks[i];
        }
        // The next case's PLAY then comes at a tick none of this case's syncs used.
        syncAt(testTick + 1000);  // the next case starts later
    }
}

TEST_F(SpritePlayback, FramesChangeOnlyWhileTheSpriteIsDrawn) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
    call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 8u, 1u);
    const std::uint32_t start = testTick;
    // The three-argument PLAY reports looping at 10 fps, so a frame lasts 100 ticks.
    call<void>("TAVRO PLAY SPRITE", "DDD", s, 0u, 7u);  // looping at 10 fps by default
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", s, 1);
    syncAt(start + 300);
    // Excluded, the sprite is not drawn at 300, so it stays on frame 0.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 0u);
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", s, 0);
    syncAt(start + 310);
    // Drawn again at 310, it shows 3 (310/100 frames from PLAY), not 1. Time spent hidden still
    // counts.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 3u);
}

TEST_F(SpritePlayback, StopAndResume) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
    call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 8u, 1u);
    std::uint32_t start = testTick;
    call<void>("TAVRO PLAY SPRITE", "DDDDF", s, 1u, 6u, 1, 10.0f);
    syncAt(start + 100);
    // 100 ticks after PLAY on 1..6: frame 2.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 2u);
    call<void>("TAVRO STOP SPRITE", "D", s);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE PLAYING[", "DD", s), 0);
    // STOP clears looping as well as playing.
    EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE LOOPING[", "DD", s), 0);
    syncAt(start + 500);
    // Stopped, the sprite stays on 2 even though 400 ticks pass.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 2u);

    // Resumed from where it stopped, counting from the resume.
    start = testTick;
    call<void>("TAVRO RESUME SPRITE", "DD", s, 0xFFFFFFFFu);
    syncAt(start + 100);
    // The clock restarts from the resume: 100 ticks move 2 to 3.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 3u);
    // A frame outside the range is brought back into it.
    call<void>("TAVRO STOP SPRITE", "DD", s, 7u);
    // STOP with a frame shows that frame, even outside the playing range.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 7u);
    call<void>("TAVRO RESUME SPRITE", "DD", s, 0xFFFFFFFFu);
    // Resumed from 7, which is above 6, the sprite is brought to 6.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 6u);
    call<void>("TAVRO RESUME SPRITE", "DD", s, 0u);
    // Resumed with 0, which is below the range's first frame 1, it is brought to 1.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 1u);
    // Frame 1 of an 8x1 split starts at u=1/8.
    EXPECT_EQ(SpriteScene::object(s).corners().topLeft[0], 1.0f / 8.0f) << "the clamped frame is shown";
    call<void>("TAVRO STOP SPRITE", "DD", s, 99u);
    // STOP clamps to the sheet's last frame, 7, not to the playing range.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 7u);

    // Playing the same range again carries on from the current frame.
    call<void>("TAVRO RESUME SPRITE", "DD", s, 4u);
    start = testTick;
    call<void>("TAVRO PLAY SPRITE", "DDDDF", s, 1u, 6u, 1, 10.0f);
    // PLAY on the range already set keeps the current frame 4 instead of jumping to 1.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 4u);
}

}  // namespace
}  // namespace tavro::testing
