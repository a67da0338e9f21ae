#pragma once
// The keyboard and mouse state host programs ask about, read once per frame: for every key
// and mouse button whether it is down now and whether it went down or up since the previous
// read, so that a press and a release each show for exactly one frame, also when both came
// between two reads (a tap shorter than a frame is hit and released, never down); a repeat
// pulse for held keys; the
// mouse position in back-buffer pixels, the wheel, and motion since it was last asked for.
// The same object holds the text capture.
#include <array>
#include <cstdint>
#include <memory>

#include "input/input_devices.hpp"
#include "input/string_capture.hpp"
#include "platform/keyboard_mouse.hpp"

namespace tavro {

struct KeyState {
    bool down = false;
    bool hit = false, released = false;  // went down / up since the previous read
    bool active = false;     // the repeat pulse of this frame
    bool repeating = false;  // past the first repeat
    std::uint32_t pressTime = 0;  // tick of the press or of the last pulse
};

struct MouseButtonState {
    bool down = false;
    bool hit = false, released = false;
};

class Input {
  public:
    static constexpr std::uint32_t keyCount = 256, buttonCount = 4;
    // A held key pulses first this long after its press, then at most once per interval (ms).
    static constexpr std::uint32_t firstRepeatDelay = 500, repeatInterval = 50;

    // Tries the devices at once; if they are not ready, every update tries again.
    explicit Input(std::unique_ptr<InputDevices> devices);

    // The frame's read, with the frame's millisecond tick; then the queued typing is applied.
    void update(std::uint32_t tick);
    // A pointer move over the client area, in client pixels.
    void onMouseMove(int x, int y);
    // Sets the position in back-buffer pixels and puts the pointer there: over the client
    // area when `client`, else at that point of the screen (scaled the same way).
    void setMousePosition(std::int32_t x, std::int32_t y, bool client);
    // At shutdown: nothing is read afterwards; the states keep their last values.
    void releaseDevices();

    // Codes past the table read as up.
    bool isKeyDown(std::uint32_t key) const { return key < keyCount && keys_[key].down; }
    bool isKeyHit(std::uint32_t key) const { return key < keyCount && keys_[key].hit; }
    bool isKeyReleased(std::uint32_t key) const { return key < keyCount && keys_[key].released; }
    bool isKeyActive(std::uint32_t key) const { return key < keyCount && keys_[key].active; }
    bool isButtonDown(std::uint32_t button) const { return button < buttonCount && buttons_[button].down; }
    bool isButtonHit(std::uint32_t button) const { return button < buttonCount && buttons_[button].hit; }
    bool isButtonReleased(std::uint32_t button) const { return button < buttonCount && buttons_[button].released; }

    std::int32_t mouseX() const { return mouseX_; }
    std::int32_t mouseY() const { return mouseY_; }
    std::int32_t mouseZ() const { return mouseZ_; }
    // Motion since the update after the previous call: a value read every frame is that
    // frame's motion, one read after several frames is their sum.
    std::int32_t readMoveX() { return readMove(0); }
    std::int32_t readMoveY() { return readMove(1); }
    std::int32_t readMoveZ() { return readMove(2); }

    StringCapture& capture() { return capture_; }

  private:
    bool initialise();
    void updateKeys(std::uint32_t tick);
    void updateMouse(const platform::MouseState& reading);
    std::int32_t readMove(int axis);
    // The back buffer's size over the client area's along each axis; false while either
    // size is 0 or the devices are gone.
    bool backBufferPixelsPerClientPixel(double& scaleX, double& scaleY) const;

    std::unique_ptr<InputDevices> devices_;
    bool initialised_ = false;
    std::int32_t mouseX_ = 0, mouseY_ = 0, mouseZ_ = 0;
    std::array<std::int32_t, 3> move_{};
    std::array<bool, 3> moveRead_{};
    platform::KeyboardState keyboard_{};
    std::array<KeyState, keyCount> keys_{};
    std::array<MouseButtonState, buttonCount> buttons_{};
    StringCapture capture_;
};

// The process's input object: made once, at the first engine start, and null before.
Input* inputObject();
Input& createInputObject(std::unique_ptr<InputDevices> devices);
// The input object, or the fatal error "TAVRO INIT has not been called. (<command>)"
// naming the command whose exported function is `functionName` as a program writes it
// (exit code 1).
Input& requireInput(const char* functionName);

}  // namespace tavro
