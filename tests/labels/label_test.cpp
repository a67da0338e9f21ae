// Labels read back from a camera's target: where the text shows, above the default layer's
// sprites, what a text change keeps (layer, camera mask, position) and what it changes (the
// picture and size), and that an unchanged text is not printed again.
#include <gtest/gtest.h>

#include <string>

#include "core/registries.hpp"
#include "image/image.hpp"
#include "overlay/default_font.hpp"
#include "overlay/font.hpp"
#include "overlay/label.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_layer.hpp"
#include "sprites/sprite_scene.hpp"

namespace tavro::testing {
namespace {

// Creates labels through the host command and deletes each one when the scene goes, so no label
// outlives its test.
struct LabelScene : SpriteScene {
    ~LabelScene() {
        for (std::uint32_t l : labels) call<void>("TAVRO DELETE LABEL", "D", l);
    }
    // The first letter of "DSDD" is the returned handle; then come the text, x and y.
    std::uint32_t label(const char* text, std::int32_t x, std::int32_t y) {
        labels.push_back(call<std::uint32_t>("TAVRO CREATE LABEL[", "DSDD", text, x, y));
        return labels.back();
    }
    static Label& object(std::uint32_t handle) { return core::registries().labels.resolve(handle, "test"); }
    // Pixels of the last render that are white (a glyph's inside) within the box.
    std::uint32_t whiteIn(int left, int top, int right, int bottom) const {
        // Both box edges are inclusive, so whiteIn(0, 0, 63, 31) covers 64 by 32 pixels.
        std::uint32_t count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) count += pixel(x, y) == white;
        return count;
    }
    std::uint32_t whiteAnywhere() const { return whiteIn(0, 0, int(width) - 1, int(height) - 1); }
    std::vector<std::uint32_t> labels;
};

TEST(LabelPixels, TextShowsWithItsTopLeftCornerAtThePosition) {
    LabelScene scene;
    const std::uint32_t l = scene.label("Hi", 10, 20);
    const TextSize size = defaultFont()->measure("Hi");
    scene.render();
    // coveredBox gives the left, top, right and bottom of what the render drew, with -1 as its
    // left when nothing shows, as the empty-text test expects.
    const auto box = scene.coveredBox();
    EXPECT_EQ(box[0], 10) << "glyphs are trimmed to their outline, which starts the label";
    EXPECT_GE(box[1], 20);
    EXPECT_LE(box[2], 10 + int(size.width) - 1);
    EXPECT_LE(box[3], 20 + int(size.height) - 1);
    EXPECT_GT(scene.whiteAnywhere(), 20u);
    EXPECT_EQ(LabelScene::object(l).sprite().width(), size.width);
    // One line of the default font makes a sprite 17 pixels high, while its width is the measured
    // width.
    EXPECT_EQ(LabelScene::object(l).sprite().height(), 17u);

    call<void>("TAVRO SET LABEL POSITION", "DDD", l, 100, 50);
    scene.render();
    EXPECT_EQ(scene.coveredBox()[0], 100);
    EXPECT_GE(scene.coveredBox()[1], 50);
}

TEST(LabelPixels, ALabelCoversDefaultLayerSpritesWhateverTheirPriorities) {
    // At each of priorities 0, 1 and 65535, the label's white pixels show over the red sprite,
    // while pixel (60, 30), away from the text, stays red.
    for (std::uint32_t priority : {0u, 1u, 65535u}) {
        LabelScene scene;
        scene.sprite(scene.solidImage(64, 32, red), 0, 0, priority, 0);
        scene.label("Hi", 4, 4);
        scene.render();
        EXPECT_GT(scene.whiteIn(0, 0, 63, 31), 20u) << priority;
        EXPECT_EQ(scene.pixel(60, 30), red) << priority;
    }
}

TEST(LabelPixels, ATextChangeKeepsLayerCameraMaskAndPosition) {
    LabelScene scene;
    scene.sprite(scene.solidImage(200, 40, red), 0, 0, 1, 0);
    const std::uint32_t l = scene.label("Hi", 30, 10);
    Label& label = LabelScene::object(l);

    // Mask 0 selects no camera, so nothing is drawn.
    call<void>("TAVRO SET LABEL CAMERA MASK", "DD", l, 0u);
    scene.render();
    EXPECT_EQ(scene.whiteAnywhere(), 0u) << "mask 0 hides it";

    call<void>("TAVRO SET LABEL TEXT", "DS", l, "Score 1234");
    scene.render();
    EXPECT_EQ(scene.whiteAnywhere(), 0u) << "still hidden after its text changed";
    EXPECT_EQ(label.sprite().cameraMask, 0u);
    EXPECT_EQ(label.sprite().layer(), systemLayer(SystemLayer::Gui));
    EXPECT_EQ(label.sprite().x(), 30);
    EXPECT_EQ(label.sprite().y(), 10);
    EXPECT_EQ(label.sprite().width(), defaultFont()->measure("Score 1234").width) << "sized to the new text";

    // Only this camera's bit is set, so the label shows again.
    call<void>("TAVRO SET LABEL CAMERA MASK", "DD", l, 1u << scene.cameraId);
    scene.render();
    // Row 26 is 10 + 17 - 1, the last row of a one-line label placed at y 10.
    EXPECT_GT(scene.whiteIn(30, 10, 30 + int(label.sprite().width()) - 1, 26), 40u)
        << "shown again, above the default layer's sprite, where it was";
    EXPECT_EQ(scene.coveredBox()[0], 0) << "the red sprite is still drawn";

    // This mask has every bit but this camera's, so it is checked per camera, not just for being
    // nonzero.
    call<void>("TAVRO SET LABEL CAMERA MASK", "DD", l, ~(1u << scene.cameraId));
    scene.render();
    EXPECT_EQ(scene.whiteAnywhere(), 0u) << "a mask without this camera's bit hides it";
}

TEST(LabelState, OnlyARealChangePrintsAgain) {
    LabelScene scene;
    const std::uint32_t l = scene.label("Lives: 3", 0, 0);
    Label& label = LabelScene::object(l);
    EXPECT_EQ(label.printCount(), 1u);
    // The picture is the sprite's first image; its address staying the same shows that setting the
    // same text reused it rather than printing a new one.
    const Image* picture = label.sprite().image(0).get();
    call<void>("TAVRO SET LABEL TEXT", "DS", l, "Lives: 3");
    EXPECT_EQ(label.printCount(), 1u);
    EXPECT_EQ(label.sprite().image(0).get(), picture);
    call<void>("TAVRO SET LABEL TEXT", "DS", l, "Lives: 2");
    EXPECT_EQ(label.printCount(), 2u);
    EXPECT_NE(label.sprite().image(0).get(), picture);
    EXPECT_EQ(label.text(), "Lives: 2");
}

TEST(LabelState, TextIsKeptExactlyAsGiven) {
    LabelScene scene;
    const std::string text = "a\r\n[c=0xFF00FF00]b";
    const std::uint32_t l = scene.label(text.c_str(), 0, 0);
    // The stored text and the printed picture differ: the CR-LF pair stays in text() yet yields a
    // second line, 34 pixels in all.
    EXPECT_EQ(LabelScene::object(l).text(), text) << "CR-LF pairs and tags are stored as they are";
    EXPECT_EQ(LabelScene::object(l).sprite().height(), 34u) << "and printed as two lines";
    EXPECT_EQ(call<std::int32_t>("TAVRO LABEL EXISTS[", "DD", l), 1);
}

TEST(LabelPixels, AnEmptyTextIsATransparentSpace) {
    LabelScene scene;
    const std::uint32_t l = scene.label("", 5, 5);
    scene.render();
    EXPECT_EQ(scene.coveredBox()[0], -1) << "nothing visible";
    // An empty text still gets an 8 by 17 sprite, but with no visible pixel.
    EXPECT_EQ(LabelScene::object(l).sprite().width(), 8u);
    EXPECT_EQ(LabelScene::object(l).sprite().height(), 17u);
}

TEST(LabelState, DeleteRemovesTheLabelAndItsSprite) {
    LabelScene scene;
    // The "DDSDD" form takes a font handle ahead of the text, here the one GET DEFAULT FONT
    // returns.
    const std::uint32_t l = call<std::uint32_t>("TAVRO CREATE LABEL[", "DDSDD", call<std::uint32_t>("TAVRO GET DEFAULT FONT[", "D"),
                                                "Bye", 0, 0);
    scene.render();
    EXPECT_GT(scene.whiteAnywhere(), 0u);
    call<void>("TAVRO DELETE LABEL", "D", l);
    EXPECT_EQ(call<std::int32_t>("TAVRO LABEL EXISTS[", "DD", l), 0);
    scene.render();
    // After the delete, the next render draws nothing, so the label's sprite went with it.
    EXPECT_EQ(scene.coveredBox()[0], -1);
}

}  // namespace
}  // namespace tavro::testing
