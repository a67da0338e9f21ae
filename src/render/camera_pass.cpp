#include "render/camera_pass.hpp"

#include "core/engine_state.hpp"

namespace tavro {
namespace {

void argbToFloats(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

}  // namespace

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
    // The scene, 3D lines, sprites and drawables are drawn here as their subsystems arrive.
    // Every pass presents, also one that renders into images.
    e.swapChain->present();
}

}  // namespace tavro
