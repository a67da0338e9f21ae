#pragma once
// Where the input object reads the keyboard and the mouse and places the pointer: the
// system's devices for the render window, or a stand-in that tests drive.
#include <memory>

#include "platform/keyboard_mouse.hpp"
#include "platform/window.hpp"

namespace tavro {

class InputDevices {
  public:
    virtual ~InputDevices() = default;
    // Makes the devices ready to read; false while they cannot be, and asked again later.
    virtual bool initialise() = 0;
    // The keys down now, by scan code (bit 7 set for a key down); false when unreadable.
    virtual bool readKeyboard(platform::KeyboardState& keys) = 0;
    // Motion and wheel since the previous read, and the buttons now; false when unreadable.
    virtual bool readMouse(platform::MouseState& mouse) = 0;
    // The window mouse positions refer to: its outer rectangle on the screen and its client area.
    virtual platform::WindowRect windowRect() const = 0;
    virtual platform::WindowRect clientRect() const = 0;
    virtual void placePointerOnScreen(int x, int y) = 0;
};

// The system keyboard and mouse, with positions relative to `window`, which must outlive them.
std::unique_ptr<InputDevices> createSystemInputDevices(platform::NativeWindow& window);

}  // namespace tavro
