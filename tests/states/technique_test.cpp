/*
 * Tests shader techniques: the engine's built-in techniques and the states they share, and how
 * apply skips bindings already in place, counted through boundPipeline().binds. It also covers
 * re-creating a blend state changed after binding, sampler slots, constant buffer positions, and
 * the fatal limits. newTechnique builds techniques that share the default layout, shaders and
 * blend state, so changes to shared states show up across techniques.
 */
#include <gtest/gtest.h>

#include "support/engine_session.hpp"
#include "gpu/default_pipeline.hpp"

#include "engine/engine.hpp"
#include "gpu/shader_technique.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "support/short_forms.hpp"

namespace tavro::host {
std::uint32_t tavroCreateShaderTechnique(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t);
std::uint32_t tavroCreateSamplerState();
void tavroAddConstantBuffer(std::uint32_t, std::uint32_t);
void tavroSetConstantBuffer(std::uint32_t, std::uint32_t, std::uint32_t);
void tavroSetSamplerState(std::uint32_t, std::uint32_t, std::uint32_t);
std::uint32_t tavroGetSamplerState(std::uint32_t, std::uint32_t);
std::uint32_t tavroGetDefaultVertexShader();
std::uint32_t tavroGetDefaultPixelShader();
std::uint32_t tavroGetVertexLayout(std::uint32_t);
void tavroSetBlendFactor(std::uint32_t, float, float, float, float);
std::uint32_t tavroGetBlendState(std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;

using testing::ensureEngine;

// Builds a technique from the default vertex layout and the default vertex and pixel shaders, the
// same ones the default technique uses.
std::uint32_t newTechnique() {
    return tavroCreateShaderTechnique(defaultPipeline().defaultVertexLayout->handle(), tavroGetDefaultVertexShader(),
                                      tavroGetDefaultPixelShader());
}

// The default technique has an input layout and the default blend state. The sprite technique uses
// the overlay depth-stencil state, its vertices are 36 bytes, and the depth-only technique's blend
// state resolves to none.
TEST(ShaderTechniques, EngineTechniquesExistWithTheirStates) {
    ensureEngine();
    ASSERT_NE(defaultPipeline().defaultTechnique, nullptr);
    EXPECT_NE(defaultPipeline().defaultTechnique->inputLayout, nullptr) << "layout and vertex shader give an input layout";
    EXPECT_EQ(defaultPipeline().defaultTechnique->blendState, defaultPipeline().defaultBlendState);
    EXPECT_EQ(defaultPipeline().spriteTechnique->depthStencilState, defaultPipeline().overlayDepthStencilState);
    EXPECT_EQ(defaultPipeline().spriteVertexLayout->vertexSize(), 36u);
    EXPECT_EQ(defaultPipeline().depthOnlyTechnique->blendState->resolve(), nullptr) << "binds as no blend state";
}

TEST(ShaderTechniques, ApplyingTheSameTechniqueTwiceBindsNothingTheSecondTime) {
    ensureEngine();
    ShaderTechnique& t = registries().shaderTechniques.resolve(newTechnique(), "test");
    t.addConstantBuffer(std::make_shared<ConstantBuffer>(true, 16));
    // Clearing the bound-pipeline record first makes the first apply bind something. The second
    // apply of the same technique must add no binds.
    clearBoundPipeline();
    t.apply(false);
    const std::uint64_t first = boundPipeline().binds;
    EXPECT_GT(first, 0u);
    t.apply(false);
    EXPECT_EQ(boundPipeline().binds, first);

    // The default technique shares shaders and states with t, so applying it adds fewer than three
    // binds.
    defaultPipeline().defaultTechnique->apply(false);  // another technique sharing shaders and states
    const std::uint64_t afterOther = boundPipeline().binds;
    EXPECT_LT(afterOther - first, 3u) << "only the input layout differs";

    // Applying t again here puts its own state back in place before the count is taken.
    t.apply(false);
    std::uint64_t before = boundPipeline().binds;
    // The fresh technique's blend state is the shared default, so changing its factor also affects
    // t. The next apply re-binds only that state, one bind, and keeps the same platform object.
    tavroSetBlendFactor(tavroGetBlendState(newTechnique()), 0.5f, 0.5f, 0.5f, 1);  // the shared default blend state
    t.apply(false);
    EXPECT_EQ(boundPipeline().binds, before + 1) << "a new blend factor re-binds the blend state alone";
    auto created = t.blendState->state;
    t.apply(false);
    EXPECT_EQ(t.blendState->state, created) << "without re-creating it";
}

TEST(ShaderTechniques, BlendStateChangedAfterBindingIsMadeAgainOnce) {
    ensureEngine();
    ShaderTechnique& t = registries().shaderTechniques.resolve(newTechnique(), "test");
    // A fresh default blend state gets one apply to create its object. After destBlend is edited
    // and dirty is set, the next apply must make a new object, and a further apply keeps it.
    t.blendState = BlendState::createDefault();
    t.apply(false);
    auto first = t.blendState->state;
    t.blendState->target(0).destBlend = gfx::Blend::One;
    t.blendState->dirty = true;
    t.apply(false);
    auto second = t.blendState->state;
    EXPECT_NE(second, first);
    t.apply(false);
    EXPECT_EQ(t.blendState->state, second);
}

TEST(ShaderTechniques, SamplerSlotsAndConstantBufferPositions) {
    ensureEngine();
    std::uint32_t t = newTechnique();
    std::uint32_t sampler = tavroCreateSamplerState();
    // Slot 12 is out of range, so the call leaves nothing and reading it back gives 0. Slot 3 is
    // stored.
    tavroSetSamplerState(t, 12, sampler);  // ignored
    EXPECT_EQ(tavroGetSamplerState(t, 12), 0u);
    tavroSetSamplerState(t, 3, sampler);
    EXPECT_EQ(tavroGetSamplerState(t, 3), sampler);
    EXPECT_EQ(tavroGetVertexLayout(t), defaultPipeline().defaultVertexLayout->handle());

    std::uint32_t a = tavroCreateCbuffer(16), b = tavroCreateCbuffer(16), c = tavroCreateCbuffer(16);
    tavroAddConstantBuffer(t, a);
    tavroAddConstantBuffer(t, b);
    // Constant buffer positions count from 1. After two adds, position 3 appends a third buffer,
    // and position 2 replaces the second entry, which is index 1.
    tavroSetConstantBuffer(t, 3, c);  // one past the end appends
    ShaderTechnique& tech = registries().shaderTechniques.resolve(t, "test");
    ASSERT_EQ(tech.constantBuffers.size(), 3u);
    tavroSetConstantBuffer(t, 2, a);  // replaces
    EXPECT_EQ(tech.constantBuffers[1]->handle(), a);
}

using ShaderTechniqueDeathTest = ::testing::Test;

TEST(ShaderTechniqueDeathTest, ConstantBufferLimitsAndTessellationPairs) {
    ensureEngine();
    std::uint32_t t = newTechnique();
    std::uint32_t cb = tavroCreateCbuffer(16);
    tavroAddConstantBuffer(t, cb);
    tavroAddConstantBuffer(t, cb);
    // With two buffers, position 4 exits with code 96. The message names it slot 3, counting from
    // zero.
    EXPECT_EXIT(tavroSetConstantBuffer(t, 4, cb), ::testing::ExitedWithCode(96),
                "Attempting to set constant buffer for slot 3, but only 2 slots exist\\. Use AddConstantBuffer\\(\\) to "
                "add more slots instead\\.");
    // Ten more adds on top of the two already made would reach twelve, one past the limit of
    // eleven, which also exits with code 96.
    auto twelve = [&] {
        for (int i = 0; i < 10; ++i) tavroAddConstantBuffer(t, cb);
    };
    EXPECT_EXIT(twelve(), ::testing::ExitedWithCode(96),
                "A ShaderTechnique may have no more than 11 constant buffers, but you are trying to add a twelfth\\.");
    // A hull shader handle that resolves to no shader exits with code 2.
    EXPECT_EXIT(tavroCreateShaderTechnique(0, tavroGetDefaultVertexShader(), 0, 0, 0x00A00001, 0),
                ::testing::ExitedWithCode(2), "No such HullShader exists!");
}

}  // namespace
}  // namespace tavro
