// The display-mode list: which scanned modes it keeps, and what the commands do before
// TAVRO INIT has made it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/display_modes.hpp"
#include "host/commands/window_commands.hpp"
#include "platform/dialog.hpp"
#include "window_test_support.hpp"

namespace tavro {
namespace {

using platform::DisplayModeDesc;

// Builds one record; per defaults to 1, so mode(1280, 720, 60) is 60/1 and mode(1280, 720, 59940,
// 1000) a fractional rate, with the format fixed to platform::displayModeFormat.
DisplayModeDesc mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz, std::uint32_t per = 1) {
    DisplayModeDesc d;
    d.width = w;
    d.height = h;
    d.refreshNumerator = hz;
    d.refreshDenominator = per;
    d.format = platform::displayModeFormat;
    return d;
}

TEST(DisplayModeList, FirstModeOfEachSizeIsKeptInListedOrder) {
    std::vector<DisplayModeDesc> list;
    const std::vector<DisplayModeDesc> output = {mode(1280, 720, 60), mode(1280, 720, 59940, 1000),
                                                 mode(1280, 1024, 60), mode(720, 1280, 60)};
    // Four entries give three records: the second 1280 x 720 repeats a size already kept and is
    // dropped, whatever its refresh rate.
    appendDisplayModes(list, output);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].width, 1280u);
    EXPECT_EQ(list[0].height, 720u);
    EXPECT_EQ(list[0].refreshNumerator, 60u) << "the first of two refresh rates is kept";
    EXPECT_EQ(list[1].height, 1024u);
    EXPECT_EQ(list[2].width, 720u) << "width and height swapped is another size";

    // Appending the same scan again finds every size present, so the list is unchanged.
    appendDisplayModes(list, output);
    EXPECT_EQ(list.size(), 3u) << "a second scan adds nothing";

    // 640 x 480 is new and goes to the end; 1280 x 720 at 50 is dropped, leaving record 0 at 60.
    appendDisplayModes(list, std::vector<DisplayModeDesc>{mode(640, 480, 75), mode(1280, 720, 50)});
    ASSERT_EQ(list.size(), 4u) << "a new size is appended, the old records stay";
    EXPECT_EQ(list[3].width, 640u);
    EXPECT_EQ(list[0].refreshNumerator, 60u);
}

// ---- before TAVRO INIT (fresh processes) ----

TEST(BeforeInitDeathTest, WindowCommandsAnswerZeroAndDoNothing) {
    // While no engine exists every window getter answers 0 and every setter returns without
    // effect; index 0 of the empty mode list also gives 0.
    EXPECT_IN_FRESH_PROCESS([](testing::Checks& c) {
        using namespace host;
        tavroSetWindowSize(300, 200);
        tavroSetWindowClientSize(300, 200);
        tavroSetWindowPosition(5, 5);
        tavroSetWindowCaption("nothing");
        tavroSetWindowStyle(0x80000000);
        tavroScanForDisplayModes();  // nothing to ask yet; must not fail
        const std::pair<const char*, std::uint32_t> values[] = {
            {"window width", tavroGetWindowWidth()},
            {"window height", tavroGetWindowHeight()},
            {"client width", tavroGetWindowClientWidth()},
            {"client height", tavroGetWindowClientHeight()},
            {"screen width", tavroGetScreenWidth()},
            {"screen height", tavroGetScreenHeight()},
            {"fullscreen", tavroIsFullscreenMode()},
            {"mode count", tavroGetDisplayModeCount()},
            {"mode width", tavroGetDisplayModeWidth(0)},
            {"mode height", tavroGetDisplayModeHeight(0)},
        };
        for (auto [name, value] : values) c.expectEq(value, 0u, name);
        c.expect(windowTable().empty(), "no window was opened");
    });
}

TEST(BeforeInitDeathTest, IsValidDisplayModeIsFatal) {
    // Unlike the getters, this command ends the process with exit code 1; the pattern is a regular
    // expression, so the parentheses are escaped and both lines of the message must appear.
    EXPECT_EXIT(host::tavroIsValidDisplayMode(640, 480), ::testing::ExitedWithCode(1),
                "Vorrin engine not yet initialized\nGetDisplayModes\\(\\) cannot be called until the Vorrin engine "
                "has been initialized!");
}

TEST(BeforeInitDeathTest, SetDisplayModeIsFatal) {
    // Only the second line is matched here, since the death-test pattern need only be found in
    // stderr, not equal it.
    EXPECT_EXIT(host::tavroSetDisplayMode(640, 480, 0), ::testing::ExitedWithCode(1),
                "GetDisplayModes\\(\\) cannot be called until the Vorrin engine has been initialized!");
}

}  // namespace
}  // namespace tavro
