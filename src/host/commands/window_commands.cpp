// The render window and display mode commands. Every window command does nothing, or
// returns 0, while the engine's window is not in the window table (before TAVRO INIT).
#include "host/commands/window_commands.hpp"

#include "engine/display_modes.hpp"
#include "engine/engine.hpp"
#include "engine/render_window.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"
#include "platform/window.hpp"

namespace tavro::host {
namespace {

// Every window getter and setter goes through this lookup, which is why each returns 0 or does
// nothing when it yields null.
RenderWindow* renderWindow() { return findWindow(engine().windowHandle); }

// The window when it exists and may be moved or sized: not while fullscreen.
RenderWindow* windowedRenderWindow() { return engine().fullscreenMode ? nullptr : renderWindow(); }

// Clamps zero or negative sizes before widening, so a rect width of -5 gives 0 rather than
// 4294967291.
std::uint32_t size(int value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

// Null when no mode list is held or the index is past its end; with 3 modes, index 3 gives null
// and the width and height getters return 0.
const platform::DisplayModeDesc* displayModeAt(std::uint32_t index) {
    const auto& modes = engine().displayModes;
    return modes && index < modes->size() ? &(*modes)[index] : nullptr;
}

}  // namespace

// Screen sizes come straight from engine state and need no window, unlike the window sizes below.
std::uint32_t tavroGetScreenWidth() { return engine().screenWidth; }
std::uint32_t tavroGetScreenHeight() { return engine().screenHeight; }
// Desktop sizes come from the platform and pass through size, so a non-positive platform value
// becomes 0.
std::uint32_t tavroGetDesktopWidth() { return size(platform::desktopWidth()); }
std::uint32_t tavroGetDesktopHeight() { return size(platform::desktopHeight()); }

// Outer and client sizes are read from the window on each call; nothing is cached here.
std::uint32_t tavroGetWindowWidth() {
    RenderWindow* w = renderWindow();
    return w ? size(w->windowRect().width()) : 0;
}
std::uint32_t tavroGetWindowHeight() {
    RenderWindow* w = renderWindow();
    return w ? size(w->windowRect().height()) : 0;
}
std::uint32_t tavroGetWindowClientWidth() {
    RenderWindow* w = renderWindow();
    return w ? size(w->clientRect().width()) : 0;
}
std::uint32_t tavroGetWindowClientHeight() {
    RenderWindow* w = renderWindow();
    return w ? size(w->clientRect().height()) : 0;
}

// The unsigned sizes are converted to int, so a value above 2147483647 arrives as a negative
// number; for example, 4294967295 becomes -1.
void tavroSetWindowSize(std::uint32_t width, std::uint32_t height) {
    if (RenderWindow* w = windowedRenderWindow()) w->setOuterSize(static_cast<int>(width), static_cast<int>(height));
}
void tavroSetWindowClientSize(std::uint32_t width, std::uint32_t height) {
    if (RenderWindow* w = windowedRenderWindow()) w->setClientSize(static_cast<int>(width), static_cast<int>(height));
}
void tavroSetWindowPosition(std::int32_t x, std::int32_t y) {
    if (RenderWindow* w = windowedRenderWindow()) w->setPosition(x, y);
}
// Unlike the size, position and style setters, the caption is set in fullscreen too, and a null
// caption becomes empty.
void tavroSetWindowCaption(const char* caption) {
    if (RenderWindow* w = renderWindow()) w->setTitle(textOrEmpty(caption));
}
// The style is ignored in fullscreen; BUILD WINDOW STYLE gives a value for it from separate flags.
void tavroSetWindowStyle(std::uint32_t style) {
    if (RenderWindow* w = windowedRenderWindow()) w->setStyleBits(style);
}

// The seven flags are forwarded unchanged, so the table signature has eight letters: the result
// and seven parameters.
std::uint32_t tavroBuildWindowStyle(std::uint32_t visible, std::uint32_t caption, std::uint32_t border,
                                    std::uint32_t sizingBorder, std::uint32_t systemMenu, std::uint32_t maximizeBox,
                                    std::uint32_t minimizeBox) {
    return buildWindowStyle(visible, caption, border, sizingBorder, systemMenu, maximizeBox, minimizeBox);
}

std::uint32_t tavroIsFullscreenMode() { return engine().fullscreenMode ? 1 : 0; }

// Forwards directly and does not need a render window, unlike the window commands above.
void tavroSetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t fullscreen) {
    setDisplayMode(width, height, fullscreen != 0);
}
void tavroScanForDisplayModes() { scanDisplayModes(); }

// The count and the per-index getters read engine().displayModes and return 0 while it is unset.
std::uint32_t tavroGetDisplayModeCount() {
    const auto& modes = engine().displayModes;
    return modes ? static_cast<std::uint32_t>(modes->size()) : 0;
}
std::uint32_t tavroGetDisplayModeWidth(std::uint32_t index) {
    const platform::DisplayModeDesc* mode = displayModeAt(index);
    return mode ? mode->width : 0;
}
std::uint32_t tavroGetDisplayModeHeight(std::uint32_t index) {
    const platform::DisplayModeDesc* mode = displayModeAt(index);
    return mode ? mode->height : 0;
}
// The check is delegated whole, and its bool result is turned into 1 or 0 for the host.
std::uint32_t tavroIsValidDisplayMode(std::uint32_t width, std::uint32_t height) {
    return isValidDisplayMode(width, height) ? 1 : 0;
}

// A static array gives the span a lifetime as long as the program's. "LL" marks the signed
// position parameters, and "0" marks a command with no parameters.
std::span<const CommandEntry> windowCommands() {
    static const CommandEntry entries[] = {
        TAVRO_COMMAND("TAVRO GET SCREEN WIDTH[", "D", tavroGetScreenWidth),
        TAVRO_COMMAND("TAVRO GET SCREEN HEIGHT[", "D", tavroGetScreenHeight),
        TAVRO_COMMAND("TAVRO GET DESKTOP WIDTH[", "D", tavroGetDesktopWidth),
        TAVRO_COMMAND("TAVRO GET DESKTOP HEIGHT[", "D", tavroGetDesktopHeight),
        TAVRO_COMMAND("TAVRO GET WINDOW WIDTH[", "D", tavroGetWindowWidth),
        TAVRO_COMMAND("TAVRO GET WINDOW HEIGHT[", "D", tavroGetWindowHeight),
        TAVRO_COMMAND("TAVRO GET WINDOW CLIENT WIDTH[", "D", tavroGetWindowClientWidth),
        TAVRO_COMMAND("TAVRO GET WINDOW CLIENT HEIGHT[", "D", tavroGetWindowClientHeight),
        TAVRO_COMMAND("TAVRO SET WINDOW SIZE", "DD", tavroSetWindowSize),
        TAVRO_COMMAND("TAVRO SET WINDOW CLIENT SIZE", "DD", tavroSetWindowClientSize),
        TAVRO_COMMAND("TAVRO SET WINDOW POSITION", "LL", tavroSetWindowPosition),
        TAVRO_COMMAND("TAVRO SET WINDOW CAPTION", "S", tavroSetWindowCaption),
        TAVRO_COMMAND("TAVRO SET WINDOW STYLE", "D", tavroSetWindowStyle),
        TAVRO_COMMAND("TAVRO BUILD WINDOW STYLE[", "DDDDDDDD", tavroBuildWindowStyle),
        TAVRO_COMMAND("TAVRO IS FULLSCREEN MODE[", "D", tavroIsFullscreenMode),
        TAVRO_COMMAND("TAVRO SET DISPLAY MODE", "DDD", tavroSetDisplayMode),
        TAVRO_COMMAND("TAVRO SCAN FOR DISPLAY MODES", "0", tavroScanForDisplayModes),
        TAVRO_COMMAND("TAVRO GET DISPLAY MODE COUNT[", "D", tavroGetDisplayModeCount),
        TAVRO_COMMAND("TAVRO GET DISPLAY MODE WIDTH[", "DD", tavroGetDisplayModeWidth),
        TAVRO_COMMAND("TAVRO GET DISPLAY MODE HEIGHT[", "DD", tavroGetDisplayModeHeight),
        TAVRO_COMMAND("TAVRO IS VALID DISPLAY MODE[", "DDD", tavroIsValidDisplayMode),
    };
    return entries;
}

}  // namespace tavro::host
