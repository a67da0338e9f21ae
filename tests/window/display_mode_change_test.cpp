// Display-mode changes, fullscreen and the window's own events, each in a fresh process
// because they change the engine for good.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display_modes.hpp"
#include "engine/engine_lifecycle.hpp"
#include "host/commands/window_commands.hpp"
#include "platform/dialog.hpp"
#include "render/camera.hpp"
#include "window_test_support.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
using testing::Checks;
using testing::settle;

// A listed size other than width x height (the display always lists at least one).
std::pair<std::uint32_t, std::uint32_t> otherListedSize(std::uint32_t width, std::uint32_t height) {
    // Walks the list through the host commands in index order and returns the first entry that
    // differs in width or height; the same width with another height counts as different.
    for (std::uint32_t i = 0; i < tavroGetDisplayModeCount(); ++i) {
        std::uint32_t w = tavroGetDisplayModeWidth(i), h = tavroGetDisplayModeHeight(i);
        if (w != width || h != height) return {w, h};
    }
    // Reached only if every listed size equals width x height; {0, 0} is the signal the callers
    // check through w != 0.
    return {0, 0};
}

// What the next frame shows: outputs of the new size, cleared by the main camera's pass.
void checkOutputsHaveSize(Checks& c, std::uint32_t w, std::uint32_t h) {
    Engine& e = engine();
    // The sync draws and presents one frame, so the reads below see the outputs as the new size
    // left them.
    tavroSync();
    c.expectEq(tavroGetScreenWidth(), w, "screen width");
    c.expectEq(tavroGetScreenHeight(), h, "screen height");
    std::vector<std::uint8_t> pixels = e.context->readTexture(*e.swapChain->backBuffer());
    // Four bytes per pixel, so 800 x 600 gives 1,920,000 bytes; the size_t cast makes the product
    // in size_t rather than 32-bit arithmetic.
    c.expectEq(pixels.size(), std::size_t(w) * h * 4, "back buffer read-back bytes");
    // Skips the pixel check when the size was wrong, so an empty read never indexes before the
    // start of the buffer.
    if (pixels.size() == std::size_t(w) * h * 4) {
        std::uint32_t last;
        // memcpy moves the last four bytes into an integer without reading through a cast pointer.
        std::memcpy(&last, &pixels[pixels.size() - 4], 4);
        c.expectEq(last, 0xFF82CAFFu, "bottom-right pixel cleared to the backdrop");
    }
    c.expectEq(e.backBufferView->width(), w, "back-buffer view width");
    c.expectEq(e.depthStencilView->width(), w, "depth view width");
    c.expectEq(e.depthStencilView->height(), h, "depth view height");
}

// Changes to another listed size with 0 as the third argument, checks that the main camera was
// moved onto the new views while its projection values stayed, then repeats the call and expects
// the same objects back.
TEST(DisplayModeChangeDeathTest, ListedSizeResizesTheOutputsAndTheSameSizeDoesNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        testing::ensureEngine();
        auto [w, h] = otherListedSize(testing::engineWidth, testing::engineHeight);
        c.expect(w != 0, "the display lists a size other than the engine's");
        // Ends the body early; the failed expect already makes finish exit with code 1.
        if (w == 0) return;
        const Camera& camera = *engineCameras().mainCamera;
        // Copied before the change because camera is a reference and would show only the values
        // after it.
        const float fov = camera.fov, aspect = camera.aspect;

        tavroSetDisplayMode(w, h, 0);
        c.expect(platform::shownDialogs().empty(), "no warning for a listed size");
        c.expect(camera.renderTargetViews[0] == engine().backBufferView, "main camera draws into the new back buffer");
        c.expect(camera.depthStencilView == engine().depthStencilView, "main camera uses the new depth buffer");
        c.expect(camera.viewport.width == float(w) && camera.viewport.height == float(h), "main camera viewport");
        c.expect(camera.fov == fov && camera.aspect == aspect, "field of view and aspect ratio stay");
        settle();
        checkOutputsHaveSize(c, w, h);
        c.expectEq(tavroIsFullscreenMode(), 0u, "still windowed");
        c.expectEq(tavroGetWindowClientWidth(), w, "window client width follows the target");
        c.expectEq(tavroGetWindowClientHeight(), h, "window client height follows the target");

        // Raw pointers taken before the repeat call; equal pointers afterwards mean nothing was
        // recreated.
        const gfx::Texture2D* backBuffer = engine().swapChain->backBuffer().get();
        const gfx::RenderTargetView* view = engine().backBufferView.get();
        tavroSetDisplayMode(w, h, 0);
        c.expect(engine().backBufferView.get() == view, "same size and state: same views");
        c.expect(engine().swapChain->backBuffer().get() == backBuffer, "same size and state: same back buffer");
    });
}

TEST(DisplayModeChangeDeathTest, TheFrameAfterAChangeIsRenderedAtTheNewSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        testing::ensureEngine();
        auto [w, h] = otherListedSize(testing::engineWidth, testing::engineHeight);
        c.expect(w != 0, "the display lists a size other than the engine's");
        if (w == 0) return;
        // No settle here: checkOutputsHaveSize runs exactly one tavroSync, so the count must rise
        // by exactly one.
        std::uint32_t presents = engine().swapChain->presentCount();
        tavroSetDisplayMode(w, h, 0);
        checkOutputsHaveSize(c, w, h);
        c.expectEq(engine().swapChain->presentCount(), presents + 1, "the frame after the change was presented");
    });
}

TEST(FullscreenDeathTest, WindowPlacementCommandsWaitWhileCaptionStillChanges) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Starts its own fullscreen engine instead of using ensureEngine, which opens a windowed
        // one.
        tavroInit(640, 480, 1, "full");
        settle();
        c.expectEq(tavroIsFullscreenMode(), 1u, "fullscreen mode");
        c.expect(engine().swapChain->getFullscreenState(), "swap chain in fullscreen state");
        RenderWindow& window = *engine().window;
        platform::WindowRect before = window.windowRect();
        std::uint32_t style = window.style();
        tavroSetWindowSize(300, 200);
        tavroSetWindowClientSize(300, 200);
        tavroSetWindowPosition(40, 50);
        // All four placement calls come before one settle, so the rectangle and style compared
        // next show the state after all of them.
        tavroSetWindowStyle(0x80000000);
        settle();
        platform::WindowRect after = window.windowRect();
        c.expect(before.left == after.left && before.top == after.top && before.right == after.right &&
                     before.bottom == after.bottom,
                 "window rectangle unchanged in fullscreen");
        c.expectEq(window.style(), style, "style unchanged in fullscreen");
        tavroSetWindowCaption("renamed");
        c.expect(std::string(SDL_GetWindowTitle(window.native().sdlWindow())) == "renamed", "caption changed");
    });
}

TEST(FullscreenDeathTest, LeavingFullscreenCentresAWindowOfTheNewSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        tavroInit(640, 480, 1, "full");
        settle();
        // Index 0 is used because the display lists at least one mode; with 0 as the third
        // argument the change must also leave fullscreen.
        std::uint32_t w = tavroGetDisplayModeWidth(0), h = tavroGetDisplayModeHeight(0);
        tavroSetDisplayMode(w, h, 0);
        settle();
        c.expectEq(tavroIsFullscreenMode(), 0u, "fullscreen mode left");
        c.expect(!engine().swapChain->getFullscreenState(), "swap chain left fullscreen");
        checkOutputsHaveSize(c, w, h);
        c.expectEq(tavroGetWindowClientWidth(), w, "client width");
        c.expectEq(tavroGetWindowClientHeight(), h, "client height");
        platform::WindowRect outer = engine().window->windowRect();
        // Integer halving of the free width: a 1920-pixel desktop and a 656-pixel outer window
        // give left = (1920 - 656) / 2 = 632.
        c.expectEq(outer.left, (static_cast<int>(tavroGetDesktopWidth()) - outer.width()) / 2, "centred x");
    });
}

TEST(FullscreenDeathTest, ActivationBringsBackLostFullscreenAtTheScreenSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        tavroInit(640, 480, 1, "full");
        settle();
        engine().swapChain->setFullscreenState(false);  // the user switched away
        // The event is only queued here; the settle after it lets the window procedure see it and
        // restore fullscreen.
        testing::pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        settle();
        c.expect(engine().swapChain->getFullscreenState(), "fullscreen state restored");
        c.expectEq(tavroIsFullscreenMode(), 1u, "fullscreen mode kept");
        checkOutputsHaveSize(c, 640, 480);
    });
}

TEST(WindowEventsDeathTest, CloseRequestQuitsAtEveryFollowingSyncAndKeepsTheWindow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        testing::ensureEngine();
        settle();
        std::uint32_t handle = testing::windowId();
        testing::pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        tavroSync();  // the window procedure sees the request in this sync's pump
        // Each of three further syncs still answers 1 from tavroQuit, so the request is not used
        // up by the first read.
        for (int i = 0; i < 3; ++i) {
            tavroSync();
            c.expectEq(tavroQuit(), 1, "quit after the close request");
        }
        // The id saved before the close shows that the window was not removed from the table.
        c.expect(findWindow(handle) != nullptr, "the window stays in the table");
        c.expect(platform::shownDialogs().empty(), "the close box shows no message");
        c.expectEq(tavroGetWindowClientWidth(), testing::engineWidth, "the window still answers");
    });
}

// Counts calls to both hooks alike, so any forwarding of either kind makes the count non-zero.
class CountingInputSink : public WindowInputSink {
  public:
    int calls = 0;
    void queueEvent(std::uint32_t, std::uint32_t, std::uint32_t) override { ++calls; }
    void onMouseMove(int, int) override { ++calls; }
};

TEST(WindowEventsDeathTest, NothingIsForwardedOnceForwardingIsOff) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        testing::ensureEngine();
        // Static so the object whose address goes to setWindowInputSink outlives the body; the
        // sink is never reset before the process exits.
        static CountingInputSink sink;
        setWindowInputSink(&sink);
        setInputForwardingOff();
        platform::WindowMessage messages[3];
        messages[0].kind = platform::MessageKind::KeyDown;
        messages[0].virtualKey = 0x25;
        messages[1].kind = platform::MessageKind::Character;
        messages[1].character = 'x';
        messages[2].kind = platform::MessageKind::MouseMove;
        for (auto& m : messages) {
            m.windowId = testing::windowId();
            // Called directly rather than through the event queue, so no settle is needed before
            // reading the count.
            engine().window->windowProcedure(m);
        }
        c.expectEq(sink.calls, 0, "calls reaching input after forwarding was switched off");
    });
}

}  // namespace
}  // namespace tavro
