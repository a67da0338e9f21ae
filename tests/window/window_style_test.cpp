// Style bits from flags, what of them the native window shows, and the outer size that
// gives a wanted client area.
#include <gtest/gtest.h>

#include "engine/render_window.hpp"
#include "host/commands/window_commands.hpp"

namespace tavro {
namespace {

struct StyleCase {
    std::uint32_t visible, caption, border, sizingBorder, systemMenu, maximizeBox, minimizeBox;
    std::uint32_t expected;
    const char* why;
};

TEST(BuildWindowStyle, FlagsGiveTheStyleBits) {
    const StyleCase cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0x80000000, "no caption and no border: popup"},
        {1, 0, 0, 0, 0, 0, 0, 0x90000000, "visible popup"},
        {1, 1, 0, 0, 1, 1, 1, 0x10CB0000, "caption with system menu and both boxes"},
        {0, 0, 1, 1, 0, 0, 0, 0x00840000, "sizing border"},
        {0, 0, 1, 0, 0, 0, 0, 0x00800000, "thin border"},
        {0, 0, 2, 1, 0, 0, 0, 0x00000000, "border 2 is not a popup but no border either"},
        {0, 1, 0, 0, 0, 1, 1, 0x00C00000, "boxes need the system menu"},
        {0, 2, 0, 0, 0, 0, 0, 0x00000000, "caption counts only as 1"},
        {2, 1, 1, 1, 1, 0, 1, 0x00CE0000, "visible counts only as 1"},
        {1, 1, 1, 1, 1, 1, 1, 0x10CF0000, "everything"},
    };
    for (const StyleCase& c : cases) {
        EXPECT_EQ(host::tavroBuildWindowStyle(c.visible, c.caption, c.border, c.sizingBorder, c.systemMenu,
                                              c.maximizeBox, c.minimizeBox),
                  c.expected)
            << c.why;
    }
}

TEST(NativeStyle, FrameBitsGiveAFrameThickFrameSizesAndVisibleShows) {
    struct Case {
        std::uint32_t style;
        bool bordered, resizable, visible;
    };
    const Case cases[] = {
        {windowStyle::Default, true, true, true},
        {0x80000000, false, false, false},
        {0x90000000, false, false, true},
        {0x00800000, true, false, false},
        {0x00C00000, true, false, false},
        {0x00840000, true, true, false},
        {0x80800000, true, false, false},  // a popup may still have a border
    };
    for (const Case& c : cases) {
        NativeStyle n = nativeStyleOf(c.style);
        EXPECT_EQ(n.bordered, c.bordered) << std::hex << c.style;
        EXPECT_EQ(n.resizable, c.resizable) << std::hex << c.style;
        EXPECT_EQ(n.visible, c.visible) << std::hex << c.style;
    }
}

TEST(ClientSize, OuterSizeKeepsTheFrameTheWindowHas) {
    struct Case {
        platform::WindowRect client, outer;
        int width, height;
        WindowSize expected;
    };
    const Case cases[] = {
        // An 8-pixel frame on each side and a 31-pixel title bar around 800 x 600.
        {{0, 0, 800, 600}, {100, 100, 916, 747}, 640, 480, {656, 527}},
        // No frame (a bare X server).
        {{0, 0, 800, 600}, {10, 20, 810, 620}, 640, 480, {640, 480}},
        // Windows off the left of the screen measure the same.
        {{0, 0, 320, 200}, {-50, -30, 274, 201}, 1024, 768, {1028, 799}},
    };
    for (const Case& c : cases) {
        WindowSize outer = outerSizeForClient(c.client, c.outer, c.width, c.height);
        EXPECT_EQ(outer.width, c.expected.width);
        EXPECT_EQ(outer.height, c.expected.height);
    }
}

}  // namespace
}  // namespace tavro
