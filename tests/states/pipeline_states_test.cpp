/*
 * Tests the blend, depth-stencil, rasterizer and sampler states made by host commands and resolved
 * from the registries. It checks their initial descriptions, how setters turn host values into
 * stored fields, which calls mark a state dirty, how rasterizer ids are reused, and how the
 * default rasterizer state is re-created. Most tests only touch registries and need no device. The
 * last one initialises an engine when none exists and checks when resolve creates platform
 * objects.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "gpu/pipeline_states.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "support/short_forms.hpp"

namespace tavro::host {
std::uint32_t tavroCreateBlendState(std::uint32_t);
std::uint32_t tavroCreateDepthStencilState();
std::uint32_t tavroCreateRasterizerState();
std::uint32_t tavroCreateSamplerState();
std::uint32_t tavroGetDefaultRasterizerState();
void tavroDeleteRasterizerState(std::uint32_t);
std::int32_t tavroRasterizerStateExists(std::uint32_t);
void tavroSetDepthTestEnabled(std::uint32_t, std::uint32_t);
void tavroSetStencilTestEnabled(std::uint32_t, std::uint32_t);
void tavroSetSamplerStateMaxAnisotropy(std::uint32_t, std::uint32_t);
void tavroSetSamplerStateBorderColor(std::uint32_t, std::uint32_t);
void tavroSetSourceBlend(std::uint32_t, std::uint32_t, std::uint32_t);
void tavroSetBlendFactor(std::uint32_t, float, float, float, float);
void tavroSetRasterizerStateFillMode(std::uint32_t, std::uint32_t);
void tavroSetRasterizerStateAlphaLineAntialiasingEnabled(std::uint32_t, std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;

// An argument of 0 gives one render target and 20 gives eight. A fresh blend state starts clean
// with a zero write mask, while a fresh rasterizer state starts dirty with back-face culling and
// antialiased lines on.
TEST(PipelineStates, FreshStatesHaveTheirInitialValues) {
    BlendState& blend = registries().blendStates.resolve(tavroCreateBlendState(0), "test");
    EXPECT_EQ(blend.renderTargetCount, 1u);
    EXPECT_FALSE(blend.dirty) << "a fresh blend state binds as none until its first change";
    EXPECT_EQ(blend.desc.renderTarget[0].renderTargetWriteMask, 0u);
    EXPECT_EQ(registries().blendStates.resolve(tavroCreateBlendState(20), "test").renderTargetCount, 8u);

    RenderState& raster = registries().renderStates.resolve(tavroCreateRasterizerState(), "test");
    EXPECT_EQ(raster.desc.antialiasedLineEnable, 1u);
    EXPECT_EQ(raster.desc.cullMode, gfx::CullMode::Back);
    EXPECT_TRUE(raster.dirty);

    SamplerState& sampler = registries().samplerStates.resolve(tavroCreateSamplerState(), "test");
    EXPECT_EQ(sampler.desc.addressU, gfx::TextureAddressMode::Wrap);
    EXPECT_EQ(sampler.desc.comparisonFunc, gfx::ComparisonFunc::Never);
}

TEST(PipelineStates, SettersStoreWhatThePlatformExpects) {
    std::uint32_t depth = tavroCreateDepthStencilState();
    DepthStencilState& d = registries().depthStencilStates.resolve(depth, "test");
    tavroSetDepthTestEnabled(depth, 2);
    // The value 2 is not 1, so depth testing stays off.
    EXPECT_EQ(d.desc.depthEnable, 0u) << "only the value 1 enables";
    tavroSetDepthTestEnabled(depth, 1);
    EXPECT_EQ(d.desc.depthEnable, 1u);
    tavroSetStencilTestEnabled(depth, 1);
    EXPECT_EQ(d.desc.stencilEnable, 1u);

    std::uint32_t sampler = tavroCreateSamplerState();
    SamplerState& s = registries().samplerStates.resolve(sampler, "test");
    // Anisotropy is clamped into 1 to 16: 0 becomes 1, while 17 and 1000 become 16.
    struct Case {
        std::uint32_t given, stored;
    } anisotropy[] = {{0, 1}, {1, 1}, {16, 16}, {17, 16}, {1000, 16}};
    for (const Case& c : anisotropy) {
        tavroSetSamplerStateMaxAnisotropy(sampler, c.given);
        EXPECT_EQ(s.desc.maxAnisotropy, c.stored) << c.given;
    }
    // Read as 0xAARRGGBB, this is alpha FF, red 00, green 80 and blue FF. It is stored as red 0,
    // green 128/255, blue 1 and alpha 1 in borderColor[0..3].
    tavroSetSamplerStateBorderColor(sampler, 0xFF0080FF);
    EXPECT_FLOAT_EQ(s.desc.borderColor[0], 0.0f);
    EXPECT_FLOAT_EQ(s.desc.borderColor[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(s.desc.borderColor[2], 1.0f);
    EXPECT_FLOAT_EQ(s.desc.borderColor[3], 1.0f);
    // Modes 3 and 4 set U to Clamp and V to Border, and W keeps its initial Wrap.
    tavroSetSamplerStateTextureAddressMode(sampler, 3, 4);
    EXPECT_EQ(s.desc.addressU, gfx::TextureAddressMode::Clamp);
    EXPECT_EQ(s.desc.addressV, gfx::TextureAddressMode::Border);
    EXPECT_EQ(s.desc.addressW, gfx::TextureAddressMode::Wrap);

    std::uint32_t blend = tavroCreateBlendState(2);
    BlendState& b = registries().blendStates.resolve(blend, "test");
    // Blend value 5 is written only to render target 3, where it becomes SrcAlpha. Target 0 stays
    // zero.
    tavroSetSourceBlend(blend, 5, 3);
    EXPECT_EQ(b.desc.renderTarget[3].srcBlend, gfx::Blend::SrcAlpha);
    EXPECT_EQ(b.desc.renderTarget[0].srcBlend, static_cast<gfx::Blend>(0));
    // Only the low eight bits of 0x1FF are kept, so target 0 stores 0xFF.
    tavroSetBlendStateColourWriteMask(blend, 0x1FF);
    EXPECT_EQ(b.desc.renderTarget[0].renderTargetWriteMask, 0xFFu);

    std::uint32_t raster = tavroCreateRasterizerState();
    RenderState& r = registries().renderStates.resolve(raster, "test");
    // The two settings are inverse: enabling alpha line antialiasing turns multisampling off, and
    // disabling it turns multisampling back on.
    tavroSetRasterizerStateAlphaLineAntialiasingEnabled(raster, 1);
    EXPECT_EQ(r.desc.multisampleEnable, 0u) << "alpha line antialiasing needs multisampling off";
    tavroSetRasterizerStateAlphaLineAntialiasingEnabled(raster, 0);
    EXPECT_EQ(r.desc.multisampleEnable, 1u);
}

// A setter that stores the value already held leaves dirty false, while a real change sets it. The
// blend factor is tracked apart, through factorChanged.
TEST(PipelineStates, OnlyRealChangesMarkDirty) {
    std::uint32_t blend = tavroCreateBlendState(1);
    BlendState& b = registries().blendStates.resolve(blend, "test");
    tavroSetSourceBlend(blend, 0);  // already zero
    EXPECT_FALSE(b.dirty);
    tavroSetSourceBlend(blend, 2);
    EXPECT_TRUE(b.dirty);
    // Clearing dirty by hand means the next check sees only the effect of the blend factor.
    b.dirty = false;
    tavroSetBlendFactor(blend, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_FALSE(b.dirty) << "the blend factor re-binds without re-creating";
    EXPECT_TRUE(b.factorChanged);
}

// Freed RenderState ids are reused last-freed first. b is freed after a, so c gets b's id and d
// gets a's.
TEST(PipelineStates, RasterizerIdsAreReusedMostRecentFirst) {
    auto a = std::make_shared<RenderState>();
    auto b = std::make_shared<RenderState>();
    std::uint16_t idA = a->id, idB = b->id;
    EXPECT_NE(idA, idB);
    a.reset();
    b.reset();
    RenderState c;
    EXPECT_EQ(c.id, idB);
    RenderState d;
    EXPECT_EQ(d.id, idA);
}

// Deleting the default rasterizer state removes it. The next request re-creates it under the same
// handle.
TEST(PipelineStates, DefaultRasterizerStateComesBackAfterDeletion) {
    std::uint32_t handle = tavroGetDefaultRasterizerState();
    tavroDeleteRasterizerState(handle);
    EXPECT_EQ(tavroRasterizerStateExists(handle), 0);
    EXPECT_EQ(tavroGetDefaultRasterizerState(), handle);
    EXPECT_EQ(tavroRasterizerStateExists(handle), 1);
}

TEST(PipelineStatesOnDevice, ResolveCreatesOnceAfterEachChange) {
    // Creates a 320x240 engine only if no device exists yet, because resolve needs a device to
    // build platform objects.
    if (!engine().device) tavroInit(320, 240, 0, "x");
    std::uint32_t blend = tavroCreateBlendState(1);
    BlendState& b = registries().blendStates.resolve(blend, "test");
    // A blend state from tavroCreateBlendState that was never changed resolves to null, which
    // binds no blend state.
    EXPECT_EQ(b.resolve(), nullptr) << "untouched: no blend state";
    auto defaultBlend = BlendState::createDefault();
    auto first = defaultBlend->resolve();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(defaultBlend->resolve(), first) << "nothing changed: the same object";
    // The target is edited directly here, so dirty is set by hand. The next resolve must then
    // return a new object that carries source blend One.
    defaultBlend->target(0).srcBlend = gfx::Blend::One;
    defaultBlend->dirty = true;
    auto second = defaultBlend->resolve();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->desc().renderTarget[0].srcBlend, gfx::Blend::One);

    std::uint32_t raster = tavroGetDefaultRasterizerState();
    // Fill mode 2 changes the default rasterizer state, yet it still resolves to null.
    tavroSetRasterizerStateFillMode(raster, 2);
    EXPECT_EQ(registries().renderStates.resolve(raster, "test").resolve(), nullptr)
        << "the default rasterizer state always binds as the platform default";
    // A plain SamplerState resolves to a real object and is not dirty afterwards.
    SamplerState sampler;
    EXPECT_NE(sampler.resolve(), nullptr);
    EXPECT_FALSE(sampler.dirty);
}

}  // namespace
}  // namespace tavro
