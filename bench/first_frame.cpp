// TAVRO INIT to the first presented frame that draws with the engine's default technique,
// with and without warming the techniques at INIT. An engine starts once per process, so
// each measurement runs this program again as a child (`--child warm|cold`), which prints
// the nanoseconds from before INIT to the end of its first present.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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


namespace {

using namespace tavro;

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
    const std::optional<std::string> text = tavro::bench::runSelf({"--child", mode});
    if (!text || text->empty()) return {};
    const char* start = text->c_str();
    char* rest = nullptr;
    ChildFigures figures;
    figures.initSeconds = std::strtod(start, &rest) / 1e9;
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
    return tavro::bench::runBenchmarks(argc, argv);
}
