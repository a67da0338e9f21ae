/*
 * Implements InputDevices for the real system by forwarding each call to the platform's keyboard,
 * mouse and pointer functions, taking window rectangles from the NativeWindow it was given.
 * createSystemInputDevices builds one and returns it behind the interface.
 */
#include "input/input_devices.hpp"

namespace tavro {
namespace {

class SystemInputDevices final : public InputDevices {
  public:
    explicit SystemInputDevices(platform::NativeWindow& window) : window_(window) {}

    bool initialise() override { return platform::beginKeyboardAndMouseReading(); }
    bool readKeyboard(platform::KeyboardState& keys) override { return platform::readKeyboardState(keys); }
    bool readMouse(platform::MouseState& mouse) override { return platform::readMouseState(mouse); }
    platform::WindowRect windowRect() const override { return window_.windowRect(); }
    platform::WindowRect clientRect() const override { return window_.clientRect(); }
    void placePointerOnScreen(int x, int y) override { platform::warpPointerOnScreen(x, y); }

  private:
    // Held by reference, so each rectangle query reflects the window at that moment.
    platform::NativeWindow& window_;
};

}  // namespace

std::unique_ptr<InputDevices> createSystemInputDevices(platform::NativeWindow& window) {
    return std::make_unique<SystemInputDevices>(window);
}

}  // namespace tavro
