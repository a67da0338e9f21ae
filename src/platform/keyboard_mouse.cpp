#include "platform/keyboard_mouse.hpp"

#include <SDL.h>

#include <atomic>

#include "platform/scan_codes.hpp"
#include "platform/window.hpp"

namespace tavro::platform {
namespace {

bool reading = false;

// SDL keeps no wheel position, only wheel events, and the frame loop takes those out of the
// queue for the window procedure: the watch counts them as they arrive.
std::atomic<std::int32_t> wheelSinceReading{0};

int countWheel(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
        std::int32_t notches = event->wheel.y;
        // With natural scrolling SDL reports the content's direction; the wheel's own turned the other way.
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        wheelSinceReading += notches * wheelNotchDelta;
    }
    return 1;
}

}  // namespace

bool beginKeyboardAndMouseReading() {
    if (reading) return true;
    if (!ensureVideo()) return false;
    SDL_AddEventWatch(&countWheel, nullptr);
    SDL_StartTextInput();
    SDL_GetRelativeMouseState(nullptr, nullptr);
    wheelSinceReading = 0;
    reading = true;
    return true;
}

bool readKeyboardState(KeyboardState& keys) {
    if (!reading) return false;
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    keys.fill(0);
    for (const ScanCodeMapping& m : scanCodeTable()) {
        if (m.sdlScancode < count && down[m.sdlScancode]) keys[m.scanCode] = 0x80;
    }
    return true;
}

bool readMouseState(MouseState& mouse) {
    if (!reading) return false;
    int x = 0, y = 0;
    const Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
    mouse.moveX = x;
    mouse.moveY = y;
    mouse.wheel = wheelSinceReading.exchange(0);
    const Uint32 masks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
    for (int b = 0; b < 4; ++b) mouse.buttons[b] = (buttons & masks[b]) ? 0x80 : 0;
    return true;
}

void warpPointerOnScreen(int x, int y) {
    if (ensureVideo()) SDL_WarpMouseGlobal(x, y);
}

}  // namespace tavro::platform
