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

// Style bits from seven flags, as TAVRO BUILD WINDOW STYLE defines them: a flag counts only
// when it is 1, except that caption and border both 0 make a popup window; the maximise
// and minimise boxes come only with the system menu.
std::uint32_t buildWindowStyle(std::uint32_t visible, std::uint32_t caption, std::uint32_t border,
                               std::uint32_t sizingBorder, std::uint32_t systemMenu, std::uint32_t maximizeBox,
                               std::uint32_t minimizeBox);

// What of a style the native window can show: a frame from the window manager, a sizing
// frame, visibility.
struct NativeStyle {
    bool bordered, resizable, visible;
};
NativeStyle nativeStyleOf(std::uint32_t style);

struct WindowSize {
    int width = 0, height = 0;
};
// The outer size that gives a client area of width x height, keeping the frame that the
// current client and window rectangles show.
WindowSize outerSizeForClient(const platform::WindowRect& client, const platform::WindowRect& outer, int width,
                              int height);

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
    // The size requested at creation, kept also in fullscreen.
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // The caption given at creation; SET WINDOW CAPTION changes only the title shown.
    const std::string& caption() const { return caption_; }
    std::uint32_t style() const { return style_; }

    platform::WindowRect windowRect() const { return native_->windowRect(); }
    platform::WindowRect clientRect() const { return native_->clientRect(); }
    void setOuterSize(int width, int height) { native_->setOuterSize(width, height); }
    void setClientSize(int width, int height);
    void setPosition(int x, int y) { native_->setPosition(x, y); }
    void setTitle(const std::string& title) { native_->setCaption(title); }
    // Keeps the bits as given, so they read back, and shows what SDL can of them.
    void setStyleBits(std::uint32_t style);
    // Centres the window on the screen with a client area of width x height.
    void placeCentredWithClientSize(int width, int height);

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
