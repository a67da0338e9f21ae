// Only SDL and X11 here: X11's macros (None, Always, ...) clash with engine names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace tavro::testing {

std::string x11WindowId(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return std::to_string(info.info.x11.window);
}

}  // namespace tavro::testing
