// Runs of sprites that share their images, buffers and shader are one instanced draw,
// counted by the GPU layer; the picture is the one drawing each sprite alone gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "overlay/sprite_pass.hpp"
#include "sprite_scene.hpp"

namespace tavro::testing {
namespace {

// GL draws (and dispatches) of one render of the scene: the pass draws nothing else when
// no object or line is queued.
std::uint64_t drawsOfRender(SpriteScene& scene) {
    // Stats are reset first, so the count covers this one render only.
    gfx::DeviceContext& context = *engine().context;
    context.resetStats();
    call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
    return context.stats().commits;
}

// A pixel shader of the sprite vertex shader's outputs that paints magenta.
std::uint32_t magentaShader() {
    // Named by the process id so that test processes running at once never share the file; it is
    // removed right after the load, which compiles it.
    const std::string path = std::filesystem::temp_directory_path() / ("sprite_magenta_" + std::to_string(::getpid()) + ".fx");
    std::ofstream(path) << "struct PixelInput { float4 position : SV_POSITION; float4 worldPosition : POSITION;\n"
                           "  float4 colour : COLOR; float2 uv : TEXCOORD; };\n"
                           "float4 PS(PixelInput input) : SV_TARGET { return float4(1, 0, 1, 1); }\n";
    // The input struct repeats the sprite vertex shader's outputs, so this pixel shader can stand
    // in for the default one.
    const std::uint32_t shader = call<std::uint32_t>("TAVRO LOAD PIXEL SHADER[", "DSSS", path.c_str(), "PS", "ps_4_0");
    std::filesystem::remove(path);
    return shader;
}

// n sprites of one picture, each at its own place and angle.
std::vector<std::uint32_t> manySprites(SpriteScene& scene, std::uint32_t image, std::uint32_t n) {
    std::vector<std::uint32_t> made;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Positions wrap within 240 by 112; for example i = 40 gives 280 % 240 = 40 and 520 % 112
        // = 72.
        made.push_back(scene.sprite(image, std::int32_t(i * 7 % 240), std::int32_t(i * 13 % 112)));
        call<void>("TAVRO SET SPRITE ANGLE", "DF", made.back(), float(i % 360));
    }
    return made;
}

// All 1000 sprites share one image, buffers and shader, so the whole run is one instanced draw.
TEST(SpriteBatching, AThousandSpritesOfOnePictureAreOneDraw) {
    SpriteScene scene;
    manySprites(scene, scene.solidImage(16, 16, red), 1000);
    EXPECT_EQ(drawsOfRender(scene), 1u);
    // The records reach the vertex shader as per-instance attributes, the fast path.
    EXPECT_EQ(engine().context->stats().instanceStreamDraws, 1u);
    EXPECT_EQ(spritePassStats().draws, 1u);
    EXPECT_EQ(spritePassStats().sprites, 1000u);
}

// change is applied to the middle sprite; draws is the number of draws the render must then make.
struct SplitCase {
    const char* what;
    std::function<void(SpriteScene&, std::uint32_t middle)> change;
    std::uint64_t draws;
};

// A sprite with its own shader, buffer or image splits the run into the sprites before it, itself
// and those after it, giving 3 draws. Setting the default shader again, or changing only the
// sprite's transform and frame, keeps one draw.
TEST(SpriteBatching, ASpriteWithItsOwnShaderBufferOrImageSplitsTheRun) {
    const std::vector<SplitCase> cases = {
        {"its own pixel shader",
         [](SpriteScene&, std::uint32_t s) { call<void>("TAVRO SET SPRITE SHADER", "DD", s, magentaShader()); }, 3},
        {"the default sprite shader set again",
         [](SpriteScene&, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE SHADER", "DD", s, call<std::uint32_t>("TAVRO GET DEFAULT SPRITE SHADER[", "D"));
         },
         1},
        {"its own constant buffer",
         [](SpriteScene&, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE CONSTANT BUFFER", "DD", s, call<std::uint32_t>("TAVRO CREATE CBUFFER[", "DD", 16u));
         },
         3},
        {"another image", [](SpriteScene& scene, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE IMAGE", "DD", s, scene.solidImage(16, 16, green));
         }, 3},
        {"another image in slot 5", [](SpriteScene& scene, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE IMAGE", "DDD", s, scene.solidImage(16, 16, green), 5u);
         }, 3},
        {"a buffer", [](SpriteScene&, std::uint32_t s) {
             call<void>("TAVRO SET SPRITE BUFFER", "DD", s, call<std::uint32_t>("TAVRO CREATE STRUCTURED BUFFER[", "DDDD", 4u, 16u, 0));
         }, 3},
        {"mirrored, turned, resized and on another frame",
         [](SpriteScene&, std::uint32_t s) {
             call<void>("TAVRO MIRROR SPRITE", "D", s);
             call<void>("TAVRO SET SPRITE ANGLE", "DF", s, 33.0f);
             call<void>("TAVRO SET SPRITE SIZE", "DDD", s, 5u, 50u);
             call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 2u, 2u);
             call<void>("TAVRO SET SPRITE FRAME", "DD", s, 3u);
         },
         1},
    };
    // Each case builds a new scene, so no change carries over into the next case.
    for (const SplitCase& c : cases) {
        SpriteScene scene;
        std::vector<std::uint32_t> sprites = manySprites(scene, scene.solidImage(16, 16, red), 1000);
        std::sort(sprites.begin(), sprites.end());  // the drawing order of equal priorities
        c.change(scene, sprites[500]);
        EXPECT_EQ(drawsOfRender(scene), c.draws) << c.what;
    }
}

TEST(SpriteBatching, DrawnInRunsThePictureIsTheOneOfDrawingEachSpriteAlone) {
    SpriteScene scene(256, 192);
    const std::uint32_t sheet = scene.cellImage(4, 2, 8, 8, {red, green, yellow, white, magenta, cyan, grey, black});
    const std::uint32_t translucent = scene.solidImage(12, 12, 0x80FF8000);
    const std::uint32_t plain = scene.solidImage(10, 6, green);
    const std::uint32_t front = scene.layer(100), back = scene.layer(20000);
    const std::uint32_t gui = call<std::uint32_t>("TAVRO GET GUI SPRITE LAYER[", "D");
    const std::uint32_t shader = magentaShader();
    std::uint32_t n = 0;
    // The grid has 20 rows (y from 0 to 171) and 23 columns (x from 0 to 242), so n ends at 460.
    for (std::int32_t y = 0; y < 180; y += 9) {
        for (std::int32_t x = 0; x < 250; x += 11, ++n) {
            // Image, third argument and layer each cycle with a different period of n, so
            // neighbouring sprites seldom share all their state.
            const std::uint32_t pictures[] = {sheet, sheet, sheet, translucent, plain};
            const std::uint32_t layers[] = {0, front, back, gui};
            const std::uint32_t s = scene.sprite(pictures[n % 5], x, y, n % 3, layers[n % 4]);
            call<void>("TAVRO SET SPRITE ANGLE", "DF", s, float(n * 17 % 360));
            // Even sprites draw one 14 by 14 cell of the 4 by 2 sheet, chosen by n % 8.
            if (n % 2 == 0) {
                call<void>("TAVRO SET SPRITE SHEET SPLIT", "DDD", s, 4u, 2u);
                call<void>("TAVRO SET SPRITE SIZE", "DDD", s, 14u, 14u);
                call<void>("TAVRO SET SPRITE FRAME", "DD", s, n % 8);
            }
            if (n % 7 == 0) call<void>("TAVRO MIRROR SPRITE", "D", s);
            if (n % 11 == 0) call<void>("TAVRO FLIP SPRITE", "D", s);
            if (n % 13 == 0) call<void>("TAVRO SET SPRITE POSITION", "DDDD", s, x, y, 1);
            // Only every 37th sprite uses the magenta shader, so most runs are split by the image
            // or the layer instead.
            if (n % 37 == 0) call<void>("TAVRO SET SPRITE SHADER", "DD", s, shader);
        }
    }
    scene.render();
    const std::uint32_t batchedDraws = spritePassStats().draws;
    const std::vector<std::uint8_t> batched = scene.pixels;
    // Batching is turned back on right after the second render, so the tests that follow run with
    // it on.
    setSpriteBatching(false);
    scene.render();
    setSpriteBatching(true);
    const std::uint32_t aloneDraws = spritePassStats().draws;
    // With batching off there is one draw per sprite, 460 in all.
    EXPECT_EQ(aloneDraws, n);
    EXPECT_LT(batchedDraws, aloneDraws);
    ASSERT_EQ(batched.size(), scene.pixels.size());
    std::size_t differing = 0;
    // Each pixel is compared as its 4 bytes, and the test counts how many pixels differ.
    for (std::size_t i = 0; i < batched.size(); i += 4) {
        if (std::memcmp(&batched[i], &scene.pixels[i], 4) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // And the picture is not empty: every kind of sprite shows somewhere.
    std::size_t magentaPixels = 0, backdropPixels = 0;
    for (std::uint32_t y = 0; y < scene.height; ++y) {
        for (std::uint32_t x = 0; x < scene.width; ++x) {
            // 0xFFFF00FF is the opaque magenta that the magentaShader sprites paint.
            magentaPixels += scene.pixel(x, y) == 0xFFFF00FF;
            backdropPixels += scene.pixel(x, y) == backdropColour;
        }
    }
    EXPECT_GT(magentaPixels, 0u);
    // At most half of the image may show the backdrop, so most of it must be covered by sprites.
    EXPECT_LT(backdropPixels, std::size_t(scene.width) * scene.height / 2);
}

}  // namespace
}  // namespace tavro::testing
