/*
 * Checks engine start-up and the per-sync frame loop through the tavro* calls on one engine shared
 * by the whole process. ensureEngine starts it once, so tests reset what they change, such as the
 * sync mask, the escape key and the frame-rate fields. Paths that need a fresh start or end the
 * process run as death tests. Each child reports its checks through the std::_Exit code, and
 * EXPECT_EXIT matches the expected text on stderr. drainQueue clears start-up messages before
 * tests that count queued events.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "core/source_lines.hpp"
#include "support/engine_session.hpp"

#include <thread>

#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "engine/render_window.hpp"
#include "engine_test_support.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/device.hpp"
#include "platform/window_events.hpp"
#include "support/short_forms.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
using tavro::testing::backBufferPixels;
using tavro::testing::ensureEngine;
using tavro::testing::pushKey;

// Drains what the window system queued at start-up so queue counts are exact.
void drainQueue() {
    // Syncs with mask 0, so no camera renders, at most 10 times. It stops as soon as the platform
    // reports an empty queue.
    for (int i = 0; i < 10 && platform::queuedMessageCount() > 0; ++i) tavroSync(0);
}

TEST(EngineStart, HardwareVersionAndFirstFrameShowTheDefaultBackdrop) {
    ensureEngine(800, 600);
    EXPECT_EQ(tavroGetHardwareVersion(), 45056u);
    EXPECT_EQ(engine().screenWidth, 800u);
    EXPECT_EQ(engine().screenHeight, 600u);
    platform::WindowRect client = engine().window->native().clientRect();
    EXPECT_EQ(client.width(), 800);
    EXPECT_EQ(client.height(), 600);
    tavroSync();
    std::vector<std::uint32_t> pixels = backBufferPixels();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // The top-left corner, the bottom-right corner and the centre all hold the default backdrop
    // colour after the first sync.
    EXPECT_EQ(pixels[0], 0xFF82CAFFu);
    EXPECT_EQ(pixels[599 * 800 + 799], 0xFF82CAFFu);
    EXPECT_EQ(pixels[300 * 800 + 400], 0xFF82CAFFu);
}

TEST(EngineStart, SyncWithoutCameraBitsPresentsNothingButAdvancesTheTick) {
    ensureEngine(800, 600);
    // Presents are counted before and after each sync. Sync 0 renders no camera, yet the engine
    // tick still moves on, which the 5 ms delay makes measurable.
    std::uint32_t presents = engine().swapChain->presentCount();
    std::uint32_t tick = tavroGetEngineTick();
    SDL_Delay(5);
    tavroSync(0);
    EXPECT_EQ(engine().swapChain->presentCount(), presents);
    EXPECT_GT(tavroGetEngineTick(), tick);
    tavroSync(0xFFFFFFFE);  // bit 0 clear: the main camera is skipped
    EXPECT_EQ(engine().swapChain->presentCount(), presents);
    tavroSync(1);
    EXPECT_EQ(engine().swapChain->presentCount(), presents + 1);
    // A sync with no argument uses the sync mask, so mask 0 presents nothing. It is set back to
    // all bits because the engine is shared with later tests.
    tavroSetSyncMask(0);
    tavroSync();
    EXPECT_EQ(engine().swapChain->presentCount(), presents + 1);
    tavroSetSyncMask(0xFFFFFFFF);
}

TEST(FrameLoop, EscapeQuitsForOneSyncUnlessSwitchedOff) {
    ensureEngine(800, 600);
    // Draining first makes the pushed Escape the next message the sync pumps.
    drainQueue();
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    tavroSync();
    EXPECT_EQ(tavroQuit(), 1);
    tavroSync();
    EXPECT_EQ(tavroQuit(), 0) << "a quit caused by Escape lasts until the next sync";

    // 0 switches Escape off, and it is switched back on before the test ends.
    tavroSetEscapeKey(0);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    tavroSync();
    EXPECT_EQ(tavroQuit(), 0);
    tavroSetEscapeKey(1);
    pushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    tavroSync();
    EXPECT_EQ(tavroQuit(), 0) << "other keys do not quit";
}

TEST(FrameLoop, AtMostTwentyMessagesArePumpedPerSync) {
    ensureEngine(800, 600);
    drainQueue();
    // The static makes the event type register once per process, even if the test body runs again.
    static const Uint32 testEventType = SDL_RegisterEvents(1);  // a message the engine does not know
    for (int i = 0; i < 25; ++i) {
        SDL_Event e{};
        e.type = testEventType;
        SDL_PushEvent(&e);
    }
    auto queuedUserEvents = [] {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, testEventType, testEventType);
    };
    ASSERT_EQ(queuedUserEvents(), 25);
    platform::clearShownDialogs();
    tavroSync(0);
    // Of 25 queued events, one sync pumps 20 and leaves 5. The next sync takes the remaining 5.
    EXPECT_EQ(queuedUserEvents(), 5);
    EXPECT_TRUE(platform::shownDialogs().empty()) << "unknown messages are not close requests";
    tavroSync(0);
    EXPECT_EQ(queuedUserEvents(), 0);
}

TEST(FrameLoop, FrameRateIsZeroDuringTheFirstSecondThenCountsSyncs) {
    ensureEngine(800, 600);
    // The interval starts at the first sync of the process, which earlier tests may have made.
    Engine& e = engine();
    // These fields are cleared so the one-second interval starts at this test's own first sync.
    e.firstSyncDone = false;
    e.frameCounter = 0;
    e.screenFPS = 0;
    tavroSync(0);
    std::uint32_t start = tavroGetSystemTime();
    // 900 ms stays clear of the one-second boundary. The second loop then runs past it to 1100 ms.
    while (tavroGetSystemTime() - start < 900) {
        EXPECT_EQ(tavroGetScreenFPS(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        tavroSync(0);
    }
    while (tavroGetSystemTime() - start < 1100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        tavroSync(0);
    }
    // Syncs 16 ms apart: about 60 in the interval, fewer when the machine is busy.
    EXPECT_GT(tavroGetScreenFPS(), 10u);
    EXPECT_LE(tavroGetScreenFPS(), 64u);
}

TEST(Timing, HighResolutionDeltaTime) {
    std::int64_t frequency = engine().performanceFrequency;
    // A difference of one frequency is one second; swapping the arguments gives minus one.
    EXPECT_DOUBLE_EQ(tavroGetHighResolutionDeltaTime(0, frequency), 1.0);
    EXPECT_DOUBLE_EQ(tavroGetHighResolutionDeltaTime(frequency, 0), -1.0);
    std::int64_t a = tavroGetHighResolutionTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::int64_t b = tavroGetHighResolutionTick();
    // 0.019 leaves a millisecond of slack for timer granularity on the 20 ms sleep.
    EXPECT_GE(tavroGetHighResolutionDeltaTime(a, b), 0.019);
}

// ---- paths that need a fresh process ----

TEST(EngineStartDeathTest, InvalidFeatureLevelIsFatal) {
    EXPECT_EXIT(tavroInit(800, 600, 0, "x", 0x9300), ::testing::ExitedWithCode(1),
                "Invalid feature level provided to TAVRO INIT\\.\r\nUse the DXVERSION_ constants found in "
                "TavroConstants\\.dba\\.");
}

TEST(EngineStartDeathTest, LowerHardwareLevelWarnsAndContinues) {
    auto run = [] {
        // The device level is limited before init, so init must fall back. The child passes only
        // if the version, the single warning dialog and its caption all match.
        gfx::setFeatureLevelLimit(0xA100);
        tavroInit(800, 600, 0, "x", 0xB000);
        const auto& boxes = platform::shownDialogs();
        bool ok = tavroGetHardwareVersion() == 41216 && boxes.size() == 1 &&
                  boxes[0].caption == "Feature level not supported" && boxes[0].icon == platform::DialogIcon::Warning;
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "The system does not seem to support DX 11\\.0\\.\r\nUsing feature level 10\\.1 instead\\.\r\n"
                "Note that if any functionality in your program requires DX 11\\.0, it will not be able to run on "
                "this computer\\.");
}

TEST(EngineStartDeathTest, RequestingALowerLevelGivesItWithoutWarning) {
    auto run = [] {
        tavroInit(640, 480, 0, "x", 0xA000, 0);
        std::_Exit(tavroGetHardwareVersion() == 0xA000 && platform::shownDialogs().empty() ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(FrameLoopDeathTest, CloseRequestQuitsAtEveryFollowingSync) {
    auto run = [] {
        tavroInit(320, 240, 0, "x");
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = engine().window->handle();
        SDL_PushEvent(&e);
        tavroSync();  // the window procedure sees the request during this sync's pump
        bool ok = true;
        // After the close request, each following sync still reports quit as 1, unlike Escape.
        for (int i = 0; i < 3; ++i) {
            tavroSync();
            ok = ok && tavroQuit() == 1;
        }
        ok = ok && engine().window != nullptr;  // the window stays until shutdown
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(FrameLoopDeathTest, QueuedCloseMessageShowsTheBoxAndQuits) {
    auto run = [] {
        tavroInit(320, 240, 0, "x");
        platform::postCloseMessage(engine().window->handle());
        tavroSync();
        // A posted close message shows a dialog with the text "?" and an empty caption.
        bool ok = tavroQuit() == 1 && !platform::shownDialogs().empty() &&
                  platform::shownDialogs().back().text == "?" && platform::shownDialogs().back().caption.empty();
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(EngineStartDeathTest, SecondInitIsRefused) {
    auto run = [] {
        tavroInit(320, 240, 0, "x");
        tavroInit(320, 240, 0, "x");
    };
    // The second init in the same process exits with code 1 and this text.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "TAVRO INIT has already been called");
}

TEST(EngineShutdownDeathTest, DestructorTakesTheEngineDownOnce) {
    auto run = [] {
        tavroInit(320, 240, 0, "x");
        tavroSync();
        // Shutdown releases the device, the window and the window table. The second call must
        // return normally with everything already gone.
        shutdownEngine();
        bool ok = engine().device == nullptr && engine().window == nullptr && windowTable().empty();
        shutdownEngine();  // a second call finds everything released
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavro
