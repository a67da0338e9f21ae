#pragma once
// The engine a benchmark program draws with: started once, at 320 x 240, on first use.
#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace tavro::bench
