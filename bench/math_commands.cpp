// Cost of one vector operation through the command surface (the plug-in loaded and called
// through libffi, as the host does) against the same command called directly, and of
// handing out temporary values. Each host figure carries its ratio to the direct call
// measured in the same run.
#include <benchmark/benchmark.h>
#include <ffi.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/command_table.hpp"
#include "host_runtime.hpp"
#include "math/math_handles.hpp"

namespace {

using D = std::uint32_t;

template <class F>
F* entryFunction(std::string_view name, std::string_view types) {
    for (const tavro::host::CommandEntry& e : tavro::host::commandTable()) {
        if (name == e.name && types == e.types) return reinterpret_cast<F*>(e.function);
    }
    return nullptr;
}

// In-process ADD VECTOR3 a, b, r: the command's own work without the host's call path.
struct DirectAdd {
    using Create = D(float, float, float);
    using Add = D(D, D, D);
    Add* add = entryFunction<Add>("TAVRO ADD VECTOR3[", "DDDD");
    D a, b, r;
    DirectAdd() {
        auto* create = entryFunction<Create>("TAVRO CREATE VECTOR3[", "DFFF");
        a = create(1, 2, 3);
        b = create(4, 5, 6);
        r = create(0, 0, 0);
    }
};

DirectAdd& directAdd() {
    static DirectAdd d;
    return d;
}

double nanosecondsPerDirectAdd() {
    static const double ns = [] {
        DirectAdd& d = directAdd();
        constexpr int rounds = 2'000'000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(d.add(d.a, d.b, d.r));
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / rounds;
    }();
    return ns;
}

tavro::hostrt::HostRuntime& runtime() {
    static std::unique_ptr<tavro::hostrt::HostRuntime> host =
        std::make_unique<tavro::hostrt::HostRuntime>(tavro::hostrt::defaultPluginPath(), TAVRO_SOURCE_DIR);
    return *host;
}

// Runs the loop, timing it as well, and reports the time per call against the direct add.
template <class Body>
void timedAgainstDirect(benchmark::State& state, Body body) {
    const double direct = nanosecondsPerDirectAdd();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["direct_ns"] = direct;
    state.counters["x_direct"] = elapsed.count() / static_cast<double>(state.iterations()) / direct;
}

void BM_DirectAddVector3(benchmark::State& state) {
    DirectAdd& d = directAdd();
    for (auto _ : state) benchmark::DoNotOptimize(d.add(d.a, d.b, d.r));
}
BENCHMARK(BM_DirectAddVector3);

// The libffi call alone: a command that does nearly nothing.
void BM_HostTrivialCommand(benchmark::State& state) {
    auto& host = runtime();
    const auto* tick = host.find("TAVRO GET ENGINE TICK", 0);
    alignas(16) unsigned char result[16];
    timedAgainstDirect(state, [&] { host.callRaw(*tick, nullptr, result); });
}
BENCHMARK(BM_HostTrivialCommand);

// libffi's own price for three 32-bit arguments and a result, calling a function that
// does nothing: the floor under every three-handle command.
D emptyCommand(D a, D, D) { return a; }

void BM_FfiCallWithThreeArguments(benchmark::State& state) {
    ffi_type* types[] = {&ffi_type_uint32, &ffi_type_uint32, &ffi_type_uint32};
    ffi_cif cif;
    ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 3, &ffi_type_uint32, types);
    std::uint64_t a = 1, b = 2, c = 3;
    void* arguments[] = {&a, &b, &c};
    ffi_arg result;
    timedAgainstDirect(state, [&] {
        ffi_call(&cif, reinterpret_cast<void (*)()>(&emptyCommand), &result, arguments);
        benchmark::DoNotOptimize(result);
    });
}
BENCHMARK(BM_FfiCallWithThreeArguments);

void BM_HostAddVector3IntoResult(benchmark::State& state) {
    auto& host = runtime();
    const auto* create = host.find("TAVRO CREATE VECTOR3", 3);
    const auto* add = host.find("TAVRO ADD VECTOR3", 3);
    using tavro::hostrt::Value;
    std::uint64_t a = host.call(*create, {Value::ofFloat(1), Value::ofFloat(2), Value::ofFloat(3)}).dword;
    std::uint64_t b = host.call(*create, {Value::ofFloat(4), Value::ofFloat(5), Value::ofFloat(6)}).dword;
    std::uint64_t r = host.call(*create, {Value::ofFloat(0), Value::ofFloat(0), Value::ofFloat(0)}).dword;
    void* arguments[] = {&a, &b, &r};
    alignas(16) unsigned char result[16];
    timedAgainstDirect(state, [&] { host.callRaw(*add, arguments, result); });
}
BENCHMARK(BM_HostAddVector3IntoResult);

// ADD VECTOR3 a, b: a temporary per call; a sync every 1000 calls ends them, as frames do.
void BM_HostAddVector3Temporary(benchmark::State& state) {
    auto& host = runtime();
    const auto* create = host.find("TAVRO CREATE VECTOR3", 3);
    const auto* add = host.find("TAVRO ADD VECTOR3", 2);
    const auto* sync = host.find("TAVRO SYNC", 1);
    using tavro::hostrt::Value;
    std::uint64_t a = host.call(*create, {Value::ofFloat(1), Value::ofFloat(2), Value::ofFloat(3)}).dword;
    std::uint64_t b = a;
    std::uint64_t mask = 0;
    void* arguments[] = {&a, &b};
    void* syncArguments[] = {&mask};
    alignas(16) unsigned char result[16];
    int sinceSync = 0;
    timedAgainstDirect(state, [&] {
        host.callRaw(*add, arguments, result);
        if (++sinceSync == 1000) {
            host.callRaw(*sync, syncArguments, result);
            sinceSync = 0;
        }
    });
}
BENCHMARK(BM_HostAddVector3Temporary);

// Handing out one temporary value and ending it at the frame's end, in process.
void BM_TemporaryValue(benchmark::State& state) {
    auto& handles = tavro::math::mathHandles();
    const std::int64_t perFrame = state.range(0);
    std::int64_t inFrame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handles.createTemporary(tavro::math::Float3{1, 2, 3}));
        if (++inFrame == perFrame) {
            handles.endFrame();
            inFrame = 0;
        }
    }
    handles.endFrame();
}
BENCHMARK(BM_TemporaryValue)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
