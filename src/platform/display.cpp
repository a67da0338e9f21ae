#include "platform/display.hpp"

#include <SDL.h>

#include "platform/window.hpp"

namespace tavro::platform {
namespace {

// 8 bits a channel in 32-bit pixels: what a B8G8R8A8 back buffer can be shown in.
bool isEightBitsPerChannel(Uint32 format) {
    return SDL_ISPIXELFORMAT_PACKED(format) && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888 &&
           SDL_BYTESPERPIXEL(format) == 4;
}

DisplayModeDesc toDesc(const SDL_DisplayMode& mode) {
    DisplayModeDesc desc;
    desc.width = static_cast<std::uint32_t>(mode.w);
    desc.height = static_cast<std::uint32_t>(mode.h);
    // SDL knows whole hertz only; 0 stays "unspecified" as 0/1.
    desc.refreshNumerator = mode.refresh_rate > 0 ? static_cast<std::uint32_t>(mode.refresh_rate) : 0;
    desc.refreshDenominator = 1;
    desc.format = displayModeFormat;
    return desc;
}

}  // namespace

std::vector<DisplayModeDesc> displayModesOf(const NativeWindow& window) {
    std::vector<DisplayModeDesc> modes;
    int display = SDL_GetWindowDisplayIndex(window.sdlWindow());
    if (display < 0) return modes;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || !isEightBitsPerChannel(mode.format)) continue;
        modes.push_back(toDesc(mode));
    }
    return modes;
}

}  // namespace tavro::platform
