// What a ray test costs: INTERSECT OBJECT against a sphere of about 10,000 triangles that
// the ray hits (every triangle of the mesh is tested once its boxes are hit), and against
// the same object when the ray misses its box (the early out). Reported per triangle and as
// the ratio hit / miss.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "render/picking.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"
#include "scene/primitive_shapes.hpp"

namespace {

using namespace tavro;

std::shared_ptr<Object> sphere() {
    PrimitiveOptions options;
    options.layout = defaultPipeline().defaultVertexLayout;
    return Object::create(createSphereMesh(1.0f, 100, 51, options));
}

void BM_IntersectMissingTheBox(benchmark::State& state) {
    bench::engineDevice();
    auto object = sphere();
    for (auto _ : state) benchmark::DoNotOptimize(intersectObject(*object, {5, 5, -5}, {0, 0, 1}));
}

void BM_IntersectHitting(benchmark::State& state) {
    bench::engineDevice();
    auto object = sphere();
    Mesh& mesh = *object->rootLimb->meshSlots[0].mesh;
    mesh.pickCopy();  // the first test reads the buffers; the benchmark measures the tests after it
    const double triangles = double(mesh.indexCount() / 3);
    for (auto _ : state) benchmark::DoNotOptimize(intersectObject(*object, {0.1f, 0.2f, -5}, {0, 0, 1}));
    state.counters["triangles"] = triangles;
    state.counters["perTriangle"] =
        benchmark::Counter(triangles * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both in one run: their times side by side, and the ratio.
void BM_HitVersusMiss(benchmark::State& state) {
    bench::engineDevice();
    auto object = sphere();
    object->rootLimb->meshSlots[0].mesh->pickCopy();
    using Clock = std::chrono::steady_clock;
    double hit = 0, miss = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        benchmark::DoNotOptimize(intersectObject(*object, {0.1f, 0.2f, -5}, {0, 0, 1}));
        const auto b = Clock::now();
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(intersectObject(*object, {5, 5, -5}, {0, 0, 1}));
        const auto c = Clock::now();
        hit += std::chrono::duration<double, std::nano>(b - a).count();
        miss += std::chrono::duration<double, std::nano>(c - b).count() / 100;
    }
    const double n = double(state.iterations());
    state.counters["hitNs"] = hit / n;
    state.counters["missNs"] = miss / n;
    state.counters["hitOverMiss"] = miss > 0 ? hit / miss : 0;
}

BENCHMARK(BM_IntersectMissingTheBox);
BENCHMARK(BM_IntersectHitting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitVersusMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
