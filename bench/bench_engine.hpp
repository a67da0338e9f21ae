#pragma once
// The engine a benchmark program draws with: started once, at 320 x 240, on first use.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/hlsl_compiler.hpp"
#include "scene/mesh.hpp"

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

// A mesh of one triangle without area (all its bytes zero) in the default layout: what a
// benchmark of traversal or filing needs of a mesh, with nothing to draw.
inline std::shared_ptr<Mesh> emptyTriangleMesh() {
    Mesh::Options options;
    options.layout = defaultPipeline().defaultVertexLayout;
    options.defaultTexture = engine().defaultImage;
    return std::make_shared<Mesh>(3, 3, options);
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

// Runs this program again with `arguments` and gives what it wrote to standard output;
// nothing when it could not be started or did not exit with 0.
inline std::optional<std::string> runSelf(std::vector<std::string> arguments) {
    std::string self = ownExecutablePath();
    if (self.empty()) return std::nullopt;
    std::vector<char*> argv{self.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

// The benchmark library's own main, after a program's child-process dispatch.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavro::bench
