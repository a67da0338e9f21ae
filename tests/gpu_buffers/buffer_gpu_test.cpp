// Buffers written by shaders and read back: through a camera's writable slots from a pixel
// shader, and through the GPU layer from a compute shader; the hidden counter of
// append/consume buffers read, reset and copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu/constant_buffer.hpp"
#include "gpu_buffers/buffer_test_support.hpp"
#include "host/commands/camera_commands.hpp"
#include "image/image.hpp"
#include "platform/gfx/format.hpp"
#include "render/camera.hpp"
#include "render/camera_pass.hpp"

namespace tavro::host {
std::uint32_t tavroCreateImage(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, float, float, float, float,
                               std::int32_t);
std::uint32_t tavroCreateCbuffer(std::uint32_t size, std::int32_t dynamic);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using testing::bufferOf;
using testing::ensureEngine;
using testing::storedAt;

constexpr std::uint32_t side = 4;  // the camera's target is side x side pixels

// A full-target quad from the vertex id; the pixel shaders are each test's own.
const char* const quadVertexShader = R"(
float4 VS(uint id : SV_VertexID) : SV_POSITION
{
    return float4((id & 1) ? 1.0 : -1.0, (id & 2) ? -1.0 : 1.0, 0, 1);
}
)";

// A camera rendering into a side x side image, for a test to draw with its own pixel shader.
struct DrawingCamera {
    // Members initialise in declaration order, so handle exists before image asks for a side x
    // side target on it.
    std::uint32_t handle = tavroCreateCamera(1, 100, 60, 1);
    std::uint32_t image = host::tavroSetNewCameraRenderTarget(handle, side, side);

    // Looks the camera up afresh on each call instead of holding a reference, so a test sees the
    // slots as the latest command left them.
    Camera& camera() const { return core::registries().cameras.resolve(handle, "test"); }

    // Binds the camera's outputs, as its pass does before drawing, then draws the quad.
    void draw(const std::shared_ptr<gfx::Shader>& pixelShader) const {
        gfx::DeviceContext& c = *engine().context;
        Camera& cam = camera();
        // Binding is the step that sends pending CPU changes of bound buffers up (the structured
        // test's upload count goes from 0 to 1 across this call), and it places writable images,
        // then buffers, right after the render targets.
        bindCameraOutputs(cam);
        // The camera's own viewport; the tests read back every one of the 16 pixels, so it must
        // cover the whole side x side target.
        c.setViewports({&cam.viewport, 1});
        drawAgain(pixelShader);
    }

    // Draws with what is bound: counters keep their values.
    void drawAgain(const std::shared_ptr<gfx::Shader>& pixelShader) const {
        gfx::DeviceContext& c = *engine().context;
        // Static, so the vertex shader is compiled once per process and shared by every draw of
        // every test.
        static const auto vs = testing::compileShader(quadVertexShader, "VS", "vs_5_0");
        // With culling off, the quad is drawn whichever way its triangles wind, and with depth
        // testing off no pixel is rejected, so the pixel shader runs on every pixel.
        gfx::RasterizerDesc r;
        r.cullMode = gfx::CullMode::None;
        gfx::DepthStencilDesc noDepth;
        noDepth.depthEnable = 0;
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, pixelShader);
        // No input layout: the vertex shader builds its positions from SV_VertexID alone, so no
        // vertex buffer is bound.
        c.setInputLayout(nullptr);
        c.setBlendState(nullptr);
        c.setDepthStencilState(engine().device->createDepthStencilState(noDepth));
        c.setRasterizerState(engine().device->createRasterizerState(r));
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleStrip);
        // Four vertices as a triangle strip make two triangles covering the full target, one
        // pixel-shader run per pixel.
        c.draw(4, 0);
        // ASSERT_EQ returns only from drawAgain, so a failed draw is reported but the calling test
        // still goes on to its own checks.
        ASSERT_EQ(c.lastProgramError(), "");
    }
};

// Each pixel writes element y*4+x. Its position field is x*10+y at the pixel centre, and its
// doubled field is twice the uploaded value plus one, which shows the shader read what the bind
// sent. Pixel (1,2) gives element 9 with 17.5 and 19.
const char* const structuredWriter = R"(
struct Pair { float position; uint doubled; };
RWStructuredBuffer<Pair> Pairs : register(u1);
float4 PS(float4 pos : SV_POSITION) : SV_TARGET
{
    uint i = uint(pos.y) * 4 + uint(pos.x);
    Pair p;
    p.position = pos.x * 10 + pos.y;
    p.doubled = Pairs[i].doubled * 2 + 1;
    Pairs[i] = p;
    return float4(1, 0, 0, 1);
}
)";

TEST(SRBuffersOnTheGpu, APixelShaderWritesAStructuredBufferThroughACameraSlot) {
    ensureEngine();
    DrawingCamera drawing;
    // 16 elements of 8 bytes each (a float, then a uint at offset 4), in mode 2, which makes the
    // buffer GPU-writable.
    const std::uint32_t pairs = tavroCreateStructuredBuffer(side * side, 8, 2);
    // Element i's doubled field gets i; only the CPU copy changes, as the upload count of 0 below
    // confirms.
    for (std::uint32_t i = 0; i < side * side; ++i) tavroSetBufferDword(pairs, i, 4, i);
    testing::setCameraRWBuffer(drawing.handle, pairs);
    EXPECT_EQ(drawing.camera().rwBuffers[0].get(), &bufferOf(pairs));
    EXPECT_FALSE(drawing.camera().appendConsume[0]);
    EXPECT_EQ(bufferOf(pairs).uploadCount(), 0u) << "the changes wait for the bind";

    // The draw's bind sends the CPU copy once; the fetch then brings the shader's writes back into
    // it.
    drawing.draw(testing::compileShader(structuredWriter, "PS", "ps_5_0"));
    EXPECT_EQ(bufferOf(pairs).uploadCount(), 1u);
    tavroFetchBufferContents(pairs);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t i = y * side + x;
            EXPECT_FLOAT_EQ(storedAt<float>(pairs, i * 8), (x + 0.5f) * 10 + (y + 0.5f)) << x << "," << y;
            EXPECT_EQ(storedAt<std::uint32_t>(pairs, i * 8 + 4), 2 * i + 1) << "read what the bind sent: " << i;
        }
    }
    // After that one upload and the fetch, the buffer has nothing left to send.
    EXPECT_FALSE(bufferOf(pairs).dirty());
}

// With one render target at output 0, the camera's writable image lands at u1 and its buffer at
// u2; texel i gets 0.25*(i+1) and word i gets 1000+i.
const char* const imageAndBufferWriter = R"(
RWTexture2D<float> Marks : register(u1);
RWByteAddressBuffer Words : register(u2);
float4 PS(float4 pos : SV_POSITION) : SV_TARGET
{
    uint i = uint(pos.y) * 4 + uint(pos.x);
    Marks[uint2(pos.xy)] = 0.25 * (i + 1);
    Words.Store(i * 4, 1000 + i);
    return float4(0, 1, 0, 1);
}
)";

// Writable images take the slots right after the render targets, buffers the ones after
// the images, whatever slots of the camera they were set in.
TEST(SRBuffersOnTheGpu, WritableImagesThenBuffersFollowTheRenderTargetsWithoutGaps) {
    ensureEngine();
    DrawingCamera drawing;
    const std::uint32_t marks = tavroCreateImage(side, side, gfx::dxgi::R32_Float, 0, 0, 0, 0, 0, 2);
    const std::uint32_t words = tavroCreateByteAddressBuffer(side * side * 4, 2);
    // Camera slots 5 and 2 are used, with nothing in between: the slot numbers set here don't
    // carry over into the shader registers.
    tavroSetCameraRWImage(drawing.handle, marks, 5);
    tavroSetCameraRWBuffer(drawing.handle, words, 2);
    drawing.draw(testing::compileShader(imageAndBufferWriter, "PS", "ps_5_0"));

    tavroFetchBufferContents(words);
    const Image& image = core::registries().images.resolve(marks, "test");
    // R32_Float holds 4 bytes per texel, and the size check below proves the rows come back
    // unpadded, so texel i sits at byte i*4 (i = 5 expects 1.5).
    const std::vector<std::uint8_t> texels = engine().context->readTexture(*image.texture());
    ASSERT_EQ(texels.size(), side * side * 4u);
    for (std::uint32_t i = 0; i < side * side; ++i) {
        EXPECT_EQ(storedAt<std::uint32_t>(words, i * 4), 1000 + i) << i;
        float mark;
        std::memcpy(&mark, &texels[i * 4], 4);
        EXPECT_FLOAT_EQ(mark, 0.25f * (i + 1)) << i;
    }
}

// No SV_TARGET output, and register u0: with no render target, the writable buffer starts at the
// first slot. Every word becomes 7.
const char* const countingWriter = R"(
RWByteAddressBuffer Words : register(u0);
void PS(float4 pos : SV_POSITION)
{
    Words.Store((uint(pos.y) * 4 + uint(pos.x)) * 4, 7);
}
)";

// With nothing to render into, a pass still runs its pixel shaders over the viewport for
// what they write to the writable outputs, which then start at slot 0.
TEST(SRBuffersOnTheGpu, ACameraWithOnlyAWritableOutputStillShadesItsPixels) {
    ensureEngine();
    const std::uint32_t handle = tavroCreateCamera(1, 100, 60, 1);
    Camera& camera = core::registries().cameras.resolve(handle, "test");
    ASSERT_EQ(camera.renderTargetCount, 0);
    ASSERT_EQ(camera.depthStencilView, nullptr);
    const std::uint32_t words = tavroCreateByteAddressBuffer(side * side * 4, 2);
    tavroSetCameraRWBuffer(handle, words, 0);
    // Creates a second camera with its own target, used only for drawAgain; the bind below is of
    // the bare camera, so that target plays no part.
    DrawingCamera drawing;  // for its way of drawing the quad, not its target
    gfx::DeviceContext& c = *engine().context;
    bindCameraOutputs(camera);
    // Set by hand to side x side so the pixel shader runs once per word of the 16-word buffer.
    const gfx::Viewport viewport{0, 0, float(side), float(side), 0, 1};
    c.setViewports({&viewport, 1});
    drawing.drawAgain(testing::compileShader(countingWriter, "PS", "ps_5_0"));

    tavroFetchBufferContents(words);
    for (std::uint32_t i = 0; i < side * side; ++i) EXPECT_EQ(storedAt<std::uint32_t>(words, i * 4), 7u) << i;
}

TEST(SRBuffersOnTheGpu, ASlotHoldsAnImageOrABufferNeverBoth) {
    ensureEngine();
    DrawingCamera drawing;
    Camera& cam = drawing.camera();
    const std::uint32_t image = tavroCreateImage(side, side, gfx::dxgi::R32_Float, 0, 0, 0, 0, 0, 2);
    const std::uint32_t words = tavroCreateByteAddressBuffer(16, 2);
    const std::uint32_t append = tavroCreateAppendConsumeBuffer(4, 4);

    tavroSetCameraRWImage(drawing.handle, image, 3);
    // Setting a buffer in the slot drops the image held there; each later setter below likewise
    // empties the other kind.
    tavroSetCameraRWBuffer(drawing.handle, words, 3);
    EXPECT_EQ(cam.rwImages[3], nullptr);
    EXPECT_EQ(cam.rwBuffers[3].get(), &bufferOf(words));
    tavroSetCameraAppendConsumeBuffer(drawing.handle, append, 3);
    EXPECT_EQ(cam.rwBuffers[3].get(), &bufferOf(append));
    // The flag records that slot 3 was last set through the append/consume command rather than the
    // plain one.
    EXPECT_TRUE(cam.appendConsume[3]);
    tavroSetCameraRWImage(drawing.handle, image, 3);
    EXPECT_EQ(cam.rwBuffers[3], nullptr);
    EXPECT_FALSE(cam.appendConsume[3]);
    EXPECT_NE(cam.rwImages[3], nullptr);

    tavroSetCameraAppendConsumeBuffer(drawing.handle, append, 4);
    // Handle 0 empties the slot and clears its append/consume flag.
    tavroSetCameraAppendConsumeBuffer(drawing.handle, 0, 4);
    EXPECT_EQ(cam.rwBuffers[4], nullptr);
    EXPECT_FALSE(cam.appendConsume[4]);
    tavroSetCameraRWBuffer(drawing.handle, words, 6);
    tavroSetCameraRWBuffer(drawing.handle, 0x7FFFF, 6);  // no buffer has it: the slot stays
    EXPECT_EQ(cam.rwBuffers[6].get(), &bufferOf(words));
    testing::setCameraRWBuffer(drawing.handle, 0);  // the short form empties slot 0 only
    EXPECT_EQ(cam.rwBuffers[6].get(), &bufferOf(words));
    tavroSetCameraRWBuffer(drawing.handle, 0, 6);
    EXPECT_EQ(cam.rwBuffers[6], nullptr);
}

// Only pixels in columns 0 and 1 append, two per row, so each full draw adds 8 values: y*4+x gives
// 0, 1, 4, 5, 8, 9, 12 and 13.
const char* const appender = R"(
AppendStructuredBuffer<uint> Found : register(u1);
float4 PS(float4 pos : SV_POSITION) : SV_TARGET
{
    uint x = uint(pos.x), y = uint(pos.y);
    if (x < 2) Found.Append(y * 4 + x);
    return float4(0, 0, 1, 1);
}
)";

TEST(SRBuffersOnTheGpu, AppendedElementsAreCountedAndACameraKeepsTheCounter) {
    ensureEngine();
    DrawingCamera drawing;
    const std::uint32_t found = tavroCreateAppendConsumeBuffer(64, 4);
    tavroSetCameraAppendConsumeBuffer(drawing.handle, found, 0);
    tavroSetAppendConsumeBufferElementCount(found, 0);
    const auto shader = testing::compileShader(appender, "PS", "ps_5_0");

    drawing.draw(shader);
    EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(found), 8u);
    tavroFetchBufferContents(found);
    std::vector<std::uint32_t> appended(8);
    std::memcpy(appended.data(), bufferOf(found).data(), 32);
    // Appends from different pixels land in no fixed order, so the values are sorted before
    // comparing.
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(appended, (std::vector<std::uint32_t>{0, 1, 4, 5, 8, 9, 12, 13}));

    // drawAgain binds nothing, so the counter left by the first draw keeps counting: 8 + 8 = 16.
    drawing.drawAgain(shader);
    EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(found), 16u) << "the counter goes on between draws";
    // A camera binds its writable outputs without initial counts: a new count waits for
    // the next dispatch that binds the buffer, and the camera's appends go on counting.
    tavroSetAppendConsumeBufferElementCount(found, 0);
    // The rebind passes no initial count, so the 0 set above is ignored and the count reaches 16 +
    // 8 = 24; the pending 0 stays untaken.
    drawing.draw(shader);
    EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(found), 24u);
    EXPECT_EQ(testing::structuredOf(found).pendingCount(), 0);

    // Copies of the count reach only the destination's GPU copy.
    const std::uint32_t words = tavroCreateByteAddressBuffer(16, 0);
    // Copies the counter into byte 4 of a read-only buffer on the GPU side only; the CPU copy
    // keeps 0 and is not marked dirty.
    tavroCopyAppendConsumeBufferElementCountToBuffer(found, words, 4);
    EXPECT_EQ(storedAt<std::uint32_t>(words, 4), 0u);
    EXPECT_FALSE(bufferOf(words).dirty());
    // The fetch brings the 24 down, and the words on either side stay 0.
    tavroFetchBufferContents(words);
    EXPECT_EQ(storedAt<std::uint32_t>(words, 4), 24u);
    EXPECT_EQ(storedAt<std::uint32_t>(words, 0), 0u);
    EXPECT_EQ(storedAt<std::uint32_t>(words, 8), 0u);

    const std::uint32_t cbuffer = tavroCreateCbuffer(16, 0);
    // The same holds for a constant buffer: its GPU copy gets 24 at byte 12, while its CPU data
    // stays 0.
    tavroCopyAppendConsumeBufferElementCountToCBuffer(found, cbuffer, 12);
    ConstantBuffer& constants = core::registries().constantBuffers.resolve(cbuffer, "test");
    const std::vector<std::uint8_t> gpu = engine().context->readBuffer(*constants.getBuffer());
    std::uint32_t copied;
    std::memcpy(&copied, &gpu[12], 4);
    EXPECT_EQ(copied, 24u);
    std::uint32_t cpu;
    std::memcpy(&cpu, constants.data() + 12, 4);
    EXPECT_EQ(cpu, 0u);
}

// Of the sixteen threads, ids 0, 3, 6, 9, 12 and 15 append, giving the six values 100 to 115.
const char* const computeAppender = R"(
AppendStructuredBuffer<uint> Found : register(u0);
[numthreads(16, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    if (id.x % 3 == 0) Found.Append(100 + id.x);
}
)";

TEST(SRBuffersOnTheGpu, AComputeShaderAppendsAfterThePendingCountAndTheUploadedElements) {
    ensureEngine();
    gfx::DeviceContext& c = *engine().context;
    const std::uint32_t found = tavroCreateAppendConsumeBuffer(16, 4);
    // Elements 0 and 1 at the 4-byte stride, bytes 0 to 7; they are expected back unchanged after
    // the dispatch.
    tavroSetBufferDword(found, 0, 777u);
    tavroSetBufferDword(found, 1, 778u);
    tavroSetAppendConsumeBufferElementCount(found, 2);
    StructuredBuffer& buffer = testing::structuredOf(found);
    // Takes the pending 2 once and hands it to the binding as the initial counter, so appends
    // start at element 2, after the uploaded ones: 2 + 6 = 8.
    const std::uint32_t initial = static_cast<std::uint32_t>(buffer.takeInitialCount());
    c.setShader(gfx::ShaderStage::Compute, testing::compileShader(computeAppender, "CS", "cs_5_0"));
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(&buffer.appendConsumeView(), 1),
                              std::span(&initial, 1));
    c.dispatch(1, 1, 1);
    ASSERT_EQ(c.lastProgramError(), "");
    EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(found), 8u);
    tavroFetchBufferContents(found);
    EXPECT_EQ(storedAt<std::uint32_t>(found, 0), 777u);
    EXPECT_EQ(storedAt<std::uint32_t>(found, 4), 778u);
    std::vector<std::uint32_t> appended(6);
    // The six appended values occupy bytes 8 to 31, in no fixed order.
    std::memcpy(appended.data(), bufferOf(found).data() + 8, 24);
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(appended, (std::vector<std::uint32_t>{100, 103, 106, 109, 112, 115}));
    // Binds an empty view to slot 0 so the buffer is not left bound to the compute stage for later
    // tests.
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::vector<std::shared_ptr<gfx::UnorderedAccessView>>(1));
}

}  // namespace
}  // namespace tavro
