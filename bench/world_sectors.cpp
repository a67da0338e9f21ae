// What the sector grid costs per frame: gathering the sectors a camera sees on the default
// grid and on a large one, filled densely and sparsely, and refiling 1000 moved objects,
// half of them into another sector each frame; and a frame of glued chains of 2,000 to
// 32,000 objects. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_engine.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/world_sectors.hpp"
#include "engine/engine.hpp"
#include "platform/gfx/context.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace {

using namespace tavro;

constexpr int movedObjects = 1000;

std::shared_ptr<Camera> renderedCamera() {
    auto camera = Camera::createPerspective(defaultCameraFov, 4.0f / 3.0f, 1.0f, 3000.0f, 320, 240);
    camera->transform().setPosition(0, 0, 0);
    camera->updateMatrices();
    updateFrustum(*camera);
    return camera;
}

// Arguments: cells along x and z (2 along y), and the share of cells holding an object at
// their centre (one in every `spacing`): grids with many occupied sectors are walked,
// those with few gathered from their occupied sectors.
void BM_GatherVisibleSectors(benchmark::State& state) {
    bench::engineDevice();
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const auto spacing = static_cast<std::uint32_t>(state.range(1));
    setWorldSectors(count, 2, count, {600.0f, 600.0f, 600.0f}, "bench");
    const WorldSectors& grid = *worldSectors();
    auto source = Object::create(bench::emptyTriangleMesh());
    std::vector<std::shared_ptr<Object>> objects;
    for (std::uint32_t x = 0; x < grid.countX; ++x) {
        for (std::uint32_t y = 0; y < grid.countY; ++y) {
            for (std::uint32_t z = 0; z < grid.countZ; ++z) {
                if (((x * grid.countY + y) * grid.countZ + z) % spacing != 0) continue;
                objects.push_back(source->instance());
                objects.back()->transform().setPosition(grid.min.x + (float(x) + 0.5f) * grid.size.x,
                                                        grid.min.y + (float(y) + 0.5f) * grid.size.y,
                                                        grid.min.z + (float(z) + 0.5f) * grid.size.z);
                objects.back()->transform().getWorldMatrix();
            }
        }
    }
    refileMovedAndGluedObjects();
    auto camera = renderedCamera();
    std::vector<Sector*> visible;
    for (auto _ : state) {
        gatherVisibleSectors(*camera, visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["sectors"] = static_cast<double>(visible.size());
    objects.clear();
    source.reset();
    setWorldSectors(defaultSectorCountX, defaultSectorCountY, defaultSectorCountZ,
                    {defaultSectorSize, defaultSectorSize, defaultSectorSize}, "bench");
}
BENCHMARK(BM_GatherVisibleSectors)
    ->ArgNames({"cells", "spacing"})
    ->Args({10, 1})
    ->Args({10, 16})
    ->Args({100, 1})
    ->Args({100, 16})
    ->Args({100, 400});

void BM_RefileMovedObjects(benchmark::State& state) {
    bench::engineDevice();
    auto source = Object::create(bench::emptyTriangleMesh());
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < movedObjects; ++i) objects.push_back(source->instance());
    float step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step = step == 0 ? 250.0f : 0;
        for (int i = 0; i < movedObjects; ++i) {
            // Odd objects jump a third back and forth; even ones stay within their third.
            const float x = float(i % 20) * 10.0f + (i % 2 ? step : step * 0.01f);
            objects[i]->transform().setPosition(x, 0, float(i / 20) * 10.0f);
            objects[i]->transform().getWorldMatrix();
        }
        state.ResumeTiming();
        refileMovedAndGluedObjects();
    }
}
BENCHMARK(BM_RefileMovedObjects);

// One frame's scene work for a chain of glued objects, each glued to the one before, whose
// root moves every frame: the root's move, the refiling of moved and glued objects (half the
// frames carry the chain into other sectors), then what a camera pass does per object: its
// world matrix for the culling test and the traversal of its limb. `perObject` stays flat
// while the work is linear in the chain's length; compare it across the three lengths.
void BM_GlueChainFrame(benchmark::State& state) {
    bench::engineDevice();
    const auto links = static_cast<int>(state.range(0));
    auto source = Object::create(bench::emptyTriangleMesh());
    std::vector<std::shared_ptr<Object>> chain;
    chain.reserve(static_cast<std::size_t>(links));
    for (int i = 0; i < links; ++i) {
        chain.push_back(source->instance());
        if (i == 0) continue;
        chain.back()->transform().setPosition(0.01f, 0, 0);
        chain.back()->transform().setParent(chain[static_cast<std::size_t>(i) - 1], "bench");
    }
    refileMovedAndGluedObjects();
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::perspectiveFovLH(1.0f, 1.0f, 0.1f, 100.0f);
    pass.firstList = &first;
    pass.secondList = &second;
    float z = 0;
    for (auto _ : state) {
        z = z == 0 ? 300.0f : 0;
        chain.front()->transform().setPosition(0, 0, z);
        refileMovedAndGluedObjects();
        for (const auto& link : chain) {
            benchmark::DoNotOptimize(link->transform().getWorldMatrix());
            link->traverse(pass);
        }
        state.PauseTiming();
        for (const DrawListEntry& entry : first) entry.mesh->draw(pass.viewProjection);
        finishDrawList(first);
        engine().context->endFrame();
        clearMovedObjects();
        state.ResumeTiming();
    }
    const math::Float4x4& last = chain.back()->transform().getWorldMatrix();
    if (std::abs(last(3, 0) - 0.01f * float(links - 1)) > 0.01f * float(links) * 1e-3f) {
        state.SkipWithError("the chain's last link is not where the chain puts it");
    }
    state.counters["perObject"] =
        benchmark::Counter(double(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlueChainFrame)->ArgName("links")->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
