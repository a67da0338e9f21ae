// TAVRO INIT to the first presented frame of the 10,000-cube grid of frame_cubes.cpp (the
// GPU finished), and the resident memory after INIT and with the scene. An engine starts
// once per process, so each measurement runs this program again as a child
// (`--startup-child`), which prints its figures. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cube_scenes.hpp"
#include "bench_engine.hpp"
#include "engine/engine.hpp"


namespace {

using namespace tavro;
using namespace tavro::bench;

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double residentMegabytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %lf kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes / 1024.0;
}

// In a process of its own: TAVRO INIT, the 10,000-cube grid, the first frame that shows
// it (GPU finished), then some frames that move the cubes. Prints the times in seconds,
// and in megabytes the resident set after INIT and with the scene, and the peak.
[[noreturn]] void runStartupChild() {
    const auto start = Clock::now();
    startEngine();
    const auto initialised = Clock::now();
    const double initMegabytes = residentMegabytes();
    constexpr int count = 10000;
    EngineScene scene(gridPositions(count), gridView(count));
    const auto built = Clock::now();
    commands().sync();
    waitForGpu();
    const auto firstFrame = Clock::now();
    const std::uint32_t drawn = engine().drawnInstanceCount;
    for (int frame = 0; frame < 10; ++frame) {
        scene.moveHalf(frame);
        commands().sync();
    }
    waitForGpu();
    std::printf("%.9f %.9f %.9f %.3f %.3f %.3f %u\n", seconds(initialised - start), seconds(built - initialised),
                seconds(firstFrame - built), initMegabytes, residentMegabytes(), peakResidentMegabytes(), drawn);
    std::fflush(stdout);
    _exit(0);
}

struct StartupFigures {
    double init = 0, scene = 0, firstFrame = 0, initMegabytes = 0, sceneMegabytes = 0, peakMegabytes = 0;
    unsigned drawn = 0;
    bool ok = false;
};

StartupFigures measureStartupChild() {
    const std::optional<std::string> text = tavro::bench::runSelf({"--startup-child"});
    StartupFigures f;
    if (!text) return f;
    f.ok = std::sscanf(text->c_str(), "%lf %lf %lf %lf %lf %lf %u", &f.init, &f.scene, &f.firstFrame, &f.initMegabytes,
                       &f.sceneMegabytes, &f.peakMegabytes, &f.drawn) == 7;
    return f;
}

void BM_StartupAndMemory(benchmark::State& state) {
    StartupFigures sum;
    for (auto _ : state) {
        const StartupFigures f = measureStartupChild();
        if (!f.ok) {
            state.SkipWithError("the start-up child process failed");
            return;
        }
        sum.init += f.init;
        sum.scene += f.scene;
        sum.firstFrame += f.firstFrame;
        sum.initMegabytes = std::max(sum.initMegabytes, f.initMegabytes);
        sum.sceneMegabytes = std::max(sum.sceneMegabytes, f.sceneMegabytes);
        sum.peakMegabytes = std::max(sum.peakMegabytes, f.peakMegabytes);
        sum.drawn = f.drawn;
        state.SetIterationTime(f.init + f.scene + f.firstFrame);
    }
    const double runs = double(state.iterations());
    state.counters["init_ms"] = 1e3 * sum.init / runs;
    state.counters["scene_10k_ms"] = 1e3 * sum.scene / runs;
    state.counters["first_frame_ms"] = 1e3 * sum.firstFrame / runs;
    state.counters["init_to_first_frame_ms"] = 1e3 * (sum.init + sum.scene + sum.firstFrame) / runs;
    state.counters["rss_after_init_mb"] = sum.initMegabytes;
    state.counters["rss_10k_mb"] = sum.sceneMegabytes;
    state.counters["peak_rss_mb"] = sum.peakMegabytes;
    state.counters["first_frame_drawn"] = sum.drawn;
}
BENCHMARK(BM_StartupAndMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--startup-child") == 0) runStartupChild();
    return tavro::bench::runBenchmarks(argc, argv);
}
