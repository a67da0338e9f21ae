// What TAVRO LOAD OBJECT costs beyond Assimp's own reading: each test model read by
// Assimp::Importer::ReadFile alone with the engine's flags, and imported (header checks, read
// by Assimp in the model reader process and handed back, meshes built and uploaded, limbs and
// animations made), timed alternately in the same iterations. The reader is started by a load
// before the timing, as a program's first LOAD OBJECT starts it. The
// import returns while its textures may still be decoding; they are finished after it, as the
// first look at a mesh's texture does, and the object is then deleted.
//   importMs   the import until it returns, plus the deletion: what a program waits at LOAD OBJECT
//   ratio      importMs / readFileMs (target: at most 1.2)
//   readyMs    the import, the textures finished (decoded and made GPU images) and the deletion
//   readyRatio readyMs / readFileMs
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
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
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
    importModel(path, path, defaultPipeline().defaultVertexLayout, nullptr);
    if (firstLoad) image::imageFileCache().clear();
    double readTime = 0, importTime = 0, readyTime = 0;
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
        const auto imported = Clock::now();
        for (const Limb* limb : object->flatLimbs) {
            for (const auto& slot : limb->meshSlots) benchmark::DoNotOptimize(slot.mesh->texture(0).get());
        }
        const auto ready = Clock::now();
        object.reset();
        const auto deleted = Clock::now();
        readTime += seconds(read - start);
        importTime += seconds(imported - read) + seconds(deleted - ready);
        readyTime += seconds(deleted - read);
    }
    const double n = double(state.iterations());
    state.counters["readFileMs"] = readTime / n * 1e3;
    state.counters["importMs"] = importTime / n * 1e3;
    state.counters["ratio"] = readTime > 0 ? importTime / readTime : 0;
    state.counters["readyMs"] = readyTime / n * 1e3;
    state.counters["readyRatio"] = readTime > 0 ? readyTime / readTime : 0;
}

void BM_ModelImportFirstLoad(benchmark::State& state) { importAgainstReadFile(state, true); }
void BM_ModelImportRepeatLoad(benchmark::State& state) { importAgainstReadFile(state, false); }
BENCHMARK(BM_ModelImportFirstLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelImportRepeatLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
