/*
 * Wraps one SDL window made for an OpenGL 4.5 core context, converting between the outer rectangle
 * callers use and the client-area size and position SDL works in. create starts SDL video through
 * ensureVideo first. The geometry methods read the window manager's frame widths through
 * frameExtents, so outer values become client values and back. The desktop size queries read
 * display 0.
 */
#include "platform/window.hpp"

#include <SDL.h>

#include <algorithm>

namespace tavro::platform {

bool ensureVideo() {
    // The lambda runs once per process; a failed start is remembered and never retried, so every
    // later call returns false too.
    static bool started = [] {
        // SDL is told to leave the process's signal handlers alone and not to minimize a
        // fullscreen window when it loses focus.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }();
    return started;
}

std::unique_ptr<NativeWindow> NativeWindow::create(const WindowCreateInfo& info) {
    if (!ensureVideo()) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The back buffer's depth-stencil buffer while it is drawn in the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!info.bordered) flags |= SDL_WINDOW_BORDERLESS;
    if (info.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= info.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(info.caption.c_str(), info.x, info.y, info.outerWidth,
                                     info.outerHeight, flags);
    if (!w) {
        // A display without such a visual still gets a window; the back buffer is then
        // drawn through its texture only.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        w = SDL_CreateWindow(info.caption.c_str(), info.x, info.y, info.outerWidth, info.outerHeight, flags);
    }
    if (!w) return nullptr;
    return std::unique_ptr<NativeWindow>(new NativeWindow(w));
}

NativeWindow::~NativeWindow() { SDL_DestroyWindow(window_); }

std::uint32_t NativeWindow::id() const { return SDL_GetWindowID(window_); }

void NativeWindow::frameExtents(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    // SDL fills top, left, bottom, right in that order; on failure the outputs are zeroed again so
    // the window reports no frame.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        left = top = right = bottom = 0;  // bare X servers report no frame
    }
}

WindowRect NativeWindow::windowRect() const {
    int x, y, w, h, l, t, r, b;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    frameExtents(l, t, r, b);
    // Example: client at (100, 50), 800 x 600, with frame widths left 1, top 30, right 1, bottom 1
    // gives the outer rectangle (99, 20) to (901, 651).
    return {x - l, y - t, x + w + r, y + h + b};
}

WindowRect NativeWindow::clientRect() const {
    int w, h;
    SDL_GetWindowSize(window_, &w, &h);
    return {0, 0, w, h};
}

void NativeWindow::setOuterSize(int width, int height) {
    int l, t, r, b;
    frameExtents(l, t, r, b);
    // Each dimension loses its frame and is kept at 1 or more, so an outer height of 10 with 31
    // pixels of frame still asks for 1.
    SDL_SetWindowSize(window_, std::max(1, width - l - r), std::max(1, height - t - b));
}

void NativeWindow::setPosition(int x, int y) {
    int l, t, r, b;
    frameExtents(l, t, r, b);
    // SDL places the client area, so the outer corner is moved in by the left and top frame
    // widths.
    SDL_SetWindowPosition(window_, x + l, y + t);
}

void NativeWindow::setCaption(const std::string& caption) { SDL_SetWindowTitle(window_, caption.c_str()); }
void NativeWindow::setBordered(bool bordered) { SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE); }
void NativeWindow::setResizable(bool resizable) {
    SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
}
void NativeWindow::setVisible(bool visible) {
    if (visible) SDL_ShowWindow(window_);
    else SDL_HideWindow(window_);
}
void NativeWindow::show() { SDL_ShowWindow(window_); }

int desktopWidth() {
    SDL_DisplayMode mode;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.w;
}

int desktopHeight() {
    SDL_DisplayMode mode;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.h;
}

}  // namespace tavro::platform
