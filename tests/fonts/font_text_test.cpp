// Fonts cut from grid pictures built in memory: slots, trimming, the "?" fallback, and the
// measuring and printing of newlines, CR-LF pairs, tabs and colour tags.
#include <gtest/gtest.h>

#include <string>

#include "image/pixel_map.hpp"
#include "overlay/font.hpp"

namespace tavro {
// Sizes read as "w x h" in failures.
inline void PrintTo(const TextSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }
}  // namespace tavro

namespace tavro::testing {
namespace {

// A 16 x 16 grid of 16 x 16 cells shaped like the engine's atlas: every printable cell
// (codes 33..255 except the ones listed empty) holds a white block whose width is
// 2 + code % 7 after trimming, one pixel in from the cell's left edge, 16 rows high.
constexpr std::uint32_t cell = 16;
// Codes up to 32, plus 129 and 160, are left transparent. The loaded font still gives space an
// 8-wide glyph from the space width.
bool blankCell(std::uint32_t code) { return code <= 32 || code == 129 || code == 160; }
// Widths run from 2 to 8. 'A' is 65 and 65 % 7 = 2, so its block is 4 pixels; 'i' is 105 and 105 %
// 7 = 0, so its block is 2.
std::uint32_t blockWidth(std::uint32_t code) { return 2 + code % 7; }

// A code's cell sits at column code % 16 and row code / 16. The block starts one pixel in, so
// trimming must cut columns on the left as well as on the right.
PixelMap atlasLike() {
    PixelMap map(cell * 16, cell * 16, 0u);
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (blankCell(code)) continue;
        const std::uint32_t x0 = (code % 16) * cell + 1, y0 = (code / 16) * cell;
        for (std::uint32_t y = 0; y < cell; ++y)
            for (std::uint32_t x = 0; x < blockWidth(code); ++x) map.setPixel(x0 + x, y0 + y, 0xFFFFFFFF);
    }
    return map;
}

// Built once and shared by all tests here: first character 0, 16 columns, 16 rows, space width 8,
// proportional widths.
const Font& atlasFont() {
    static const Font font(atlasLike(), FontGrid{0, 16, 16, 8, 0});
    return font;
}

struct MeasureCase {
    const char* name;
    std::string text;
    TextSize expected;
};

// Expected sizes come from blockWidth, with 17 pixels per line. A lone CR is not a newline, so
// "A\rB" measures A plus '?' plus B. "ab\nA\nabab" is three lines, 51 high, and as wide as its
// longest line.
TEST(FontMeasureTest, LinesTabsAndTags) {
    const std::uint32_t a = blockWidth('a'), b = blockWidth('b'), A = blockWidth('A'), B = blockWidth('B');
    const std::uint32_t X = blockWidth('X'), H = blockWidth('H'), i = blockWidth('i');
    const std::uint32_t q = blockWidth('?');
    const std::vector<MeasureCase> cases = {
        {"empty text", "", {0, 0}},
        {"one line", "AB", {A + B, 17}},
        {"two lines are 34 high", "A\nBB", {2 * B, 34}},
        {"CR-LF is one newline", "A\r\nBB", {2 * B, 34}},
        {"a lone CR is a character without glyph: '?'", "A\rB", {A + q + B, 17}},
        {"a tab goes to 32", "\tX", {32 + X, 17}},
        {"a, b, tab goes to 32", "ab\tX", {32 + X, 17}},
        {"a tab at 32 goes to 64", "\t\tX", {64 + X, 17}},
        {"a tab on a second line starts from 0", "ab\n\tX", {32 + X, 34}},
        {"a tag has no width", "[c=0xFF0000FF]Hi", {H + i, 17}},
        {"upper-case C is a tag as well", "[C=0xFF0000FF]Hi", {H + i, 17}},
        {"without its bracket the tag is text", "[c=0xFF0000FFHi",
         {blockWidth('[') + blockWidth('c') + blockWidth('=') + blockWidth('0') + blockWidth('x') + 2 * blockWidth('F') +
              4 * blockWidth('0') + 2 * blockWidth('F') + H + i,
          17}},
        {"a tag at the very end", "Hi[c=0xFF00FF00]", {H + i, 17}},
        {"only a tag", "[c=0xFF00FF00]", {0, 17}},
        {"a tag with letters that are not hexadecimal is still a tag", "[c=0xGGGGGGGG]Hi", {H + i, 17}},
        {"empty slots fall back to '?'", std::string("A\x81" "B"), {A + q + B, 17}},
        {"a space is 8 wide", "A B", {A + 8 + B, 17}},
        {"the widest line counts", "ab\nA\nabab", {2 * (a + b), 51}},
    };
    // The case name is streamed into each failure; sizes print as "w x h" through PrintTo.
    for (const MeasureCase& c : cases) EXPECT_EQ(atlasFont().measure(c.text), c.expected) << c.name;
}

TEST(FontLoadTest, SlotsOfTheGrid) {
    const Font& font = atlasFont();
    // Code 0 is a blank cell, so with proportional widths its slot is null.
    EXPECT_EQ(font.glyph(0), nullptr) << "cells without a visible pixel are emptied";
    EXPECT_EQ(font.glyph(160), nullptr);
    ASSERT_NE(font.glyph('A'), nullptr);
    EXPECT_EQ(font.glyph('A')->width(), blockWidth('A')) << "trimmed on both sides";
    EXPECT_EQ(font.glyph('A')->height(), cell) << "rows are not trimmed";
    ASSERT_NE(font.glyph(' '), nullptr);
    EXPECT_EQ(font.glyph(' ')->width(), 8u);
    EXPECT_EQ(font.glyph(' ')->height(), cell);
    // The space glyph is fully transparent even though it is given a width.
    EXPECT_EQ(font.glyph(' ')->pixel(3, 3), 0u);

    // With fixed width and space width 5, glyphs keep the whole 16-pixel cell, blank ones
    // included, and space takes 5.
    const Font fixed(atlasLike(), FontGrid{0, 16, 16, 5, 1});
    ASSERT_NE(fixed.glyph('A'), nullptr);
    EXPECT_EQ(fixed.glyph('A')->width(), cell) << "fixed width keeps the cell";
    EXPECT_EQ(fixed.glyph(0)->width(), cell) << "fixed width keeps blank cells as blank glyphs";
    EXPECT_EQ(fixed.spaceWidth(), 5u);
}

TEST(FontLoadTest, FirstCharacterShiftsTheSlotsAndCodesPast255ShareSlot255) {
    // Cell (c, r) of a 16 x 16 grid of 1 x 1 cells is opaque with c + 16 r in its colour
    // bits, so each glyph tells which cell it came from.
    PixelMap grid(16, 16, 0u);
    for (std::uint32_t r = 0; r < 16; ++r)
        for (std::uint32_t c = 0; c < 16; ++c) grid.setPixel(c, r, 0xFF000000u | (c + 16 * r));
    // With first character 200, cell k goes to code 200 + k, so only cells 0 to 54 land below 255.
    const Font font(grid, FontGrid{200, 16, 16, 4, 0});
    for (std::uint32_t code = 0; code < 200; ++code) {
        // Space is skipped because the font gives it a glyph whatever the grid holds.
        if (code == ' ') continue;
        EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(code)), nullptr) << code;
    }
    for (std::uint32_t code = 200; code < 255; ++code) {
        ASSERT_NE(font.glyph(static_cast<std::uint8_t>(code)), nullptr) << code;
        // For example, code 254 must come from cell 54.
        EXPECT_EQ(font.glyph(static_cast<std::uint8_t>(code))->pixel(0, 0) & 0xFFFFFF, code - 200) << code;
    }
    // Columns outer, rows inner: the last cell cut with a code above 255 is column 15,
    // row 15 (code 455), cell index 255.
    ASSERT_NE(font.glyph(255), nullptr);
    EXPECT_EQ(font.glyph(255)->pixel(0, 0) & 0xFFFFFF, 255u);
}

TEST(FontPrintTest, EmptyTextIsOneTransparentSpace) {
    // The same 8 by 17 transparent map that the host command prints.
    const auto map = atlasFont().print("");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width(), 8u);
    EXPECT_EQ(map->height(), 17u);
    for (std::uint32_t i = 0; i < map->pixelCount(); ++i) EXPECT_EQ(map->pixels()[i], 0u) << i;
}

// Two newlines draw nothing, yet the result is its own blank map, 8 by 16. Writing into it must
// not reach the space glyph that the font hands out.
TEST(FontPrintTest, NothingVisibleGivesABlankThatIsNotTheFontsOwnGlyph) {
    const auto map = atlasFont().print("\n\n");
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map.get(), atlasFont().glyph(' ').get());
    EXPECT_EQ(map->width(), 8u);
    EXPECT_EQ(map->height(), 16u);
    map->setPixel(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(atlasFont().glyph(' ')->pixel(0, 0), 0u);
}

struct PixelCase {
    const char* name;
    std::string text;
    std::uint32_t x, y, expected;
};

// 'H' is 4 wide at x 0 to 3, so x = H is the first column of the next glyph, and 'i' is 2 wide. A
// tag whose digits are not hexadecimal is consumed but leaves the colour as it was. Row 16 is the
// transparent gap under a 16-high glyph, so the second line starts at 17. The '?' fallback is 2
// wide, so the H after it starts at x = 2.
TEST(FontPrintTest, GlyphsTakeTheTagsColourMasked) {
    const std::uint32_t H = blockWidth('H');
    const std::uint32_t q = blockWidth('?');
    const std::vector<PixelCase> cases = {
        {"white without a tag", "Hi", 0, 0, 0xFFFFFFFF},
        {"opaque blue", "[c=0xFF0000FF]Hi", 0, 5, 0xFF0000FF},
        {"opaque green, upper-case C", "[C=0xFF00FF00]Hi", H, 15, 0xFF00FF00},
        {"lower-case hex digits", "[c=0x80ff0000]Hi", 1, 1, 0x80FF0000},
        {"the colour changes mid-text", "H[c=0xFF0000FF]i", 0, 0, 0xFFFFFFFF},
        {"... and applies after the tag", "H[c=0xFF0000FF]i", H, 0, 0xFF0000FF},
        {"a tag that is not hexadecimal keeps the colour", "[c=0xFF00FF00][c=0xZZ00FF00]Hi", 0, 0, 0xFF00FF00},
        {"the second line starts 17 down", "H\n[c=0xFFFF0000]H", 0, 17, 0xFFFF0000},
        {"the gap between lines stays transparent", "H\nH", 0, 16, 0},
        {"the '?' fallback is drawn", std::string("\x81H"), 0, 0, 0xFFFFFFFF},
        {"... and moves the pen by its width", std::string("\x81[c=0xFF00FF00]H"), q, 0, 0xFF00FF00},
        {"a tab leaves its span transparent", "H\tH", H, 0, 0},
        {"... and places the glyph at 32", "H\t[c=0xFF0000FF]H", 32, 0, 0xFF0000FF},
    };
    for (const PixelCase& c : cases) {
        const auto map = atlasFont().print(c.text);
        ASSERT_NE(map, nullptr) << c.name;
        EXPECT_EQ(map->pixel(c.x, c.y), c.expected) << c.name;
    }
}

// In a 4 by 4 buffer, the second H (starting at x 4) and every row below 4 are clipped away. Pixel
// 15 is (3, 3): it is inside the first H when that glyph is wider than 3, otherwise transparent.
// Either way the filler 0x12345678 is overwritten.
TEST(FontPrintTest, PrintIntoClipsToTheBuffer) {
    std::vector<std::uint32_t> pixels(4 * 4, 0x12345678);
    atlasFont().printInto("HH", pixels.data(), 4, 4);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[15], blockWidth('H') > 3 ? 0xFFFFFFFFu : 0u);
}

}  // namespace
}  // namespace tavro::testing
