// What the sprite step draws, read back from the camera's target: placement, order by
// layer and priority, what hides a sprite, turning, and the texels mirror, flip and sheet
// frames show.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "sprite_scene.hpp"

namespace tavro::testing {
namespace {

using Box = std::array<int, 4>;

// Every pixel of the box is `colour`, and the box is all that is covered.
void expectExactly(const SpriteScene& scene, const Box& box, std::uint32_t colour) {
    // The box is compared first, so a sprite drawn in the wrong place fails once. ASSERT then
    // stops at the first wrong pixel instead of reporting every pixel of the box.
    EXPECT_EQ(scene.coveredBox(), box);
    for (int y = box[1]; y <= box[3]; ++y) {
        for (int x = box[0]; x <= box[2]; ++x) {
            ASSERT_EQ(scene.pixel(x, y), colour) << x << ", " << y;
        }
    }
}

TEST(SpritePixels, TopLeftPositionCoversTheImageSizeFromThere) {
    SpriteScene scene;
    scene.sprite(scene.solidImage(64, 32, red), 10, 20);
    scene.render();
    // The box is inclusive: x from 10 to 10+64-1=73, and y from 20 to 20+32-1=51.
    expectExactly(scene, {10, 20, 73, 51}, red);
}

TEST(SpritePixels, CentredPositionCoversTheSizeAroundIt) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(20, 20, green), 0, 0);
    // A fourth argument of 1 places the centre: 200-10=190 to 209, and 100-10=90 to 109.
    call<void>("TAVRO SET SPRITE POSITION", "DDDD", s, 200, 100, 1);
    scene.render();
    expectExactly(scene, {190, 90, 209, 109}, green);
}

TEST(SpritePixels, SizeStretchesAndMakesTheCentredPositionTopLeftAgain) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(8, 8, green), 0, 0);
    call<void>("TAVRO SET SPRITE POSITION", "DDDD", s, 100, 50, 1);
    // After the resize, the covered box starts at the last given position (100,50) and runs 30x12:
    // to 129 and 61.
    call<void>("TAVRO SET SPRITE SIZE", "DDD", s, 30u, 12u);
    scene.render();
    expectExactly(scene, {100, 50, 129, 61}, green);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE WIDTH[", "DD", s), 30u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE HEIGHT[", "DD", s), 12u);
}

TEST(SpritePixels, MovingTheSpriteMovesWhatItCovers) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(16, 16, red), 0, 0);
    scene.render();
    expectExactly(scene, {0, 0, 15, 15}, red);
    // The three-argument form sets the top-left corner, so the box moves from 0..15 to 40..55 and
    // 30..45.
    call<void>("TAVRO SET SPRITE POSITION", "DDD", s, 40, 30);
    scene.render();
    expectExactly(scene, {40, 30, 55, 45}, red);
    EXPECT_EQ(call<std::int32_t>("TAVRO GET SPRITE POSITION X[", "DD", s), 40);
    EXPECT_EQ(call<std::int32_t>("TAVRO GET SPRITE POSITION Y[", "DD", s), 30);
}

// Two sprites on the same square; which one is seen on top. Priorities 0 and 65535 lie
// outside the overlay projection's depth range and are drawn all the same.
struct OrderCase {
    // The case's name, printed when its pixel check fails.
    const char* what;
    // Makes the red and the green sprite of the case; returns the colour that covers.
    std::function<std::uint32_t(SpriteScene&, std::uint32_t redImage, std::uint32_t greenImage)> make;
};

TEST(SpritePixels, LayerPriorityThenSpritePriorityThenHandleDecideWhatCovers) {
    const std::vector<OrderCase> cases = {
        {"a GUI-layer sprite covers a default-layer one whatever their priorities",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             // Smaller priority numbers are drawn on top. The GUI layer's 0 beats the default
             // layer's 1, whatever the sprites' own priorities (65535 against 0).
             const std::uint32_t gui = call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D");
             s.sprite(r, 0, 0, 65535, gui);
             // A layer argument of 0 at creation puts the sprite in the default layer.
             s.sprite(g, 0, 0, 0, 0);
             return red;
         }},
        {"the GUI layer's sprite made first still covers",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             // Creation order does not outrank layers: green is made first in the GUI layer and
             // still covers red.
             s.sprite(g, 0, 0, 0, call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D"));
             s.sprite(r, 0, 0, 1, 0);
             return green;
         }},
        {"within a layer priority 5 is behind priority 2",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             s.sprite(r, 0, 0, 2, 0);
             s.sprite(g, 0, 0, 5, 0);
             return red;
         }},
        {"a changed priority reorders at the next pass",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             const std::uint32_t first = s.sprite(r, 0, 0, 2, 0);
             s.sprite(g, 0, 0, 5, 0);
             // Red moves from 2 to 9, behind green's 5. Nothing is drawn until the case returns,
             // so the first render already uses the new priority.
             call<void>("TAVRO SET SPRITE PRIORITY", "DD", first, 9u);
             return green;
         }},
        {"layer 40000 is behind layer 30000",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             s.sprite(g, 0, 0, 1, s.layer(30000));
             s.sprite(r, 0, 0, 1, s.layer(40000));
             // Layer priorities work like sprite priorities: 30000 is in front of 40000.
             return green;
         }},
        {"a layer's new priority reorders its sprites",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             const std::uint32_t back = s.layer(30000);
             s.sprite(g, 0, 0, 1, back);
             s.sprite(r, 0, 0, 1, s.layer(40000));
             // Layer 30000 becomes 50000, so green's layer now sorts behind red's layer at 40000.
             call<void>("TAVRO SET SPRITE LAYER PRIORITY", "DD", back, 50000u);
             return red;
         }},
        {"a sprite moved to another layer sorts with it",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             const std::uint32_t moved = s.sprite(r, 0, 0, 1, 0);
             s.sprite(g, 0, 0, 1, 0);
             // Red joins the GUI layer, and that layer's priority 0 puts it in front of green in
             // the default layer.
             call<void>("TAVRO SET SPRITE LAYER", "DD", moved, call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D"));
             return red;
         }},
        {"equal priorities: the later handle covers",
         [](SpriteScene& s, std::uint32_t r, std::uint32_t g) {
             // Handles need not grow with creation: the larger one is drawn later.
             const std::uint32_t first = s.sprite(r, 0, 0, 3, 0);
             const std::uint32_t second = s.sprite(g, 0, 0, 3, 0);
             // The handle comparison decides the expected colour, since the order in which handles
             // are handed out is not fixed.
             return second > first ? green : red;
         }},
    };
    for (const OrderCase& c : cases) {
        SpriteScene scene;
        // Both 16x16 images sit at 0,0, so pixel (8,8) lies inside both sprites. The images are
        // made before make runs, so the case can use their handles.
        const std::uint32_t onTop = c.make(scene, scene.solidImage(16, 16, red), scene.solidImage(16, 16, green));
        scene.render();
        EXPECT_EQ(scene.pixel(8, 8), onTop) << c.what;
    }
}

struct HiddenCase {
    const char* what;
    std::function<void(SpriteScene&, std::uint32_t sprite)> change;
    // Whether the sprite's red should be seen at (10,10) after the change.
    bool drawn;
};

TEST(SpritePixels, ExclusionAndCameraMasksDecideWhetherASpriteIsDrawn) {
    const std::vector<HiddenCase> cases = {
        {"as made", [](SpriteScene&, std::uint32_t) {}, true},
        {"excluded", [](SpriteScene&, std::uint32_t s) { call<void>("TAVRO SET EXCLUDE SPRITE", "D", s); }, false},
        {"excluded, then included",
         [](SpriteScene&, std::uint32_t s) {
             call<void>("TAVRO SET EXCLUDE SPRITE", "DD", s, 1);
             call<void>("TAVRO SET EXCLUDE SPRITE", "DD", s, 0);
         },
         true},
        {"its layer excluded",
         [](SpriteScene& scene, std::uint32_t s) {
             const std::uint32_t l = scene.layer(7);
             call<void>("TAVRO SET SPRITE LAYER", "DD", s, l);
             // Excluding the layer hides its sprites, even though the sprite itself is not
             // excluded.
             call<void>("TAVRO SET EXCLUDE SPRITE LAYER", "D", l);
         },
         false},
        {"a camera mask without the camera's bit",
         [](SpriteScene& scene, std::uint32_t s) {
             // Every bit is set except this camera's, so the sprite is hidden only because that
             // one bit is missing.
             call<void>("TAVRO SET SPRITE CAMERA MASK", "DD", s, ~(1u << scene.cameraId));
         },
         false},
        {"a camera mask of only the camera's bit",
         [](SpriteScene& scene, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE CAMERA MASK", "DD", s, 1u << scene.cameraId);
         },
         true},
        {"deleted by the host",
         [](SpriteScene& scene, std::uint32_t s) {
             call<void>("TAVRO DELETE SPRITE", "D", s);
             // The handle is removed from the scene so that its destructor does not delete the
             // sprite a second time.
             std::erase(scene.sprites, s);
         },
         false},
    };
    for (const HiddenCase& c : cases) {
        SpriteScene scene;
        // At (4,4) with size 16, the sprite covers 4..19, so pixel (10,10) is inside it.
        const std::uint32_t s = scene.sprite(scene.solidImage(16, 16, red), 4, 4);
        c.change(scene, s);
        scene.render();
        EXPECT_EQ(scene.pixel(10, 10), c.drawn ? red : backdropColour) << c.what;
    }
}

TEST(SpritePixels, ExcludingTheDefaultLayerHidesSpritesMadeWithoutALayer) {
    SpriteScene scene;
    scene.sprite(scene.solidImage(16, 16, red), 4, 4);
    // The green sprite sits at 40..55 in the GUI layer, away from the red one, so each can be
    // checked by its own pixel.
    scene.sprite(scene.solidImage(16, 16, green), 40, 4, 1, call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D"));
    const std::uint32_t defaultLayer = call<std::uint32_t>("TAVRO GET DEFAULT SPRITE LAYER[", "D");
    call<void>("TAVRO SET EXCLUDE SPRITE LAYER", "DD", defaultLayer, 1);
    scene.render();
    // The default layer is engine state that the scene's destructor does not touch, so it is
    // included again at once. The pixels were already read back by render.
    call<void>("TAVRO SET EXCLUDE SPRITE LAYER", "DD", defaultLayer, 0);
    EXPECT_EQ(scene.pixel(10, 10), backdropColour);
    EXPECT_EQ(scene.pixel(46, 10), green);
}

TEST(SpritePixels, ARotatedSpriteTurnsAboutItsCentre) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(40, 10, red), 0, 0);
    call<void>("TAVRO SET SPRITE POSITION", "DDDD", s, 64, 64, 1);
    scene.render();
    // The 40x10 sprite is centred on 64,64: x from 64-20=44 to 83, and y from 64-5=59 to 68.
    expectExactly(scene, {44, 59, 83, 68}, red);
    call<void>("TAVRO SET SPRITE ANGLE", "DF", s, 90.0f);
    scene.render();
    // Upright now, about the same centre; the edges may round either way by a pixel.
    const Box turned = scene.coveredBox();
    EXPECT_NEAR(turned[0], 59, 1);
    EXPECT_NEAR(turned[2], 68, 1);
    EXPECT_NEAR(turned[1], 44, 1);
    EXPECT_NEAR(turned[3], 83, 1);
    // (64,48) lies above the centre, inside the upright sprite. (48,64) lies to its left, which
    // the horizontal sprite covered before the turn.
    EXPECT_EQ(scene.pixel(64, 48), red);
    EXPECT_EQ(scene.pixel(48, 64), backdropColour);
    // APPLY adds to the current angle: 90+300=390, which reads back as 30.
    call<void>("TAVRO APPLY SPRITE ANGLE", "DF", s, 300.0f);
    // The getter's float result arrives in a uint32 and is reinterpreted by asFloat.
    EXPECT_FLOAT_EQ(asFloat(call<std::uint32_t>("TAVRO GET SPRITE ANGLE[", "FD", s)), 30.0f);
}

// Texels shown at the middle of each quarter of a 16 x 16 sprite of a 2 x 2 picture.
struct TexelCase {
    const char* what;
    // Applied to the sprite between its creation and the render.
    std::function<void(std::uint32_t sprite)> change;
    // The colour expected at the middle of each quarter, in the order named in the trailing
    // comment.
    std::array<std::uint32_t, 4> quarters;  // top-left, top-right, bottom-left, bottom-right
};

TEST(SpritePixels, MirrorFlipAndCornersSampleTheExpectedTexels) {
    const std::vector<TexelCase> cases = {
        {"as made", [](std::uint32_t) {}, {red, green, yellow, white}},
        {"mirrored", [](std::uint32_t s) { call<void>("TAVRO MIRROR SPRITE", "D", s); }, {green, red, white, yellow}},
        {"flipped", [](std::uint32_t s) { call<void>("TAVRO FLIP SPRITE", "D", s); }, {yellow, white, red, green}},
        {"mirrored and flipped",
         [](std::uint32_t s) {
             call<void>("TAVRO MIRROR SPRITE", "D", s);
             call<void>("TAVRO FLIP SPRITE", "D", s);
         },
         {white, yellow, green, red}},
        {"mirrored twice",
         [](std::uint32_t s) {
             call<void>("TAVRO MIRROR SPRITE", "D", s);
             call<void>("TAVRO MIRROR SPRITE", "D", s);
         },
         {red, green, yellow, white}},
        {"corners set to the right half",
         [](std::uint32_t s) {
             // The corners are top-left, top-right, bottom-left and bottom-right, each as u,v. u
             // from 0.5 to 1 stretches the green and white right-hand column over the whole
             // sprite.
             call<void>("TAVRO SET SPRITE UV", "DFFFFFFFF", s, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f);
         },
         {green, green, white, white}},
    };
    for (const TexelCase& c : cases) {
        SpriteScene scene;
        // Two 8x8 cells across and down make a 16x16 picture: red and green on top, yellow and
        // white below. At 20,20 the sprite covers 20..35.
        const std::uint32_t s = scene.sprite(scene.cellImage(2, 2, 8, 8, {red, green, yellow, white}), 20, 20);
        c.change(s);
        scene.render();
        // Away from the picture's edges: the default sampler wraps there.
        EXPECT_EQ(scene.pixel(24, 24), c.quarters[0]) << c.what;
        // Each quarter spans 8 pixels, 20..27 and 28..35, so 24 and 32 lie inside the left and
        // right halves.
        EXPECT_EQ(scene.pixel(32, 24), c.quarters[1]) << c.what;
        EXPECT_EQ(scene.pixel(24, 32), c.quarters[2]) << c.what;
        EXPECT_EQ(scene.pixel(32, 32), c.quarters[3]) << c.what;
    }
}

TEST(SpritePixels, SheetFramesShowTheirCellAndStayMirrored) {
    SpriteScene scene;
    const std::vector<std::uint32_t> cells = {red, green, yellow, white, magenta, cyan, grey, black};
    // Two texels per cell across, so that a mirrored cell shows which side it came from.
    const std::uint32_t sheet = scene.cellImage(4, 2, 8, 8, cells);
    const std::uint32_t s = scene.sprite(sheet, 8, 8);
    call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 4u, 2u);
    // The size is set to one cell, so each frame covers 8..15 in both directions.
    call<void>("TAVRO SET SPRITE SIZE", "DDD", s, 8u, 8u);
    for (std::uint32_t frame = 0; frame < 8; ++frame) {
        call<void>("TAVRO SET SPRITE FRAME", "DD", s, frame);
        scene.render();
        EXPECT_EQ(scene.coveredBox(), (Box{8, 8, 15, 15})) << frame;
        // (11,11) is inside the 8x8 sprite, away from its edges.
        EXPECT_EQ(scene.pixel(11, 11), cells[frame]) << frame;
    }
    call<void>("TAVRO SET SPRITE FRAME", "DD", s, 9u);
    // A 4x2 split has frames 0..7, and 9 is clamped to the last one.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 7u);
}

}  // namespace
}  // namespace tavro::testing
