// The sprite step allocates nothing per sprite or per frame once its lists have grown:
// every allocation of this test program is counted while a frame renders.
#include <gtest/gtest.h>

#include "sprite_scene.hpp"
#include "support/allocation_counter.hpp"

namespace tavro::testing {
namespace {

// Allocations made by one render of the scene after every sprite moved and turned.
std::uint64_t allocationsOfFrame(SpriteScene& scene, const std::vector<std::uint32_t>& sprites, int frame) {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        call<void>("TAVRO SET SPRITE POSITION", "DDDD", sprites[i], std::int32_t((i * 7 + frame) % 240),
                   std::int32_t((i * 13 + frame) % 112), 1);
        call<void>("TAVRO SET SPRITE ANGLE", "DF", sprites[i], float(i + frame));
    }
    const std::uint64_t before = allocationsSoFar();
    call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
    return allocationsSoFar() - before;
}

TEST(SpriteAllocation, AFrameOfAThousandSpritesInTwentyRunsAllocatesNothing) {
    SpriteScene scene;
    const std::uint32_t image = scene.solidImage(16, 16, red), other = scene.solidImage(16, 16, green);
    std::vector<std::uint32_t> sprites;
    for (int i = 0; i < 1000; ++i) {
        // Two pictures taking turns in runs of 50: the frame is many runs, not one.
        sprites.push_back(scene.sprite((i / 50) % 2 ? other : image, 0, 0));
    }
    const std::vector<std::uint32_t> few(sprites.begin(), sprites.begin() + 10);
    for (std::size_t i = 10; i < sprites.size(); ++i) call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprites[i], 1);
    allocationsOfFrame(scene, few, 0);  // lists grow to their size here
    const std::uint64_t fewSprites = allocationsOfFrame(scene, few, 1);
    for (std::size_t i = 10; i < sprites.size(); ++i) call<void>("TAVRO SET EXCLUDE SPRITE", "DD", sprites[i], 0);
    allocationsOfFrame(scene, sprites, 2);
    const std::uint64_t manySprites = allocationsOfFrame(scene, sprites, 3);
    EXPECT_EQ(manySprites, fewSprites);
    // Nothing else of the camera pass allocates per frame either.
    EXPECT_EQ(manySprites, 0u);
    EXPECT_EQ(allocationsOfFrame(scene, sprites, 4), manySprites);
}

}  // namespace
}  // namespace tavro::testing
