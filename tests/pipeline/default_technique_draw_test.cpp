// The engine's default technique and shaders draw instanced, textured quads whose
// per-instance matrices come from the structured buffer at t24: pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/shader_technique.hpp"
#include "host/commands/engine_commands.hpp"
#include "image/image.hpp"
#include "math/matrix.hpp"
#include "platform/gfx/context.hpp"
#include "support/short_forms.hpp"

namespace tavro {
namespace {

// Members follow the default layout's element order and are all 4-byte aligned, so 12 + 12 + 4 + 8
// bytes pack to 36 with no padding, the stride drawInstances passes.
struct Vertex {  // the default layout: POSITION, NORMAL, COLOR, TEXCOORD0 (36 bytes)
    float position[3];
    float normal[3];
    std::uint8_t colour[4];
    float uv[2];
};
static_assert(sizeof(Vertex) == 36);

// Holds the shared pointers to the GPU resources makeScene creates; instanceView is the view over
// instances that drawInstances binds at vertex slot 24.
struct Scene {
    std::shared_ptr<gfx::Buffer> vertices;
    std::shared_ptr<gfx::Buffer> instances;
    std::shared_ptr<gfx::ShaderResourceView> instanceView;
    std::shared_ptr<ConstantBuffer> matrices;
};

// A quad 0.2 wide around the origin, and one world translation per instance.
Scene makeScene(const std::vector<math::Float3>& offsets) {
    gfx::Device& device = *engine().device;
    // Two triangles, top-left, top-right, bottom-right and then top-left, bottom-right,
    // bottom-left, both wound the same way on screen; UV (0,0) sits at the top-left corner, and
    // every vertex is opaque white with its normal along -Z.
    const Vertex quad[6] = {
        {{-0.1f, 0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {0, 0}},  {{0.1f, 0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {1, 0}},
        {{0.1f, -0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {1, 1}},  {{-0.1f, 0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {0, 0}},
        {{0.1f, -0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {1, 1}},  {{-0.1f, -0.1f, 0}, {0, 0, -1}, {255, 255, 255, 255}, {0, 1}},
    };
    Scene scene;
    gfx::BufferDesc vb;
    vb.byteWidth = sizeof quad;
    vb.bindFlags = gfx::bind::VertexBuffer;
    scene.vertices = device.createBuffer(vb, quad);

    // Records of World then WorldViewProjection, stored transposed as shaders read them.
    std::vector<math::Float4x4> records;
    // Each offset adds two identical matrices: with View and Projection left as identity,
    // WorldViewProjection equals World. Three offsets give six matrices, 384 bytes.
    for (const math::Float3& o : offsets) {
        math::Float4x4 world = math::transpose(math::translation(o.x, o.y, o.z));
        records.push_back(world);
        records.push_back(world);
    }
    gfx::BufferDesc sb;
    sb.byteWidth = static_cast<std::uint32_t>(records.size() * sizeof(math::Float4x4));
    sb.bindFlags = gfx::bind::ShaderResource;
    sb.miscFlags = gfx::resourceMisc::BufferStructured;
    // One element per instance: two 4 x 4 float matrices are 2 x 64 = 128 bytes, so instance i
    // reads records 2i and 2i+1.
    sb.structureByteStride = 128;
    scene.instances = device.createBuffer(sb, records.data());
    scene.instanceView = device.createShaderResourceView(scene.instances);

    // Three 64-byte matrices at offsets 0, 64 and 128 are all identity, so clip space equals world
    // space and an offset of (-0.5, 0, 0) centres the quad at NDC x -0.5.
    scene.matrices = std::make_shared<ConstantBuffer>(true, 192);  // View, Projection, ViewProj
    for (std::uint32_t offset : {0u, 64u, 128u}) scene.matrices->writeMatrix(offset, math::identityMatrix());
    return scene;
}

// Binds the matrices at vertex constant slot 0, the instance view at vertex slot 24 and the
// texture at pixel slot 0, then draws the six quad vertices count times; count must not exceed the
// offsets the scene was made with, since each instance reads its own 128-byte record.
void drawInstances(const Scene& scene, ShaderTechnique& technique, const Image& texture, std::uint32_t count) {
    gfx::DeviceContext& ctx = *engine().context;
    technique.apply(false);
    const std::shared_ptr<gfx::Buffer> matrices[] = {scene.matrices->getBuffer()};
    ctx.setConstantBuffers(gfx::ShaderStage::Vertex, 0, matrices);
    const std::shared_ptr<gfx::ShaderResourceView> instanceViews[] = {scene.instanceView};
    ctx.setShaderResources(gfx::ShaderStage::Vertex, 24, instanceViews);
    const std::shared_ptr<gfx::ShaderResourceView> textures[] = {texture.shaderResourceView()};
    ctx.setShaderResources(gfx::ShaderStage::Pixel, 0, textures);
    const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {scene.vertices};
    const std::uint32_t strides[] = {36}, offsets[] = {0};
    ctx.setVertexBuffers(0, vertexBuffers, strides, offsets);
    ctx.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    ctx.drawInstanced(6, count, 0, 0);
}

// Maps NDC to a pixel, flipping y because rows run downwards: on 200 x 200, (-0.5, 0.5) gives x =
// 0.5 x 0.5 x 200 = 50 and y = 50. The bytes B, G, R, A read as one integer give 0xAARRGGBB on a
// little-endian host, so opaque blue is 0xFF0000FF.
std::uint32_t pixelAt(const std::vector<std::uint8_t>& bgra, std::uint32_t width, float ndcX, float ndcY,
                      std::uint32_t height) {
    auto x = static_cast<std::uint32_t>((ndcX + 1) * 0.5f * width), y = static_cast<std::uint32_t>((1 - ndcY) * 0.5f * height);
    std::uint32_t v;
    std::memcpy(&v, &bgra[(std::size_t(y) * width + x) * 4], 4);
    return v;
}

TEST(DefaultTechniqueDraw, InstancedTexturedQuadsLandWhereTheirMatricesPutThem) {
    host::tavroInit(320, 240, 0, "x");
    Engine& e = engine();
    gfx::DeviceContext& ctx = *e.context;
    const std::uint32_t w = 200, h = 200;
    auto target = Image::createRenderTarget(w, h, 87, 1, false);
    auto view = e.device->createRenderTargetView(target->texture());
    // Cleared to blue so that every pixel no quad covers reads 0xFF0000FF.
    const float blue[4] = {0, 0, 1, 1};
    ctx.clearRenderTargetView(*view, blue);
    gfx::RenderTargetView* targets[] = {view.get()};
    // No depth-stencil view is bound, so the quads, all at the same depth, land in draw order and
    // later ones cover or blend over earlier ones.
    ctx.setRenderTargets(targets, nullptr);
    // Covers the whole target with depth 0..1, so NDC -1..1 maps onto pixels 0..200.
    const gfx::Viewport viewport{0, 0, float(w), float(h), 0, 1};
    ctx.setViewports({&viewport, 1});

    const float opaqueRed[4] = {1, 0, 0, 1}, halfGreen[4] = {0, 1, 0, 0.5f}, almostClear[4] = {1, 1, 1, 0.05f};
    auto red = Image::createFilled(4, 4, 87, false, opaqueRed, ImageAccess::GpuReadOnly);
    auto green = Image::createFilled(4, 4, 87, false, halfGreen, ImageAccess::GpuReadOnly);
    auto clear = Image::createFilled(4, 4, 87, false, almostClear, ImageAccess::GpuReadOnly);

    // The quads span x -0.6..-0.4, -0.1..0.1 and 0.4..0.6, leaving gaps such as x -0.25 where the
    // background shows.
    Scene reds = makeScene({{-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}});
    drawInstances(reds, *defaultPipeline().defaultTechnique, *red, 3);
    Scene greens = makeScene({{0, 0.5f, 0}});
    drawInstances(greens, *defaultPipeline().defaultTechnique, *green, 1);  // blended over the blue background
    // Drawn last, on top of the rightmost red quad, so only the discard keeps that quad red.
    Scene clears = makeScene({{0.5f, 0, 0}});
    drawInstances(clears, *defaultPipeline().defaultTechnique, *clear, 1);  // alpha below 0.1: discarded

    std::vector<std::uint8_t> pixels = ctx.readTexture(*target->texture());
    ASSERT_EQ(pixels.size(), std::size_t(w) * h * 4);
    EXPECT_EQ(pixelAt(pixels, w, -0.5f, 0, h), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(pixels, w, 0, 0, h), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(pixels, w, 0.5f, 0, h), 0xFFFF0000u) << "the discarded quad left the red one alone";
    EXPECT_EQ(pixelAt(pixels, w, -0.25f, 0, h), 0xFF0000FFu) << "between the quads the background stays";
    // Nothing was drawn below the centre, so the background is untouched there.
    EXPECT_EQ(pixelAt(pixels, w, 0, -0.5f, h), 0xFF0000FFu);
    // Half-alpha green over blue gives green 255 x 0.5 ≈ 128, blue 255 x (1 - 0.5) ≈ 127 and red
    // 0; the tolerance of 2 covers rounding in blending.
    std::uint32_t blended = pixelAt(pixels, w, 0, 0.5f, h);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 128, 2) << std::hex << blended;  // green half in
    EXPECT_NEAR(int(blended & 0xFF), 127, 2) << std::hex << blended;         // blue half kept
    EXPECT_EQ((blended >> 16) & 0xFF, 0u);
}

}  // namespace
}  // namespace tavro
