/*
 * Translates SDL key codes into the virtual-key codes of virtual_keys.hpp. Letters, digits and
 * F1..F12 are converted by offset within their range, a fixed set of named keys goes through the
 * switch, and every other key, keypad keys included, gives 0.
 */
#include "platform/virtual_keys.hpp"

#include <SDL.h>

namespace tavro::platform {

std::uint32_t virtualKeyFromSdl(std::int32_t key) {
    // SDL's letter codes run in a row, so SDLK_c gives 'A' + 2 = 'C'; likewise F5 gives vk::F1 +
    // 4.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return vk::Back;
        case SDLK_TAB: return vk::Tab;
        case SDLK_RETURN: return vk::Return;
        // Left and right modifiers share one code, so the side pressed is lost.
        case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::Shift;
        case SDLK_LCTRL: case SDLK_RCTRL: return vk::Control;
        case SDLK_LALT: case SDLK_RALT: return vk::Menu;
        case SDLK_ESCAPE: return vk::Escape;
        case SDLK_SPACE: return vk::Space;
        case SDLK_PAGEUP: return vk::Prior;
        case SDLK_PAGEDOWN: return vk::Next;
        case SDLK_END: return vk::End;
        case SDLK_HOME: return vk::Home;
        case SDLK_LEFT: return vk::Left;
        case SDLK_UP: return vk::Up;
        case SDLK_RIGHT: return vk::Right;
        case SDLK_DOWN: return vk::Down;
        case SDLK_INSERT: return vk::Insert;
        case SDLK_DELETE: return vk::Delete;
        default: return 0;
    }
}

}  // namespace tavro::platform
