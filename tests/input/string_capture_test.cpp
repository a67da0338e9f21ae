// Typed text with a caret: what queued characters and editing keys do to the captured text
// when the frame's update applies them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "input/string_capture.hpp"
#include "platform/virtual_keys.hpp"

namespace tavro {
namespace {

namespace vk = platform::vk;

// Every helper here passes this same value as the third argument of queueEvent, and no test varies
// it.
constexpr std::uint32_t keyMessageParam = 1;

// Queues one Character event per byte. The cast through unsigned char makes a byte such as 0xE9
// arrive as 233, not as a sign-extended value near 0xFFFFFFFF.
void typeText(StringCapture& capture, std::string_view text) {
    for (char c : text) {
        capture.queueEvent(captureMessage::Character, static_cast<unsigned char>(c), keyMessageParam);
    }
}
// Queues a raw character code. The tests use it for control codes such as 8 (backspace) and 13 or
// 10 (return and line feed).
void typeCode(StringCapture& capture, std::uint32_t code) {
    capture.queueEvent(captureMessage::Character, code, keyMessageParam);
}
// Editing keys such as End, Delete, Home and the arrows arrive as KeyDown virtual keys. Backspace,
// in contrast, arrives as character 8.
void pressKey(StringCapture& capture, std::uint32_t virtualKey) {
    capture.queueEvent(captureMessage::KeyDown, virtualKey, keyMessageParam);
}

// The offset counts from 0, while the row and column count from 1. For example, offset 1 in "Xabc"
// is row 1, column 2. Bundling all three lets one EXPECT_EQ compare them and print them on
// failure.
struct Caret {
    std::uint32_t offset, row, column;
    bool operator==(const Caret&) const = default;
};
Caret caretOf(const StringCapture& capture) { return {capture.caret(), capture.caretRow(), capture.caretColumn()}; }
std::ostream& operator<<(std::ostream& out, const Caret& c) {
    return out << "offset " << c.offset << ", row " << c.row << ", column " << c.column;
}

// begin puts the caret at offset 0, so "X" lands in front of "abc". The caret then moves past it,
// to offset 1.
TEST(StringCapture, TypingInsertsAtTheCaretWhichStartsAtTheBeginning) {
    StringCapture capture;
    capture.begin("abc");
    typeText(capture, "X");
    EXPECT_EQ(capture.text(), "abc") << "nothing changes before the frame's update";
    capture.processQueue();
    EXPECT_EQ(capture.text(), "Xabc");
    EXPECT_EQ(caretOf(capture), (Caret{1, 1, 2}));
}

// All three ways of typing return leave a single '\n'. The caret ends after "ab\nc", at offset 4:
// row 2, column 2.
TEST(StringCapture, ReturnMakesALineBreakOnceWhetherItComesAs13OrAs13And10) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> returnCodes;
    } cases[] = {{"13", {13}}, {"13 then 10", {13, 10}}, {"10", {10}}};
    for (const auto& c : cases) {
        StringCapture capture;
        capture.begin("");
        typeText(capture, "ab");
        for (std::uint32_t code : c.returnCodes) typeCode(capture, code);
        typeText(capture, "c");
        capture.processQueue();
        EXPECT_EQ(capture.text(), "ab\nc") << c.what;
        EXPECT_EQ(caretOf(capture), (Caret{4, 2, 2})) << c.what;
    }
}

// Only 13 is ever typed, yet setting the action on 10 ends the capture too. So a typed 13 follows
// the action set on either code. End first moves the caret to offset 6, so "Al" is appended.
TEST(StringCapture, AReturnWhoseActionIsEndStopsTheCaptureAndDropsWhatFollowsInTheFrame) {
    const struct {
        const char* what;
        std::uint32_t actionCharacter;
    } cases[] = {{"action of 13", 13}, {"action of 10", 10}};
    for (const auto& c : cases) {
        StringCapture capture;
        capture.setCharacterAction(c.actionCharacter, characterAction::EndCapture);
        capture.begin("name: ");
        // Without End, "Al" would go in front of "name: ", because begin leaves the caret at 0.
        pressKey(capture, vk::End);
        typeText(capture, "Al");
        typeCode(capture, 13);
        typeText(capture, "ex");
        capture.processQueue();
        EXPECT_EQ(capture.text(), "name: Al") << c.what;
        EXPECT_FALSE(capture.capturing()) << c.what;
        typeText(capture, "more");
        capture.processQueue();
        EXPECT_EQ(capture.text(), "name: Al") << c.what << ": typing after the end is dropped";
    }
}

// Ignoring either 13 or 10 drops a typed 13 entirely, and capturing goes on.
TEST(StringCapture, AnIgnoredReturnOrLineFeedMakesNoLineBreak) {
    for (std::uint32_t ignored : {13u, 10u}) {
        StringCapture capture;
        capture.setCharacterAction(ignored, characterAction::Ignore);
        capture.begin("");
        typeText(capture, "a");
        typeCode(capture, 13);
        typeText(capture, "b");
        capture.processQueue();
        EXPECT_EQ(capture.text(), "ab") << "ignoring " << ignored;
        EXPECT_TRUE(capture.capturing());
    }
}

// Action values other than the three named ones, such as 7 and -1, behave like Ignore. A character
// set past 255 maps onto the same entry as its value modulo 256: 256 + 'k' is 'k', so "kayak"
// loses both k's. An EndCapture character is itself not inserted.
TEST(StringCapture, CharacterActionsInsertIgnoreOrEndAndOtherValuesIgnore) {
    const struct {
        std::uint32_t character;
        std::int32_t action;
        const char* typed;
        const char* expected;
        bool stillCapturing;
    } cases[] = {
        {' ', characterAction::Ignore, "a b c", "abc", true},
        {'x', characterAction::Insert, "axb", "axb", true},
        {'#', characterAction::EndCapture, "ab#cd", "ab", false},
        {'q', 7, "aqb", "ab", true},
        {'q', -1, "aqb", "ab", true},
        {256 + 'k', characterAction::Ignore, "kayak", "aya", true},  // taken modulo 256
        {0xE9, characterAction::Ignore, "caf\xE9", "caf", true},     // codes above 127 are their own
    };
    for (const auto& c : cases) {
        StringCapture capture;
        capture.setCharacterAction(c.character, c.action);
        capture.begin("");
        typeText(capture, c.typed);
        capture.processQueue();
        EXPECT_EQ(capture.text(), c.expected) << c.typed;
        EXPECT_EQ(capture.capturing(), c.stillCapturing) << c.typed;
    }
}

// Ending and beginning again keeps the table. characterActionOf reads back what setCharacterAction
// stored.
TEST(StringCapture, TheActionTableOutlivesACaptureAndAppliesToTheNext) {
    StringCapture capture;
    capture.setCharacterAction('-', characterAction::Ignore);
    capture.begin("");
    capture.end();
    capture.begin("");
    typeText(capture, "1-2");
    capture.processQueue();
    EXPECT_EQ(capture.text(), "12");
    EXPECT_EQ(capture.characterActionOf('-'), characterAction::Ignore);
}

// Backspace at offset 0 and Delete at offset 3 of "abc" leave both the text and the caret
// unchanged.
TEST(StringCapture, BackspaceAtTheStartAndDeleteAtTheEndChangeNothing) {
    StringCapture capture;
    capture.begin("abc");
    typeCode(capture, 8);
    capture.processQueue();
    EXPECT_EQ(capture.text(), "abc");
    EXPECT_EQ(capture.caret(), 0u);
    pressKey(capture, vk::End);
    pressKey(capture, vk::Delete);
    capture.processQueue();
    EXPECT_EQ(capture.text(), "abc");
    EXPECT_EQ(capture.caret(), 3u);
}

// The steps share one capture, and each is processed in its own frame, so each expectation depends
// on the steps before it. For example, down from offset 5 (row 2, column 2) lands on row 3, column
// 2, which is 8 + 1 = 9. End on the first line stops before its '\n' at 3, while End on the last
// line reaches the text's length, 10.
TEST(StringCapture, EditingKeysMoveTheCaretAndEraseAroundIt) {
    StringCapture capture;
    capture.begin("one\r\ntwo\nthree");
    ASSERT_EQ(capture.text(), "one\ntwo\nthree") << "\\r\\n becomes \\n";
    struct Step {
        const char* what;
        std::uint32_t message, code;
        const char* text;
        Caret caret;
    };
    const Step steps[] = {
        {"left at the start", captureMessage::KeyDown, vk::Left, "one\ntwo\nthree", {0, 1, 1}},
        {"end of the first line", captureMessage::KeyDown, vk::End, "one\ntwo\nthree", {3, 1, 4}},
        {"right over the line break", captureMessage::KeyDown, vk::Right, "one\ntwo\nthree", {4, 2, 1}},
        {"right", captureMessage::KeyDown, vk::Right, "one\ntwo\nthree", {5, 2, 2}},
        {"down to the same column", captureMessage::KeyDown, vk::Down, "one\ntwo\nthree", {9, 3, 2}},
        {"down from the last line stays on it", captureMessage::KeyDown, vk::Down, "one\ntwo\nthree", {9, 3, 2}},
        {"up", captureMessage::KeyDown, vk::Up, "one\ntwo\nthree", {5, 2, 2}},
        {"backspace", captureMessage::Character, 8, "one\nwo\nthree", {4, 2, 1}},
        {"backspace joins the lines", captureMessage::Character, 8, "onewo\nthree", {3, 1, 4}},
        {"delete", captureMessage::KeyDown, vk::Delete, "oneo\nthree", {3, 1, 4}},
        {"home", captureMessage::KeyDown, vk::Home, "oneo\nthree", {0, 1, 1}},
        {"up on the first line stays", captureMessage::KeyDown, vk::Up, "oneo\nthree", {0, 1, 1}},
        {"other keys do nothing", captureMessage::KeyDown, vk::Insert, "oneo\nthree", {0, 1, 1}},
        {"down at column 1", captureMessage::KeyDown, vk::Down, "oneo\nthree", {5, 2, 1}},
        {"end", captureMessage::KeyDown, vk::End, "oneo\nthree", {10, 2, 6}},
        {"right at the end", captureMessage::KeyDown, vk::Right, "oneo\nthree", {10, 2, 6}},
        {"home of the second line", captureMessage::KeyDown, vk::Home, "oneo\nthree", {5, 2, 1}},
    };
    // The first backspace at offset 5 removes 't' at offset 4. The second removes the '\n' at
    // offset 3, which joins the lines.
    for (const Step& s : steps) {
        capture.queueEvent(s.message, s.code, keyMessageParam);
        capture.processQueue();
        EXPECT_EQ(capture.text(), s.text) << s.what;
        EXPECT_EQ(caretOf(capture), s.caret) << s.what;
    }
}

// From offset 3 (column 4), down goes to "de". That line has no column 4, so the caret stops at
// offset 5, one before the end at 6. Up then keeps column 2, not the earlier column 4, giving
// offset 1.
TEST(StringCapture, UpAndDownKeepTheColumnOrStopOneBeforeTheEndOfAShorterLine) {
    StringCapture capture;
    capture.begin("abc\nde");
    capture.setCaretOffset(3);
    ASSERT_EQ(caretOf(capture), (Caret{3, 1, 4}));
    pressKey(capture, vk::Down);
    capture.processQueue();
    EXPECT_EQ(caretOf(capture), (Caret{5, 2, 2}));
    pressKey(capture, vk::Up);
    capture.processQueue();
    EXPECT_EQ(caretOf(capture), (Caret{1, 1, 2}));
}

// Any offset at or past the length clamps to the length minus 1: 100 or 3 on "abc" gives 2. Empty
// text gives 0. The End key, by contrast, can reach the length itself.
TEST(StringCapture, CaretOffsetsAtOrPastTheEndStopBeforeTheLastCharacter) {
    const struct {
        const char* text;
        std::uint32_t offset, expected;
    } cases[] = {{"abc", 100, 2}, {"abc", 3, 2}, {"abc", 2, 2}, {"abc", 0, 0}, {"", 0, 0}, {"", 5, 0}};
    for (const auto& c : cases) {
        StringCapture capture;
        capture.begin(c.text);
        capture.setCaretOffset(c.offset);
        EXPECT_EQ(capture.caret(), c.expected) << '"' << c.text << "\" offset " << c.offset;
    }
}

// On the first line, column 4 is its end (offset 3), and any further column gives one before the
// break. For example, column 9 gives 2. Rows past the last are clamped: row 9 column 2 is row 3
// column 2, which is 7 + 1 = 8. A column of 0xFFFFFFFF still clamps to 2 rather than wrapping to a
// small offset.
TEST(StringCapture, CaretFromRowAndColumn) {
    const struct {
        const char* text;
        std::uint32_t row, column, expected;
    } cases[] = {
        {"abc\nde\nfgh", 1, 1, 0},
        {"abc\nde\nfgh", 1, 3, 2},
        {"abc\nde\nfgh", 1, 4, 3},    // just past the line: its end
        {"abc\nde\nfgh", 1, 9, 2},    // further: one before the line break
        {"abc\nde\nfgh", 2, 2, 5},
        {"abc\nde\nfgh", 3, 1, 7},
        {"abc\nde\nfgh", 3, 4, 10},   // the end of the text
        {"abc\nde\nfgh", 3, 5, 9},    // past it: one before the end
        {"abc\nde\nfgh", 9, 2, 8},    // rows past the last mean the last
        {"abc\nde\nfgh", 0, 2, 1},    // row 0 is the first
        {"abc\nde\nfgh", 2, 0, 4},    // column 0 is the line start
        {"abc\n\nfgh", 2, 3, 3},      // an empty line: one before its line break
        {"\nabc", 1, 2, 0},           // an empty first line: the start
        {"", 1, 1, 0},
        {"", 4, 7, 0},
        {"abc", 1, 0xFFFFFFFF, 2},
    };
    for (const auto& c : cases) {
        StringCapture capture;
        capture.begin(c.text);
        capture.setCaretPosition(c.row, c.column);
        EXPECT_EQ(capture.caret(), c.expected) << "row " << c.row << " column " << c.column << " of \"" << c.text
                                               << '"';
    }
}

// Events queued before begin never reach the text. The text stays readable after end, until the
// next begin replaces it.
TEST(StringCapture, EventsWhileIdleAreDroppedAndTheTextStaysUntilTheNextBegin) {
    StringCapture capture;
    typeText(capture, "lost");
    capture.begin("kept");
    capture.processQueue();
    EXPECT_EQ(capture.text(), "kept");
    pressKey(capture, vk::End);
    typeText(capture, "!");
    capture.end();
    capture.processQueue();
    EXPECT_EQ(capture.text(), "kept") << "an end before the update drops what was queued";
    EXPECT_FALSE(capture.capturing());
    capture.begin("");
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(capture.capturing());
}

// The lone \r does not add a row, yet the column restarts after it: offset 4 ('d') is row 1,
// column 2. Home therefore goes to 3, just after the \r. After two Lefts to offset 1, End stops at
// 2, the \r itself.
TEST(StringCapture, AColumnCountsFromTheLastLineBreakOfEitherKind) {
    StringCapture capture;
    capture.begin("ab\rcd");  // a lone \r stays in the text
    capture.setCaretOffset(4);
    EXPECT_EQ(caretOf(capture), (Caret{4, 1, 2}));
    pressKey(capture, vk::Home);
    capture.processQueue();
    EXPECT_EQ(capture.caret(), 3u);
    pressKey(capture, vk::Left);
    pressKey(capture, vk::Left);
    pressKey(capture, vk::End);
    capture.processQueue();
    EXPECT_EQ(capture.caret(), 2u);
}

}  // namespace
}  // namespace tavro
