// What a label costs when its text changes every frame (a frame-rate counter), against the
// least any text change must do: print the text with the font and make an image of it.
//
// BM_LabelTextChange: Label::setText with a new number each iteration ("FPS: 1234" with a
// colour tag), the label's sprite showing the new image at the new size.
// BM_PrintAndCreateImage: the baseline, the same texts printed with the same font and
// turned into an image the same way, without a label.
// BM_FontPrint and BM_FontMeasure: the CPU side of the change alone.
// Reported: "us_per_change", the wall time per change in microseconds (the library labels
// the inverted rate with "s"); compare the first two in one run.
//
// Run under a (virtual) X display with MESA_SHADER_CACHE_DISABLE=true.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <string>

#include "bench_engine.hpp"
#include "image/image.hpp"
#include "image/pixel_map.hpp"
#include "overlay/default_font.hpp"
#include "overlay/font.hpp"
#include "overlay/label.hpp"


namespace {

using namespace tavro;
using namespace tavro::bench;

std::string counterText(std::uint32_t i) { return "[c=0xFFFFE060]FPS: " + std::to_string(1000 + i % 9000); }

void reportPerChange(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["us_per_change"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LabelTextChange(benchmark::State& state) {
    engineDevice();
    Label label(defaultFont(), "FPS: 0", 10, 10);
    std::uint32_t i = 0;
    for (auto _ : state) label.setText(counterText(i++));
    glFinish();
    reportPerChange(state);
}
BENCHMARK(BM_LabelTextChange)->UseRealTime();

void BM_PrintAndCreateImage(benchmark::State& state) {
    engineDevice();
    const Font& font = *defaultFont();
    std::uint32_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<Image> image = Image::fromPixelMap(*font.print(counterText(i++)), false, ImageAccess::GpuReadOnly);
        benchmark::DoNotOptimize(image);
    }
    glFinish();
    reportPerChange(state);
}
BENCHMARK(BM_PrintAndCreateImage)->UseRealTime();

void BM_FontPrint(benchmark::State& state) {
    engineDevice();
    const Font& font = *defaultFont();
    std::uint32_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(font.print(counterText(i++)));
    reportPerChange(state);
}
BENCHMARK(BM_FontPrint)->UseRealTime();

void BM_FontMeasure(benchmark::State& state) {
    engineDevice();
    const Font& font = *defaultFont();
    const std::string text = "[c=0xFFFFE060]FPS: 1234, 10 draw calls, 12 instances";
    for (auto _ : state) benchmark::DoNotOptimize(font.measure(text));
    reportPerChange(state);
}
BENCHMARK(BM_FontMeasure)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
