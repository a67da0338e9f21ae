#pragma once
// The engine a benchmark program draws with: started once, at 320 x 240, on first use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/engine.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/hlsl_compiler.hpp"

namespace tavro::bench {

inline gfx::Device& engineDevice() {
    static const bool started = [] {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        host::tavroInit(320, 240, 0, "bench", 0xB000u, 0u);
        return true;
    }();
    (void)started;
    return *engine().device;
}

// A shader of `source`, or null when it does not compile.
inline std::shared_ptr<gfx::Shader> compileShader(const std::string& source, const char* entry, const char* profile) {
    gfx::CompileResult r = gfx::compileHlsl(source, "bench.fx", entry, profile, nullptr);
    return r.succeeded() ? engineDevice().createShader(r.bytecode->stage, r.bytecode) : nullptr;
}

// This program's own path, for benchmarks that time fresh processes of themselves; empty
// when it cannot be read.
inline std::string ownExecutablePath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The benchmark library's own main, after a program's child-process dispatch.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavro::bench
