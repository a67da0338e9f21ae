// What the sector grid costs per frame: gathering the sectors a camera sees on the default
// grid and on a large one, filled densely and sparsely, and refiling 1000 moved objects,
// half of them into another sector each frame. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_engine.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/world_sectors.hpp"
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

}  // namespace

BENCHMARK_MAIN();
