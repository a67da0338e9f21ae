// Every kind of drawable read back from the camera's target: where it lands, the colours it
// takes (0xRRGGBBAA in, 0xAARRGGBB read back), and the queue drawn by the first camera pass
// with drawables enabled only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "drawable_scene.hpp"

namespace tavro::testing {
namespace {

// Each channel of two 0xAARRGGBB pixels within `tolerance`.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
    // Steps through the four 8-bit channels from the lowest byte up. One channel off by more than
    // the tolerance fails the whole pixel.
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

TEST(DrawablePixels, ARectangleOfOneColourCoversExactlyItsPixels) {
    DrawableScene scene;
    call<void>("TAVRO DRAW RECT", "DDDDD", 10, 20, 100u, 50u, rgba(red));
    scene.render();
    // The box is inclusive: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
    EXPECT_EQ(scene.coveredBox(), (std::array<int, 4>{10, 20, 109, 69}));
    for (std::uint32_t y = 20; y < 70; ++y) {
        for (std::uint32_t x = 10; x < 110; ++x) ASSERT_EQ(scene.pixel(x, y), red) << x << ", " << y;
    }
}

TEST(DrawablePixels, ColoursAreReadAsRedGreenBlueAlpha) {
    DrawableScene scene;
    // Half-transparent green over the blue backdrop; an alpha of 0 leaves the backdrop.
    call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 8u, 8u, 0x00FF0080u);
    call<void>("TAVRO DRAW RECT", "DDDDD", 16, 0, 8u, 8u, 0xFFFFFF00u);
    scene.render();
    // Blending writes the drawable's alpha to the target too: colours are compared alone.
    EXPECT_TRUE(near(scene.pixel(4, 4) & 0xFFFFFF, 0x00807F, 2)) << std::hex << scene.pixel(4, 4);
    EXPECT_EQ(scene.pixel(20, 4) & 0xFFFFFF, backdropColour & 0xFFFFFF);
}

TEST(DrawablePixels, AFourColourRectangleBlendsFromItsCorners) {
    DrawableScene scene;
    // The corners are given in the order top-left, top-right, bottom-left, bottom-right, as the
    // four checks below confirm.
    call<void>("TAVRO DRAW RECT", "DDDDDDDD", 0, 0, 200u, 100u, rgba(red), rgba(green), rgba(black), rgba(white));
    scene.render();
    EXPECT_TRUE(near(scene.pixel(0, 0), red)) << std::hex << scene.pixel(0, 0);
    EXPECT_TRUE(near(scene.pixel(199, 0), green)) << std::hex << scene.pixel(199, 0);
    EXPECT_TRUE(near(scene.pixel(0, 99), black)) << std::hex << scene.pixel(0, 99);
    EXPECT_TRUE(near(scene.pixel(199, 99), white)) << std::hex << scene.pixel(199, 99);
    // The middle is the mean of the four, not of one triangle's three corners.
    EXPECT_TRUE(near(scene.pixel(100, 50), 0xFF808040, 3)) << std::hex << scene.pixel(100, 50);
}

TEST(DrawablePixels, ALineDrawsTheSamePixelsInBothDirectionsWithItsColoursSwapped) {
    struct Case {
        const char* what;
        std::int32_t x1, y1, x2, y2;
        std::uint32_t width;
    } cases[] = {
        {"diagonal", 100, 0, 0, 100, 1},
        {"steep, wide", 30, 5, 50, 120, 3},
        {"horizontal", 200, 64, 20, 64, 2},
        {"vertical", 128, 100, 128, 10, 1},
    };
    for (const Case& c : cases) {
        DrawableScene forward, backward;
        // The forward line runs red to green. The backward line swaps both the ends and the
        // colours, so each covered pixel should get the same colour either way.
        call<void>("TAVRO DRAW LINE", "DDDDDDD", c.x1, c.y1, c.x2, c.y2, rgba(red), rgba(green), c.width);
        forward.render();
        call<void>("TAVRO DRAW LINE", "DDDDDDD", c.x2, c.y2, c.x1, c.y1, rgba(green), rgba(red), c.width);
        backward.render();
        const auto pixels = forward.covered();
        EXPECT_FALSE(pixels.empty()) << c.what;
        EXPECT_EQ(pixels, backward.covered()) << c.what;
        for (const auto& [x, y] : pixels) {
            ASSERT_EQ(forward.pixel(x, y), backward.pixel(x, y)) << c.what << " at " << x << ", " << y;
        }
        // Red at the first end, green at the second.
        const auto nearest = [&](int px, int py) {
            // Finds the covered pixel with the smallest Euclidean distance to the given end. On
            // ties it keeps the first one in the set's order.
            std::pair<int, int> best = *pixels.begin();
            for (const auto& p : pixels) {
                if (std::hypot(p.first - px, p.second - py) < std::hypot(best.first - px, best.second - py)) best = p;
            }
            return forward.pixel(best.first, best.second);
        };
        const std::uint32_t start = nearest(c.x1, c.y1), end = nearest(c.x2, c.y2);
        // In 0xAARRGGBB, bits 16 to 23 are red and bits 8 to 15 are green. The pixel nearest each
        // end must be close to full in that end's colour.
        EXPECT_GT((start >> 16) & 0xFF, 0xE0u) << c.what << std::hex << " " << start;
        EXPECT_GT((end >> 8) & 0xFF, 0xE0u) << c.what << std::hex << " " << end;
    }
}

TEST(DrawablePixels, ALineIsAsLongAsItsEndsAreApartAndAsWideAsAsked) {
    DrawableScene scene;
    call<void>("TAVRO DRAW LINE", "DDDDDDD", 20, 40, 120, 40, rgba(white), rgba(white), 4u);
    // Colour 2 and the width default to colour 1 and 1.
    call<void>("TAVRO DRAW LINE", "DDDDD", 20, 100, 120, 100, rgba(red));
    scene.render();
    int wide = 0, thin = 0;
    for (std::uint32_t x = 0; x < scene.width; ++x) {
        // Row 39 lies inside the 4-wide band centred on y = 40. The 1-wide line at y = 100 may
        // land on row 99 or 100, so both are checked.
        if (scene.pixel(x, 39) == white) ++wide;
        if (scene.pixel(x, 100) == red || scene.pixel(x, 99) == red) ++thin;
    }
    // 100 is 120 - 20, so each line covers exactly the distance between its ends, not one pixel
    // more.
    EXPECT_EQ(wide, 100);
    EXPECT_EQ(thin, 100);
    std::uint32_t rows = 0;
    // Column 60 crosses the wide line, so the number of white rows it meets is the line's width.
    for (std::uint32_t y = 0; y < 80; ++y) rows += scene.pixel(60, y) == white;
    EXPECT_EQ(rows, 4u);
}

TEST(DrawablePixels, ACircleIsTheDiscInscribedInItsSquare) {
    DrawableScene scene;
    call<void>("TAVRO DRAW CIRCLE", "DDDD", 0, 0, 64u, rgba(yellow));
    scene.render();
    EXPECT_EQ(scene.coveredBox(), (std::array<int, 4>{0, 0, 63, 63}));
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            // This is the distance from the pixel's centre to the disc's centre (32, 32); the
            // radius is 32. The band from 31 to 32.5 is the antialiased edge and is left
            // unchecked.
            const double d = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
            if (d < 31.0) {
                ASSERT_EQ(scene.pixel(x, y), yellow) << x << ", " << y;
            } else if (d > 32.5) {
                ASSERT_EQ(scene.pixel(x, y), backdropColour) << x << ", " << y;
            }
        }
    }
}

TEST(DrawablePixels, ACircleRunsFromItsCentreColourToItsRimColour) {
    DrawableScene scene;
    // The square at (20, 10) with side 100 puts the centre at (70, 60) and the radius at 50. (70,
    // 11) is one pixel inside the top rim, and (70, 35) is halfway out, so it is grey.
    call<void>("TAVRO DRAW CIRCLE", "DDDDD", 20, 10, 100u, rgba(white), rgba(black));
    scene.render();
    EXPECT_TRUE(near(scene.pixel(70, 60), white, 6)) << std::hex << scene.pixel(70, 60);
    EXPECT_TRUE(near(scene.pixel(70, 11), black, 12)) << std::hex << scene.pixel(70, 11);
    EXPECT_TRUE(near(scene.pixel(70, 35), 0xFF808080, 8)) << std::hex << scene.pixel(70, 35);
}

TEST(DrawablePixels, AnImageTakesItsOwnOrTheGivenSizeAndItsOpacityClamped) {
    struct Case {
        const char* what;
        float opacity;
        std::int32_t width, height;
        std::array<int, 4> box;
        std::uint32_t colour;
    } cases[] = {
        {"own size", 1.0f, -1, -1, {30, 40, 45, 47}, green},
        {"opacity 2 is opaque", 2.0f, -1, -1, {30, 40, 45, 47}, green},
        {"opacity -0.5 shows nothing", -0.5f, -1, -1, {-1, -1, -1, -1}, 0},
        {"given size", 1.0f, 40, 20, {30, 40, 69, 59}, green},
        {"given width, own height", 1.0f, 8, -1, {30, 40, 37, 47}, green},
    };
    for (const Case& c : cases) {
        DrawableScene scene;
        const std::uint32_t image = scene.solidImage(16, 8, green);
        call<void>("TAVRO DRAW IMAGE", "DDDFDD", 30, 40, image, c.opacity, c.width, c.height);
        scene.render();
        EXPECT_EQ(scene.coveredBox(), c.box) << c.what;
        if (c.colour) {
            EXPECT_EQ(scene.pixel(c.box[0], c.box[1]), c.colour) << c.what;
        }
    }
    DrawableScene scene;
    call<void>("TAVRO DRAW IMAGE", "DDD", 5, 6, scene.solidImage(4, 4, magenta));
    call<void>("TAVRO DRAW IMAGE", "DDDF", 50, 6, scene.solidImage(4, 4, magenta), 0.5f);
    scene.render();
    EXPECT_EQ(scene.pixel(5, 6), magenta);
    // Half magenta over the blue backdrop (colours alone: blending writes alpha as well).
    EXPECT_TRUE(near(scene.pixel(51, 7) & 0xFFFFFF, 0x8000FF, 2)) << std::hex << scene.pixel(51, 7);
}

TEST(DrawablePixels, TextIsPlacedAtItsCornerOrItsCentre) {
    DrawableScene scene;
    // Each handle added directly to the registry is removed at the end, so it does not outlive the
    // test.
    const std::uint32_t font = core::registries().fonts.add(blockFont());
    // "AB" prints 6 + 4 = 10 wide and 11 high (a line is the cell height and one).
    call<void>("TAVRO DRAW TEXT", "DDSDD", 20, 30, "AB", 0, font);
    call<void>("TAVRO DRAW TEXT", "DDSDD", 150, 60, "AB", 1, font);
    scene.render();
    std::array<int, 4> left = {-1, -1, -1, -1}, right = {-1, -1, -1, -1};
    for (const auto& [x, y] : scene.covered()) {
        // Both texts are well apart, so x < 100 separates them. A box starts at its first pixel
        // and then grows to take in each further pixel.
        auto& box = x < 100 ? left : right;
        if (box[0] < 0) box = {x, y, x, y};
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    // The box is 10 rows high, not 11, because the block glyphs fill only the 10 rows of a cell.
    EXPECT_EQ(left, (std::array<int, 4>{20, 30, 29, 39}));
    // Top-left (150 - 10 / 2, 60 - 11 / 2) with integer halves.
    EXPECT_EQ(right, (std::array<int, 4>{145, 55, 154, 64}));
    EXPECT_EQ(scene.pixel(20, 30), white);
    core::registries().fonts.remove(font);
}

TEST(DrawablePixels, TextWithFontZeroUsesTheCurrentFont) {
    DrawableScene scene;
    // The current font is process-wide, so it is saved here and restored at the end for later
    // tests.
    const std::shared_ptr<Font> before = currentFont();
    const std::uint32_t greenFont = core::registries().fonts.add(blockFont(green));
    call<void>("TAVRO SET CURRENT FONT", "D", greenFont);
    // Deleting the font after choosing it does not take it from the drawables.
    core::registries().fonts.remove(greenFont);
    call<void>("TAVRO DRAW TEXT", "DDS", 10, 10, "A");
    scene.render();
    EXPECT_EQ(scene.pixel(10, 10), green);
    // "A" is the 6-wide, 10-high block, so it covers (10, 10) to (15, 19).
    EXPECT_EQ(scene.coveredBox(), (std::array<int, 4>{10, 10, 15, 19}));
    setCurrentFont(before);
}

TEST(DrawablePixels, DrawSpriteDrawsACopyAndLeavesTheSpriteAsItWas) {
    DrawableScene scene;
    const std::uint32_t sprite = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
    // Moves and rotates the sprite, and the final 1 makes it centred; the checks at the end
    // confirm none of this is changed by drawing copies.
    call<void>("TAVRO SET SPRITE POSITION", "DDDD", sprite, 200, 100, 1);
    call<void>("TAVRO SET SPRITE ANGLE", "DF", sprite, 30.0f);
    // Only the copies show: the sprite itself is excluded.
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprite, 1);
    call<void>("TAVRO DRAW SPRITE", "DDD", 10, 20, sprite);
    // The long form with width 20, height 10 and angle 0 gives the box (100, 30) to (119, 39) seen
    // below.
    call<void>("TAVRO DRAW SPRITE", "DDDDDDF", 100, 30, sprite, 0, 20, 10, 0.0f);
    scene.render();
    std::array<int, 4> first = {-1, -1, -1, -1}, second = {-1, -1, -1, -1};
    for (const auto& [x, y] : scene.covered()) {
        auto& box = x < 60 ? first : second;
        if (box[0] < 0) box = {x, y, x, y};
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    // Its own size and angle (30 degrees about the centre (14, 24)) for the short form.
    EXPECT_EQ(scene.pixel(14, 24), red);
    // The 30-degree turn makes the first copy's covered width more than its 8 pixels.
    EXPECT_GT(first[2] - first[0], 8);
    EXPECT_EQ(second, (std::array<int, 4>{100, 30, 119, 39}));
    const Sprite& s = SpriteScene::object(sprite);
    EXPECT_EQ(s.x(), 200);
    EXPECT_EQ(s.y(), 100);
    EXPECT_TRUE(s.centred());
    EXPECT_EQ(s.width(), 8u);
    EXPECT_EQ(s.height(), 8u);
    EXPECT_EQ(s.angle(), 30.0f);
}

TEST(DrawablePixels, DrawablesComeAfterSpritesInQueueOrder) {
    DrawableScene scene;
    // The red 40 x 40 sprite lies under both drawables. Green then white show on top of it, and
    // the white circle on top of the green rectangle, as they were queued.
    scene.sprite(scene.solidImage(40, 40, red), 0, 0);
    call<void>("TAVRO DRAW RECT", "DDDDD", 10, 10, 20u, 20u, rgba(green));
    call<void>("TAVRO DRAW CIRCLE", "DDDD", 15, 15, 10u, rgba(white));
    scene.render();
    EXPECT_EQ(scene.pixel(5, 5), red);
    EXPECT_EQ(scene.pixel(11, 11), green);
    EXPECT_EQ(scene.pixel(20, 20), white);
}

TEST(DrawablePixels, OnlyTheFirstCameraWithDrawablesShowsTheFramesDrawables) {
    DrawableScene first, second;
    SpriteScene withoutDrawables;
    call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 10u, 10u, rgba(red));
    // A pass without drawables leaves the queue as it is.
    withoutDrawables.render();
    EXPECT_EQ(withoutDrawables.pixel(5, 5), backdropColour);
    EXPECT_EQ(queuedDrawables(), 1u);
    first.render();
    // The first drawables camera empties the queue, so the second renders only its backdrop.
    second.render();
    EXPECT_EQ(first.pixel(5, 5), red);
    EXPECT_EQ(second.pixel(5, 5), backdropColour);
    EXPECT_EQ(queuedDrawables(), 0u);
}

TEST(DrawablePixels, ResourcesDeletedAfterQueuingStillDraw) {
    DrawableScene scene;
    const std::uint32_t image = scene.solidImage(4, 4, green);
    const std::uint32_t sprite = scene.sprite(scene.solidImage(4, 4, red), 0, 0);
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprite, 1);
    call<void>("TAVRO DRAW IMAGE", "DDD", 10, 10, image);
    call<void>("TAVRO DRAW SPRITE", "DDD", 30, 10, sprite);
    call<void>("TAVRO DELETE IMAGE", "D", image);
    call<void>("TAVRO DELETE SPRITE", "D", sprite);
    // The image and sprite were deleted by command above, so they are taken off the scene's own
    // lists too.
    scene.images.erase(std::find(scene.images.begin(), scene.images.end(), image));
    scene.sprites.clear();
    scene.render();
    EXPECT_EQ(scene.pixel(11, 11), green);
    EXPECT_EQ(scene.pixel(31, 11), red);
}

}  // namespace
}  // namespace tavro::testing

namespace tavro::testing {
namespace {

TEST(DrawablePixels, TextStartsWithTheEnginesFontWhichLooksLikeTheDefaultFont) {
    ensureEngine(800, 600);
    // Before anything sets it, the current font is the engine's own font object.
    ASSERT_EQ(currentFont(), engineFont());
    const std::uint32_t defaultHandle = call<std::uint32_t>("TAVRO GET DEFAULT FONT[", "D");
    DrawableScene engineText, defaultText;
    // The text includes a colour tag, so the comparison also covers tag parsing.
    call<void>("TAVRO DRAW TEXT", "DDS", 4, 4, "Score: 1250 [c=0xFFFF0000]red");
    engineText.render();
    call<void>("TAVRO DRAW TEXT", "DDSDD", 4, 4, "Score: 1250 [c=0xFFFF0000]red", 0, defaultHandle);
    defaultText.render();
    EXPECT_GT(engineText.covered().size(), 100u);
    // Drawing with the current font and with the default font's handle gives identical pixels.
    EXPECT_EQ(engineText.pixels, defaultText.pixels);
    // The tag's colour shows: red glyph pixels in the last word.
    bool red = false;
    // Only pixels right of x = 90, where the tagged last word lands, are checked for the tag's
    // red.
    for (const auto& [x, y] : engineText.covered()) red = red || (x > 90 && engineText.pixel(x, y) == 0xFFFF0000);
    EXPECT_TRUE(red);
}

TEST(DrawablePixels, TheDefaultFontDrawsAfterItsHandleIsDeleted) {
    ensureEngine(800, 600);
    const std::uint32_t defaultHandle = call<std::uint32_t>("TAVRO GET DEFAULT FONT[", "D");
    // The default font's handle is deleted first, then used both directly and as the current font.
    call<void>("TAVRO DELETE FONT", "D", defaultHandle);
    DrawableScene scene;
    call<void>("TAVRO DRAW TEXT", "DDSDD", 4, 4, "Hi", 0, defaultHandle);
    call<void>("TAVRO SET CURRENT FONT", "D", defaultHandle);
    call<void>("TAVRO DRAW TEXT", "DDS", 60, 4, "Hi");
    scene.render();
    // Restored before the checks so a failing expectation does not leave the wrong font for later
    // tests.
    setCurrentFont(engineFont());
    std::size_t left = 0, right = 0;
    for (const auto& [x, y] : scene.covered()) (x < 60 ? left : right) += 1;
    EXPECT_GT(left, 20u);
    // Both texts must print the same "Hi": the direct handle on the left and the current font on
    // the right.
    EXPECT_EQ(left, right);
}

}  // namespace
}  // namespace tavro::testing

namespace tavro::testing {
namespace {

TEST(DrawablePixels, AnImageTheCameraRendersIntoDrawsNothing) {
    DrawableScene scene;
    call<void>("TAVRO DRAW IMAGE", "DDD", 0, 0, scene.solidImage(8, 8, red));
    // scene.image is the camera's own target, so this second draw leaves its area at the backdrop.
    call<void>("TAVRO DRAW IMAGE", "DDDFDD", 20, 20, scene.image, 1.0f, 16, 16);
    scene.render();
    EXPECT_EQ(scene.pixel(2, 2), red);
    EXPECT_EQ(scene.pixel(25, 25), backdropColour);
}

}  // namespace
}  // namespace tavro::testing
