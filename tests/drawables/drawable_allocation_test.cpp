// Queuing and drawing a frame of drawables allocates nothing once the queue has grown to the
// frame's size and the frame's texts are cached: every allocation of this test program is
// counted while the DRAW commands run and the frame renders.
#include <gtest/gtest.h>

#include <string>

#include "drawable_scene.hpp"
#include "support/allocation_counter.hpp"

namespace tavro::testing {
namespace {

std::uint64_t allocationsOfFrame(DrawableScene& scene, std::uint32_t image, std::uint32_t sprite,
                                 const std::vector<std::string>& texts, int frame) {
    const std::uint64_t before = allocationsSoFar();
    for (int i = 0; i < 500; ++i) {
        call<void>("TAVRO DRAW RECT", "DDDDD", (i * 7 + frame) % 240, i % 120, 6u, 4u, 0xFF0000FFu);
        call<void>("TAVRO DRAW LINE", "DDDDDDD", i % 250, 0, 0, (i + frame) % 128, 0x00FF00FFu, 0xFFFFFFFFu, 2u);
    }
    for (int i = 0; i < 50; ++i) call<void>("TAVRO DRAW CIRCLE", "DDDDD", i * 5, frame % 50, 12u, 0xFFFFFFFFu, 0u);
    for (int i = 0; i < 20; ++i) call<void>("TAVRO DRAW IMAGE", "DDDF", i * 12, 100, image, 0.5f);
    for (std::size_t i = 0; i < texts.size(); ++i) call<void>("TAVRO DRAW TEXT", "DDS", int(i) * 20, 60, texts[i].c_str());
    call<void>("TAVRO DRAW SPRITE", "DDDDDDF", frame % 100, 10, sprite, 0, 10, 10, float(frame));
    call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
    return allocationsSoFar() - before;
}

TEST(DrawableAllocation, AFrameOfEveryKindAllocatesNothingOnceGrown) {
    ensureEngine(800, 600);
    DrawableScene scene;
    const std::uint32_t image = scene.solidImage(8, 8, green);
    const std::uint32_t sprite = scene.sprite(scene.solidImage(8, 8, red), 0, 0);
    call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprite, 1);
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i) texts.push_back("Score " + std::to_string(i * 1234567) + " of a longer text");
    EXPECT_GT(allocationsOfFrame(scene, image, sprite, texts, 0), 0u);  // the queue grows, the texts print
    allocationsOfFrame(scene, image, sprite, texts, 1);
    EXPECT_EQ(allocationsOfFrame(scene, image, sprite, texts, 2), 0u);
    EXPECT_EQ(allocationsOfFrame(scene, image, sprite, texts, 3), 0u);
    EXPECT_EQ(drawableStats().drawables, 1081u);
    EXPECT_EQ(drawableStats().textsPrinted, 0u);
}

}  // namespace
}  // namespace tavro::testing
