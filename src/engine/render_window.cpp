#include "engine/render_window.hpp"

#include "platform/dialog.hpp"

namespace tavro {
namespace {
WindowInputSink* inputSink = nullptr;
bool forwardingOff = false;
}  // namespace

std::map<std::uint32_t, RenderWindow*>& windowTable() {
    static std::map<std::uint32_t, RenderWindow*> table;
    return table;
}

RenderWindow* findWindow(std::uint32_t handle) {
    auto it = windowTable().find(handle);
    return it == windowTable().end() ? nullptr : it->second;
}

void setWindowInputSink(WindowInputSink* sink) { inputSink = sink; }
void setInputForwardingOff() { forwardingOff = true; }
bool inputForwardingOff() { return forwardingOff; }

std::unique_ptr<RenderWindow> RenderWindow::create(std::uint32_t style, std::uint32_t width, std::uint32_t height,
                                                   const std::string& caption, bool fullscreen) {
    int desktopW = platform::desktopWidth(), desktopH = platform::desktopHeight();
    if (fullscreen) {
        style &= ~(windowStyle::Caption | windowStyle::ThickFrame | windowStyle::Minimize | windowStyle::Maximize |
                   windowStyle::SysMenu);
    }
    platform::WindowCreateInfo info;
    info.caption = caption;
    info.outerWidth = fullscreen ? desktopW : static_cast<int>(width);
    info.outerHeight = fullscreen ? desktopH : static_cast<int>(height);
    info.x = fullscreen ? 0 : (desktopW - static_cast<int>(width)) / 2;
    info.y = fullscreen ? 0 : (desktopH - static_cast<int>(height)) / 2;
    info.bordered = (style & (windowStyle::Caption | windowStyle::Border | windowStyle::ThickFrame)) != 0 &&
                    !(style & windowStyle::Popup && !(style & windowStyle::Caption));
    info.resizable = (style & windowStyle::ThickFrame) != 0;
    info.visible = true;  // shown at creation whatever the style says
    auto native = platform::NativeWindow::create(info);
    if (!native) return nullptr;

    std::unique_ptr<RenderWindow> window(new RenderWindow());
    window->native_ = std::move(native);
    window->handle_ = window->native_->id();
    window->fullscreen_ = fullscreen;
    window->width_ = width;
    window->height_ = height;
    window->caption_ = caption;
    window->style_ = style;
    if (!fullscreen) {
        // The native window was made with a client area of the requested size; centre its
        // outer rectangle on the screen.
        platform::WindowRect outer = window->native_->windowRect();
        window->native_->setPosition((desktopW - outer.width()) / 2, (desktopH - outer.height()) / 2);
    }
    window->native_->show();
    windowTable()[window->handle_] = window.get();
    return window;
}

RenderWindow::~RenderWindow() { windowTable().erase(handle_); }

void RenderWindow::setStyleBits(std::uint32_t style) {
    style_ = style;
    native_->setBordered((style & (windowStyle::Caption | windowStyle::Border | windowStyle::ThickFrame)) != 0);
    native_->setResizable((style & windowStyle::ThickFrame) != 0);
}

void RenderWindow::windowProcedure(const platform::WindowMessage& message) {
    using platform::MessageKind;
    switch (message.kind) {
        case MessageKind::CloseRequest:
            if (RenderWindow* w = findWindow(message.windowId)) w->closeRequested_ = true;
            return;
        case MessageKind::KeyDown: {
            std::uint32_t key = message.virtualKey;
            bool navigation = (key >= 0x23 && key <= 0x28) || key == 0x2E;
            if (navigation && !forwardingOff && inputSink) inputSink->queueEvent(messageKeyDown, key, 0);
            return;
        }
        case MessageKind::Character:
            if (!forwardingOff && inputSink) inputSink->queueEvent(messageChar, message.character, 0);
            return;
        case MessageKind::MouseMove:
            if (!forwardingOff && inputSink) inputSink->onMouseMove(message.x, message.y);
            return;
        default:
            return;
    }
}

}  // namespace tavro
