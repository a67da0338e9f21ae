// The engine's default font through the host's commands: what the embedded atlas gives
// (16-pixel glyphs, an 8-pixel space, tab stops every 32 pixels, 17-pixel lines), colour
// tags, printing, the default font surviving DELETE FONT, grid fonts loaded from files.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.hpp"
#include "core/registries.hpp"
#include "image/pixel_map.hpp"
#include "math/command_calls.hpp"
#include "overlay/default_font.hpp"
#include "overlay/font.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {
namespace {

// Starts the engine if it is not running yet, so any test can call this first, whatever order the
// runner picks.
std::uint32_t defaultFontHandle() {
    ensureEngine();
    return call<std::uint32_t>("TAVRO GET DEFAULT FONT[", "D");
}
// Both measures go through the host commands, so the cases below check what a program sees rather
// than the font object itself.
std::uint32_t width(std::uint32_t font, const char* text) { return call<std::uint32_t>("TAVRO GET TEXT WIDTH[", "DDS", font, text); }
std::uint32_t height(std::uint32_t font, const char* text) { return call<std::uint32_t>("TAVRO GET TEXT HEIGHT[", "DDS", font, text); }

// The expected width is a function of the font because glyph widths come from the embedded atlas
// and are not written down here. The height is a plain count of 17-pixel lines.
struct TextCase {
    const char* what;
    const char* text;
    // Expected from the same font's measures of other texts.
    std::function<std::uint32_t(std::uint32_t font)> width;
    std::uint32_t height;
};

// Widths are checked against the same font's measures of simpler texts. In "ab\tX" the two letters
// end before 32, so the tab still jumps to 32 and the width is 32 plus the width of "X". In
// "\t\tX" the first tab lands on 32, which is itself a stop, so the second tab goes on to 64.
TEST(DefaultFont, MeasuresOfTheAtlas) {
    const std::uint32_t f = defaultFontHandle();
    const std::vector<TextCase> cases = {
        {"empty text", "", [](std::uint32_t) { return 0u; }, 0},
        {"one line is 17 high", "A", [](std::uint32_t font) { return width(font, "A"); }, 17},
        {"A, newline, BB is two lines: 34", "A\nBB", [](std::uint32_t font) { return width(font, "BB"); }, 34},
        {"CR-LF is one newline", "A\r\nBB", [](std::uint32_t font) { return width(font, "BB"); }, 34},
        {"a space is 8 wide", " ", [](std::uint32_t) { return 8u; }, 17},
        {"tab, X puts X at 32", "\tX", [](std::uint32_t font) { return 32 + width(font, "X"); }, 17},
        {"a, b, tab, X puts X at 32", "ab\tX", [](std::uint32_t font) { return 32 + width(font, "X"); }, 17},
        {"a tab at 32 goes to 64", "\t\tX", [](std::uint32_t font) { return 64 + width(font, "X"); }, 17},
        {"a tag measures nothing", "[c=0xFF0000FF]Hi", [](std::uint32_t font) { return width(font, "Hi"); }, 17},
        {"upper-case C", "[C=0xFF0000FF]Hi", [](std::uint32_t font) { return width(font, "Hi"); }, 17},
        {"without its bracket the tag is text", "[c=0xFF0000FFHi",
         [](std::uint32_t font) { return width(font, "[c=0xFF0000FF") + width(font, "Hi"); }, 17},
        {"a tag at the very end", "Hi[c=0xFF0000FF]", [](std::uint32_t font) { return width(font, "Hi"); }, 17},
        {"control characters draw as '?'", "\x01", [](std::uint32_t font) { return width(font, "?"); }, 17},
        {"an empty Windows-1252 cell draws as '?'", "\x81", [](std::uint32_t font) { return width(font, "?"); }, 17},
    };
    // The case text is streamed into each failure so the failing row can be told apart.
    for (const TextCase& c : cases) {
        EXPECT_EQ(width(f, c.text), c.width(f)) << c.what;
        EXPECT_EQ(height(f, c.text), c.height) << c.what;
    }
    // A monospaced atlas would give equal widths here, so this tells proportional glyphs apart.
    EXPECT_GT(width(f, "W"), width(f, "i")) << "the glyphs are proportional";
}

TEST(DefaultFont, GlyphsOfTheAtlas) {
    const std::uint32_t f = defaultFontHandle();
    // Gives a pixel map handle for a code, or 0 where the slot has no glyph.
    const auto character = [f](std::uint32_t code) { return call<std::uint32_t>("TAVRO GET FONT CHARACTER[", "DDD", f, code); };
    EXPECT_EQ(character(0), 0u) << "control characters have no glyph";
    EXPECT_EQ(character(160), 0u) << "the no-break space cell is empty";
    // 321 is 256 + 65, so it must return the same glyph as 'A'.
    EXPECT_EQ(character(321), character(65)) << "codes are taken mod 256";
    const std::uint32_t a = character('A');
    ASSERT_NE(a, 0u);
    // Glyphs are 16 high while a line is 17, which leaves one transparent row between lines.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET PIXELMAP HEIGHT[", "DD", a), 16u);
    // A width below the 16-pixel cell shows that the empty columns of the cell were cut away.
    EXPECT_LT(call<std::uint32_t>("TAVRO GET PIXELMAP WIDTH[", "DD", a), 16u) << "trimmed";
    const std::uint32_t space = character(' ');
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET PIXELMAP WIDTH[", "DD", space), 8u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET PIXELMAP HEIGHT[", "DD", space), 16u);
    // The glyph is white inside, black at its outline, transparent around.
    const PixelMap& glyph = core::registries().pixelMaps.resolve(a, "test");
    // Only exact white, black and zero are counted, so blended edge pixels fall into none of the
    // three counters.
    std::uint32_t white = 0, black = 0, clear = 0;
    for (std::uint32_t i = 0; i < glyph.pixelCount(); ++i) {
        const std::uint32_t p = glyph.pixels()[i];
        white += p == 0xFFFFFFFF;
        black += p == 0xFF000000;
        clear += p == 0;
    }
    EXPECT_GT(white, 10u);
    EXPECT_GT(black, 10u);
    EXPECT_GT(clear, 10u);
    // Deleting the pixel map entry leaves the font's glyph.
    call<void>("TAVRO DELETE PIXELMAP", "D", a);
    EXPECT_EQ(call<std::int32_t>("TAVRO PIXELMAP EXISTS[", "DD", a), 0);
    // The font is asked directly, not through the registry, to show that its glyph outlives the
    // deleted handle.
    ASSERT_NE(defaultFont()->glyph('A'), nullptr);
    EXPECT_EQ(defaultFont()->glyph('A')->height(), 16u);
}

// These checks hold when each printed pixel is the glyph pixel ANDed with the tag's colour. With
// 0x80FF0000, white becomes 0x80FF0000 and the black outline becomes 0x80000000, and neither has a
// bit outside the colour. Without a tag the colour is white, so nothing is masked.
TEST(DefaultFont, PrintsInTheTagsColour) {
    const std::uint32_t f = defaultFontHandle();
    struct ColourCase {
        const char* text;
        std::uint32_t colour;
    };
    for (const ColourCase& c : {ColourCase{"Hi", 0xFFFFFFFF}, ColourCase{"[c=0xFF0000FF]Hi", 0xFF0000FF},
                                ColourCase{"[C=0xFF00FF00]Hi", 0xFF00FF00}, ColourCase{"[c=0x80FF0000]Hi", 0x80FF0000}}) {
        // Each print creates a new pixel map handle, which is deleted at the end of the iteration.
        const std::uint32_t map = call<std::uint32_t>("TAVRO PRINT TO PIXELMAP[", "DDS", f, c.text);
        const PixelMap& printed = core::registries().pixelMaps.resolve(map, "test");
        EXPECT_EQ(printed.width(), width(f, c.text)) << c.text;
        // The text is one line, so the printed map is one line height tall.
        EXPECT_EQ(printed.height(), 17u) << c.text;
        std::uint32_t inColour = 0, outside = 0;
        for (std::uint32_t i = 0; i < printed.pixelCount(); ++i) {
            const std::uint32_t p = printed.pixels()[i];
            inColour += p == c.colour;
            outside += (p & ~c.colour) != 0;  // a pixel the mask would have cleared
        }
        EXPECT_GT(inColour, 20u) << c.text;
        EXPECT_EQ(outside, 0u) << c.text;
        call<void>("TAVRO DELETE PIXELMAP", "D", map);
    }
}

// Measuring empty text gives 0 by 0, but printing it gives a space-sized map: 8 wide, one line
// high, every pixel zero.
TEST(DefaultFont, EmptyTextPrintsOneTransparentSpace) {
    const std::uint32_t map = call<std::uint32_t>("TAVRO PRINT TO PIXELMAP[", "DDS", defaultFontHandle(), "");
    const PixelMap& printed = core::registries().pixelMaps.resolve(map, "test");
    EXPECT_EQ(printed.width(), 8u);
    EXPECT_EQ(printed.height(), 17u);
    for (std::uint32_t i = 0; i < printed.pixelCount(); ++i) ASSERT_EQ(printed.pixels()[i], 0u) << i;
    call<void>("TAVRO DELETE PIXELMAP", "D", map);
}

// Deleting the default font only hides its handle from FONT EXISTS. GET DEFAULT FONT still hands
// back the same number, and it measures as before. The engine's own font is a separate object with
// the same measures. The last two checks require that no atlas file is left in the temp folder or
// in a per-process folder under it.
TEST(DefaultFont, StaysUsableAfterDeleteFontAndItsFileIsGone) {
    const std::uint32_t f = defaultFontHandle();
    const std::uint32_t before = width(f, "Score");
    call<void>("TAVRO DELETE FONT", "D", f);
    EXPECT_EQ(call<std::int32_t>("TAVRO FONT EXISTS[", "DD", f), 0);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET DEFAULT FONT[", "D"), f);
    EXPECT_EQ(width(f, "Score"), before);
    EXPECT_NE(engineFont(), defaultFont()) << "the engine keeps a font of its own";
    EXPECT_EQ(engineFont()->measure("Score"), defaultFont()->measure("Score"));
    EXPECT_FALSE(std::filesystem::exists(engineState().tempFolder + "tavro_font.png"));
    EXPECT_FALSE(std::filesystem::exists(engineState().tempFolder + "tavro-" + std::to_string(::getpid()) + "/tavro_font.png"));
}

// A picture file of a 16 x 16 grid of 2 x 3 cells, cell i opaque with i in its colour bits.
std::string gridPicture() {
    // 32 x 48 pixels hold 16 columns of 2-pixel cells and 16 rows of 3-pixel cells, four bytes per
    // pixel, all zero to start.
    std::vector<std::uint8_t> rgba(32 * 48 * 4, 0);
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Row-major cell index: pixel (5, 7) lies in row 7 / 3 = 2 and column 5 / 2 = 2, so it
            // belongs to cell 2 * 16 + 2 = 34.
            const std::uint32_t cell = (y / 3) * 16 + x / 2;
            std::uint8_t* p = &rgba[(y * 32 + x) * 4];
            p[0] = 0;
            p[1] = 0;
            // The cell index goes into the third byte, which the pixel checks below read back as
            // the low byte of 0xFF000000 | cell. All 256 indices fit in one byte.
            p[2] = static_cast<std::uint8_t>(cell);
            p[3] = x % 2 == 0 ? 255 : 0;  // the right column of each cell is trimmed away
        }
    }
    // The process id keeps runs in parallel processes from writing the same file.
    const std::string path = ::testing::TempDir() + "tavro_grid_font_" + std::to_string(::getpid()) + ".png";
    EXPECT_NE(stbi_write_png(path.c_str(), 32, 48, 4, rgba.data(), 32 * 4), 0);
    return path;
}

TEST(LoadFont, GridFromAPictureFile) {
    ensureEngine();
    const std::string path = gridPicture();
    struct GridCase {
        const char* what;
        std::uint32_t first, fixed, code;
        std::uint32_t expectedCell, expectedWidth;
    };
    // Each case loads the grid with 16 columns, 16 rows and a space width of 5. With first
    // character 0, code 'A' comes from cell 65 and is one pixel wide after trimming, or two with
    // fixed width. With first character 200, code 200 is cell 0, and codes 256 to 455 all fall
    // into slot 255; the last of them comes from cell 255.
    const std::vector<GridCase> cases = {
        {"first character 0: cell = code", 0, 0, 'A', 'A', 1},
        {"fixed width keeps the cell's width", 0, 1, 'A', 'A', 2},
        {"first character 200: code 200 is cell 0", 200, 0, 200, 0, 1},
        {"first character 200: codes above 255 share slot 255, the last cell wins", 200, 0, 255, 255, 1},
    };
    for (const GridCase& c : cases) {
        // The seven-value form passes the fixed-width flag last.
        const std::uint32_t font = call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDDD", path.c_str(), c.first, 16u, 16u, 5u, c.fixed);
        EXPECT_EQ(call<std::int32_t>("TAVRO FONT EXISTS[", "DD", font), 1) << c.what;
        const std::uint32_t glyph = call<std::uint32_t>("TAVRO GET FONT CHARACTER[", "DDD", font, c.code);
        ASSERT_NE(glyph, 0u) << c.what;
        EXPECT_EQ(call<std::uint32_t>("TAVRO GET PIXELMAP PIXEL[", "DDDD", glyph, 0u, 0u), 0xFF000000u | c.expectedCell) << c.what;
        EXPECT_EQ(call<std::uint32_t>("TAVRO GET PIXELMAP WIDTH[", "DD", glyph), c.expectedWidth) << c.what;
        EXPECT_EQ(height(font, "x"), 4u) << c.what << ": cell height 3, plus 1";
        EXPECT_EQ(width(font, " "), 5u) << c.what;
        call<void>("TAVRO DELETE FONT", "D", font);
        EXPECT_EQ(call<std::int32_t>("TAVRO FONT EXISTS[", "DD", font), 0) << c.what;
    }
    // Without the last value the load uses proportional widths. 'A' is 65, below the first
    // character, so its slot stays empty.
    const std::uint32_t shifted = call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDD", path.c_str(), 200u, 16u, 16u, 5u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET FONT CHARACTER[", "DDD", shifted, 'A'), 0u) << "codes below the first are empty";
    call<void>("TAVRO DELETE FONT", "D", shifted);
    // The picture file is removed only after every font made from it has been deleted.
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tavro::testing
