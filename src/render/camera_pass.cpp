#include "render/camera_pass.hpp"

#include <array>
#include <string>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "platform/dialog.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"
#include "render/frustum.hpp"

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
    const std::size_t limit = e.tavroMode() ? maxCameraTargets : 1;
    std::array<gfx::RenderTargetView*, maxCameraTargets> colour{};
    std::size_t colourCount = 0;
    for (const auto& view : camera.renderTargetViews) {
        if (view) colour[colourCount++] = view.get();
    }
    if (colourCount > limit) {
        platform::showMessageBox("RT Array overflow!\r\nAt most 8 (1 in DX10 mode) render targets can be bound to the "
                                 "same camera at once.",
                                 "Camera::SetActiveRenderTargets", platform::DialogIcon::Error);
        colourCount = limit;
    }

    // Writable outputs share the eight output registers with the colour targets and follow
    // them: images first, then buffers, gaps closed.
    std::array<std::shared_ptr<gfx::UnorderedAccessView>, gfx::unorderedAccessSlots> views{};
    std::size_t writableCount = 0;
    for (const auto& image : camera.rwImages) {
        if (image) ++writableCount;
    }
    for (const auto& buffer : camera.rwBuffers) {
        if (buffer) ++writableCount;
    }
    if (colourCount + writableCount > maxCameraTargets) {
        core::reportFatalError("The combined number of render targets and writable output buffers for camera " +
                                   std::to_string(camera.id) + " must not exceed " + std::to_string(limit) +
                                   " (since they share GPU registers)!",
                               99);
    }
    e.context->setRenderTargets(std::span(colour.data(), colourCount), camera.depthStencilView.get());

    std::size_t next = colourCount;
    for (const auto& image : camera.rwImages) {
        if (image) views[next++] = image->unorderedAccessView();
    }
    for (int slot = 0; slot < maxCameraTargets; ++slot) {
        const std::shared_ptr<SRBuffer>& buffer = camera.rwBuffers[slot];
        if (buffer) views[next++] = camera.appendConsume[slot] ? buffer->appendConsumeView() : buffer->unorderedAccessView();
    }
    // No initial counts: hidden counters keep their values, and a pending count stays
    // pending for the next dispatch that binds the buffer. Every slot is set, so views a
    // previous camera left behind are let go.
    std::array<std::uint32_t, gfx::unorderedAccessSlots> keepCounters;
    keepCounters.fill(~0u);
    e.context->setUnorderedAccessViews(gfx::ShaderStage::Pixel, 0, views, keepCounters);
}

void renderCamera(Camera& camera) {
    EngineState& e = engineState();
    if (!e.device) return;
    camera.updateMatrices();
    updateFrustum(camera);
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
