// Where SDL's scancodes fall among the scan codes host programs use as key codes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/scan_codes.hpp"

namespace tavro {
namespace {

using platform::scanCodeFromSdl;
namespace scan = platform::scan;

// Extended keys carry 0x80 over the code of their plain twin. Keypad Enter is 0x9C against
// Return's 0x1C, right Ctrl 0x9D against left Ctrl's 0x1D, and right Alt 0xB8 against left Alt's
// 0x38.
TEST(ScanCodeTable, KnownKeysHaveTheirCodes) {
    const struct {
        SDL_Scancode sdl;
        std::uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_1, 0x02},          {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},        {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_LCTRL, 0x1D},      {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_GRAVE, 0x29},       {SDL_SCANCODE_LSHIFT, 0x2A},     {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_Z, 0x2C},           {SDL_SCANCODE_SLASH, 0x35},      {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},       {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},    {SDL_SCANCODE_F1, 0x3B},         {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_PLUS, 0x4E},    {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_PERIOD, 0x53},   {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_KP_ENTER, 0x9C},   {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},   {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_PAUSE, 0xC5},       {SDL_SCANCODE_HOME, 0xC7},       {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9},      {SDL_SCANCODE_LEFT, 0xCB},       {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_END, 0xCF},         {SDL_SCANCODE_DOWN, 0xD0},       {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2},      {SDL_SCANCODE_DELETE, 0xD3},     {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC},        {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_MUTE, 0xA0},
    };
    for (const auto& c : cases) {
        // Both sides go through int so a failure prints numbers rather than byte characters,
        // labelled with SDL's name for the key.
        EXPECT_EQ(int(scanCodeFromSdl(c.sdl)), int(c.code)) << SDL_GetScancodeName(c.sdl);
    }
}

TEST(ScanCodeTable, LettersFollowTheRowsOfTheKeyboard) {
    const struct {
        const char* row;
        std::uint8_t first;
    } rows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    for (const auto& r : rows) {
        for (int i = 0; r.row[i]; ++i) {
            // SDL's letter scancodes run from A to Z in order, so 'W' is SDL_SCANCODE_A + 22 and
            // expects 0x10 + 1 = 0x11.
            const int sdl = SDL_SCANCODE_A + (r.row[i] - 'A');
            EXPECT_EQ(int(scanCodeFromSdl(sdl)), r.first + i) << r.row[i];
        }
    }
}

// The keys of a full-size ISO keyboard.
std::vector<int> standardKeyboard() {
    std::vector<int> keys;
    for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_0; ++k) keys.push_back(k);  // letters and digits
    // Return through Slash are 17 scancodes. The non-US hash key is left out because it shares
    // backslash's code, as a later test checks.
    for (int k = SDL_SCANCODE_RETURN; k <= SDL_SCANCODE_SLASH; ++k) {
        if (k != SDL_SCANCODE_NONUSHASH) keys.push_back(k);
    }
    for (int k = SDL_SCANCODE_CAPSLOCK; k <= SDL_SCANCODE_KP_PERIOD; ++k) keys.push_back(k);  // F keys to keypad
    keys.push_back(SDL_SCANCODE_NONUSBACKSLASH);
    keys.push_back(SDL_SCANCODE_APPLICATION);
    for (int k = SDL_SCANCODE_LCTRL; k <= SDL_SCANCODE_RGUI; ++k) keys.push_back(k);
    return keys;
}

TEST(ScanCodeTable, EveryKeyOfAStandardKeyboardHasACodeOfItsOwn) {
    const std::vector<int> keys = standardKeyboard();
    // 36 letters and digits, 16 keys from Return to Slash, 43 from Caps Lock to keypad period, two
    // single keys and 8 modifiers make 105.
    EXPECT_EQ(keys.size(), 105u);
    // Each code maps to the name of the first key seen with it, so a duplicate message names both
    // keys.
    std::map<int, std::string> owners;
    for (int key : keys) {
        const int code = scanCodeFromSdl(key);
        EXPECT_NE(code, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
        const auto [it, fresh] = owners.emplace(code, SDL_GetScancodeName(static_cast<SDL_Scancode>(key)));
        // A zero code is already reported by EXPECT_NE, so it is not reported again as shared.
        EXPECT_TRUE(fresh || code == 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(key)) << " shares "
                                        << code << " with " << it->second;
    }
}

TEST(ScanCodeTable, OnlyTwoNamesOfOneKeyShareACodeAndTheLookupAgreesWithTheTable) {
    std::map<int, std::set<int>> sdlByCode;
    // Every row must have a non-zero code, and the lookup must give that row's code. This fails if
    // two rows give one SDL scancode different codes.
    for (const platform::ScanCodeMapping& m : platform::scanCodeTable()) {
        EXPECT_NE(m.scanCode, 0) << m.sdlScancode;
        EXPECT_EQ(scanCodeFromSdl(m.sdlScancode), m.scanCode) << m.sdlScancode;
        sdlByCode[m.scanCode].insert(m.sdlScancode);
    }
    std::map<int, std::set<int>> shared;
    for (const auto& [code, names] : sdlByCode) {
        // Keeps only codes reached from more than one SDL scancode.
        if (names.size() > 1) shared[code] = names;
    }
    const std::map<int, std::set<int>> expected = {
        {scan::Backslash, {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}},
        {scan::Mute, {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE}},
    };
    EXPECT_EQ(shared, expected);
}

TEST(ScanCodeTable, UnknownAndOutOfRangeScancodesHaveNoCode) {
    // Covers the unknown scancode, negative values, a defined key with no code, the end of SDL's
    // range and a value beyond it. Each must give 0, the value for no code.
    for (int sdl : {int(SDL_SCANCODE_UNKNOWN), -1, -100000, int(SDL_SCANCODE_WWW), int(SDL_NUM_SCANCODES), 100000}) {
        EXPECT_EQ(scanCodeFromSdl(sdl), 0) << sdl;
    }
}

}  // namespace
}  // namespace tavro
