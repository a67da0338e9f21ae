// What the sprite and layer commands store and return: priorities, overlap, texture
// corners of sheet frames, mirror and flip, layers and the engine's defaults.
#include <gtest/gtest.h>

#include "sprite_scene.hpp"

namespace tavro::testing {
namespace {

void expectCorners(const SpriteCorners& c, std::array<float, 8> expected, const char* what) {
    // Flattened as u,v pairs in top-left, top-right, bottom-left, bottom-right order, so one
    // comparison shows all eight values.
    const std::array<float, 8> actual = {c.topLeft[0],    c.topLeft[1],    c.topRight[0],    c.topRight[1],
                                         c.bottomLeft[0], c.bottomLeft[1], c.bottomRight[0], c.bottomRight[1]};
    EXPECT_EQ(actual, expected) << what;
}

TEST(SpriteState, PriorityKeepsItsLow16Bits) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(4, 4, red), 0, 0);
    // A sprite made without a priority has 1.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE PRIORITY[", "DD", s), 1u);
    call<void>("TAVRO SET SPRITE PRIORITY", "DD", s, 70000u);
    // Only the low 16 bits are kept: 70000-65536=4464.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE PRIORITY[", "DD", s), 4464u);
    // The same masking applies at creation: 65536+9 gives 9.
    const std::uint32_t made = scene.sprite(scene.images[0], 0, 0, 65536 + 9, 0);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE PRIORITY[", "DD", made), 9u);
}

TEST(SpriteState, RectanglesThatTouchOverlap) {
    struct Case {
        // Sprite a keeps the image's 10x10 size. Only b is resized, to bw x bh.
        std::int32_t ax, ay, bx, by;
        std::uint32_t bw, bh;
        bool overlap;
    };
    const Case cases[] = {
        {0, 0, 10, 0, 10, 10, true},     {0, 0, 11, 0, 10, 10, false}, {0, 0, 0, 10, 10, 10, true},
        {0, 0, 0, 11, 10, 10, false},    {0, 0, -20, 0, 10, 10, false}, {0, 0, -20, 0, 20, 10, true},
        {5, 5, 0, 0, 30, 30, true},      {0, 0, 3, 3, 2, 2, true},     {-2147483647, 0, 2147483600, 0, 10, 10, false},
    };
    // One scene serves every case. All the sprites pile up in it and are deleted together at the
    // end.
    SpriteScene scene;
    const std::uint32_t image = scene.solidImage(10, 10, red);
    for (const Case& c : cases) {
        const std::uint32_t a = scene.sprite(image, c.ax, c.ay);
        const std::uint32_t b = scene.sprite(image, c.bx, c.by);
        call<void>("TAVRO SET SPRITE SIZE", "DDD", b, c.bw, c.bh);
        EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE OVERLAPPING[", "DDD", a, b), c.overlap ? 1 : 0)
            << c.bx << ", " << c.by;
        // Each pair is also asked in the other order, to check that the answer is the same.
        EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE OVERLAPPING[", "DDD", b, a), c.overlap ? 1 : 0)
            << c.bx << ", " << c.by;
    }
}

TEST(SpriteState, SheetFramesMirrorAndFlipWriteTheCorners) {
    SpriteScene scene;
    const std::uint32_t s = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
    const Sprite& sprite = SpriteScene::object(s);
    // A new sprite samples the whole image: u and v from 0 to 1.
    expectCorners(sprite.corners(), {0, 0, 1, 0, 0, 1, 1, 1}, "as made");
    call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 4u, 2u);
    expectCorners(sprite.corners(), {0, 0, 1, 0, 0, 1, 1, 1}, "a split leaves the corners");
    call<void>("TAVRO SET SPRITE FRAME", "DD", s, 5u);
    // Frame 5 of a 4x2 split is column 1, row 1: u from 0.25 to 0.5, v from 0.5 to 1.
    expectCorners(sprite.corners(), {0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 1.0f}, "frame 5");
    call<void>("TAVRO MIRROR SPRITE", "D", s);
    // Mirroring swaps the left and right u values.
    expectCorners(sprite.corners(), {0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 1.0f, 0.25f, 1.0f}, "mirrored");
    call<void>("TAVRO SET SPRITE FRAME", "DD", s, 2u);
    // Frame 2 is column 2, row 0 (u 0.5..0.75, v 0..0.5). Its u values come out already swapped.
    expectCorners(sprite.corners(), {0.75f, 0, 0.5f, 0, 0.75f, 0.5f, 0.5f, 0.5f}, "frame 2 stays mirrored");
    call<void>("TAVRO FLIP SPRITE", "D", s);
    // Flipping swaps the top and bottom v values.
    expectCorners(sprite.corners(), {0.75f, 0.5f, 0.5f, 0.5f, 0.75f, 0, 0.5f, 0}, "and flipped");
    call<void>("TAVRO SET SPRITE UV", "DFFFFFFFF", s, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.4f, 0.3f, 0.4f);
    // The given corners are stored swapped in both directions, because the mirror and flip stay in
    // force.
    expectCorners(sprite.corners(), {0.3f, 0.4f, 0.1f, 0.4f, 0.3f, 0.2f, 0.1f, 0.2f}, "corners set while both");
    call<void>("TAVRO MIRROR SPRITE", "D", s);
    call<void>("TAVRO FLIP SPRITE", "D", s);
    // Undoing both gives back the corners exactly as they were passed.
    expectCorners(sprite.corners(), {0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.4f, 0.3f, 0.4f}, "mirrored and flipped back");
    call<void>("TAVRO SET SPRITE FRAME", "DD", s, 9u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE FRAME[", "DD", s), 7u);
    // The rows keep only their low 16 bits (3), and 0 columns still gives 3 frames.
    call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 0u, 65536u + 3);
    EXPECT_EQ(sprite.frameCount(), 3u);
}

TEST(SpriteState, LayersTakeAutomaticPrioritiesAndDefaultsAreRegistered) {
    SpriteScene scene;
    // Priority 0 asks for an automatic one. It starts at 2 or above, past the GUI layer's 0 and
    // the default layer's 1.
    const std::uint32_t first = scene.layer(0), second = scene.layer(0);
    const std::uint32_t firstPriority = call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", first);
    EXPECT_GE(firstPriority, 2u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", second), firstPriority + 1);
    // Like sprite priorities, layer priorities keep their low 16 bits: 40000.
    const std::uint32_t fixed = scene.layer(65536 + 40000);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", fixed), 40000u);
    // Setting 0 gives 1 rather than an automatic priority.
    call<void>("TAVRO SET SPRITE LAYER PRIORITY", "DD", fixed, 0u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", fixed), 1u);
    EXPECT_EQ(call<std::int32_t>("TAVRO SPRITE LAYER EXISTS[", "DD", fixed), 1);
    // The layer is left excluded. It is one of the scene's layers and is deleted with it.
    call<void>("TAVRO SET EXCLUDE SPRITE LAYER", "DD", fixed, 1);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS SPRITE LAYER EXCLUDED[", "DD", fixed), 1);

    const std::uint32_t gui = call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D");
    const std::uint32_t standard = call<std::uint32_t>("TAVRO GET DEFAULT SPRITE LAYER[", "D");
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", gui), 0u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER PRIORITY[", "DD", standard), 1u);
    // Deleted from the registry, a system layer is entered again when asked for.
    call<void>("TAVRO DELETE SPRITE LAYER", "D", standard);
    EXPECT_EQ(call<std::int32_t>("TAVRO SPRITE LAYER EXISTS[", "DD", standard), 0);
    const std::uint32_t s = scene.sprite(scene.solidImage(4, 4, red), 0, 0);
    // A sprite made without a layer re-registers the default layer under its old handle.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER[", "DD", s), standard);
    EXPECT_EQ(call<std::int32_t>("TAVRO SPRITE LAYER EXISTS[", "DD", standard), 1);

    // A deleted layer stays with its sprites.
    call<void>("TAVRO SET SPRITE LAYER", "DD", s, second);
    call<void>("TAVRO DELETE SPRITE LAYER", "D", second);
    // The sprite keeps its deleted layer, whose priority can still be read through it.
    EXPECT_EQ(SpriteScene::object(s).layer()->priority(), firstPriority + 1);
    // Setting layer 0 puts the sprite back in the default layer.
    call<void>("TAVRO SET SPRITE LAYER", "DD", s, 0u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE LAYER[", "DD", s), standard);
}

TEST(SpriteState, AutomaticLayerPrioritiesGoOnAt1After65535) {
    ensureEngine(800, 600);
    std::uint16_t priority = SpriteLayer::create(0)->priority();
    // At most 65536 more layers are made, so the loop ends even if 0xFFFF never comes up. None of
    // them are deleted.
    for (int made = 0; priority != 0xFFFF && made < 0x10000; ++made) priority = SpriteLayer::create(0)->priority();
    ASSERT_EQ(priority, 0xFFFF);
    // After 0xFFFF, automatic priorities wrap to 1 (skipping only 0), then go on to 2.
    EXPECT_EQ(SpriteLayer::create(0)->priority(), 1u);
    EXPECT_EQ(SpriteLayer::create(0)->priority(), 2u);
}

TEST(SpriteState, ImagesBuffersShaderAndConstantBuffer) {
    SpriteScene scene;
    const std::uint32_t image = scene.solidImage(4, 4, red), other = scene.solidImage(6, 2, green);
    const std::uint32_t s = scene.sprite(image, 0, 0);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE IMAGE[", "DD", s), image);
    // Slot 3 holds nothing yet and reads as 0. Reading without a slot gives the creation image.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE IMAGE[", "DDD", s, 3u), 0u);
    call<void>("TAVRO SET SPRITE IMAGE", "DDD", s, other, 3u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE IMAGE[", "DDD", s, 3u), other);
    // The form without a slot replaces the main image.
    call<void>("TAVRO SET SPRITE IMAGE", "DD", s, other);
    // Replacing the image keeps the sprite's size: the width stays 4, not the new image's 6.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE WIDTH[", "DD", s), 4u) << "the size stays";

    const std::uint32_t shader = call<std::uint32_t>("TAVRO GET DEFAULT SPRITE SHADER[", "D");
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE SHADER[", "DD", s), shader);
    // 0 means no constant buffer. Setting 0 clears it again.
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE CONSTANT BUFFER[", "DD", s), 0u);
    const std::uint32_t cbuffer = call<std::uint32_t>("TAVRO CREATE CBUFFER[", "DD", 16u);
    call<void>("TAVRO SET SPRITE CONSTANT BUFFER", "DD", s, cbuffer);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE CONSTANT BUFFER[", "DD", s), cbuffer);
    call<void>("TAVRO SET SPRITE CONSTANT BUFFER", "DD", s, 0u);
    EXPECT_EQ(call<std::uint32_t>("TAVRO GET SPRITE CONSTANT BUFFER[", "DD", s), 0u);
    // The buffer is deleted only after the sprite has let go of it.
    call<void>("TAVRO DELETE CBUFFER", "D", cbuffer);

    const std::uint32_t buffer = call<std::uint32_t>("TAVRO CREATE STRUCTURED BUFFER[", "DDDD", 4u, 16u, 0);
    call<void>("TAVRO SET SPRITE BUFFER", "DDD", s, buffer, 7u);
    // Slot 7 is the last of the 8 buffer stages. Passing 0 leaves that slot empty.
    EXPECT_NE(SpriteScene::object(s).buffers()[7], nullptr);
    call<void>("TAVRO SET SPRITE BUFFER", "DDD", s, 0u, 7u);
    EXPECT_EQ(SpriteScene::object(s).buffers()[7], nullptr);
    call<void>("TAVRO DELETE BUFFER", "D", buffer);

    EXPECT_EQ(call<std::int32_t>("TAVRO SPRITE EXISTS[", "DD", s), 1);
    call<void>("TAVRO DELETE SPRITE", "D", s);
    // The handle is taken out of the scene so that its destructor does not delete the sprite
    // again.
    std::erase(scene.sprites, s);
    EXPECT_EQ(call<std::int32_t>("TAVRO SPRITE EXISTS[", "DD", s), 0);
}

}  // namespace
}  // namespace tavro::testing
