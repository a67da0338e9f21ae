// What one camera's traversal of an object costs: world matrices of every limb, the
// visibility tests, the sort key and the queued instance of each mesh, for objects of 1
// and of 20 limbs, standing still or moved every frame (a rebuilt local matrix and an
// entry in the moved list). The meshes' draws run outside the timing. Also the memory one
// instance of a one-limb object takes. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <vector>

#include "bench_engine.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace {

using namespace tavro;

constexpr int objectsPerFrame = 1000;

// Root with four children, three of them with five children each: 20 limbs.
std::shared_ptr<Object> makeSource(int limbs) {
    auto object = Object::create(bench::emptyTriangleMesh());
    if (limbs == 1) return object;
    const auto& technique = defaultPipeline().defaultTechnique;
    for (int child = 0; child < 4; ++child) {
        auto limb = object->addLimb(nullptr, bench::emptyTriangleMesh(), technique, "child");
        limb->transform().setPosition(float(child), 0, 0);
        for (int grandchild = 0; child < 3 && grandchild < 5; ++grandchild) {
            object->addLimb(limb, bench::emptyTriangleMesh(), technique, "grandchild")->transform().setRotation(0, 10.0f * float(grandchild), 0);
        }
    }
    return object;
}

void BM_ObjectTraversal(benchmark::State& state) {
    bench::engineDevice();
    const int limbs = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    auto source = makeSource(limbs);
    if (static_cast<int>(source->flatLimbs.size()) != limbs) state.SkipWithError("the tree has the wrong size");
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < objectsPerFrame; ++i) {
        objects.push_back(source->instance());
        objects.back()->transform().setPosition(float(i % 40), float(i / 40), 10);
    }
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::perspectiveFovLH(1.0f, 1.0f, 0.1f, 100.0f);
    pass.firstList = &first;
    pass.secondList = &second;

    float step = 0;
    std::size_t queued = 0;
    for (auto _ : state) {
        step += 0.01f;
        for (auto& object : objects) {
            if (moving) object->transform().setRotation(0, step, 0);
            object->traverse(pass);
        }
        state.PauseTiming();
        for (auto [key, mesh] : first) queued += mesh->queuedInstances().size();
        for (auto [key, mesh] : first) mesh->draw(pass.viewProjection);
        finishDrawList(first);
        engine().context->endFrame();
        clearMovedObjects();
        state.ResumeTiming();
    }
    if (queued != std::size_t(objectsPerFrame) * limbs * state.iterations()) {
        state.SkipWithError("not every limb queued its mesh");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * objectsPerFrame);
    state.counters["perObject"] = benchmark::Counter(double(objectsPerFrame), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectTraversal)
    ->ArgNames({"limbs", "moving"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMicrosecond);

// Heap bytes in use per instance of a one-limb object (the object, its root limb, the
// mesh slot, what their containers hold and whatever the first traversal makes), read
// from the allocator before and after making and traversing a thousand of them. A first
// round, not counted, lets the shared lists (the mesh's queue, the moved list, the sector
// grid's lists) grow to their size, since those are the scene's and not the instance's.
void BM_OneLimbInstanceMemory(benchmark::State& state) {
    bench::engineDevice();
    auto source = makeSource(1);
    constexpr int count = 1000;
    std::vector<std::shared_ptr<Object>> instances;
    instances.reserve(count);
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::perspectiveFovLH(1.0f, 1.0f, 0.1f, 100.0f);
    pass.firstList = &first;
    pass.secondList = &second;
    auto makeAndTraverse = [&] {
        for (int i = 0; i < count; ++i) {
            instances.push_back(source->instance());
            instances.back()->transform().setPosition(float(i % 40), float(i / 40), 10);
            instances.back()->traverse(pass);
        }
    };
    auto release = [&] {
        for (auto [key, mesh] : first) mesh->draw(pass.viewProjection);
        finishDrawList(first);
        engine().context->endFrame();
        clearMovedObjects();
        instances.clear();
    };
    makeAndTraverse();
    release();

    double bytes = 0;
    std::int64_t made = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        makeAndTraverse();
        bytes += double(mallinfo2().uordblks - before);
        made += count;
        state.PauseTiming();
        release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(made);
    state.counters["bytesPerInstance"] = bytes / double(made ? made : 1);
    state.counters["objectBytes"] = double(sizeof(Object));
    state.counters["limbBytes"] = double(sizeof(Limb));
    state.counters["slotBytes"] = double(sizeof(MeshSlot));
}
BENCHMARK(BM_OneLimbInstanceMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
