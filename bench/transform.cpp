// Cost of world matrices through glue chains, and of position changes that are only
// computed when read.
#include <benchmark/benchmark.h>

#include <memory>

#include "scene/entity3d.hpp"

namespace {

using tavro::Entity3D;

struct Chain {
    std::shared_ptr<Entity3D> root = std::make_shared<Entity3D>();
    std::shared_ptr<Entity3D> middle = std::make_shared<Entity3D>();
    std::shared_ptr<Entity3D> leaf = std::make_shared<Entity3D>();
    Chain() {
        middle->transform().setParent(root, "bench");
        leaf->transform().setParent(middle, "bench");
        root->transform().setRotation(10, 20, 30);
        middle->transform().setPosition(1, 2, 3);
        leaf->transform().setScale(2, 2, 2);
    }
};

// The leaf's world matrix through a three-deep chain whose root moves every time.
void WorldMatrixThroughThreeDeepChain(benchmark::State& state) {
    Chain chain;
    float x = 0;
    for (auto _ : state) {
        chain.root->transform().setPosition(x += 1.0f, 0, 0);
        benchmark::DoNotOptimize(chain.leaf->transform().getWorldMatrix());
    }
}
BENCHMARK(WorldMatrixThroughThreeDeepChain);

// The same read when nothing moved: the glued product kept since the last change.
void WorldMatrixThroughStillChain(benchmark::State& state) {
    Chain chain;
    for (auto _ : state) benchmark::DoNotOptimize(chain.leaf->transform().getWorldMatrix());
}
BENCHMARK(WorldMatrixThroughStillChain);

// A position change alone: it marks the matrices and computes nothing.
void PositionChangeLeftUnread(benchmark::State& state) {
    Entity3D entity;
    float x = 0;
    for (auto _ : state) {
        entity.transform().setPosition(x += 1.0f, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PositionChangeLeftUnread);

// A position change followed by a read of the (unglued) world matrix.
void PositionChangeThenRead(benchmark::State& state) {
    Entity3D entity;
    float x = 0;
    for (auto _ : state) {
        entity.transform().setPosition(x += 1.0f, 0, 0);
        benchmark::DoNotOptimize(entity.transform().getWorldMatrix());
    }
}
BENCHMARK(PositionChangeThenRead);

}  // namespace

BENCHMARK_MAIN();
