// Bad font and label handles, missing and unreadable font files and grids without cells
// end the program with their exit codes and texts.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <string>
#include <vector>

#include "math/command_calls.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro::testing {
namespace {

// A handle value that no create or load call here returned, so every lookup with it must fail.
constexpr std::uint32_t bogus = 0x7654321;

// A 16 x 16 picture file, opaque white.
std::string smallPicture() {
    // Every byte is 255, which makes every pixel opaque white. The write result is not checked
    // here.
    const std::vector<std::uint8_t> rgba(16 * 16 * 4, 255);
    const std::string path = ::testing::TempDir() + "tavro_font_picture_" + std::to_string(::getpid()) + ".png";
    stbi_write_png(path.c_str(), 16, 16, 4, rgba.data(), 16 * 4);
    return path;
}

// Loads a font from a 4 x 4 grid of the small picture and deletes it at once, handing back a
// handle that was valid and is now stale.
std::uint32_t deletedFont() {
    ensureEngine();
    const std::string path = smallPicture();
    const std::uint32_t font = call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDD", path.c_str(), 32u, 4u, 4u, 3u);
    call<void>("TAVRO DELETE FONT", "D", font);
    return font;
}

// The same for labels: a stale handle rather than one never issued.
std::uint32_t deletedLabel() {
    ensureEngine();
    const std::uint32_t label = call<std::uint32_t>("TAVRO CREATE LABEL[", "DSDD", "x", 0, 0);
    call<void>("TAVRO DELETE LABEL", "D", label);
    return label;
}

// The file has a picture's extension but holds text, so loading fails on its content, not on a
// missing path.
std::string notAPicture() {
    const std::string path = ::testing::TempDir() + "tavro_not_a_picture.png";
    std::ofstream(path, std::ios::binary) << "this is text, not a PNG";
    return path;
}

TEST(FontDeathTest, BadHandlesAndFiles) {
    const std::string noFont = "No such Font exists!", noLabel = "No such Label exists!";
    // Static, so the captureless lambdas below can use it and the file is written only once.
    static const std::string garbage = notAPicture();
    // Each case gives a description, the code to run, the exit code and the expected message.
    // Stale and never-issued handles both end with code 2, a missing file and an empty grid with
    // 4, and an undecodable file with 1.
    const std::vector<FatalCase> cases = {
        {"a bogus font to measure", [] { ensureEngine(); call<std::uint32_t>("TAVRO GET TEXT WIDTH[", "DDS", bogus, "x"); }, 2, noFont},
        {"a deleted font to measure", [] { call<std::uint32_t>("TAVRO GET TEXT HEIGHT[", "DDS", deletedFont(), "x"); }, 2, noFont},
        {"a bogus font to print", [] { ensureEngine(); call<std::uint32_t>("TAVRO PRINT TO PIXELMAP[", "DDS", bogus, "x"); }, 2, noFont},
        {"a deleted font for a character", [] { call<std::uint32_t>("TAVRO GET FONT CHARACTER[", "DDD", deletedFont(), 65u); }, 2,
         noFont},
        {"a deleted font for a label", [] { call<std::uint32_t>("TAVRO CREATE LABEL[", "DDSDD", deletedFont(), "x", 0, 0); }, 2,
         noFont},
        {"font handle 0 is out of range", [] { ensureEngine(); call<std::uint32_t>("TAVRO GET TEXT WIDTH[", "DDS", 0u, "x"); }, 2,
         "Invalid resource pointer (0) sent to TAVRO GET TEXT WIDTH[.\r\nDid you make a typo for this function call?"},
        {"a bogus label", [] { ensureEngine(); call<void>("TAVRO SET LABEL TEXT", "DS", bogus, "x"); }, 2, noLabel},
        {"a deleted label's position", [] { call<void>("TAVRO SET LABEL POSITION", "DDD", deletedLabel(), 1, 2); }, 2, noLabel},
        {"a deleted label's camera mask", [] { call<void>("TAVRO SET LABEL CAMERA MASK", "DD", deletedLabel(), 0u); }, 2, noLabel},
        {"a missing font file",
         [] { ensureEngine(); call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDD", "no/such/font.png", 0u, 16u, 16u, 8u); }, 4,
         "The file 'no/such/font.png' does not exist."},
        {"a font file that is no picture",
         [] { ensureEngine(); call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDD", garbage.c_str(), 0u, 16u, 16u, 8u); }, 1,
         "Failed to load image '" + garbage + "'", "Failed to load image"},
        {"a grid without columns",
         [] {
             ensureEngine();
             // Zero columns, with rows still 16, is enough for the grid to be refused.
             call<std::uint32_t>("TAVRO LOAD FONT[", "DSDDDD", smallPicture().c_str(), 0u, 0u, 16u, 8u);
         },
         4, "A font needs at least one column and one row of glyphs."},
    };
    // Each case is run and checked for its exit code and message in turn.
    for (const FatalCase& c : cases) expectFatal(c);
}

}  // namespace
}  // namespace tavro::testing
