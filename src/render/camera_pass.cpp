#include "render/camera_pass.hpp"

#include <array>

#include "core/engine_state.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"

namespace tavro {
namespace {

void argbToFloats(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

}  // namespace

void bindCameraOutputs(Camera& camera) {
    EngineState& e = engineState();
    std::array<gfx::RenderTargetView*, maxCameraTargets> colour{};
    std::size_t colourCount = 0;
    for (const auto& view : camera.renderTargetViews) {
        if (view) colour[colourCount++] = view.get();
    }
    e.context->setRenderTargets(std::span(colour.data(), colourCount), camera.depthStencilView.get());

    // Every slot is set, so views a previous camera left behind are let go.
    std::array<std::shared_ptr<gfx::UnorderedAccessView>, gfx::unorderedAccessSlots> views{};
    std::array<std::uint32_t, gfx::unorderedAccessSlots> initialCounts;
    initialCounts.fill(~0u);
    std::size_t next = colourCount;
    for (const auto& image : camera.rwImages) {
        if (image && next < views.size()) views[next++] = image->unorderedAccessView();
    }
    for (int slot = 0; slot < maxCameraTargets; ++slot) {
        const std::shared_ptr<SRBuffer>& buffer = camera.rwBuffers[slot];
        if (!buffer || next >= views.size()) continue;
        views[next] = camera.appendConsume[slot] ? buffer->appendConsumeView() : buffer->unorderedAccessView();
        initialCounts[next++] = static_cast<std::uint32_t>(buffer->takeInitialCount());
    }
    e.context->setUnorderedAccessViews(gfx::ShaderStage::Pixel, 0, views, initialCounts);
}

void renderCamera(Camera& camera) {
    EngineState& e = engineState();
    if (!e.device) return;
    camera.updateMatrices();
    e.drawCallCount = 0;
    e.drawnInstanceCount = 0;
    e.context->setViewports({&camera.viewport, 1});
    for (int slot = 0; slot < maxCameraTargets; ++slot) {
        if (!camera.renderTargetViews[slot]) continue;
        float colour[4];
        argbToFloats(camera.backdrop[slot], colour);
        e.context->clearRenderTargetView(*camera.renderTargetViews[slot], colour);
    }
    if (camera.depthStencilView) {
        e.context->clearDepthStencilView(*camera.depthStencilView, gfx::clearFlag::Depth | gfx::clearFlag::Stencil, 1.0f,
                                         0);
    }
    bindCameraOutputs(camera);
    // The scene, 3D lines, sprites and drawables are drawn here as their subsystems arrive.
    // Every pass presents, also one that renders into images.
    e.swapChain->present();
}

}  // namespace tavro
