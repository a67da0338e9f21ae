// What a mesh's draw costs per queued instance: queueing, sorting by key, building the
// two matrices of each record, writing them once into the stream ring and the one
// instanced draw, for 1, 100 and 10,000 instances. The mesh's triangle sits at the origin
// with no area, so the rasteriser adds nothing. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "bench_engine.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "platform/gfx/context.hpp"
#include "scene/mesh.hpp"

namespace {

using namespace tavro;

// `withPasses` false: the mesh has no technique pass, so the draw does its bookkeeping
// (sort, records, ring write, bindings) and issues no GPU work; the difference to the
// full draw is what the driver and the (software) GPU add.
void drawPerInstance(benchmark::State& state, bool withPasses) {
    gfx::Device& device = bench::engineDevice();
    gfx::DeviceContext& context = device.immediateContext();
    const auto count = static_cast<std::uint32_t>(state.range(0));

    gfx::Texture2DDesc d;
    d.width = d.height = 32;
    d.format = 87;
    d.bindFlags = gfx::bind::RenderTarget;
    auto target = device.createTexture2D(d);
    auto view = device.createRenderTargetView(target);
    gfx::RenderTargetView* targets[] = {view.get()};
    context.setRenderTargets(targets, nullptr);
    const gfx::Viewport viewport{0, 0, 32, 32, 0, 1};
    context.setViewports({&viewport, 1});

    Mesh::Options options;
    options.layout = defaultPipeline().defaultVertexLayout;
    options.defaultTexture = engine().defaultImage;
    Mesh mesh(3, 3, options);  // all bytes zero: a triangle without area
    if (!withPasses) mesh.setTechnique(nullptr);

    // Worlds in scrambled key order, so the sort has work to do.
    std::vector<math::Float4x4> worlds(count);
    std::vector<std::uint64_t> keys(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        worlds[i] = math::translation(float(i % 100), float(i / 100), 1);
        keys[i] = (std::uint64_t{i} * 2654435761u) % 1000003u;
    }
    const math::Float4x4 viewProjection = math::perspectiveFovLH(1.0f, 1.0f, 0.1f, 100.0f);

    std::uint32_t drawn = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < count; ++i) mesh.queueInstance(keys[i], &worlds[i]);
        drawn += mesh.draw(viewProjection);
        context.endFrame();
    }
    glFinish();
    if (drawn != count * state.iterations()) state.SkipWithError("not every instance was drawn");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * count);
    state.counters["perInstance"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ringStalls"] = benchmark::Counter(double(context.streamRing().stats().stalls));
}
void BM_MeshDrawPerInstance(benchmark::State& state) { drawPerInstance(state, true); }
void BM_MeshDrawBookkeepingPerInstance(benchmark::State& state) { drawPerInstance(state, false); }
BENCHMARK(BM_MeshDrawPerInstance)->Arg(1)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshDrawBookkeepingPerInstance)->Arg(1)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
