#pragma once
// The keyboard and the mouse as SDL sees them after the last pumpSystemEvents: keys by scan
// code, motion and wheel since the previous reading, the buttons, the pointer's place and
// typed text. Presses and releases are latched as their events arrive, so that a key tapped
// or a button clicked between two readings is reported although it is up at both.
#include <array>
#include <cstdint>

namespace tavro::platform {

// One byte per scan code: 0x80 while the key is down, 0 while it is up, with the two bits
// below for what happened since the previous reading.
using KeyboardState = std::array<std::uint8_t, 256>;

constexpr std::uint8_t downNow = 0x80;
// The key or button went down (up) at least once since the previous reading.
constexpr std::uint8_t pressedSinceReading = 0x01, releasedSinceReading = 0x02;

// What one wheel notch adds to the wheel position, the unit Windows programs count in.
constexpr std::int32_t wheelNotchDelta = 120;

struct MouseState {
    std::int32_t moveX = 0, moveY = 0;  // pointer motion in screen pixels
    std::int32_t wheel = 0;             // positive away from the user
    // Left, right, middle and the fourth (first side) button: 0x80 while down, and the
    // bits pressedSinceReading and releasedSinceReading as for keys.
    std::array<std::uint8_t, 4> buttons{};
};

// Starts what the readings below need: the wheel count, typed-text events and a motion
// count from zero. False when there is no display.
bool beginKeyboardAndMouseReading();

// False until beginKeyboardAndMouseReading succeeded; the state is left as it was then.
bool readKeyboardState(KeyboardState& keys);
bool readMouseState(MouseState& mouse);

// Puts the pointer on a point of the screen.
void warpPointerOnScreen(int x, int y);

}  // namespace tavro::platform
