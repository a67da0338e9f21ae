// Text typed into the render window through the X server, captured with its editing keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/engine.hpp"
#include "host/commands/input_commands.hpp"
#include "input_window_support.hpp"

namespace tavro {
namespace {

using namespace host;
using testing::capturedString;
using testing::syncFrame;
using testing::syncUntil;
using testing::xdotool;

// Each test needs xdotool and a focused engine window. SetUp sets the capture action of Backspace,
// line feed, Return, space and q back to 0, undoing what the Return test sets, so the tests pass
// in any order.
class TypingThroughTheXServer : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_XDOTOOL();
        testing::ensureFocusedEngine();
        for (std::uint32_t c : {8u, 10u, 13u, 32u, std::uint32_t{'q'}}) tavroSetCaptureCharacterAction(c, 0);
    }
    // A test skipped by REQUIRE_XDOTOOL stops in SetUp before the engine is focused, so only tests
    // that ran end a capture.
    void TearDown() override {
        if (!IsSkipped()) tavroEndStringCapture();
    }
};

// This is the caret as the capture reports it: rows and columns count from 1 and the offset from
// 0, so after typing "abcd" it is offset 4, row 1, column 5.
struct Caret {
    std::uint32_t offset, row, column;
    bool operator==(const Caret&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Caret& c) {
    return out << "offset " << c.offset << ", row " << c.row << ", column " << c.column;
}
Caret caret() { return {tavroGetCaptureCaretOffset(), tavroGetCaptureCaretRow(), tavroGetCaptureCaretColumn()}; }

// Typed keys reach the capture only as frames run, so this waits through frames until the text
// matches and returns whether it did.
bool textBecomes(const std::string& expected) {
    return syncUntil([&] { return capturedString() == expected; });
}

TEST_F(TypingThroughTheXServer, TypedTextIsEditedWithBackspaceDeleteArrowsHomeAndEnd) {
    tavroBeginStringCapture("");
    ASSERT_TRUE(xdotool("type --delay 15 'abcd'"));
    EXPECT_TRUE(textBecomes("abcd")) << capturedString();
    EXPECT_EQ(caret(), (Caret{4, 1, 5}));

    // Backspace removes d, the two Lefts put the caret before b and Delete removes b, leaving "ac"
    // with the caret at offset 1, column 2.
    ASSERT_TRUE(xdotool("key --delay 15 BackSpace Left Left Delete"));
    EXPECT_TRUE(textBecomes("ac")) << capturedString();
    EXPECT_EQ(caret(), (Caret{1, 1, 2}));

    ASSERT_TRUE(xdotool("key Home type X"));
    EXPECT_TRUE(textBecomes("Xac")) << capturedString();
    ASSERT_TRUE(xdotool("key End type --delay 15 'Y!'"));
    EXPECT_TRUE(textBecomes("XacY!")) << capturedString();

    ASSERT_TRUE(xdotool("key Return type --delay 15 'zz'"));
    EXPECT_TRUE(textBecomes("XacY!\nzz")) << capturedString();
    EXPECT_EQ(caret(), (Caret{8, 2, 3}));
    // Up keeps column 3; the column of two steps right is past the end of the second line.
    ASSERT_TRUE(xdotool("key --delay 15 Up Right Right Down"));
    // Row 2 starts at offset 6, after "XacY!\n", so Down lands on column 2 of "zz", offset 7.
    // syncUntil is needed because arrows change no text to wait for.
    EXPECT_TRUE(syncUntil([] { return caret() == Caret{7, 2, 2}; })) << caret();
    EXPECT_EQ(tavroGetCapturedStringLength(), 8u);
    EXPECT_EQ(tavroIsCapturingString(), 1);
}

// Return's action 2 ends the capture and action 1 drops space and q. The caret then reads offset 6
// at row 2, column 1, because the text keeps "\r\n" as one "\n", as the expected text shows.
TEST_F(TypingThroughTheXServer, ReturnSetToEndTheCaptureEndsItAndIgnoredCharactersNeverAppear) {
    tavroSetCaptureCharacterAction(13, 2);
    tavroSetCaptureCharacterAction(' ', 1);
    tavroSetCaptureCharacterAction('q', 1);
    tavroBeginStringCapture("name:\r\n");
    tavroSetCaptureCaretPosition(2, 1);
    ASSERT_EQ(tavroGetCaptureCaretOffset(), 6u);
    ASSERT_TRUE(xdotool("type --delay 15 'quick brown'"));
    EXPECT_TRUE(textBecomes("name:\nuickbrown")) << capturedString();

    ASSERT_TRUE(xdotool("key Return type --delay 15 'fox'"));
    EXPECT_TRUE(syncUntil([] { return tavroIsCapturingString() == 0; }));
    for (int frame = 0; frame < 20; ++frame) syncFrame();
    EXPECT_EQ(capturedString(), "name:\nuickbrown") << "Return ends the capture and is not inserted, nor is what follows";
}

TEST_F(TypingThroughTheXServer, NothingTypedWhileNoCaptureRunsReachesTheText) {
    tavroBeginStringCapture("kept");
    tavroEndStringCapture();
    ASSERT_TRUE(xdotool("type --delay 15 'lost'"));
    for (int frame = 0; frame < 20; ++frame) syncFrame();
    tavroBeginStringCapture("kept");
    ASSERT_TRUE(xdotool("type m"));
    EXPECT_TRUE(textBecomes("mkept")) << capturedString();
}

// Characters come to the window as UTF-8 text; the capture takes those with a code up to
// 0xFF as that byte.
TEST_F(TypingThroughTheXServer, TextEventsBecomeOneByteCharacters) {
    tavroBeginStringCapture("");
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = engine().windowHandle;
    // The literal is split so that b is not read as one more hex digit of \xAC.
    std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC" "b");  // a, e acute, the euro sign, b
    SDL_PushEvent(&text);
    EXPECT_TRUE(textBecomes("a\xE9" "b")) << capturedString();
}

}  // namespace
}  // namespace tavro
