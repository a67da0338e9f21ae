/*
 * Runs one frame of the host program's loop. syncFrame first recomputes the quit flag from the
 * window's close request, then drains a bounded number of window messages. It then takes the tick
 * from the selectable frame clock, updates the once-a-second frame rate and the input state,
 * renders the cameras chosen by a bit mask, and runs the frame-end hooks. Everything it changes
 * lives in the shared Engine object, apart from the file-level clock pointer.
 */
#include "engine/frame_loop.hpp"

#include <vector>

#include "engine/engine.hpp"
#include "engine/engine_input.hpp"
#include "engine/render_window.hpp"
#include "platform/clock.hpp"
#include "platform/dialog.hpp"
#include "platform/virtual_keys.hpp"
#include "platform/window_events.hpp"
#include "core/frame_hooks.hpp"
#include "render/camera.hpp"
#include "render/camera_pass.hpp"

namespace tavro {
namespace {

// Each sync reads the tick through this pointer; setFrameClock swaps it.
FrameClock frameClock = &platform::millisecondClock;

void pumpMessages(Engine& e) {
    platform::pumpSystemEvents();
    platform::WindowMessage message;
    // Messages beyond the limit stay queued for later syncs.
    for (int handled = 0; handled < maxMessagesPerSync && platform::takeMessage(message); ++handled) {
        if (message.kind == platform::MessageKind::Close) {
            platform::showMessageBox("?", "", platform::DialogIcon::Information);
            e.quitFlag = true;
            // A close message sets the quit flag and is not passed to any window procedure.
            continue;
        }
        if (message.kind == platform::MessageKind::KeyDown && message.virtualKey == platform::vk::Escape &&
            e.escapeQuits) {
            e.quitFlag = true;
        }
        // A message whose window id is not in the window table goes to the engine's main window,
        // if there is one.
        if (RenderWindow* w = findWindow(message.windowId)) w->windowProcedure(message);
        else if (e.window) e.window->windowProcedure(message);
    }
}

}  // namespace

void setFrameClock(FrameClock clock) { frameClock = clock ? clock : &platform::millisecondClock; }

void syncFrame(std::uint32_t cameraMask) {
    Engine& e = engine();
    if (!e.firstSyncDone) {
        e.firstSyncDone = true;
        // The first deadline comes from the real millisecond clock even when a test clock is
        // installed.
        e.nextFPSUpdate = platform::millisecondClock() + 1000;
    }
    // Rebuilt each frame, so a quit flag set by Escape in an earlier frame does not persist unless
    // the window still reports a close request.
    e.quitFlag = e.window && e.window->closeRequested();
    pumpMessages(e);

    std::uint32_t t = frameClock();
    ++e.frameCounter;
    e.engineTick = t;
    e.currentTick = t;
    // The counter is incremented before this test, so if 60 syncs fall within the second,
    // screenFPS becomes 60 and the count restarts at 0.
    if (t >= e.nextFPSUpdate) {
        e.screenFPS = e.frameCounter;
        e.frameCounter = 0;
        e.nextFPSUpdate = t + 1000;
    }

    updateEngineInput(t);

    // Only slot 0 of the camera table (the main camera) is ever filled; other cameras are
    // rendered on request.
    for (int n = 31; n >= 0; --n) {
        // Bit n of the mask selects camera n. The loop runs from 31 down, so camera 0 renders
        // last.
        if (!(cameraMask & (1u << n))) continue;
        if (Camera* camera = cameraIds::inTable(static_cast<std::uint32_t>(n))) renderCamera(*camera);
    }

    runFrameEndHooks();
    // Checked after the hooks, in addition to the Escape key-down seen while pumping messages.
    if (e.escapeQuits && escapeKeyHit()) e.quitFlag = true;
}

}  // namespace tavro
