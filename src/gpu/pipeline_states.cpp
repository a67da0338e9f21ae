/*
 * Builds the platform objects behind the engine's four pipeline state kinds and hands out the
 * process-wide default sampler and rasterizer states. Each state is created lazily in resolve, and
 * only while its dirty flag is set. Every resolve goes through device(), so states can only be
 * resolved once the engine has a device. Rasterizer states also take an id from a shared pool in
 * their constructor and give it back in their destructor.
 */
#include "gpu/pipeline_states.hpp"

#include "core/engine_state.hpp"
#include "gpu/id_pool.hpp"
#include "core/fatal_error.hpp"
#include "platform/dialog.hpp"

namespace tavro {
namespace {

IdPool& rasterizerIds() {
    // Default states live until the process ends, so the pool does too.
    static auto& ids = *new IdPool("Can at most maintain 65535 unique RenderStates at any one time.");
    return ids;
}

// Fatal with exit code 1 when no device exists yet, rather than dereferencing null.
gfx::Device& device() {
    EngineState& e = engineState();
    if (!e.device) core::reportFatalError("A pipeline state was bound before TAVRO INIT.", 1);
    return *e.device;
}

}  // namespace

BlendState::BlendState(std::uint32_t count) {
    desc.alphaToCoverageEnable = 0;
    desc.independentBlendEnable = 0;
    for (gfx::RenderTargetBlendDesc& t : desc.renderTarget) {
        t.blendEnable = 0;
        t.srcBlend = t.destBlend = t.srcBlendAlpha = t.destBlendAlpha = static_cast<gfx::Blend>(0);
        t.blendOp = t.blendOpAlpha = static_cast<gfx::BlendOp>(0);
        t.renderTargetWriteMask = 0;
    }
    // Clamped to 1..8: a count of 0 becomes 1, 12 becomes 8, and 3 stays 3.
    renderTargetCount = count < 1 ? 1 : count > 8 ? 8 : count;
}

std::shared_ptr<BlendState> BlendState::createDefault() {
    auto s = std::make_shared<BlendState>(1);
    gfx::RenderTargetBlendDesc& t = s->desc.renderTarget[0];
    t.blendEnable = 1;
    t.srcBlend = gfx::Blend::SrcAlpha;
    t.destBlend = gfx::Blend::InvSrcAlpha;
    t.blendOp = gfx::BlendOp::Add;
    t.srcBlendAlpha = gfx::Blend::One;
    t.destBlendAlpha = gfx::Blend::Zero;
    t.blendOpAlpha = gfx::BlendOp::Add;
    t.renderTargetWriteMask = gfx::colorWrite::All;
    // Without this the first resolve would return the empty state, because the constructor leaves
    // dirty false.
    s->dirty = true;
    return s;
}

const std::shared_ptr<gfx::BlendState>& BlendState::resolve() {
    if (dirty) {
        state = device().createBlendState(desc);
        dirty = false;
        // Unlike the other states, a failure here is not fatal. Dirty is already cleared, so
        // resolve returns null until the next change instead of retrying on every bind.
        if (!state) {
            platform::showMessageBox("Failed to recreate BlendState!", "BlendState::Resolve()",
                                     platform::DialogIcon::Error);
        }
    }
    return state;
}

const std::shared_ptr<gfx::DepthStencilState>& DepthStencilState::resolve() {
    if (dirty) {
        state = device().createDepthStencilState(desc);
        if (!state) core::reportFatalError("Failed to (re-)create depth stencil state!", 98);
        dirty = false;
    }
    return state;
}

RenderState::RenderState() {
    desc.antialiasedLineEnable = 1;
    id = rasterizerIds().take();
}

RenderState::~RenderState() { rasterizerIds().giveBack(id); }

const std::shared_ptr<gfx::RasterizerState>& RenderState::resolve() {
    if (dirty) {
        // A platform default never creates an object: state stays null, and binding null selects
        // the platform's own rasterizer state.
        if (!platformDefault) {
            state = device().createRasterizerState(desc);
            if (!state) {
                core::reportFatalError(
                    "Could not create rasterizer state.\r\nDid you miss to fill out all of the required data when "
                    "creating one?",
                    2);
            }
        }
        dirty = false;
    }
    return state;
}

SamplerState::SamplerState() {
    desc.addressU = desc.addressV = desc.addressW = gfx::TextureAddressMode::Wrap;
    desc.comparisonFunc = gfx::ComparisonFunc::Never;
}

const std::shared_ptr<gfx::SamplerState>& SamplerState::resolve() {
    if (dirty) {
        state = device().createSamplerState(desc);
        if (!state) core::reportFatalError("Failed to resolve sampler state!", 4);
        dirty = false;
    }
    return state;
}

std::shared_ptr<SamplerState> defaultSamplerState() {
    // Never destroyed. Each call returns another owner of the same object, so a field change on it
    // reaches every technique that uses the default.
    static auto& state = *new std::shared_ptr<SamplerState>(std::make_shared<SamplerState>());
    return state;
}

std::shared_ptr<RenderState> defaultRasterizerState() {
    static auto& state = *new std::shared_ptr<RenderState>([] {
        auto s = std::make_shared<RenderState>();
        s->platformDefault = true;
        return s;
    }());
    return state;
}

}  // namespace tavro
