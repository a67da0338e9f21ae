/*
 * Turns host window-style bits into settings an SDL-backed native window can show. It creates,
 * sizes and centres the render window and dispatches window messages to the engine. Each
 * RenderWindow enters itself in a handle table when created and removes itself in its destructor;
 * findWindow, used by the message pump and the window procedure, reads that table. Key, character
 * and mouse messages are passed to an optional input sink until forwarding is switched off.
 */
#include "engine/render_window.hpp"

#include "engine/display_modes.hpp"
#include "engine/engine.hpp"

namespace tavro {
namespace {
// Null means the window procedure drops the input it would forward.
WindowInputSink* inputSink = nullptr;
// Once set, nothing in this file clears it.
bool forwardingOff = false;

// Repeat count 1; nothing downstream reads the other bits.
constexpr std::uint32_t keyMessageParam = 1;

// Key-down messages for these codes are the only ones forwarded; other keys reach the sink only as
// Character messages.
bool isNavigationKey(std::uint32_t key) { return (key >= 0x23 && key <= 0x28) || key == 0x2E; }
}  // namespace

std::map<std::uint32_t, RenderWindow*>& windowTable() {
    // The table is allocated and never freed. A RenderWindow destroyed during static destruction
    // can therefore still erase its entry.
    static auto& table = *new std::map<std::uint32_t, RenderWindow*>();  // outlives static destruction
    return table;
}

RenderWindow* findWindow(std::uint32_t handle) {
    auto it = windowTable().find(handle);
    return it == windowTable().end() ? nullptr : it->second;
}

void setWindowInputSink(WindowInputSink* sink) { inputSink = sink; }
void setInputForwardingOff() { forwardingOff = true; }
bool inputForwardingOff() { return forwardingOff; }

std::uint32_t buildWindowStyle(std::uint32_t visible, std::uint32_t caption, std::uint32_t border,
                               std::uint32_t sizingBorder, std::uint32_t systemMenu, std::uint32_t maximizeBox,
                               std::uint32_t minimizeBox) {
    std::uint32_t style = 0;
    // Caption contains the Border bit. With all seven flags at 1 the result is
    // Border|ThickFrame|Caption|SysMenu|MaximizeBox|MinimizeBox|Visible = 0x10CF0000. Visible
    // alone, with caption and border both 0, gives Popup|Visible = 0x90000000.
    if (caption == 0 && border == 0) {
        style = windowStyle::Popup;
    } else {
        // With border 0 and caption 1, style is still 0 here and becomes Caption, which carries
        // the Border bit itself.
        if (border == 1) style = sizingBorder == 1 ? windowStyle::Border | windowStyle::ThickFrame : windowStyle::Border;
        if (caption == 1) {
            style |= windowStyle::Caption;
            if (systemMenu == 1) {
                style |= windowStyle::SysMenu;
                if (maximizeBox == 1) style |= windowStyle::MaximizeBox;
                if (minimizeBox == 1) style |= windowStyle::MinimizeBox;
            }
        }
    }
    if (visible == 1) style |= windowStyle::Visible;
    return style;
}

NativeStyle nativeStyleOf(std::uint32_t style) {
    // SDL has one kind of frame: any of the frame bits asks for the window manager's.
    return {(style & (windowStyle::Caption | windowStyle::Border | windowStyle::ThickFrame)) != 0,
            (style & windowStyle::ThickFrame) != 0, (style & windowStyle::Visible) != 0};
}

WindowSize outerSizeForClient(const platform::WindowRect& client, const platform::WindowRect& outer, int width,
                              int height) {
    // Keeps the current frame size. For example, client 800x600 inside outer 816x639, asked for
    // 1024x768, gives 1040x807.
    return {width + outer.width() - client.width(), height + outer.height() - client.height()};
}

std::unique_ptr<RenderWindow> RenderWindow::create(std::uint32_t style, std::uint32_t width, std::uint32_t height,
                                                   const std::string& caption, bool fullscreen) {
    int desktopW = platform::desktopWidth(), desktopH = platform::desktopHeight();
    if (fullscreen) {
        // Clearing Caption also clears the Border bit it contains. With ThickFrame gone as well,
        // nativeStyleOf reports no frame for a fullscreen window.
        style &= ~(windowStyle::Caption | windowStyle::ThickFrame | windowStyle::Minimize | windowStyle::Maximize |
                   windowStyle::SysMenu);
    }
    NativeStyle nativeStyle = nativeStyleOf(style);
    platform::WindowCreateInfo info;
    info.caption = caption;
    info.outerWidth = fullscreen ? desktopW : static_cast<int>(width);
    info.outerHeight = fullscreen ? desktopH : static_cast<int>(height);
    // A first guess that centres the requested size; the outer rectangle is centred again below,
    // once the frame is known.
    info.x = fullscreen ? 0 : (desktopW - static_cast<int>(width)) / 2;
    info.y = fullscreen ? 0 : (desktopH - static_cast<int>(height)) / 2;
    info.bordered = nativeStyle.bordered;
    info.resizable = nativeStyle.resizable;
    info.visible = true;  // shown at creation whatever the style says
    auto native = platform::NativeWindow::create(info);
    // On failure nothing is entered in the window table.
    if (!native) return nullptr;

    std::unique_ptr<RenderWindow> window(new RenderWindow());
    window->native_ = std::move(native);
    // The native id is the key under which the window table and window messages find this object.
    window->handle_ = window->native_->id();
    window->fullscreen_ = fullscreen;
    // The requested size is kept even in fullscreen, where the outer size is the desktop's.
    window->width_ = width;
    window->height_ = height;
    window->caption_ = caption;
    window->style_ = style;
    if (!fullscreen) {
        // The native window was made with a client area of the requested size; centre its
        // outer rectangle on the screen.
        platform::WindowRect outer = window->native_->windowRect();
        // Centring the real outer rectangle, frame included, rather than the requested client
        // size.
        window->native_->setPosition((desktopW - outer.width()) / 2, (desktopH - outer.height()) / 2);
    }
    window->native_->show();
    // Entered only once fully set up; the destructor removes it.
    windowTable()[window->handle_] = window.get();
    return window;
}

RenderWindow::~RenderWindow() { windowTable().erase(handle_); }

void RenderWindow::setClientSize(int width, int height) {
    // The frame size is measured from the current rectangles, so the new outer size keeps whatever
    // frame the window has now.
    WindowSize outer = outerSizeForClient(native_->clientRect(), native_->windowRect(), width, height);
    native_->setOuterSize(outer.width, outer.height);
}

void RenderWindow::setStyleBits(std::uint32_t style) {
    style_ = style;
    NativeStyle nativeStyle = nativeStyleOf(style);
    native_->setBordered(nativeStyle.bordered);
    native_->setResizable(nativeStyle.resizable);
    native_->setVisible(nativeStyle.visible);
}

void RenderWindow::placeCentredWithClientSize(int width, int height) {
    int desktopW = platform::desktopWidth(), desktopH = platform::desktopHeight();
    // First pass: the outer size is set to the wanted client size, which makes the frame
    // measurable.
    native_->setPosition((desktopW - width) / 2, (desktopH - height) / 2);
    native_->setOuterSize(width, height);
    // Now the frame is known: grow the outer size by it and centre again.
    platform::WindowRect client = native_->clientRect(), outer = native_->windowRect();
    // Doubling the outer size and subtracting the client size adds the frame once. For example,
    // outer 800x600 with client 784x561 gives 816x639, which leaves a client of 800x600.
    int outerW = 2 * outer.width() - client.width(), outerH = 2 * outer.height() - client.height();
    native_->setPosition((desktopW - outerW) / 2, (desktopH - outerH) / 2);
    native_->setOuterSize(outerW, outerH);
}

void RenderWindow::windowProcedure(const platform::WindowMessage& message) {
    using platform::MessageKind;
    switch (message.kind) {
        case MessageKind::Activate: {
            // Switching away from a fullscreen program loses fullscreen; coming back restores it.
            Engine& e = engine();
            // Acts only in fullscreen mode, with a swap chain that reports it has lost its
            // fullscreen state.
            if (!e.fullscreenMode || !e.swapChain || e.swapChain->getFullscreenState()) return;
            if (RenderWindow* w = findWindow(message.windowId)) {
                // Restores the engine's screen size, not the window's stored size.
                changeDisplayMode(e.screenWidth, e.screenHeight, w, true);
            }
            return;
        }
        case MessageKind::CloseRequest:
            // The window stays; the host program sees the request through TAVRO QUIT.
            if (RenderWindow* w = findWindow(message.windowId)) w->closeRequested_ = true;
            return;
        case MessageKind::KeyDown:
            // Forwarding needs both a sink and forwarding still on; the same holds for characters
            // and mouse moves below.
            if (isNavigationKey(message.virtualKey) && !forwardingOff && inputSink) {
                inputSink->queueEvent(messageKeyDown, message.virtualKey, keyMessageParam);
            }
            return;
        case MessageKind::Character:
            if (!forwardingOff && inputSink) inputSink->queueEvent(messageChar, message.character, keyMessageParam);
            return;
        case MessageKind::MouseMove:
            if (!forwardingOff && inputSink) inputSink->onMouseMove(message.x, message.y);
            return;
        default:
            return;
    }
}

}  // namespace tavro
