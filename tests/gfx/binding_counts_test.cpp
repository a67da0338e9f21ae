// What reaches GL when little changes: cached framebuffers, shadowed viewports, scissors
// and indirect argument buffers, dirty bits per stage and binding class; and texture maps
// that write without reading back.
#include "gfx_test_support.hpp"

namespace tavro::testing {
namespace {

// A full-target quad, shifted by the constant at b0, whose colour takes red from t0, green
// from t1 and blue from t2 of the pixel stage.
const char* threeTextureShaders = R"(
Texture2D red : register(t0);
Texture2D green : register(t1);
Texture2D blue : register(t2);
SamplerState nearest : register(s0);
cbuffer Shift : register(b0) { float4 shift; };
float4 VS(uint v : SV_VertexID) : SV_POSITION {
    return float4(float2(v & 1, v >> 1) * 2 - 1 + shift.xy, 0, 1);
}
float4 PS(float4 p : SV_POSITION) : SV_TARGET {
    return float4(red.Sample(nearest, 0.5).r, green.Sample(nearest, 0.5).g, blue.Sample(nearest, 0.5).b, 1);
}
)";

// A 1 by 1 texture of one colour, so sampling anywhere returns exactly that texel.
std::shared_ptr<gfx::ShaderResourceView> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return device().createShaderResourceView(makeTexture(1, 1, {texel(r, g, b, 255)}));
}

// The same pipeline, zero shift, three solid textures and point sampler for every frame. Drawing
// gives red 200, green 100 and blue 50 over the whole target.
struct ThreeTextures {
    GeneratedStripPipeline pipeline{compileShader(threeTextureShaders, "VS", "vs_5_0"),
                                    compileShader(threeTextureShaders, "PS", "ps_5_0")};
    std::shared_ptr<gfx::Buffer> shift = makeBuffer(gfx::bind::ConstantBuffer, std::vector<float>{0, 0, 0, 0});
    std::array<std::shared_ptr<gfx::ShaderResourceView>, 3> views{solid(200, 0, 0), solid(0, 100, 0), solid(0, 0, 50)};
    std::shared_ptr<gfx::SamplerState> sampler = [] {
        gfx::SamplerDesc s;
        s.filter = gfx::filter::MinMagMipPoint;
        return device().createSamplerState(s);
    }();

    // Everything a frame sets, the same objects each time.
    void bind() {
        // Re-binding the same objects must leave the context with nothing dirty.
        gfx::DeviceContext& c = context();
        pipeline.bind();
        c.setConstantBuffers(gfx::ShaderStage::Vertex, 0, std::span(&shift, 1));
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, views);
        c.setSamplers(gfx::ShaderStage::Pixel, 0, std::span(&sampler, 1));
    }
    // Four vertices with ids 0 to 3 drawn as a strip: id 0 maps to (-1, -1) and id 3 to (1, 1),
    // covering the target.
    void draw() { context().draw(4, 0); }
};

// For an 8 by 8 texture this reads row 4, column 4, index 36.
Rgba centre(const gfx::Texture2D& texture) {
    std::vector<Rgba> pixels = readPixels(texture);
    return pixels[(texture.desc().height / 2) * texture.desc().width + texture.desc().width / 2];
}

TEST(BindingCounts, AFrameThatChangesNothingBindsNothingAndOneSlotRebindsOnlyItsClass) {
    ThreeTextures scene;
    gfx::DeviceContext& c = context();
    Target target = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, clear);
    scene.bind();
    scene.draw();
    ASSERT_EQ(c.lastProgramError(), "");
    EXPECT_EQ(centre(*target.texture), (Rgba{200, 100, 50, 255}));

    // This draw sends whatever the clear left pending, so the counters reset below start from a
    // settled state.
    bindAndClear(*target.view, nullptr, clear);
    scene.draw();
    c.resetStats();
    gfx::RenderTargetView* sameTarget[] = {target.view.get()};
    c.setRenderTargets(sameTarget, nullptr);
    const gfx::Viewport full{0, 0, 8, 8, 0, 1};
    c.setViewports(std::span(&full, 1));
    scene.bind();
    scene.draw();
    // The draw still runs its commit step once but finds nothing to send.
    EXPECT_EQ(c.stats().commits, 1u);
    EXPECT_EQ(c.stats().total(), 0u) << "the same target, viewport and bindings again";
    EXPECT_EQ(c.stats().bindingsVisited, 0u);

    c.resetStats();
    auto other = solid(0, 222, 0);
    // Replacing only t1 marks the pixel stage's texture class dirty: its three slots are visited
    // and one texture is bound.
    c.setShaderResources(gfx::ShaderStage::Pixel, 1, std::span(&other, 1));
    scene.draw();
    EXPECT_EQ(c.stats().textureBinds, 1u) << "only t1's texture";
    EXPECT_EQ(c.stats().total(), 1u);
    EXPECT_EQ(c.stats().bindingsVisited, 3u) << "the pixel stage's three textures, not the vertex constants";
    EXPECT_EQ(centre(*target.texture), (Rgba{200, 222, 50, 255}));

    const std::vector<float> moved{2, 0, 0, 0};  // off the target to the right
    // A shift of 2 moves the quad's x range from -1..1 to 1..3, wholly past the right edge, so
    // only the clear colour remains at the centre.
    auto shiftAway = makeBuffer(gfx::bind::ConstantBuffer, moved);
    c.setConstantBuffers(gfx::ShaderStage::Vertex, 0, std::span(&shiftAway, 1));
    bindAndClear(*target.view, nullptr, clear);
    c.resetStats();
    scene.draw();
    EXPECT_EQ(c.stats().bufferBinds, 1u);
    EXPECT_EQ(c.stats().total(), 1u) << "a clear sends no state again";
    EXPECT_EQ(c.stats().bindingsVisited, 1u) << "the vertex stage's constant buffer only";
    EXPECT_EQ(centre(*target.texture), (Rgba{0, 0, 0, 255}));
}

// Target a has a depth view and b has none. The two clears attach both sets once, so the loop only
// switches between cached framebuffers.
TEST(BindingCounts, SwitchingBetweenTwoTargetsAttachesNothingAfterTheFirstTime) {
    ThreeTextures scene;
    gfx::DeviceContext& c = context();
    Target a = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, true);
    Target b = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*a.view, a.depthView.get(), clear);
    bindAndClear(*b.view, nullptr, clear);
    scene.bind();
    c.resetStats();
    const std::array<std::shared_ptr<gfx::ShaderResourceView>, 2> reds{solid(10, 0, 0), solid(90, 0, 0)};
    // Even rounds draw red 10 into a with its depth view; odd rounds draw red 90 into b without
    // one.
    for (int round = 0; round < 4; ++round) {
        gfx::RenderTargetView* targets[] = {round % 2 ? b.view.get() : a.view.get()};
        c.setRenderTargets(targets, round % 2 ? nullptr : a.depthView.get());
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&reds[round % 2], 1));
        scene.draw();
    }
    EXPECT_EQ(c.stats().framebufferAttaches, 0u);
    EXPECT_EQ(c.stats().framebufferBinds, 4u);
    EXPECT_EQ(centre(*a.texture).r, 10) << "drawn into the first target";
    EXPECT_EQ(centre(*b.texture).r, 90) << "drawn into the second target";

    c.resetStats();
    gfx::RenderTargetView* same[] = {b.view.get()};
    c.setRenderTargets(same, nullptr);
    EXPECT_EQ(c.stats().framebufferBinds, 0u) << "already bound";
    // A fresh view object of a's texture, with a's depth view, matches the set cached for a. The
    // framebuffer is found by what it attaches, not by the view object.
    auto anotherView = device().createRenderTargetView(a.texture);
    gfx::RenderTargetView* viaNewView[] = {anotherView.get()};
    c.setRenderTargets(viaNewView, a.depthView.get());
    EXPECT_EQ(c.stats().framebufferAttaches, 0u) << "a new view of the same texture level";
    EXPECT_EQ(c.stats().framebufferBinds, 1u);
    // Dropping the depth view makes a set not seen before, which needs one attach.
    c.setRenderTargets(viaNewView, nullptr);
    EXPECT_EQ(c.stats().framebufferAttaches, 1u) << "without the depth view it is another set";
}

// Scissor changes are counted in viewportSets as well, which is why the last check expects 2.
TEST(BindingCounts, UnchangedViewportsAndScissorsAreNotSentAgain) {
    gfx::DeviceContext& c = context();
    gfx::Viewport vp{0, 0, 32, 16, 0, 1};
    gfx::Rect rect{1, 2, 30, 14};
    c.setViewports(std::span(&vp, 1));
    c.setScissorRects(std::span(&rect, 1));
    c.resetStats();
    c.setViewports(std::span(&vp, 1));
    c.setScissorRects(std::span(&rect, 1));
    EXPECT_EQ(c.stats().viewportSets, 0u);
    vp.maxDepth = 0.5f;
    c.setViewports(std::span(&vp, 1));
    EXPECT_EQ(c.stats().viewportSets, 1u);
    rect.right = 31;
    c.setScissorRects(std::span(&rect, 1));
    EXPECT_EQ(c.stats().viewportSets, 2u);
}

const char* indirectQuad = R"(
float4 VS(uint v : SV_VertexID) : SV_POSITION { return float4(float2(v & 1, v >> 1) * 2 - 1, 0, 1); }
float4 PS() : SV_TARGET { return float4(0, 0, 1, 1); }
)";

TEST(BindingCounts, AnIndirectArgumentBufferIsBoundOnceForManyDraws) {
    gfx::DeviceContext& c = context();
    // The four values are vertex count 4, instance count 1, start vertex 0 and start instance 0,
    // the layout a DrawInstancedIndirect argument buffer takes.
    auto arguments = makeBuffer(0, std::vector<std::uint32_t>{4, 1, 0, 0}, 0, gfx::resourceMisc::DrawIndirectArgs);
    Target target = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, clear);
    c.setShader(gfx::ShaderStage::Vertex, compileShader(indirectQuad, "VS", "vs_5_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(indirectQuad, "PS", "ps_5_0"));
    // No input layout is set, since the vertex shader needs only vertex ids.
    c.setInputLayout(nullptr);
    gfx::RasterizerDesc noCull;
    noCull.cullMode = gfx::CullMode::None;
    // Culling is off so the strip's winding cannot drop the quad.
    c.setRasterizerState(device().createRasterizerState(noCull));
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleStrip);
    c.resetStats();
    // Four draws from the same buffer bind it only once.
    for (int i = 0; i < 4; ++i) c.drawInstancedIndirect(*arguments, 0);
    EXPECT_EQ(c.stats().indirectBinds, 1u);
    EXPECT_EQ(centre(*target.texture), (Rgba{0, 0, 255, 255}));
    // Another buffer with equal contents is still bound again, so the cache tracks the buffer, not
    // its values.
    auto others = makeBuffer(0, std::vector<std::uint32_t>{4, 1, 0, 0}, 0, gfx::resourceMisc::DrawIndirectArgs);
    std::uint64_t before = c.stats().indirectBinds;
    c.drawInstancedIndirect(*others, 0);
    EXPECT_EQ(c.stats().indirectBinds, before + 1) << "another argument buffer";
}

// ---- texture maps ----

struct TextureMapCase {
    gfx::MapType type;
    bool readsBack;
    bool keepsUntouchedTexels;
};

// Only ReadWrite fetches the level on map, counted as one readback. After Write and WriteDiscard,
// texels that were not written come back as zero.
TEST(TextureMaps, OnlyReadingMapsFetchTheLevelAndOnlyTheyKeepWhatWasNotWritten) {
    const TextureMapCase cases[] = {
        {gfx::MapType::ReadWrite, true, true},
        {gfx::MapType::Write, false, false},
        {gfx::MapType::WriteDiscard, false, false},
    };
    gfx::DeviceContext& c = context();
    for (const TextureMapCase& k : cases) {
        auto texture = makeTexture(2, 2, {texel(1, 2, 3, 4), texel(5, 6, 7, 8), texel(9, 10, 11, 12),
                                          texel(13, 14, 15, 16)});
        c.resetStats();
        gfx::MappedSubresource m = c.map(*texture, 0, 0, k.type);
        ASSERT_NE(m.data, nullptr);
        EXPECT_EQ(c.stats().textureReadbacks, k.readsBack ? 1u : 0u) << "map type " << int(k.type);
        // Rows are rowPitch bytes apart, which may be more than 2 texels of 4 bytes, so the step
        // is taken in bytes before casting.
        auto* row1 = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(m.data) + m.rowPitch);
        row1[1] = texel(200, 201, 202, 203);  // bottom right only
        c.unmap(*texture, 0, 0);
        std::vector<Rgba> pixels = readPixels(*texture);
        // Index 3 of the 2 by 2 texture is texel (1, 1), the one written.
        EXPECT_EQ(pixels[3], (Rgba{200, 201, 202, 203})) << "map type " << int(k.type);
        if (k.keepsUntouchedTexels) {
            EXPECT_EQ(pixels[0], (Rgba{1, 2, 3, 4}));
            EXPECT_EQ(pixels[2], (Rgba{9, 10, 11, 12}));
        } else {
            EXPECT_EQ(pixels[0], (Rgba{0, 0, 0, 0})) << "map type " << int(k.type) << " starts from nothing";
        }
    }
}

}  // namespace
}  // namespace tavro::testing
