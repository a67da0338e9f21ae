// What TAVRO LOAD OBJECT costs beyond Assimp's own reading: each test model read by
// Assimp::Importer::ReadFile alone with the engine's flags, and imported whole (read, meshes
// built and uploaded, textures loaded, limbs and animations made), timed alternately in the
// same iterations. The counter `ratio` is import time / ReadFile time (target: at most 1.2).
// A first load finds the image file cache empty (it is emptied before every import, outside the
// timing) and decodes its textures; a repeat load finds them decoded by the load before.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <string>

#include "bench_engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "image/image_file_cache.hpp"
#include "scene/model_import.hpp"
#include "scene/object.hpp"

namespace {

using namespace tavro;
using Clock = std::chrono::steady_clock;

const char* const models[] = {"X/Testwuson.X", "Collada/duck.dae", "OBJ/spider.obj", "Collada/teapots.DAE",
                              "glTF2/BoxTextured-glTF/BoxTextured.gltf"};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void importAgainstReadFile(benchmark::State& state, bool firstLoad) {
    bench::engineDevice();
    const std::string path = std::string("/usr/share/assimp/models/") + models[state.range(0)];
    state.SetLabel(models[state.range(0)]);
    image::imageFileCache().clear();
    if (!firstLoad) importModel(path, path, defaultPipeline().defaultVertexLayout, nullptr);
    double readTime = 0, importTime = 0;
    for (auto _ : state) {
        if (firstLoad) image::imageFileCache().clear();
        const auto start = Clock::now();
        {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(path, modelImportFlags);
            if (!scene) state.SkipWithError("Assimp cannot read the file");
            benchmark::DoNotOptimize(scene);
        }
        const auto read = Clock::now();
        auto object = importModel(path, path, defaultPipeline().defaultVertexLayout, nullptr);
        benchmark::DoNotOptimize(object.get());
        object.reset();
        const auto imported = Clock::now();
        readTime += seconds(read - start);
        importTime += seconds(imported - read);
    }
    const double n = double(state.iterations());
    state.counters["readFileMs"] = readTime / n * 1e3;
    state.counters["importMs"] = importTime / n * 1e3;
    state.counters["ratio"] = readTime > 0 ? importTime / readTime : 0;
}

void BM_ModelImportFirstLoad(benchmark::State& state) { importAgainstReadFile(state, true); }
void BM_ModelImportRepeatLoad(benchmark::State& state) { importAgainstReadFile(state, false); }
BENCHMARK(BM_ModelImportFirstLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelImportRepeatLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
