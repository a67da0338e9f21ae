// Per-frame data on its way to the GPU: buffer usages and their maps, the stream ring
// (fenced, wrapping, never waiting in steady state), discard maps renamed into it, and
// constant and structured buffers bound by byte range.
#include "gfx_test_support.hpp"

#include <cstring>

namespace tavro::testing {
namespace {

// Four quads, one per quarter of the target (instance 0 top left, 1 top right, 2 bottom
// left, 3 bottom right), coloured by their record at t24 times the tint at b1.
const char* quadrantShaders = R"(
struct Record { float4 offset; float4 colour; };
StructuredBuffer<Record> records : register(t24);
cbuffer Tint : register(b1) { float4 tint; };
struct V { float4 pos : SV_POSITION; float4 colour : COLOR0; };
V VS(uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
    float2 corner = float2(vertex & 1, vertex >> 1);
    Record r = records[instance];
    V o;
    o.pos = float4(r.offset.xy + corner, 0, 1);
    o.colour = r.colour * tint;
    return o;
}
float4 PS(V i) : SV_TARGET { return i.colour; }
)";

// Mirrors the HLSL Record (two float4, 32 bytes), so a std::array<Record, 4> copied byte for byte
// is what records[instance] reads; four records take 128 bytes.
struct Record {
    float offset[4];
    float colour[4];
};

// Lower-left corner of each instance's quad in NDC. VS adds corners from 0 to 1, so instance 0
// covers x [-1,0], y [0,1]: the top-left quarter, since NDC y points up.
constexpr float quadrantOffsets[4][2] = {{-1, 0}, {0, 0}, {-1, -1}, {0, -1}};

// Colours are scaled from 0-255 to 0-1; offset z and w stay 0.
std::array<Record, 4> recordsOf(const std::array<Rgba, 4>& colours) {
    std::array<Record, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        r[i] = {{quadrantOffsets[i][0], quadrantOffsets[i][1], 0, 0},
                {colours[i].r / 255.0f, colours[i].g / 255.0f, colours[i].b / 255.0f, colours[i].a / 255.0f}};
    }
    return r;
}

// The colours of frame `frame`: every frame and every quadrant differ.
std::array<Rgba, 4> frameColours(int frame) {
    std::array<Rgba, 4> c{};
    for (int i = 0; i < 4; ++i) {
        c[i] = {static_cast<std::uint8_t>(20 * frame + 10), static_cast<std::uint8_t>(60 * i),
                static_cast<std::uint8_t>(255 - 15 * frame), 255};
    }
    return c;
}

// Samples the centre pixel of each quarter, in instance order. On 16x16 that is (4,4), (12,4),
// (4,12) and (12,12), as (column,row).
std::array<Rgba, 4> quadrants(const gfx::Texture2D& texture) {
    std::vector<Rgba> pixels = readPixels(texture);
    std::uint32_t w = texture.desc().width, h = texture.desc().height;
    return {pixels[(h / 4) * w + w / 4], pixels[(h / 4) * w + 3 * w / 4], pixels[(3 * h / 4) * w + w / 4],
            pixels[(3 * h / 4) * w + 3 * w / 4]};
}

// A tolerance of 1 per channel absorbs the rounding of 8-bit to float and back, including the half
// tint; alpha is not compared.
void expectNear(const std::array<Rgba, 4>& got, const std::array<Rgba, 4>& wanted, const std::string& why) {
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].r, wanted[i].r, 1) << why << ", quadrant " << i;
        EXPECT_NEAR(got[i].g, wanted[i].g, 1) << why << ", quadrant " << i;
        EXPECT_NEAR(got[i].b, wanted[i].b, 1) << why << ", quadrant " << i;
    }
}

struct QuadrantPass {
    GeneratedStripPipeline pipeline{compileShader(quadrantShaders, "VS", "vs_5_0"),
                                    compileShader(quadrantShaders, "PS", "ps_5_0")};

    void bindPipeline() const { pipeline.bind(); }
    // Four vertices per instance and four instances. Vertex ids 0-3 become the corners (0,0),
    // (1,0), (0,1) and (1,1) of each instance's quad.
    void draw() { context().drawInstanced(4, 4, 0, 0); }
};

// Sixteen bytes hold the one float4 of the Tint cbuffer. CPU write is requested only for Dynamic:
// the usage table below shows that Default with CPU access, and Dynamic without write access, both
// fail to create.
std::shared_ptr<gfx::Buffer> tintBuffer(gfx::Usage usage, const float rgba[4]) {
    gfx::BufferDesc d;
    d.byteWidth = 16;
    d.usage = usage;
    d.bindFlags = gfx::bind::ConstantBuffer;
    d.cpuAccessFlags = usage == gfx::Usage::Dynamic ? gfx::cpuAccess::Write : 0;
    return device().createBuffer(d, rgba);
}

const float white[4] = {1, 1, 1, 1};

// ---- usages and maps ----

struct UsageCase {
    const char* why;
    gfx::Usage usage;
    std::uint32_t bindFlags, cpuAccess;
    bool created;
    // which of Read, Write, ReadWrite, WriteDiscard, WriteNoOverwrite map
    std::array<bool, 5> maps;
};

TEST(Usages, CreationAndMapsFollowTheUsage) {
    using gfx::cpuAccess::Read, gfx::cpuAccess::Write;
    const std::uint32_t vb = gfx::bind::VertexBuffer;
    const UsageCase cases[] = {
        {"default", gfx::Usage::Default, vb, 0, true, {false, false, false, false, false}},
        {"default with CPU access", gfx::Usage::Default, vb, Write, false, {}},
        {"immutable", gfx::Usage::Immutable, vb, 0, true, {false, false, false, false, false}},
        {"immutable with CPU access", gfx::Usage::Immutable, vb, Read, false, {}},
        {"dynamic", gfx::Usage::Dynamic, vb, Write, true, {false, false, false, true, true}},
        {"dynamic without write access", gfx::Usage::Dynamic, vb, 0, false, {}},
        {"dynamic with read access", gfx::Usage::Dynamic, vb, Read | Write, false, {}},
        {"staging, read and write", gfx::Usage::Staging, 0, Read | Write, true, {true, true, true, false, false}},
        {"staging, read only", gfx::Usage::Staging, 0, Read, true, {true, false, false, false, false}},
        {"staging, write only", gfx::Usage::Staging, 0, Write, true, {false, true, false, false, false}},
        {"staging bound to the pipeline", gfx::Usage::Staging, vb, Read, false, {}},
        {"staging without CPU access", gfx::Usage::Staging, 0, 0, false, {}},
    };
    const gfx::MapType types[] = {gfx::MapType::Read, gfx::MapType::Write, gfx::MapType::ReadWrite,
                                  gfx::MapType::WriteDiscard, gfx::MapType::WriteNoOverwrite};
    std::vector<std::uint8_t> data(64, 7);
    // Each case first checks whether creation succeeds. For a created buffer it then tries all
    // five map types, unmapping only those that succeeded so each attempt starts from an unmapped
    // buffer.
    for (const UsageCase& u : cases) {
        gfx::BufferDesc d{64, u.usage, u.bindFlags, u.cpuAccess, 0, 0};
        auto buffer = device().createBuffer(d, data.data());
        ASSERT_EQ(buffer != nullptr, u.created) << u.why;
        if (!buffer) continue;
        for (std::size_t t = 0; t < 5; ++t) {
            void* p = context().map(*buffer, types[t]);
            EXPECT_EQ(p != nullptr, u.maps[t]) << u.why << ", map type " << int(types[t]);
            if (p) context().unmap(*buffer);
        }
    }
}

// The words are 100..115. Offset 24 with length 8 covers words 6 and 7 (24/4), so p[0] reads 106,
// and only those two words may change.
TEST(Usages, MapsOfARangeSeeAndChangeOnlyThatRange) {
    std::vector<std::uint32_t> words(16);
    for (std::uint32_t i = 0; i < 16; ++i) words[i] = 100 + i;
    gfx::BufferDesc d{64, gfx::Usage::Staging, 0, gfx::cpuAccess::Read | gfx::cpuAccess::Write, 0, 0};
    auto staging = device().createBuffer(d, words.data());
    gfx::DeviceContext& c = context();
    auto* p = static_cast<std::uint32_t*>(c.map(*staging, gfx::MapType::ReadWrite, 24, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 106u);
    EXPECT_EQ(p[1], 107u);
    p[0] = 1;
    p[1] = 2;
    c.unmap(*staging);
    // readFloats is used only to fetch bytes; the memcpy takes the bits back as uint32 without any
    // numeric conversion.
    std::vector<float> all = readFloats(*staging);
    std::vector<std::uint32_t> back(16);
    std::memcpy(back.data(), all.data(), 64);
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t wanted = i == 6 ? 1 : i == 7 ? 2 : 100 + i;
        EXPECT_EQ(back[i], wanted) << "word " << i;
    }
    // Offset 64 equals the buffer size, so even a 4-byte range starting there runs past the end
    // and must be refused.
    EXPECT_EQ(c.map(*staging, gfx::MapType::Read, 64, 4), nullptr) << "a range past the end";
}

// ---- the stream ring ----

TEST(StreamRing, HandsOutAlignedPiecesAndRefusesWhatCannotFit) {
    device();  // the GL context
    gfx::StreamRing ring(4096);
    // bindAlignment is a multiple of both alignments, so any piece can be bound as either a
    // uniform or a storage range.
    EXPECT_EQ(ring.bindAlignment() % ring.uniformAlignment(), 0u);
    EXPECT_EQ(ring.bindAlignment() % ring.storageAlignment(), 0u);
    gfx::StreamAllocation a = ring.allocate(10);
    gfx::StreamAllocation b = ring.allocate(10);
    ASSERT_TRUE(a && b);
    // b starts at or after the end of a's 10 bytes, rounded up to the bind alignment. Offsets and
    // data pointers move together, so every piece lies in one mapping at the ring's base plus its
    // offset.
    EXPECT_EQ(b.offset % ring.bindAlignment(), 0u);
    EXPECT_GE(b.offset, a.offset + 10);
    EXPECT_EQ(b.data - a.data, static_cast<std::ptrdiff_t>(b.offset - a.offset));
    EXPECT_FALSE(ring.allocate(8192)) << "larger than the ring";
    EXPECT_EQ(ring.stats().oversized, 1u);
}

// Six frames, each streamed into a ring that holds about three of them and drawn into its
// own target; nothing is read back before the last frame, so a frame whose bytes were
// overwritten while its draw was still pending would show another frame's colours.
TEST(StreamRing, FramesWrittenAheadOfTheGpuKeepTheirOwnBytes) {
    // Each frame takes 1024 bytes plus 128, each rounded up to bindAlignment, out of 4096. About
    // three frames fit, so six frames must wrap at least once. endFrame closes each frame's
    // allocations.
    QuadrantPass pass;
    gfx::StreamRing ring(4096);
    gfx::DeviceContext& c = context();
    auto tint = tintBuffer(gfx::Usage::Default, white);
    c.setConstantBuffers(gfx::ShaderStage::Vertex, 1, std::span(&tint, 1));
    std::vector<Target> targets;
    const float clear[4] = {0, 0, 0, 1};
    for (int frame = 0; frame < 6; ++frame) {
        targets.push_back(makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false));
        bindAndClear(*targets.back().view, nullptr, clear);
        // A filler allocation whose result is discarded; it only uses up space so the ring wraps
        // sooner.
        ring.allocate(1024);  // more of the frame's data
        gfx::StreamAllocation records = ring.allocate(sizeof(Record) * 4);
        ASSERT_TRUE(records);
        auto r = recordsOf(frameColours(frame));
        std::memcpy(records.data, r.data(), sizeof r);
        pass.bindPipeline();
        // Binds those 128 bytes of the ring buffer at t24 by offset and size, with no view object.
        c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, ring.buffer(), records.offset, records.size);
        pass.draw();
        ring.endFrame();
    }
    EXPECT_GE(ring.stats().wraps, 1u);
    EXPECT_EQ(ring.stats().frames, 6u);
    // The targets were kept alive in the vector, so all six frames are checked only now, long
    // after later frames reused the ring.
    for (int frame = 0; frame < 6; ++frame) {
        expectNear(quadrants(*targets[frame].texture), frameColours(frame), "frame " + std::to_string(frame));
    }
}

// The engine's frame loop: a megabyte of instance records a frame through the context's
// ring, and a Dynamic constant buffer discarded every frame. The frame is read back (as a
// finished frame is shown) before the next, so the GPU keeps up and nothing may wait.
TEST(StreamRing, SteadyFramesWrapTheRingWithoutAStall) {
    QuadrantPass pass;
    gfx::DeviceContext& c = context();
    // The context's own ring, the one that c.endFrame advances and discard maps rename into.
    gfx::StreamRing& ring = c.streamRing();
    auto tint = tintBuffer(gfx::Usage::Dynamic, white);
    Target target = makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    // Cleared so the wraps and stalls checked after the loop count only this loop.
    ring.resetStats();
    // Enough 1 MiB frames to go round the ring twice, plus two; for example, an 8 MiB ring gives
    // 18 frames.
    const int frames = static_cast<int>(2 * ring.capacity() / (1u << 20)) + 2;
    for (int frame = 0; frame < frames; ++frame) {
        bindAndClear(*target.view, nullptr, clear);
        gfx::StreamAllocation records = ring.allocate(1u << 20);
        ASSERT_TRUE(records);
        // frame % 12 cycles through the palettes of frames 0-11.
        auto r = recordsOf(frameColours(frame % 12));
        std::memcpy(records.data, r.data(), sizeof r);
        const float half[4] = {0.5f, 1, 1, 1};
        // A WriteDiscard map every frame gives the tint fresh storage while the previous frame's
        // draw may still read the old bytes.
        auto* t = static_cast<float*>(c.map(*tint, gfx::MapType::WriteDiscard));
        ASSERT_NE(t, nullptr);
        std::memcpy(t, frame % 2 ? half : white, 16);
        c.unmap(*tint);
        pass.bindPipeline();
        c.setConstantBuffers(gfx::ShaderStage::Vertex, 1, std::span(&tint, 1));
        c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, ring.buffer(), records.offset, 4 * sizeof(Record));
        pass.draw();
        std::array<Rgba, 4> wanted = frameColours(frame % 12);
        // Odd frames draw with the half tint, so red is halved and rounded. For example, frame 1
        // has r 30: 30/255*0.5*255+0.5 = 15.5, cast to 15. A GPU result of 15 or 16 is within
        // expectNear's ±1.
        if (frame % 2) {
            for (Rgba& w : wanted) w.r = static_cast<std::uint8_t>((w.r / 255.0f * 0.5f) * 255.0f + 0.5f);
        }
        // Reading back each frame before the next lets the GPU finish, so at the end no allocation
        // should have had to wait.
        expectNear(quadrants(*target.texture), wanted, "frame " + std::to_string(frame));
        c.endFrame();
    }
    EXPECT_GE(ring.stats().wraps, 1u);
    EXPECT_EQ(ring.stats().stalls, 0u);
}

// A Dynamic buffer discarded once lives in a ring segment; when the ring comes round to
// that segment the buffer's bytes must survive, and a no-overwrite map sees them.
TEST(StreamRing, ABufferDiscardedOnceKeepsItsBytesAfterTheRingCameRound) {
    // The tint is discarded once, to green, and never written again, so every later ring
    // allocation has to pass around its segment.
    QuadrantPass pass;
    gfx::DeviceContext& c = context();
    gfx::StreamRing& ring = c.streamRing();
    auto tint = tintBuffer(gfx::Usage::Dynamic, white);
    const float green[4] = {0, 1, 0, 1};
    std::memcpy(c.map(*tint, gfx::MapType::WriteDiscard), green, 16);
    c.unmap(*tint);
    Target target = makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    std::uint64_t wrapsBefore = ring.stats().wraps;
    auto r = recordsOf({Rgba{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
    // Runs until the ring has wrapped twice beyond its count at the start; the 40-frame cap ends
    // the loop if it never does, and the check after the loop then fails.
    for (int frame = 0; frame < 40 && ring.stats().wraps < wrapsBefore + 2; ++frame) {
        bindAndClear(*target.view, nullptr, clear);
        gfx::StreamAllocation records = ring.allocate(1u << 20);
        std::memcpy(records.data, r.data(), sizeof r);
        pass.bindPipeline();
        c.setConstantBuffers(gfx::ShaderStage::Vertex, 1, std::span(&tint, 1));
        c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, ring.buffer(), records.offset, sizeof r);
        pass.draw();
        // White records times the green tint give green in every quarter, so a tint whose bytes
        // were overwritten by ring data shows in that frame's colours.
        const Rgba wanted{0, 255, 0, 255};
        expectNear(quadrants(*target.texture), {wanted, wanted, wanted, wanted}, "frame " + std::to_string(frame));
        c.endFrame();
    }
    EXPECT_GE(ring.stats().wraps, wrapsBefore + 2);
    // WriteNoOverwrite maps the existing storage without renaming it, so it sees the green written
    // before the loop; kept[1] is the green channel.
    const auto* kept = static_cast<const float*>(c.map(*tint, gfx::MapType::WriteNoOverwrite));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[1], 1.0f);
    c.unmap(*tint);
}

// ---- range bindings ----

// One buffer holds four tints 256 bytes apart and one holds two sets of records; each
// draw picks its pieces by range, with no view object per piece.
TEST(RangeBindings, ConstantAndStructuredRangesDrawTheirOwnBytes) {
    // tints holds 1024 bytes, with tint i at float i*64, which is byte 256i; the rest is zero.
    // sets holds 24 records (768 bytes), and the second set starts at record 16, which is byte
    // 512.
    QuadrantPass pass;
    gfx::DeviceContext& c = context();
    std::vector<float> tints(4 * 64, 0.0f);
    const float tintValues[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) std::memcpy(&tints[i * 64], tintValues[i], 16);
    auto tintBlock = makeBuffer(gfx::bind::ConstantBuffer, tints);
    const Rgba grey{128, 128, 128, 255}, white8{255, 255, 255, 255};
    std::vector<Record> sets(8 + 16, Record{});  // set 1 starts 512 bytes in
    auto first = recordsOf({white8, white8, white8, white8});
    auto second = recordsOf({grey, grey, grey, grey});
    std::memcpy(&sets[0], first.data(), sizeof first);
    std::memcpy(&sets[16], second.data(), sizeof second);
    auto records = makeBuffer(gfx::bind::ShaderResource, sets, sizeof(Record));
    const float clear[4] = {0, 0, 0, 1};
    struct Case {
        std::uint64_t tintOffset, recordOffset;
        Rgba wanted;
    };
    // Tint times record colour: red times white gives (255,0,0); green times grey 128 gives
    // (0,128,0); blue times white gives (0,0,255); yellow times grey gives (128,128,0).
    const Case cases[] = {{0, 0, {255, 0, 0, 255}}, {256, 512, {0, 128, 0, 255}},
                          {512, 0, {0, 0, 255, 255}}, {768, 512, {128, 128, 0, 255}}};
    for (const Case& k : cases) {
        Target target = makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false);
        bindAndClear(*target.view, nullptr, clear);
        pass.bindPipeline();
        // Sixteen bytes from the offset, exactly the one float4 the Tint cbuffer declares.
        c.setConstantBufferRange(gfx::ShaderStage::Vertex, 1, tintBlock, k.tintOffset, 16);
        c.setStructuredBufferRange(gfx::ShaderStage::Vertex, 24, records, k.recordOffset, 4 * sizeof(Record));
        pass.draw();
        ASSERT_EQ(c.lastProgramError(), "");
        expectNear(quadrants(*target.texture), {k.wanted, k.wanted, k.wanted, k.wanted},
                   "tint at " + std::to_string(k.tintOffset) + ", records at " + std::to_string(k.recordOffset));
    }
    // A view set at the slot takes it back from the range.
    std::vector<Record> blackSet(4);
    auto blackRecords = recordsOf({Rgba{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}});
    std::memcpy(blackSet.data(), blackRecords.data(), sizeof blackRecords);
    auto view = device().createShaderResourceView(makeBuffer(gfx::bind::ShaderResource, blackSet, sizeof(Record)));
    Target target = makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float blue[4] = {0, 0, 1, 1};
    // Cleared to blue so a draw that did not happen (blue) differs from the black the view's
    // records produce.
    bindAndClear(*target.view, nullptr, blue);
    c.setShaderResources(gfx::ShaderStage::Vertex, 24, std::span(&view, 1));
    // Neither the pipeline nor the tint is rebound, so the last case's yellow tint at offset 768
    // stays bound. If the range were still used, grey times yellow would give (128,128,0); black
    // in every quarter shows the view's records replaced the range.
    pass.draw();
    const Rgba black{0, 0, 0, 255};
    expectNear(quadrants(*target.texture), {black, black, black, black}, "the view's records");
}

}  // namespace
}  // namespace tavro::testing
