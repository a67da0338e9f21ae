// The GPU layer's costs: compiling a typical vertex/pixel shader pair from HLSL, linking
// it into a GL program, and the commit step before a draw when nothing changed against
// when every binding and state changed. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_engine.hpp"
#include "engine/engine.hpp"
#include "host/commands/engine_commands.hpp"
#include "gpu/shader_include_handler.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/hlsl_compiler.hpp"

namespace {

using namespace tavro;

// The engine's default object shaders, as embedded in the plug-in.
const std::string objectShader(tavro::shaderResource(101));

// Every benchmark here shares the one engine device from the bench helpers, so state committed by
// one benchmark is still bound when the next one starts.
gfx::Device& device() { return bench::engineDevice(); }

// Compiles one entry point of the embedded object shader source for the given profile through the
// bench helper, which returns a shader object ready to bind or link.
std::shared_ptr<gfx::Shader> compile(const char* entry, const char* profile) {
    return bench::compileShader(objectShader, entry, profile);
}

void BM_CompileVertexAndPixelShader(benchmark::State& state) {
    // The warm-up compile runs before the timed loop, so the one-time table setup is kept out of
    // the per-iteration figure.
    compile("VS", "vs_4_0");  // the first compile of a process builds glslang's symbol tables
    for (auto _ : state) {
        auto vs = gfx::compileHlsl(objectShader, "bench.fx", "VS", "vs_4_0", nullptr);
        auto ps = gfx::compileHlsl(objectShader, "bench.fx", "PS", "ps_4_0", nullptr);
        benchmark::DoNotOptimize(vs.bytecode);
        benchmark::DoNotOptimize(ps.bytecode);
    }
}
BENCHMARK(BM_CompileVertexAndPixelShader)->Unit(benchmark::kMillisecond);

// The two shaders are compiled once outside the loop, so each iteration times only linking a fresh
// program from the same stages. A failed link stops the benchmark with the link log as its error.
void BM_LinkProgramForThePair(benchmark::State& state) {
    auto vs = compile("VS", "vs_4_0");
    auto ps = compile("PS", "ps_4_0");
    // The stage set is value-initialized, so every stage other than vertex and pixel keeps its
    // default.
    gfx::StageSet stages{};
    stages[gfx::stageIndex(gfx::ShaderStage::Vertex)] = vs.get();
    stages[gfx::stageIndex(gfx::ShaderStage::Pixel)] = ps.get();
    for (auto _ : state) {
        auto program = gfx::linkProgram(stages);
        if (!program->linked) state.SkipWithError(program->log.c_str());
        benchmark::DoNotOptimize(program->glName);
    }
}
BENCHMARK(BM_LinkProgramForThePair)->Unit(benchmark::kMillisecond);

// Two complete sets of everything a draw binds.
struct BindingSet {
    std::shared_ptr<gfx::Shader> vs, ps;
    std::shared_ptr<gfx::InputLayout> layout;
    std::shared_ptr<gfx::Buffer> vertices, constants;
    std::shared_ptr<gfx::ShaderResourceView> transforms, texture;
    std::shared_ptr<gfx::SamplerState> sampler;
    std::shared_ptr<gfx::BlendState> blend;
    std::shared_ptr<gfx::DepthStencilState> depth;
    std::shared_ptr<gfx::RasterizerState> rasterizer;

    // A variant of 0 or 1 picks a different value for every description below. Binding set 1 after
    // set 0 therefore changes each binding and each state object.
    explicit BindingSet(int variant) {
        gfx::Device& d = device();
        vs = compile("VS", variant ? "vs_5_0" : "vs_4_0");  // a distinct shader object, so a distinct program
        ps = compile("PS", variant ? "ps_5_0" : "ps_4_0");
        // The offsets 0, 12 and 16 together with the stride of 24 used in bind give 12, 4 and 8
        // bytes per element.
        std::vector<gfx::InputElementDesc> elements{{"POSITION", 0, 6, 0, 0}, {"COLOR", 0, 28, 0, 12},
                                                    {"TEXCOORD", 0, 16, 0, 16}};
        layout = d.createInputLayout(elements, vs->bytecode());
        // The one description is reused for three buffers, so each later buffer inherits the
        // fields set earlier. The structured stride and flag are set last so that the vertex and
        // constant buffers do not get them.
        gfx::BufferDesc desc;
        desc.byteWidth = 256;
        desc.bindFlags = gfx::bind::VertexBuffer;
        vertices = d.createBuffer(desc);
        desc.bindFlags = gfx::bind::ConstantBuffer;
        desc.byteWidth = 192;
        constants = d.createBuffer(desc);
        desc.bindFlags = gfx::bind::ShaderResource;
        // This makes 512 bytes, which is four structured elements of 128 bytes each.
        desc.byteWidth = 128 * 4;
        desc.structureByteStride = 128;
        desc.miscFlags = gfx::resourceMisc::BufferStructured;
        transforms = d.createShaderResourceView(d.createBuffer(desc));
        gfx::Texture2DDesc t;
        t.width = t.height = 4;
        t.format = 28;
        t.bindFlags = gfx::bind::ShaderResource;
        texture = d.createShaderResourceView(d.createTexture2D(t));
        gfx::SamplerDesc s;
        s.filter = variant ? gfx::filter::MinMagMipPoint : gfx::filter::MinMagMipLinear;
        sampler = d.createSamplerState(s);
        gfx::BlendDesc b;
        b.renderTarget[0].blendEnable = variant;
        blend = d.createBlendState(b);
        gfx::DepthStencilDesc z;
        z.depthFunc = variant ? gfx::ComparisonFunc::LessEqual : gfx::ComparisonFunc::Less;
        depth = d.createDepthStencilState(z);
        gfx::RasterizerDesc r;
        r.cullMode = variant ? gfx::CullMode::None : gfx::CullMode::Back;
        rasterizer = d.createRasterizerState(r);
    }

    // bind only records bindings on the context; the measured work happens in commitGraphicsState,
    // which callers invoke afterwards.
    void bind(gfx::DeviceContext& c) const {
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, ps);
        c.setInputLayout(layout);
        std::uint32_t stride = 24, offset = 0;
        c.setVertexBuffers(0, std::span(&vertices, 1), std::span(&stride, 1), std::span(&offset, 1));
        c.setConstantBuffers(gfx::ShaderStage::Vertex, 0, std::span(&constants, 1));
        // The transforms view goes into vertex-stage slot 24, not slot 0.
        c.setShaderResources(gfx::ShaderStage::Vertex, 24, std::span(&transforms, 1));
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&texture, 1));
        c.setSamplers(gfx::ShaderStage::Pixel, 0, std::span(&sampler, 1));
        c.setBlendState(blend);
        c.setDepthStencilState(depth);
        c.setRasterizerState(rasterizer);
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    }
};

// The first bind and commit happen before timing, so every timed commit sees bindings identical to
// those already committed. resetStats makes the counters cover only the loop.
void BM_CommitNothingChanged(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    BindingSet set(0);
    set.bind(c);
    c.commitGraphicsState();
    c.resetStats();
    for (auto _ : state) {
        set.bind(c);  // the same objects again
        benchmark::DoNotOptimize(c.commitGraphicsState());
    }
    // The result is GL calls divided by commits; the max with 1 avoids a division by zero when no
    // commit was counted.
    state.counters["glCallsPerCommit"] =
        benchmark::Counter(double(c.stats().total()) / double(std::max<std::uint64_t>(1, c.stats().commits)));
}
BENCHMARK(BM_CommitNothingChanged);

void BM_CommitEverythingChanged(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    // Both sets are committed once before timing so their programs exist. The loop then flips
    // which between 0 and 1, so every timed commit follows a commit of the other set.
    BindingSet sets[2] = {BindingSet(0), BindingSet(1)};
    for (const BindingSet& s : sets) {
        s.bind(c);
        c.commitGraphicsState();  // links both programs before timing
    }
    c.resetStats();
    int which = 0;
    for (auto _ : state) {
        sets[which].bind(c);
        benchmark::DoNotOptimize(c.commitGraphicsState());
        which ^= 1;
    }
    state.counters["glCallsPerCommit"] =
        benchmark::Counter(double(c.stats().total()) / double(std::max<std::uint64_t>(1, c.stats().commits)));
}
BENCHMARK(BM_CommitEverythingChanged);

}  // namespace

BENCHMARK_MAIN();
