// Per-frame streaming of the GPU layer: 10,000 instance records of 128 bytes a frame
// reaching t24 through the stream ring against the same bytes through glBufferSubData into
// one buffer (each frame draws them); and a commit that re-binds nothing against one that
// changes one texture slot. Runs under a (virtual) X display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_engine.hpp"
#include "engine/engine.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/hlsl_compiler.hpp"

namespace {

using namespace tavro;

// Each record is 32 floats: a 4 x 4 world matrix, a colour and three padding float4s. That is
// 1,280,000 bytes a frame.
constexpr std::uint32_t instances = 10'000, recordBytes = 128;

// Bits 0 and 1 of the vertex ID give the strip corners (0,0), (1,0), (0,1), (1,1), scaled by 0.01.
// Each instance reads its record at t24. The pixel colour is the record colour times the texel at
// uv 0.5.
const char* recordShaders = R"(
struct Record { float4x4 world; float4 colour; float4 pad[3]; };
StructuredBuffer<Record> records : register(t24);
Texture2D picture : register(t0);
SamplerState nearest : register(s0);
struct V { float4 pos : SV_POSITION; float4 colour : COLOR0; };
V VS(uint v : SV_VertexID, uint i : SV_InstanceID) {
    V o;
    o.pos = mul(float4(float2(v & 1, v >> 1) * 0.01, 0, 1), records[i].world);
    o.colour = records[i].colour;
    return o;
}
float4 PS(V i) : SV_TARGET { return i.colour * picture.Sample(nearest, 0.5); }
)";

gfx::Device& device() { return bench::engineDevice(); }

std::shared_ptr<gfx::Shader> compile(const char* entry, const char* profile) {
    return bench::compileShader(recordShaders, entry, profile);
}

// One-texel texture. The two colours used below only need to differ, so that swapping slot 0
// between them is a real change.
std::shared_ptr<gfx::ShaderResourceView> solidTexture(std::uint32_t rgba) {
    gfx::Texture2DDesc t;
    t.width = t.height = 1;
    t.format = 28;  // R8G8B8A8_UNORM
    t.bindFlags = gfx::bind::ShaderResource;
    gfx::SubresourceData init{&rgba, 4, 0};
    return device().createShaderResourceView(device().createTexture2D(t, std::span(&init, 1)));
}

// A small target and the record-drawing pipeline, bound once.
struct Frame {
    std::shared_ptr<gfx::Texture2D> target;
    std::shared_ptr<gfx::RenderTargetView> view;
    std::shared_ptr<gfx::ShaderResourceView> textures[2] = {solidTexture(0xFFFFFFFF), solidTexture(0xFF00FFFF)};
    std::vector<std::uint8_t> records = std::vector<std::uint8_t>(std::size_t(instances) * recordBytes);

    // Binds target, viewport, shaders, texture slot 0 and sampler once on the immediate context;
    // the benchmarks then change only what they measure. The input layout is null because the
    // vertex shader reads only system values and t24.
    Frame() {
        gfx::DeviceContext& c = device().immediateContext();
        gfx::Texture2DDesc d;
        d.width = d.height = 32;
        d.format = 28;
        d.bindFlags = gfx::bind::RenderTarget;
        target = device().createTexture2D(d);
        view = device().createRenderTargetView(target);
        gfx::RenderTargetView* targets[] = {view.get()};
        c.setRenderTargets(targets, nullptr);
        gfx::Viewport vp{0, 0, 32, 32, 0, 1};
        c.setViewports(std::span(&vp, 1));
        c.setShader(gfx::ShaderStage::Vertex, compile("VS", "vs_5_0"));
        c.setShader(gfx::ShaderStage::Pixel, compile("PS", "ps_5_0"));
        c.setInputLayout(nullptr);
        c.setBlendState(nullptr);
        c.setDepthStencilState(nullptr);
        c.setRasterizerState(nullptr);
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleStrip);
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&textures[0], 1));
        gfx::SamplerDesc s;
        s.filter = gfx::filter::MinMagMipPoint;
        auto sampler = device().createSamplerState(s);
        c.setSamplers(gfx::ShaderStage::Pixel, 0, std::span(&sampler, 1));
        for (std::uint32_t i = 0; i < instances; ++i) {
            float record[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1};
            // Instances form a 100 x 100 grid from -1 to 0.98 in steps of 0.02. For example, i =
            // 250 gives x = 0 and y = -0.96. With mul(vector, matrix) on column-major data, floats
            // 3 and 7 add to x and y.
            record[3] = (i % 100) / 50.0f - 1;  // translation x, column-major packing
            record[7] = float(i / 100) / 50.0f - 1;
            std::memcpy(&records[std::size_t(i) * recordBytes], record, recordBytes);
        }
    }
    // Byte 64 is the first byte of record 0's colour, so every frame's copy carries changed data.
    void touchRecords(int frame) { records[16 * 4] = static_cast<std::uint8_t>(frame); }
};

void BM_InstanceRecordsThroughTheRing(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    Frame frame;
    gfx::StreamRing& ring = c.streamRing();
    ring.resetStats();
    int n = 0;
    for (auto _ : state) {
        frame.touchRecords(n++);
        // Each frame takes a fresh piece of the ring, copies all records in, binds just that range
        // at t24 and draws. Stalls and wraps are read after glFinish, so they cover all the frames
        // since resetStats.
        gfx::StreamAllocation piece = ring.allocate(frame.records.size());
        std::memcpy(piece.data, frame.records.data(), frame.records.size());
        c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, ring.buffer(), piece.offset, piece.size);
        c.drawInstanced(4, instances, 0, 0);
        c.endFrame();
    }
    glFinish();
    state.counters["stalls"] = benchmark::Counter(double(ring.stats().stalls));
    state.counters["wraps"] = benchmark::Counter(double(ring.stats().wraps));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.records.size()));
}
BENCHMARK(BM_InstanceRecordsThroughTheRing)->Unit(benchmark::kMillisecond);

// One structured buffer of the same size and stride is bound at t24 once and overwritten in place
// each frame.
void BM_InstanceRecordsThroughBufferSubData(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    Frame frame;
    gfx::BufferDesc d;
    d.byteWidth = static_cast<std::uint32_t>(frame.records.size());
    d.bindFlags = gfx::bind::ShaderResource;
    d.miscFlags = gfx::resourceMisc::BufferStructured;
    d.structureByteStride = recordBytes;
    auto buffer = device().createBuffer(d);
    auto view = device().createShaderResourceView(buffer);
    c.setShaderResources(gfx::ShaderStage::Vertex, 24, std::span(&view, 1));
    int n = 0;
    for (auto _ : state) {
        frame.touchRecords(n++);
        c.updateSubresource(*buffer, frame.records.data());  // glNamedBufferSubData
        c.drawInstanced(4, instances, 0, 0);
        c.endFrame();
    }
    glFinish();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.records.size()));
}
BENCHMARK(BM_InstanceRecordsThroughBufferSubData)->Unit(benchmark::kMillisecond);

void reportCalls(benchmark::State& state, const gfx::CommitStats& s) {
    // Clamped to 1 so a run with no commits divides by one instead of zero.
    double commits = double(std::max<std::uint64_t>(1, s.commits));
    state.counters["glCallsPerCommit"] = benchmark::Counter(double(s.total()) / commits);
    state.counters["bindingsVisitedPerCommit"] = benchmark::Counter(double(s.bindingsVisited) / commits);
}

void BM_CommitRebindingNothing(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    Frame frame;
    // Binds a stream-ring range and commits once before resetStats, so the first-time bindings
    // stay out of the counted commits.
    c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, c.streamRing().buffer(), 0, 4096);
    c.commitGraphicsState();
    c.resetStats();
    for (auto _ : state) {
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&frame.textures[0], 1));  // the same view
        benchmark::DoNotOptimize(c.commitGraphicsState());
    }
    reportCalls(state, c.stats());
}
BENCHMARK(BM_CommitRebindingNothing);

void BM_CommitChangingOneTextureSlot(benchmark::State& state) {
    gfx::DeviceContext& c = device().immediateContext();
    Frame frame;
    c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, c.streamRing().buffer(), 0, 4096);
    c.commitGraphicsState();
    c.resetStats();
    int which = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1, and so on, so every commit sees texture slot 0 hold a different view
        // than before.
        which ^= 1;
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&frame.textures[which], 1));
        benchmark::DoNotOptimize(c.commitGraphicsState());
    }
    reportCalls(state, c.stats());
}
BENCHMARK(BM_CommitChangingOneTextureSlot);

}  // namespace

BENCHMARK_MAIN();
