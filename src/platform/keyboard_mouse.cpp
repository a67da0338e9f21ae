#include "platform/keyboard_mouse.hpp"

#include <SDL.h>

#include <array>
#include <atomic>

#include "platform/scan_codes.hpp"
#include "platform/window.hpp"

namespace tavro::platform {
namespace {

bool reading = false;

// SDL keeps no wheel position, only wheel events, and the frame loop takes those out of the
// queue for the window procedure: the watch counts them as they arrive.
std::atomic<std::int32_t> wheelSinceReading{0};

// SDL's key and button states are those after the last event: a press and its release
// handled in one pump leave no trace there. The watch latches each transition until the
// next reading. Input events arrive only from the pump, on the engine's thread.
std::array<std::uint8_t, SDL_NUM_SCANCODES> keyTransitions{};
std::array<std::uint8_t, 4> buttonTransitions{};

// Left, right, middle, first side button: the engine's order of SDL's button numbers.
int engineButtonOf(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        default: return -1;
    }
}

int watchInput(void*, SDL_Event* event) {
    switch (event->type) {
        case SDL_MOUSEWHEEL: {
            std::int32_t notches = event->wheel.y;
            // With natural scrolling SDL reports the content's direction; the wheel's own turned the other way.
            if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            wheelSinceReading += notches * wheelNotchDelta;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is the engine's own pulse; the system's repeated presses are no new press.
            if (event->key.repeat) break;
            const SDL_Scancode code = event->key.keysym.scancode;
            if (code >= 0 && code < SDL_NUM_SCANCODES) {
                keyTransitions[code] |= event->type == SDL_KEYDOWN ? pressedSinceReading : releasedSinceReading;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const int b = engineButtonOf(event->button.button); b >= 0) {
                buttonTransitions[b] |= event->type == SDL_MOUSEBUTTONDOWN ? pressedSinceReading : releasedSinceReading;
            }
            break;
        default: break;
    }
    return 1;
}

}  // namespace

bool beginKeyboardAndMouseReading() {
    if (reading) return true;
    if (!ensureVideo()) return false;
    SDL_AddEventWatch(&watchInput, nullptr);
    SDL_StartTextInput();
    SDL_GetRelativeMouseState(nullptr, nullptr);
    wheelSinceReading = 0;
    keyTransitions.fill(0);
    buttonTransitions.fill(0);
    reading = true;
    return true;
}

bool readKeyboardState(KeyboardState& keys) {
    if (!reading) return false;
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    keys.fill(0);
    for (const ScanCodeMapping& m : scanCodeTable()) {
        if (m.sdlScancode >= count) continue;
        if (down[m.sdlScancode]) keys[m.scanCode] |= downNow;
        keys[m.scanCode] |= keyTransitions[m.sdlScancode];
    }
    keyTransitions.fill(0);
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
    for (int b = 0; b < 4; ++b) {
        mouse.buttons[b] = static_cast<std::uint8_t>(((buttons & masks[b]) ? downNow : 0) | buttonTransitions[b]);
    }
    buttonTransitions.fill(0);
    return true;
}

void warpPointerOnScreen(int x, int y) {
    if (ensureVideo()) SDL_WarpMouseGlobal(x, y);
}

}  // namespace tavro::platform
