// The lights each drawn instance gets: picked by the mesh's draw, in the mesh's drawing
// order, and on the GPU when the draw binds them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine_state.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/sr_buffer.hpp"
#include "math/matrix.hpp"
#include "platform/gfx/context.hpp"
#include "render/camera.hpp"
#include "render/light_manager.hpp"
#include "scene/mesh.hpp"
#include "support/engine_session.hpp"

namespace tavro {
namespace {

std::uint32_t wordAt(const ByteAddressBuffer& buffer, std::uint32_t index) {
    std::uint32_t value;
    std::memcpy(&value, buffer.data() + std::size_t(index) * 4, 4);
    return value;
}

// A unit cube mesh (box -0.5..0.5) drawn at the given places, each its own instance.
struct PlacedMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<math::Float4x4> worlds;

    explicit PlacedMesh(std::vector<math::Float3> places) {
        Mesh::Options options;
        mesh = std::make_shared<Mesh>(3, 3, options);
        for (const math::Float3& p : places) worlds.push_back(math::translation(p.x, p.y, p.z));
    }
    void draw() {
        for (std::size_t i = 0; i < worlds.size(); ++i) mesh->queueInstance(i, &worlds[i]);
        mesh->draw(math::identityMatrix());
    }
};

TEST(LightManager, IsMadeAtStartFromTheEngineParametersWithTheLightCamera) {
    testing::ensureEngine();
    ASSERT_NE(lightManager(), nullptr);
    const LightManagerSettings& s = lightManager()->settings();
    EXPECT_EQ(s.rangeScale, 1.0f);
    EXPECT_EQ(s.maxLights, 512u);
    EXPECT_EQ(s.maxLightsPerInstance, 16u);
    EXPECT_GE(lightManager()->instanceCapacity(), 512u);
    EXPECT_EQ(lightManager()->lightCamera(), engineCameras().lightCamera);
    EXPECT_EQ(lightManager()->constants().size(), 48u);
}

TEST(LightManager, EachInstanceGetsTheLightsWhoseSphereTouchesItsBox) {
    testing::ensureEngine();
    LightManager& lights = *lightManager();
    const PointLight scene[] = {
        {{0.0f, 0.0f, 0.0f}, 1.0f},   // inside the first cube
        {{10.0f, 1.4f, 0.0f}, 1.0f},  // 0.9 above the second cube's top face
        {{10.0f, 1.6f, 0.0f}, 1.0f},  // 1.1 above it: out of reach
        {{-5.0f, 0.0f, 0.0f}, 4.6f},  // reaches the first cube's -X face at 4.5
    };
    lights.setLights(scene);
    EXPECT_EQ(lights.lightCount(), 4u);

    PlacedMesh cubes({{0, 0, 0}, {10, 0, 0}, {50, 0, 0}});
    cubes.draw();

    const ByteAddressBuffer& ranges = lights.instanceRanges();
    const ByteAddressBuffer& indices = lights.lightIndices();
    const std::uint32_t perInstance = lights.settings().maxLightsPerInstance;
    // (first index, count) per instance, then the light indices from there.
    EXPECT_EQ(wordAt(ranges, 0), 0u);
    EXPECT_EQ(wordAt(ranges, 1), 2u);
    EXPECT_EQ(wordAt(indices, 0), 0u);
    EXPECT_EQ(wordAt(indices, 1), 3u);
    EXPECT_EQ(wordAt(ranges, 2), perInstance);
    EXPECT_EQ(wordAt(ranges, 3), 1u);
    EXPECT_EQ(wordAt(indices, perInstance), 1u);
    EXPECT_EQ(wordAt(ranges, 5), 0u) << "nothing reaches the third cube";

    // The draw bound the data, so the GPU holds what the CPU wrote.
    EXPECT_FALSE(lights.instanceRanges().dirty());
    const std::vector<std::uint8_t> gpu = engineState().context->readBuffer(*lights.instanceRanges().getBuffer());
    EXPECT_EQ(0, std::memcmp(gpu.data(), ranges.data(), 6 * 4));

    lights.setLights({});
}

TEST(LightManager, WithoutLightsEveryInstanceReadsNoneAndTheBuffersGrowForLargeMeshes) {
    testing::ensureEngine();
    LightManager& lights = *lightManager();
    const PointLight one[] = {{{0.0f, 0.0f, 0.0f}, 100.0f}};
    lights.setLights(one);
    PlacedMesh near({{0, 0, 0}, {1, 0, 0}});
    near.draw();
    ASSERT_EQ(wordAt(lights.instanceRanges(), 3), 1u);

    lights.setLights({});
    near.draw();
    for (std::uint32_t word = 0; word < 4; ++word) EXPECT_EQ(wordAt(lights.instanceRanges(), word), 0u) << word;

    std::vector<math::Float3> many(lights.instanceCapacity() + 1, math::Float3{0, 0, 0});
    const std::uint32_t before = lights.instanceCapacity();
    PlacedMesh crowd(many);
    crowd.draw();
    EXPECT_EQ(lights.instanceCapacity(), before * 2);
    EXPECT_EQ(lights.instanceRanges().size(), before * 2 * 8);
}

}  // namespace
}  // namespace tavro
