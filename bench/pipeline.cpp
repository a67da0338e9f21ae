// What the engine pays for its pipeline: compiling the default shader set (part of TAVRO
// INIT) and applying a technique when nothing changed against when everything changed.
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/default_shaders.hpp"
#include "gpu/shader_technique.hpp"
#include "host/commands/engine_commands.hpp"

namespace {

using namespace tavro;

void ensureEngine() {
    if (!engine().device) host::tavroInit(320, 240, 0, "bench", 0xB000u, 0u);
}

void CompileDefaultShaderSet(benchmark::State& state) {
    ensureEngine();
    for (auto _ : state) compileDefaultShaders();
}
BENCHMARK(CompileDefaultShaderSet)->Unit(benchmark::kMillisecond)->Iterations(5);

void ApplyUnchangedTechnique(benchmark::State& state) {
    ensureEngine();
    ShaderTechnique& t = *defaultPipeline().defaultTechnique;
    t.apply(false);
    for (auto _ : state) t.apply(false);
}
BENCHMARK(ApplyUnchangedTechnique);

// Two techniques with nothing in common bound in turn: every shader, state and sampler differs.
void ApplyAlternatingTechniques(benchmark::State& state) {
    ensureEngine();
    ShaderTechnique other(defaultPipeline().spriteVertexLayout, defaultPipeline().spriteVertexShader, defaultPipeline().spritePixelShader);
    other.rasterizerState = defaultPipeline().wireframeRasterizerState;
    other.blendState = std::make_shared<BlendState>(1);
    other.depthStencilState = defaultPipeline().overlayDepthStencilState;
    other.samplers.fill(defaultPipeline().clampSamplerState);
    for (auto _ : state) {
        defaultPipeline().defaultTechnique->apply(false);
        other.apply(false);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ApplyAlternatingTechniques);

}  // namespace

BENCHMARK_MAIN();
