// What refusing group counts past Direct3D 11's limit costs an indirect dispatch: the
// engine reads the counts before the GPU does. Counts the host wrote come from the
// buffer's CPU copy; counts a dispatch wrote are read back, which waits for that dispatch.
// Each indirect benchmark has a baseline doing the same work with a direct dispatch of the
// same groups, so the ratio is the price of the read. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench_engine.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/compute_commands.hpp"

namespace {

using namespace tavro;
using U = std::uint32_t;

constexpr U groups = 4;

U loadShader(const char* source) {
    bench::engineDevice();
    const std::string path = "/tmp/tavro_bench_compute_" + std::to_string(::getpid()) + ".hlsl";
    std::ofstream(path) << source;
    const U shader = host::tavroLoadComputeShader(path.c_str(), "CS", "cs_5_0");
    std::remove(path.c_str());
    return shader;
}

struct Shaders {
    U tally, writer, tallyBuffer, hostCounts, gpuCounts;
    Shaders() {
        tally = loadShader("RWByteAddressBuffer Tally : register(u0);\n"
                           "[numthreads(1, 1, 1)] void CS() { Tally.InterlockedAdd(0, 1); }\n");
        writer = loadShader("RWByteAddressBuffer Arguments : register(u0);\n"
                            "[numthreads(1, 1, 1)] void CS() { Arguments.Store3(0, uint3(4, 1, 1)); }\n");
        tallyBuffer = host::tavroCreateByteAddressBuffer(4, 2);
        host::tavroSetComputeShaderRWBuffer(tally, 0, tallyBuffer);
        hostCounts = host::tavroCreateIndirectBuffer(12);
        for (U i = 0; i < 3; ++i) host::tavroSetBufferDword(hostCounts, i * 4, i == 0 ? groups : 1u);
        gpuCounts = host::tavroCreateIndirectBuffer(12);
        host::tavroSetComputeShaderRWBuffer(writer, 0, gpuCounts);
    }
};

Shaders& shaders() {
    static Shaders s;
    return s;
}

void finish(benchmark::State& state) {
    // Every dispatch reaches the GPU within the timing.
    host::tavroFetchBufferContents(shaders().tallyBuffer);
    state.SetItemsProcessed(state.iterations());
}

void BM_DirectDispatch(benchmark::State& state) {
    const Shaders& s = shaders();
    for (auto _ : state) host::tavroDispatchComputeShader(s.tally, groups, 1, 1);
    finish(state);
}
BENCHMARK(BM_DirectDispatch);

void BM_IndirectDispatchOfCountsTheHostWrote(benchmark::State& state) {
    const Shaders& s = shaders();
    for (auto _ : state) host::tavroDispatchIndirectComputeShader(s.tally, s.hostCounts, 0);
    finish(state);
}
BENCHMARK(BM_IndirectDispatchOfCountsTheHostWrote);

void BM_WriterThenDirectDispatch(benchmark::State& state) {
    const Shaders& s = shaders();
    for (auto _ : state) {
        host::tavroDispatchComputeShader(s.writer, 1, 1, 1);
        host::tavroDispatchComputeShader(s.tally, groups, 1, 1);
    }
    finish(state);
}
BENCHMARK(BM_WriterThenDirectDispatch);

void BM_WriterThenIndirectDispatchOfItsCounts(benchmark::State& state) {
    const Shaders& s = shaders();
    for (auto _ : state) {
        host::tavroDispatchComputeShader(s.writer, 1, 1, 1);
        host::tavroDispatchIndirectComputeShader(s.tally, s.gpuCounts, 0);
    }
    finish(state);
}
BENCHMARK(BM_WriterThenIndirectDispatchOfItsCounts);

}  // namespace

BENCHMARK_MAIN();
