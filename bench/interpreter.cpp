// The cost of running programs: a plug-in call made from a program against the bare
// libffi call of the same command (reported as a ratio), and a loop of integer additions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "basic/interpreter.hpp"
#include "host_runtime.hpp"

namespace {

using tavro::hostrt::Command;
using tavro::hostrt::HostRuntime;
using tavro::hostrt::basic::Interpreter;
using Clock = std::chrono::steady_clock;

constexpr long callsPerRun = 1000000;

HostRuntime& runtime() {
    static HostRuntime* r = [] {
        auto* rt = new HostRuntime(tavro::hostrt::defaultPluginPath(), std::filesystem::temp_directory_path().string());
        rt->setInteractiveDialogs(false);
        return rt;
    }();
    return *r;
}

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times `program` (which makes callsPerRun calls in a loop) and the same number of bare
// calls of `command` with `arguments`; reports both per call and their ratio.
void compare(benchmark::State& state, const std::string& program, const Command& command, void** arguments) {
    Interpreter interpreter(runtime(), "bench.dba", program);
    double programSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (interpreter.run({}) != 0) state.SkipWithError("the program failed");
        const auto middle = Clock::now();
        alignas(16) std::uint64_t result[2] = {};
        for (long i = 0; i < callsPerRun; ++i) {
            runtime().callRaw(command, arguments, result);
            benchmark::DoNotOptimize(result);
        }
        const auto end = Clock::now();
        programSeconds += secondsOf(middle - start);
        bareSeconds += secondsOf(end - middle);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["program_ns_per_call"] = programSeconds / runs / callsPerRun * 1e9;
    state.counters["bare_ns_per_call"] = bareSeconds / runs / callsPerRun * 1e9;
    state.counters["ratio"] = programSeconds / bareSeconds;
}

// No arguments, an integer result.
void PluginCallWithoutArguments(benchmark::State& state) {
    const Command* command = runtime().find("TAVRO GET ENGINE TICK", 0);
    compare(state, "for i = 1 to " + std::to_string(callsPerRun) + "\n t = TAVRO GET ENGINE TICK()\nnext i\n",
            *command, nullptr);
}
BENCHMARK(PluginCallWithoutArguments)->Unit(benchmark::kMillisecond);

// A handle argument resolved by the plug-in and a float result.
void PluginCallWithHandleAndFloatResult(benchmark::State& state) {
    const Command* create = runtime().find("TAVRO CREATE VECTOR3", 3);
    const Command* getX = runtime().find("TAVRO GET VECTOR3 X", 1);
    float x = 1, y = 2, z = 3;
    void* createArguments[] = {&x, &y, &z};
    alignas(16) std::uint64_t handle[2] = {};
    runtime().callRaw(*create, createArguments, handle);
    std::uint32_t vector = static_cast<std::uint32_t>(handle[0]);
    void* arguments[] = {&vector};
    compare(state,
            "v = TAVRO CREATE VECTOR3(1, 2, 3)\nfor i = 1 to " + std::to_string(callsPerRun) +
                "\n x# = TAVRO GET VECTOR3 X(v)\nnext i\n",
            *getX, arguments);
}
BENCHMARK(PluginCallWithHandleAndFloatResult)->Unit(benchmark::kMillisecond);

// What registering each line with the plug-in (the default of `tavro run`, so that fatal
// errors name the program's line) adds to a statement: the same million statements, one
// plug-in call each, with and without it, in one run. Statements without a plug-in call
// register nothing.
void StatementWithLineRegistration(benchmark::State& state) {
    Interpreter interpreter(runtime(), "bench.dba",
                            "for i = 1 to " + std::to_string(callsPerRun) + "\n t = TAVRO GET ENGINE TICK()\nnext i\n");
    tavro::hostrt::basic::RunOptions withLines;
    withLines.lines = true;
    double withSeconds = 0, withoutSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (interpreter.run(withLines) != 0) state.SkipWithError("the program failed");
        const auto middle = Clock::now();
        if (interpreter.run({}) != 0) state.SkipWithError("the program failed");
        const auto end = Clock::now();
        withSeconds += secondsOf(middle - start);
        withoutSeconds += secondsOf(end - middle);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["with_lines_ns_per_statement"] = withSeconds / runs / callsPerRun * 1e9;
    state.counters["without_lines_ns_per_statement"] = withoutSeconds / runs / callsPerRun * 1e9;
    state.counters["added_ns_per_statement"] = (withSeconds - withoutSeconds) / runs / callsPerRun * 1e9;
    state.counters["ratio"] = withSeconds / withoutSeconds;
}
BENCHMARK(StatementWithLineRegistration)->Unit(benchmark::kMillisecond);

// One million integer additions in a for loop.
void MillionIntegerAdditions(benchmark::State& state) {
    Interpreter interpreter(runtime(), "bench.dba", "a = 0\nfor i = 1 to 1000000\n a = a + i\nnext i\n");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(interpreter.run({}));
        seconds += secondsOf(Clock::now() - start);
    }
    state.counters["ms_per_million"] = seconds / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(MillionIntegerAdditions)->Unit(benchmark::kMillisecond);

// Loading: tokenizing, parsing and compiling a program of a few hundred lines.
void LoadProgram(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 100; ++i) {
        source += "function f" + std::to_string(i) + "(a, b#)\n  if a > 1 then b# = b# * 2.0\n  c$ = str$(a) + \"x\"\n"
                  "endfunction b# + a\n";
    }
    source += "x = f1(1, 2.0)\n";
    for (auto _ : state) {
        Interpreter interpreter(runtime(), "bench.dba", source);
        benchmark::DoNotOptimize(&interpreter);
    }
}
BENCHMARK(LoadProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
