/*
 * Turns raw device readings into the per-frame key, button and mouse state of Input, and holds the
 * single process-wide Input. update initialises the devices when needed, reads the keyboard into
 * keyboard_ and derives keys_ from it, reads the mouse, and finally applies the queued typing.
 * Window positions are scaled into back-buffer pixels using the engine state's screen size.
 * setMousePosition scales the other way to place the pointer.
 */
#include "input/input.hpp"

#include <string>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"

namespace tavro {
namespace {

// One reading of a key or button byte: down now, and whether it went down or up since the
// previous reading, seen either in the latched bits or in the change of the down state.
template <class State>
void applyReading(State& state, std::uint8_t reading) {
    const bool wasDown = state.down;
    state.down = (reading & platform::downNow) != 0;
    // Example: for a key held across two reads, downNow is set both times with no latched bits, so
    // hit is true only on the first read.
    state.hit = (state.down && !wasDown) || (reading & platform::pressedSinceReading) != 0;
    state.released = (!state.down && wasDown) || (reading & platform::releasedSinceReading) != 0;
}

}  // namespace

Input::Input(std::unique_ptr<InputDevices> devices) : devices_(std::move(devices)) { initialise(); }

bool Input::initialise() {
    // Retried on every update until it succeeds, and the keyboard table is zeroed only then. Once
    // releaseDevices has run, devices_ is null and this always fails.
    if (!initialised_ && devices_ && devices_->initialise()) {
        keyboard_.fill(0);
        initialised_ = true;
    }
    return initialised_;
}

void Input::update(std::uint32_t tick) {
    if (!initialise()) return;
    if (devices_->readKeyboard(keyboard_)) updateKeys(tick);
    platform::MouseState reading;
    if (devices_->readMouse(reading)) updateMouse(reading);
    capture_.processQueue();
}

void Input::updateKeys(std::uint32_t tick) {
    for (std::uint32_t k = 0; k < keyCount; ++k) {
        KeyState& key = keys_[k];
        applyReading(key, keyboard_[k]);
        if (!key.down) {
            key.active = false;
        } else if (key.hit) {
            key.pressTime = tick;
            key.repeating = false;
            key.active = false;
        } else if (!key.repeating && tick - key.pressTime >= firstRepeatDelay) {
            key.pressTime = tick;
            key.active = true;
            key.repeating = true;
        } else if (key.repeating && tick - key.pressTime >= repeatInterval) {
            key.pressTime = tick;
            key.active = true;
        } else {
            key.active = false;
        }
    }
}

void Input::updateMouse(const platform::MouseState& reading) {
    const std::int32_t deltas[3] = {reading.moveX, reading.moveY, reading.wheel};
    for (int axis = 0; axis < 3; ++axis) {
        // Motion that was read since the previous update starts over; unread motion keeps adding
        // up, so a late read gets the sum.
        if (moveRead_[axis]) move_[axis] = 0;
        move_[axis] += deltas[axis];
        moveRead_[axis] = false;
    }
    // mouseZ_ is the running total of the wheel and is never reset.
    mouseZ_ += reading.wheel;
    for (std::uint32_t b = 0; b < buttonCount; ++b) applyReading(buttons_[b], reading.buttons[b]);
}

std::int32_t Input::readMove(int axis) {
    moveRead_[axis] = true;
    return move_[axis];
}

bool Input::backBufferPixelsPerClientPixel(double& scaleX, double& scaleY) const {
    if (!devices_) return false;
    const platform::WindowRect client = devices_->clientRect();
    const EngineState& state = engineState();
    if (client.width() <= 0 || client.height() <= 0 || state.screenWidth == 0 || state.screenHeight == 0) return false;
    // Example: a 1280 × 720 back buffer in a 640 × 360 client area gives 2.0 on each axis.
    scaleX = static_cast<double>(state.screenWidth) / client.width();
    scaleY = static_cast<double>(state.screenHeight) / client.height();
    return true;
}

void Input::onMouseMove(int x, int y) {
    double scaleX, scaleY;
    if (!backBufferPixelsPerClientPixel(scaleX, scaleY)) return;
    // Truncates toward zero. A move while no scale is available leaves the position unchanged.
    mouseX_ = static_cast<std::int32_t>(x * scaleX);
    mouseY_ = static_cast<std::int32_t>(y * scaleY);
}

void Input::setMousePosition(std::int32_t x, std::int32_t y, bool client) {
    mouseX_ = x;
    // The position is stored even when the pointer cannot be placed below.
    mouseY_ = y;
    double scaleX, scaleY;
    if (!backBufferPixelsPerClientPixel(scaleX, scaleY)) return;
    const int clientX = static_cast<int>(x / scaleX), clientY = static_cast<int>(y / scaleY);
    if (!client) {
        devices_->placePointerOnScreen(clientX, clientY);
        return;
    }
    // The client area's screen origin from the outer rectangle, taking the side frames as
    // equal and the bottom frame as wide as a side one.
    const platform::WindowRect outer = devices_->windowRect(), inner = devices_->clientRect();
    const int border = (outer.width() - inner.width()) / 2;
    // Example: outer left 100 and width 816 around an 800-wide client give border 8 and client x
    // origin 108. Outer bottom 700 with client height 600 gives top 700 − 8 − 600 = 92.
    devices_->placePointerOnScreen(outer.left + border + clientX, outer.bottom - border - inner.height() + clientY);
}

void Input::releaseDevices() {
    devices_.reset();
    initialised_ = false;
}

namespace {
std::unique_ptr<Input>& processInput() {
    static auto& input = *new std::unique_ptr<Input>();  // outlives static destruction
    return input;
}
}  // namespace

Input* inputObject() { return processInput().get(); }

Input& createInputObject(std::unique_ptr<InputDevices> devices) {
    // Only the first call builds the object; devices passed to later calls are not used.
    if (!processInput()) processInput() = std::make_unique<Input>(std::move(devices));
    return *processInput();
}

Input& requireInput(const char* functionName) {
    Input* input = inputObject();
    if (!input) core::reportFatalError("TAVRO INIT has not been called. (" + core::findCommandNameAsWritten(functionName) + ")", 1);
    return *input;
}

}  // namespace tavro
