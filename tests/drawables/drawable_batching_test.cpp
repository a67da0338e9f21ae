// Runs of consecutive drawables drawn by one shader with one texture are one instanced draw,
// counted by the GPU layer; the picture is the one drawing each drawable alone gives, pixel
// for pixel.
#include <gtest/gtest.h>

#include <functional>

#include "drawable_scene.hpp"
#include "overlay/sprite_pass.hpp"

namespace tavro::testing {
namespace {

// GL draws of one render; the scene has no objects, lines or sprites of its own.
std::uint64_t drawsOfRender(DrawableScene& scene) {
    // Stats are reset first, so commits counts only this render's draws.
    gfx::DeviceContext& context = *engine().context;
    context.resetStats();
    scene.render();
    return context.stats().commits;
}

// Each case holds a label for failure messages, the commands it queues on a fresh scene, and the
// number of draws its render must take.
struct RunCase {
    const char* what;
    std::function<void(DrawableScene&)> queue;
    std::uint64_t draws;
};

TEST(DrawableBatching, RunsOfOneShaderAndTextureAreOneDraw) {
    const RunCase cases[] = {
        {"a thousand rectangles",
         [](DrawableScene&) {
             // The colour changes with every rectangle, yet all thousand stay one draw, because
             // colour travels in the per-instance record.
             for (int i = 0; i < 1000; ++i) call<void>("TAVRO DRAW RECT", "DDDDD", i % 250, i % 120, 5u, 5u, 0xFF0000FFu + (unsigned(i) << 8));
         },
         1},
        {"rectangles and lines together",
         [](DrawableScene&) {
             // Rectangles and lines alternate fifty times and still make one draw, so both kinds
             // share a shader and a texture.
             for (int i = 0; i < 50; ++i) {
                 call<void>("TAVRO DRAW RECT", "DDDDD", i, i, 5u, 5u, 0xFF0000FFu);
                 call<void>("TAVRO DRAW LINE", "DDDDD", i, 0, 0, i, 0x00FF00FFu);
             }
         },
         1},
        {"a circle between rectangles",
         [](DrawableScene&) {
             call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 5u, 5u, 0xFF0000FFu);
             // The circle breaks the run of rectangles, so three draws result: rectangle, circle,
             // rectangle.
             call<void>("TAVRO DRAW CIRCLE", "DDDD", 0, 0, 5u, 0xFF0000FFu);
             call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 5u, 5u, 0xFF0000FFu);
         },
         3},
        {"two images of one picture, then another",
         [](DrawableScene& scene) {
             const std::uint32_t a = scene.solidImage(4, 4, red), b = scene.solidImage(4, 4, green);
             call<void>("TAVRO DRAW IMAGE", "DDD", 0, 0, a);
             // Both draws of picture a make one draw whatever the float argument; picture b starts
             // a second.
             call<void>("TAVRO DRAW IMAGE", "DDDF", 10, 0, a, 0.5f);
             call<void>("TAVRO DRAW IMAGE", "DDD", 20, 0, b);
         },
         2},
        {"one text three times",
         [](DrawableScene&) {
             for (int i = 0; i < 3; ++i) call<void>("TAVRO DRAW TEXT", "DDS", i * 20, 0, "AB");
         },
         1},
        {"a sprite copy cuts a run",
         [](DrawableScene& scene) {
             const std::uint32_t s = scene.sprite(scene.solidImage(4, 4, red), 0, 0);
             // The sprite, drawn through DRAW SPRITE between two rectangles, cuts their run into
             // three draws.
             call<void>("TAVRO SET EXCLUDE SPRITE", "DD", s, 1);
             call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 5u, 5u, 0xFF0000FFu);
             call<void>("TAVRO DRAW SPRITE", "DDD", 10, 10, s);
             call<void>("TAVRO DRAW RECT", "DDDDD", 0, 0, 5u, 5u, 0xFF0000FFu);
         },
         3},
    };
    ensureEngine(800, 600);  // starting the engine sets the current font
    // The current font is saved so that the block font used for these cases can be put back for
    // later tests.
    const std::shared_ptr<Font> before = currentFont();
    setCurrentFont(blockFont());
    for (const RunCase& c : cases) {
        // A fresh scene for each case keeps counts from carrying over between cases.
        DrawableScene scene;
        c.queue(scene);
        EXPECT_EQ(drawsOfRender(scene), c.draws) << c.what;
        // The engine's own draw count must match the GPU layer's commits.
        EXPECT_EQ(drawableStats().draws, c.draws) << c.what;
        // The records reach the vertex shader as per-instance attributes, the fast path.
        EXPECT_EQ(engine().context->stats().instanceStreamDraws, c.draws) << c.what;
    }
    setCurrentFont(before);
}

// Every kind, overlapping, in an order that mixes runs.
void busyFrame(std::uint32_t image, std::uint32_t sprite) {
    for (int i = 0; i < 40; ++i) {
        // The colour changes with i, so neighbouring drawables of one kind differ in colour.
        const std::uint32_t colour = 0x20408080u + std::uint32_t(i) * 0x05030700u;
        // i % 6 picks the kind, so the 40 drawables cycle through six kinds and neighbours always
        // differ in kind.
        switch (i % 6) {
            case 0: call<void>("TAVRO DRAW RECT", "DDDDDDDD", i * 5, i * 2, 30u, 20u, colour, ~colour | 0xFF, colour ^ 0xFF00FF00, 0xFFFFFF80u); break;
            case 1: call<void>("TAVRO DRAW LINE", "DDDDDDD", i * 6, 0, 250 - i * 3, 127, colour, 0xFFFF00FFu, std::uint32_t(i % 4 + 1)); break;
            case 2: call<void>("TAVRO DRAW CIRCLE", "DDDDD", i * 5 - 10, i, 40u, colour, 0x0000FF40u); break;
            case 3: call<void>("TAVRO DRAW IMAGE", "DDDFDD", i * 4, 60, image, 0.1f * float(i % 10), 24, 18); break;
            // The text is "AB?" for i of 4, 16 and 28, and "BA" for i of 10, 22 and 34.
            case 4: call<void>("TAVRO DRAW TEXT", "DDSD", i * 5, 80 - i, i % 12 == 4 ? "AB?" : "BA", i % 2); break;
            default: call<void>("TAVRO DRAW SPRITE", "DDDDDDF", i * 5, 100, sprite, 0, 12, 12, float(i * 7)); break;
        }
    }
}

TEST(DrawableBatching, TheBatchedPictureIsTheOneDrawnDrawableByDrawable) {
    ensureEngine(800, 600);
    const std::shared_ptr<Font> before = currentFont();
    setCurrentFont(blockFont(0xC0FF8040));
    // Both scenes get the same busyFrame: the first is rendered with batching on, the second with
    // it off.
    DrawableScene batched, alone;
    const std::uint32_t image = batched.cellImage(2, 2, 4, 4, {red, green, white, 0x80000000});
    const std::uint32_t sprite = batched.sprite(batched.solidImage(6, 6, yellow), 0, 0);
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprite, 1);

    busyFrame(image, sprite);
    const std::uint64_t batchedDraws = drawsOfRender(batched);
    // Batching is off only for the second render and is turned back on, so later tests run
    // batched.
    setDrawableBatching(false);
    busyFrame(image, sprite);
    const std::uint64_t aloneDraws = drawsOfRender(alone);
    setDrawableBatching(true);
    setCurrentFont(before);

    // With batching off, each of the 40 drawables is its own draw.
    EXPECT_EQ(aloneDraws, 40u);
    EXPECT_LT(batchedDraws, aloneDraws);
    // ASSERT stops the test before the loop if the sizes differ, so the loop never indexes past
    // the shorter picture.
    ASSERT_EQ(batched.pixels.size(), alone.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < batched.pixels.size(); ++i) differing += batched.pixels[i] != alone.pixels[i];
    EXPECT_EQ(differing, 0u);
    // Requiring more than 5000 covered pixels keeps the comparison from passing on a frame where
    // little was drawn.
    EXPECT_GT(batched.covered().size(), 5000u);
}

}  // namespace
}  // namespace tavro::testing
