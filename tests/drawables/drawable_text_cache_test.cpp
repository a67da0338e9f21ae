// The text images of the drawables: a text drawn in every frame is printed once; a text that
// changes every frame is printed once per frame and the cache never holds more than the
// frame's texts.
#include <gtest/gtest.h>

#include <string>

#include "drawable_scene.hpp"

namespace tavro::testing {
namespace {

struct CurrentFont {
    // After the engine has started, which sets the current font.
    CurrentFont() : before((ensureEngine(800, 600), currentFont())) { setCurrentFont(blockFont()); }
    ~CurrentFont() { setCurrentFont(before); }
    std::shared_ptr<Font> before;
};

TEST(DrawableTextCache, ATextDrawnEveryFrameIsPrintedOnce) {
    CurrentFont font;
    DrawableScene scene(32, 32);
    std::uint32_t printed = 0;
    for (int frame = 0; frame < 50; ++frame) {
        call<void>("TAVRO DRAW TEXT", "DDS", 0, 0, "AB");
        call<void>("TAVRO DRAW TEXT", "DDS", 0, 12, "AB");
        scene.render();
        printed += drawableStats().textsPrinted;
        EXPECT_EQ(drawableStats().cachedTexts, 1u);
    }
    EXPECT_EQ(printed, 1u);
    EXPECT_EQ(scene.pixel(0, 0), white);
}

TEST(DrawableTextCache, ATextNotDrawnForAFrameIsDroppedAndPrintedAgain) {
    CurrentFont font;
    DrawableScene scene(32, 32);
    const auto frame = [&](std::initializer_list<const char*> texts) {
        for (const char* t : texts) call<void>("TAVRO DRAW TEXT", "DDS", 0, 0, t);
        scene.render();
        return std::make_pair(drawableStats().textsPrinted, drawableStats().cachedTexts);
    };
    EXPECT_EQ(frame({"A", "B"}), std::make_pair(2u, 2u));
    EXPECT_EQ(frame({"A"}), std::make_pair(0u, 1u));
    EXPECT_EQ(frame({"A", "B"}), std::make_pair(1u, 2u));
    EXPECT_EQ(frame({}), std::make_pair(0u, 0u));
    // The same text in another font is another image.
    const std::uint32_t other = core::registries().fonts.add(blockFont(green));
    call<void>("TAVRO DRAW TEXT", "DDSDD", 0, 0, "A", 0, other);
    EXPECT_EQ(frame({"A"}), std::make_pair(2u, 2u));
    core::registries().fonts.remove(other);
}

TEST(DrawableTextCache, AFrameRateCounterPrintsOncePerFrameAndNothingAccumulates) {
    CurrentFont font;
    DrawableScene scene(16, 16);
    std::uint32_t printed = 0, mostCached = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        std::string counter(std::size_t(frame % 7) + 1, 'B');
        counter += std::to_string(frame);
        call<void>("TAVRO DRAW TEXT", "DDS", 0, 0, counter.c_str());
        call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
        printed += drawableStats().textsPrinted;
        mostCached = std::max(mostCached, drawableStats().cachedTexts);
    }
    EXPECT_EQ(printed, 10000u);
    EXPECT_EQ(mostCached, 1u);
}

}  // namespace
}  // namespace tavro::testing
