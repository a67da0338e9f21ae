/*
 * Translates SDL scancodes into the engine's scan codes from one constant list. scanCodeTable
 * exposes the list itself for callers that walk every mapping. scanCodeFromSdl reads a table
 * indexed by SDL scancode, which lookup() builds from the list on first use. Any SDL scancode not
 * in the list, and any value outside SDL's range, yields 0, the code for no key.
 */
#include "platform/scan_codes.hpp"

#include <SDL.h>

#include <array>

namespace tavro::platform {
namespace {

// Each entry pairs one SDL scancode with one scan code. Several SDL scancodes may share a scan
// code, as the two mute keys and the two backslash keys do. readKeyboardState walks this list and
// ORs the states of both keys into the one byte, while lookup() maps each of them to it. If an SDL
// scancode were listed twice, the later entry would win in lookup().
constexpr ScanCodeMapping mappings[] = {
    {SDL_SCANCODE_ESCAPE, scan::Escape},
    {SDL_SCANCODE_1, scan::Digit1}, {SDL_SCANCODE_2, scan::Digit2}, {SDL_SCANCODE_3, scan::Digit3},
    {SDL_SCANCODE_4, scan::Digit4}, {SDL_SCANCODE_5, scan::Digit5}, {SDL_SCANCODE_6, scan::Digit6},
    {SDL_SCANCODE_7, scan::Digit7}, {SDL_SCANCODE_8, scan::Digit8}, {SDL_SCANCODE_9, scan::Digit9},
    {SDL_SCANCODE_0, scan::Digit0}, {SDL_SCANCODE_MINUS, scan::Minus}, {SDL_SCANCODE_EQUALS, scan::Equals},
    {SDL_SCANCODE_BACKSPACE, scan::Back}, {SDL_SCANCODE_TAB, scan::Tab},

    {SDL_SCANCODE_Q, scan::Q}, {SDL_SCANCODE_W, scan::W}, {SDL_SCANCODE_E, scan::E}, {SDL_SCANCODE_R, scan::R},
    {SDL_SCANCODE_T, scan::T}, {SDL_SCANCODE_Y, scan::Y}, {SDL_SCANCODE_U, scan::U}, {SDL_SCANCODE_I, scan::I},
    {SDL_SCANCODE_O, scan::O}, {SDL_SCANCODE_P, scan::P}, {SDL_SCANCODE_LEFTBRACKET, scan::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, scan::RightBracket}, {SDL_SCANCODE_RETURN, scan::Return},
    {SDL_SCANCODE_LCTRL, scan::LeftControl},

    {SDL_SCANCODE_A, scan::A}, {SDL_SCANCODE_S, scan::S}, {SDL_SCANCODE_D, scan::D}, {SDL_SCANCODE_F, scan::F},
    {SDL_SCANCODE_G, scan::G}, {SDL_SCANCODE_H, scan::H}, {SDL_SCANCODE_J, scan::J}, {SDL_SCANCODE_K, scan::K},
    {SDL_SCANCODE_L, scan::L}, {SDL_SCANCODE_SEMICOLON, scan::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, scan::Apostrophe}, {SDL_SCANCODE_GRAVE, scan::Grave},
    {SDL_SCANCODE_LSHIFT, scan::LeftShift}, {SDL_SCANCODE_BACKSLASH, scan::Backslash},
    // ISO keyboards' key left of Return: the same key as the US backslash.
    {SDL_SCANCODE_NONUSHASH, scan::Backslash},

    {SDL_SCANCODE_Z, scan::Z}, {SDL_SCANCODE_X, scan::X}, {SDL_SCANCODE_C, scan::C}, {SDL_SCANCODE_V, scan::V},
    {SDL_SCANCODE_B, scan::B}, {SDL_SCANCODE_N, scan::N}, {SDL_SCANCODE_M, scan::M},
    {SDL_SCANCODE_COMMA, scan::Comma}, {SDL_SCANCODE_PERIOD, scan::Period}, {SDL_SCANCODE_SLASH, scan::Slash},
    {SDL_SCANCODE_RSHIFT, scan::RightShift}, {SDL_SCANCODE_KP_MULTIPLY, scan::Multiply},
    {SDL_SCANCODE_LALT, scan::LeftAlt}, {SDL_SCANCODE_SPACE, scan::Space},
    {SDL_SCANCODE_CAPSLOCK, scan::CapsLock},

    {SDL_SCANCODE_F1, scan::F1}, {SDL_SCANCODE_F2, scan::F2}, {SDL_SCANCODE_F3, scan::F3},
    {SDL_SCANCODE_F4, scan::F4}, {SDL_SCANCODE_F5, scan::F5}, {SDL_SCANCODE_F6, scan::F6},
    {SDL_SCANCODE_F7, scan::F7}, {SDL_SCANCODE_F8, scan::F8}, {SDL_SCANCODE_F9, scan::F9},
    {SDL_SCANCODE_F10, scan::F10}, {SDL_SCANCODE_F11, scan::F11}, {SDL_SCANCODE_F12, scan::F12},
    {SDL_SCANCODE_F13, scan::F13}, {SDL_SCANCODE_F14, scan::F14}, {SDL_SCANCODE_F15, scan::F15},
    {SDL_SCANCODE_NUMLOCKCLEAR, scan::NumLock}, {SDL_SCANCODE_SCROLLLOCK, scan::ScrollLock},

    {SDL_SCANCODE_KP_7, scan::Numpad7}, {SDL_SCANCODE_KP_8, scan::Numpad8}, {SDL_SCANCODE_KP_9, scan::Numpad9},
    {SDL_SCANCODE_KP_MINUS, scan::Subtract}, {SDL_SCANCODE_KP_4, scan::Numpad4},
    {SDL_SCANCODE_KP_5, scan::Numpad5}, {SDL_SCANCODE_KP_6, scan::Numpad6}, {SDL_SCANCODE_KP_PLUS, scan::Add},
    {SDL_SCANCODE_KP_1, scan::Numpad1}, {SDL_SCANCODE_KP_2, scan::Numpad2}, {SDL_SCANCODE_KP_3, scan::Numpad3},
    {SDL_SCANCODE_KP_0, scan::Numpad0}, {SDL_SCANCODE_KP_PERIOD, scan::Decimal},
    {SDL_SCANCODE_KP_EQUALS, scan::NumpadEquals}, {SDL_SCANCODE_KP_ENTER, scan::NumpadEnter},
    {SDL_SCANCODE_KP_DIVIDE, scan::Divide},
    // The Brazilian keypad's separator.
    {SDL_SCANCODE_KP_COMMA, scan::AbntC2},

    // The extra key of ISO keyboards, between left Shift and Z.
    {SDL_SCANCODE_NONUSBACKSLASH, scan::Oem102},
    {SDL_SCANCODE_INTERNATIONAL1, scan::AbntC1}, {SDL_SCANCODE_INTERNATIONAL2, scan::Kana},
    {SDL_SCANCODE_INTERNATIONAL3, scan::Yen}, {SDL_SCANCODE_INTERNATIONAL4, scan::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, scan::NoConvert},

    {SDL_SCANCODE_RCTRL, scan::RightControl}, {SDL_SCANCODE_RALT, scan::RightAlt},
    {SDL_SCANCODE_PRINTSCREEN, scan::SysRq}, {SDL_SCANCODE_PAUSE, scan::Pause},
    {SDL_SCANCODE_HOME, scan::Home}, {SDL_SCANCODE_UP, scan::Up}, {SDL_SCANCODE_PAGEUP, scan::PageUp},
    {SDL_SCANCODE_LEFT, scan::Left}, {SDL_SCANCODE_RIGHT, scan::Right}, {SDL_SCANCODE_END, scan::End},
    {SDL_SCANCODE_DOWN, scan::Down}, {SDL_SCANCODE_PAGEDOWN, scan::PageDown},
    {SDL_SCANCODE_INSERT, scan::Insert}, {SDL_SCANCODE_DELETE, scan::Delete},
    {SDL_SCANCODE_LGUI, scan::LeftWindows}, {SDL_SCANCODE_RGUI, scan::RightWindows},
    {SDL_SCANCODE_APPLICATION, scan::Apps},

    {SDL_SCANCODE_POWER, scan::Power}, {SDL_SCANCODE_SLEEP, scan::Sleep},
    // Media keys: SDL has two names for the mute key.
    {SDL_SCANCODE_MUTE, scan::Mute}, {SDL_SCANCODE_AUDIOMUTE, scan::Mute},
    {SDL_SCANCODE_VOLUMEDOWN, scan::VolumeDown}, {SDL_SCANCODE_VOLUMEUP, scan::VolumeUp},
    {SDL_SCANCODE_AUDIOPREV, scan::PreviousTrack}, {SDL_SCANCODE_AUDIONEXT, scan::NextTrack},
    {SDL_SCANCODE_AUDIOPLAY, scan::PlayPause}, {SDL_SCANCODE_AUDIOSTOP, scan::MediaStop},
    {SDL_SCANCODE_MEDIASELECT, scan::MediaSelect}, {SDL_SCANCODE_CALCULATOR, scan::Calculator},
    {SDL_SCANCODE_COMPUTER, scan::MyComputer}, {SDL_SCANCODE_MAIL, scan::Mail},
    {SDL_SCANCODE_AC_HOME, scan::WebHome}, {SDL_SCANCODE_AC_SEARCH, scan::WebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, scan::WebFavorites}, {SDL_SCANCODE_AC_REFRESH, scan::WebRefresh},
    {SDL_SCANCODE_AC_STOP, scan::WebStop}, {SDL_SCANCODE_AC_FORWARD, scan::WebForward},
    {SDL_SCANCODE_AC_BACK, scan::WebBack},
};

// Indexed by SDL scancode, built once from the list above.
const std::array<std::uint8_t, SDL_NUM_SCANCODES>& lookup() {
    // The function-local static is built once, on the first call, and C++ guarantees that this
    // initialization runs exactly once even with concurrent callers.
    static const std::array<std::uint8_t, SDL_NUM_SCANCODES> table = [] {
        // The table starts zero-filled, so each SDL scancode absent from the list stays 0.
        std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
        // Every SDL_SCANCODE constant is below SDL_NUM_SCANCODES, so the index stays in range;
        // SDL_SCANCODE_A, for example, sets its slot to 0x1E.
        for (const ScanCodeMapping& m : mappings) t[static_cast<std::size_t>(m.sdlScancode)] = m.scanCode;
        return t;
    }();
    return table;
}

}  // namespace

// The span covers the whole static array in list order, so it stays valid for the life of the
// program.
std::span<const ScanCodeMapping> scanCodeTable() { return mappings; }

std::uint8_t scanCodeFromSdl(int sdlScancode) {
    // Out-of-range input gives 0, the same answer as a key with no mapping, so callers cannot tell
    // the two apart.
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    // Both SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH return 0x2B here.
    return lookup()[static_cast<std::size_t>(sdlScancode)];
}

}  // namespace tavro::platform
