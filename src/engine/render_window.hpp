#pragma once
// The render window TAVRO INIT opens, its window procedure, and the table that finds a
// RenderWindow from its window handle.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/window.hpp"
#include "platform/window_events.hpp"

namespace tavro {

// Window style bits as host programs pass them.
namespace windowStyle {
constexpr std::uint32_t Popup = 0x80000000, Visible = 0x10000000, Minimize = 0x20000000, Maximize = 0x01000000,
                        Caption = 0x00C00000, Border = 0x00800000, SysMenu = 0x00080000, ThickFrame = 0x00040000,
                        MinimizeBox = 0x00020000, MaximizeBox = 0x00010000;
constexpr std::uint32_t Default = 0x16CC0000;
}  // namespace windowStyle

// Receives what the window procedure forwards: navigation keys and characters for text
// capture, mouse moves for the mouse state.
class WindowInputSink {
  public:
    virtual ~WindowInputSink() = default;
    virtual void queueEvent(std::uint32_t message, std::uint32_t code, std::uint32_t lParam) = 0;
    virtual void onMouseMove(int x, int y) = 0;
};

constexpr std::uint32_t messageKeyDown = 0x100;
constexpr std::uint32_t messageChar = 0x102;

class RenderWindow {
  public:
    // Opens the window as TAVRO INIT does; null when no window can be opened.
    static std::unique_ptr<RenderWindow> create(std::uint32_t style, std::uint32_t width, std::uint32_t height,
                                                const std::string& caption, bool fullscreen);
    ~RenderWindow();

    platform::NativeWindow& native() { return *native_; }
    std::uint32_t handle() const { return handle_; }
    bool closeRequested() const { return closeRequested_; }
    bool fullscreen() const { return fullscreen_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::string& caption() const { return caption_; }
    std::uint32_t style() const { return style_; }
    void setStyleBits(std::uint32_t style);

    // The window procedure: what one dispatched message does to the engine.
    void windowProcedure(const platform::WindowMessage& message);

  private:
    RenderWindow() = default;
    std::unique_ptr<platform::NativeWindow> native_;
    std::uint32_t handle_ = 0;
    bool fullscreen_ = false;
    bool closeRequested_ = false;
    std::uint32_t width_ = 0, height_ = 0;
    std::string caption_;
    std::uint32_t style_ = 0;
};

// Window handle -> RenderWindow, for every render window alive.
std::map<std::uint32_t, RenderWindow*>& windowTable();
RenderWindow* findWindow(std::uint32_t handle);

// Where the window procedure forwards input (null until the input object exists).
void setWindowInputSink(WindowInputSink* sink);
// Set for good at shutdown so no message reaches a released input object.
void setInputForwardingOff();
bool inputForwardingOff();

}  // namespace tavro
