// TAVRO INIT to the first presented frame that draws with the engine's default technique,
// with and without warming the techniques at INIT. An engine starts once per process, so
// each measurement runs this program again as a child (`--child warm|cold`), which prints
// the nanoseconds from before INIT to the end of its first present.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_engine.hpp"
#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "engine/frame_loop.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/vertex_layout.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/context.hpp"

extern char** environ;

namespace {

using namespace tavro;

std::string selfPath;

// One instanced quad with the default technique, then the frame's present.
void drawFirstFrame() {
    gfx::Device& device = *engine().device;
    gfx::DeviceContext& context = *engine().context;
    ShaderTechnique& technique = *defaultPipeline().defaultTechnique;
    const std::uint32_t stride = technique.vertexLayout->vertexSize();
    std::array<std::uint8_t, 4096> zeros{};
    gfx::BufferDesc vertices;
    vertices.byteWidth = stride * 6;
    vertices.bindFlags = gfx::bind::VertexBuffer;
    gfx::BufferDesc records;
    records.byteWidth = 128;
    records.bindFlags = gfx::bind::ShaderResource;
    records.miscFlags = gfx::resourceMisc::BufferStructured;
    records.structureByteStride = 128;
    const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {device.createBuffer(vertices, zeros.data())};
    const std::shared_ptr<gfx::ShaderResourceView> recordViews[] = {
        device.createShaderResourceView(device.createBuffer(records, zeros.data()))};
    const std::uint32_t strides[] = {stride}, offsets[] = {0};
    technique.apply(false);
    context.setShaderResources(gfx::ShaderStage::Vertex, 24, recordViews);
    context.setVertexBuffers(0, vertexBuffers, strides, offsets);
    context.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    context.drawInstanced(6, 1, 0, 0);
    syncFrame(0xFFFFFFFF);
    context.readTexture(*engine().swapChain->backBuffer());  // waits for the GPU
}

int runChild(bool warm) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setTechniqueWarmUp(warm);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    host::tavroInit(640, 480, 0, "first frame", 0xB000u, 0u);
    const auto initialised = Clock::now();
    drawFirstFrame();
    const auto presented = Clock::now();
    auto ns = [](Clock::duration d) { return static_cast<long long>(std::chrono::nanoseconds(d).count()); };
    std::printf("%lld %lld\n", ns(initialised - start), ns(presented - initialised));
    std::fflush(stdout);
    _exit(0);
}

struct ChildFigures {
    double initSeconds = 0, firstFrameSeconds = 0;
};

// Runs the child and returns its figures; zeros when it failed.
ChildFigures measureChild(const char* mode) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {selfPath.data(), const_cast<char*>("--child"), const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = spawned == 0 ? read(pipeEnds[0], text, sizeof text - 1) : -1;
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    char* rest = nullptr;
    ChildFigures figures;
    figures.initSeconds = std::strtod(text, &rest) / 1e9;
    figures.firstFrameSeconds = std::strtod(rest, nullptr) / 1e9;
    return figures;
}

void initToFirstFrame(benchmark::State& state, const char* mode) {
    double init = 0, firstFrame = 0;
    for (auto _ : state) {
        const ChildFigures f = measureChild(mode);
        if (f.initSeconds <= 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        init += f.initSeconds;
        firstFrame += f.firstFrameSeconds;
        state.SetIterationTime(f.initSeconds + f.firstFrameSeconds);
    }
    // Means in milliseconds: what INIT took, and what the first frame took after it.
    const double runs = static_cast<double>(state.iterations());
    if (runs > 0) {
        state.counters["init_ms"] = 1000 * init / runs;
        state.counters["first_frame_ms"] = 1000 * firstFrame / runs;
    }
}

void BM_InitToFirstFrame_Cold(benchmark::State& state) { initToFirstFrame(state, "cold"); }
void BM_InitToFirstFrame_WarmedTechniques(benchmark::State& state) { initToFirstFrame(state, "warm"); }
BENCHMARK(BM_InitToFirstFrame_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_InitToFirstFrame_WarmedTechniques)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runChild(std::strcmp(argv[2], "warm") == 0);
    selfPath = tavro::bench::ownExecutablePath();
    if (selfPath.empty()) return 1;
    return tavro::bench::runBenchmarks(argc, argv);
}
