/*
 * Tests pixel maps, the CPU-side grids of 32-bit pixels: indexed get and set, rectangles, masked
 * and keyed copies, trimming, and turning maps into GPU images. Maps are created by size and fill
 * or copied from host memory, and are then changed in place through their handles. The death tests
 * check that low or negative source addresses, and pixel counts past 1073741823, end the program
 * with the exit code and message that name the command. Only the tests that make images or run
 * fatal cases call ensureEngine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registries.hpp"
#include "image/image.hpp"
#include "image/pixel_map.hpp"
#include "platform/dialog.hpp"
#include "math/command_calls.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro::host {
std::uint32_t tavroCreatePixelMap(std::uint32_t, std::uint32_t, std::uint32_t);
std::uint32_t tavroCreatePixelMapFromMemory(std::uint32_t, std::uint32_t, std::int64_t);
std::uint32_t tavroGetPixelMapPixel(std::uint32_t, std::uint32_t, std::uint32_t);
void tavroSetPixelMapPixel(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
std::uint32_t tavroGetPixelMapRect(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
void tavroTrimPixelMap(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t);
std::uint32_t tavroGetPixelMapWidth(std::uint32_t);
std::uint32_t tavroGetPixelMapHeight(std::uint32_t);
void tavroUnlockImage(std::uint32_t);
std::int64_t tavroGetImagePixelBufferPointer(std::uint32_t);
std::uint32_t tavroGetImageMipLevels(std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
using U = std::uint32_t;

TEST(PixelMaps, PixelsByIndexAndRectangles) {
    std::uint32_t m = tavroCreatePixelMap(4, 3, 0xFF000000);
    tavroSetPixelMapPixel(m, 1, 2, 0xFF123456);
    EXPECT_EQ(tavroGetPixelMapPixel(m, 1, 2), 0xFF123456u);
    // Pixels are addressed by y times width plus x: (5, 0) on a 4-wide map is index 5, which is
    // (1, 1).
    tavroSetPixelMapPixel(m, 5, 0, 0xFFABCDEF);  // column past the row: the next row's element 1
    EXPECT_EQ(tavroGetPixelMapPixel(m, 1, 1), 0xFFABCDEFu);
    // Index 0 + 3 x 4 = 12 is past the 12 pixels of a 4 x 3 map, so the set does nothing and the
    // get gives 0.
    tavroSetPixelMapPixel(m, 0, 3, 0xFFFFFFFF);  // beyond the map: ignored
    EXPECT_EQ(tavroGetPixelMapPixel(m, 0, 3), 0u);

    // The 10 x 10 rectangle at (1, 1) is cut to 4 - 1 by 3 - 1 = 3 x 2. Its pixel (0, 1) is pixel
    // (1, 2) of the source.
    std::uint32_t part = tavroGetPixelMapRect(m, 1, 1, 10, 10);
    EXPECT_EQ(tavroGetPixelMapWidth(part), 3u) << "clamped to the map";
    EXPECT_EQ(tavroGetPixelMapHeight(part), 2u);
    EXPECT_EQ(tavroGetPixelMapPixel(part, 0, 1), 0xFF123456u);
    platform::clearShownDialogs();
    // x = 4 is past the last column, so the call shows a dialog and returns 0 instead of a handle.
    EXPECT_EQ(tavroGetPixelMapRect(m, 4, 0, 1, 1), 0u);
    ASSERT_EQ(platform::shownDialogs().size(), 1u);
    EXPECT_EQ(platform::shownDialogs()[0].caption, "PixelMap::GetRect");
}

TEST(PixelMaps, MaskedAndKeyedCopies) {
    std::uint32_t target = tavroCreatePixelMap(2, 1, 0);
    std::vector<std::uint32_t> source = {0xFF808080, 0xFF2060A0};  // grey, blue-ish
    std::uint32_t s = tavroCreatePixelMapFromMemory(2, 1, reinterpret_cast<std::int64_t>(source.data()));
    tavroSetPixelMapRect(target, s, 0, 0, 0xFFFF0000, 1);  // keyed: only the grey pixel is masked
    // The grey pixel comes out as 0xFF808080 ANDed with the mask, 0xFF800000. The other pixel is
    // copied unchanged.
    EXPECT_EQ(tavroGetPixelMapPixel(target, 0, 0), 0xFF800000u);
    EXPECT_EQ(tavroGetPixelMapPixel(target, 1, 0), 0xFF2060A0u);
    // At x = 1 on a 2-wide target, only source pixel 0 fits, and it lands in column 1.
    tavroSetPixelMapRect(target, s, 1, 0);  // plain copy, clipped to one column
    EXPECT_EQ(tavroGetPixelMapPixel(target, 1, 0), 0xFF808080u);
}

using PixelMapDeathTest = ::testing::Test;

TEST(PixelMapDeathTest, SourceAddressesInTheFirst64KiBAreRefusedLikeHandles) {
    // The list covers zero, small addresses up to 0xFFFF and a negative value. All of them must be
    // refused before anything is read from them.
    for (std::int64_t address : {std::int64_t{0}, std::int64_t{1}, std::int64_t{0x1000}, std::int64_t{0xFFFF},
                                 std::int64_t{-4096}}) {
        EXPECT_EXIT(tavroCreatePixelMapFromMemory(4, 4, address), ::testing::ExitedWithCode(2),
                    "\nInvalid memory address \\(" + std::to_string(address) +
                        "\\) sent to TAVRO CREATE PIXELMAP FROM MEMORY\\[\\.\r\nDid you make a typo for this "
                        "function call\\?\n");
    }
}

// Pixel maps stay on the CPU: their pixel count is checked in 64 bits before anything is
// allocated, so 65536 x 65536 no longer wraps to an empty map.
TEST(PixelMapDeathTest, PixelCountsPastTheLimitEndTheProgramNamingTheCommand) {
    const testing::FatalCase cases[] = {
        {"65536 x 65536 (0 once wrapped)", [] { testing::call<U>("TAVRO CREATE PIXELMAP[", "DDD", 65536u, 65536u); }, 4,
         "TAVRO CREATE PIXELMAP: a pixel map of 4294967296 pixels is more than the limit of 1073741823 pixels!"},
        {"2^30 pixels", [] { testing::call<U>("TAVRO CREATE PIXELMAP[", "DDDD", 32768u, 32768u, 7u); }, 4,
         "TAVRO CREATE PIXELMAP: a pixel map of 1073741824 pixels is more than the limit of 1073741823 pixels!"},
        {"from memory, 2^32 - 1 x 2", [] {
             const std::uint32_t pixels[2] = {};
             // 0xFFFFFFFF x 2 = 8589934590 pixels. The count is refused before the two-pixel
             // source would be read past its end.
             testing::call<U>("TAVRO CREATE PIXELMAP FROM MEMORY[", "DDDR", 0xFFFFFFFFu, 2u,
                              static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pixels)));
         },
         4, "TAVRO CREATE PIXELMAP FROM MEMORY: a pixel map of 8589934590 pixels is more than the limit of 1073741823 "
            "pixels!"},
    };
    for (const testing::FatalCase& c : cases) {
        testing::expectFatal({c.what,
                              [run = c.run] {
                                  testing::ensureEngine();
                                  run();
                              },
                              c.exitCode, c.text});
    }
    // Just inside the sides of an image: a row of 16384 pixels still becomes one.
    testing::ensureEngine();
    const U map = testing::call<U>("TAVRO CREATE PIXELMAP[", "DDD", 16384u, 1u);
    EXPECT_EQ(tavroGetPixelMapWidth(map), 16384u);
}

TEST(PixelMaps, TrimKeepsTheVisibleContentAndPads) {
    std::uint32_t m = tavroCreatePixelMap(6, 5, 0);
    // The alpha of 0x01 is enough for this pixel to count as content when trimming.
    tavroSetPixelMapPixel(m, 2, 1, 0x01000000);
    tavroSetPixelMapPixel(m, 3, 3, 0xFF00FF00);
    // Content spans columns 2 to 3. The numbers fit one pixel of padding on each side: the width
    // becomes 2 + 2 = 4, the untrimmed height becomes 5 + 2 = 7, and pixel (3, 3) moves to (2, 4).
    tavroTrimPixelMap(m, 1, 1, 0);  // horizontal only, as fonts trim glyphs
    EXPECT_EQ(tavroGetPixelMapWidth(m), 4u);
    EXPECT_EQ(tavroGetPixelMapHeight(m), 7u);
    EXPECT_EQ(tavroGetPixelMapPixel(m, 2, 4), 0xFF00FF00u);
    // With no padding and both directions trimmed, columns 1 to 2 and rows 2 to 4 are left, which
    // is 2 x 3.
    tavroTrimPixelMap(m, 0, 1, 1);
    EXPECT_EQ(tavroGetPixelMapWidth(m), 2u);
    EXPECT_EQ(tavroGetPixelMapHeight(m), 3u);
}

TEST(PixelMaps, ImagesMadeFromPixelMapsCarryTheirPixels) {
    testing::ensureEngine();
    std::uint32_t m = tavroCreatePixelMap(8, 4, 0xFF102030);
    tavroSetPixelMapPixel(m, 7, 3, 0x80FFFFFF);
    std::uint32_t img = tavroCreateImageFromPixelMap(m, 0);
    ASSERT_EQ(tavroLockImage(img), 1);
    const auto* p = reinterpret_cast<const std::uint32_t*>(tavroGetImagePixelBufferPointer(img));
    EXPECT_EQ(p[0], 0xFF102030u);
    // The image's buffer is indexed with the map's width of 8, so pixel (7, 3) is at 3 x 8 + 7.
    EXPECT_EQ(p[3 * 8 + 7], 0x80FFFFFFu);
    tavroUnlockImage(img);
    // With mips, the 8 x 4 map gives 8, 4, 2, 1, which is 4 levels.
    EXPECT_EQ(tavroGetImageMipLevels(tavroCreateImageFromPixelMap(m, 1)), 4u);
}

}  // namespace
}  // namespace tavro
