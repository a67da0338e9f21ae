#pragma once
// The native window behind the render window (SDL2), its geometry and its event queue.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace tavro::platform {

struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct WindowCreateInfo {
    std::string caption;
    int x = 0, y = 0;
    int outerWidth = 0, outerHeight = 0;
    bool bordered = true;
    bool resizable = true;
    bool visible = true;
};

class NativeWindow {
  public:
    // Null when the platform cannot open a window (no display).
    static std::unique_ptr<NativeWindow> create(const WindowCreateInfo& info);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    std::uint32_t id() const;

    WindowRect windowRect() const;  // outer rectangle in screen coordinates
    WindowRect clientRect() const;  // client area, origin 0,0
    void setOuterSize(int width, int height);
    void setPosition(int x, int y);
    void setCaption(const std::string& caption);
    void setBordered(bool bordered);
    void setResizable(bool resizable);
    void setVisible(bool visible);
    void show();

  private:
    explicit NativeWindow(SDL_Window* window) : window_(window) {}
    // Frame sizes the window manager adds around the client area.
    void frameExtents(int& left, int& top, int& right, int& bottom) const;
    SDL_Window* window_;
};

// Size of the primary screen now.
int desktopWidth();
int desktopHeight();

// Starts SDL's video subsystem once per process; false when no display is available.
bool ensureVideo();

}  // namespace tavro::platform
