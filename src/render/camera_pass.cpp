#include "render/camera_pass.hpp"

#include <array>
#include <string>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "platform/dialog.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"
#include "gpu/compute_shader.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/shader_technique.hpp"
#include "platform/debug_output.hpp"
#include "platform/gfx/context.hpp"
#include "render/frustum.hpp"
#include "render/line_batch.hpp"
#include "render/scene_submission.hpp"
#include "render/world_sectors.hpp"
#include "scene/model_textures.hpp"

namespace tavro {
namespace {

bool perFrameSizeReported = false;
OverlayPasses overlayPasses;
std::array<gfx::SerialId, maxCameraTargets> outputTextures{};
std::size_t outputTextureCount = 0;

const std::array<std::shared_ptr<gfx::ShaderResourceView>, 24> noResourceViews{};

void argbToFloats(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

// Slots t0..t23 of the draw stages let go: nothing a previous pass or dispatch bound is
// read by accident, and no texture stays bound while it becomes a target.
void unbindShaderResources(gfx::DeviceContext& context) {
    for (gfx::ShaderStage stage : gfx::graphicsStages) context.setShaderResources(stage, 0, noResourceViews);
}

void clearCamera(Camera& camera) {
    gfx::DeviceContext& context = *engineState().context;
    for (int slot = 0; slot < maxCameraTargets; ++slot) {
        if (!camera.renderTargetViews[slot]) continue;
        float colour[4];
        argbToFloats(camera.backdrop[slot], colour);
        context.clearRenderTargetView(*camera.renderTargetViews[slot], colour);
    }
    if (camera.depthStencilView) {
        context.clearDepthStencilView(*camera.depthStencilView, gfx::clearFlag::Depth | gfx::clearFlag::Stencil, 1.0f, 0);
    }
}

void recordOutputImages(const Camera& camera) {
    outputTextureCount = 0;
    for (const std::shared_ptr<Image>& image : camera.targetImages) {
        if (!image || !image->texture()) continue;
        outputTextures[outputTextureCount++] = image->texture()->serial();
    }
}

// What 2D overlays start from: the default rasterizer and blend states and the sprite
// technique's shaders and states.
void setUpOverlays(gfx::DeviceContext& context, DefaultPipeline& pipeline) {
    BoundPipeline& bound = boundPipeline();
    context.setRasterizerState(nullptr);
    bound.rasterizerState = 0;
    BlendState& blend = *pipeline.defaultBlendState;
    context.setBlendState(blend.resolve(), blend.blendFactor, blend.sampleMask);
    bound.blendState = blend.handle();
    pipeline.spriteTechnique->apply(false);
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

math::Float4x4 overlayProjection(float width, float height) {
    math::Float4x4 m = math::identityMatrix();
    m(0, 0) = 2.0f / width;
    m(1, 1) = 2.0f / height;
    m(2, 2) = 1.0f / 2999.0f;
    m(3, 0) = -1.0f;
    m(3, 1) = -1.0f;
    m(3, 2) = -1.0f / 2999.0f;
    return m;
}

void setOverlayPasses(OverlayPasses passes) { overlayPasses = passes; }

std::span<const gfx::SerialId> outputImageTextures() { return {outputTextures.data(), outputTextureCount}; }

void renderCamera(Camera& camera) {
    EngineState& e = engineState();
    if (!e.device) return;
    // Models imported since the last pass get their GPU images before anything is submitted.
    finishPendingModelTextures();
    gfx::DeviceContext& context = *e.context;
    DefaultPipeline& pipeline = defaultPipeline();
    camera.updateMatrices();
    updateFrustum(camera);

    refileMovedAndGluedObjects();
    context.setViewports({&camera.viewport, 1});
    unbindShaderResources(context);
    unbindComputeWritableSlots(0, 7);
    BoundPipeline& bound = boundPipeline();
    bound.meshTextures.fill(0);
    bound.meshBuffers.fill(0);

    clearCamera(camera);
    bindCameraOutputs(camera);
    recordOutputImages(camera);

    const math::Float4x4 viewProjection = camera.view * camera.projection;
    // Lines queued for the early set go to whichever camera renders next, before the scene.
    drawLines(LineSet::Early, viewProjection);

    ConstantBuffer& perFrame = *pipeline.perFrameBuffer;
    perFrame.writeMatrix(0, camera.view);
    perFrame.writeMatrix(64, camera.projection);
    perFrame.writeMatrix(128, viewProjection);
    const math::Float3& position = camera.transform().position();
    const float cameraPosition[4] = {position.x, position.y, position.z, 0.0f};
    perFrame.write(192, cameraPosition, sizeof cameraPosition);
    const std::shared_ptr<gfx::Buffer> perFrameBuffers[] = {perFrame.getBuffer()};
    for (gfx::ShaderStage stage : gfx::graphicsStages) context.setConstantBuffers(stage, 0, perFrameBuffers);
    if (!perFrameSizeReported) {
        perFrameSizeReported = true;
        platform::debugOutput("Per Frame buffer size: " + std::to_string(perFrame.size()) + "\n\n");
    }

    RenderLists& lists = renderLists();
    lists.first.clear();
    lists.second.clear();
    e.drawCallCount = 0;
    e.drawnInstanceCount = 0;
    e.objectsTested = 0;
    e.objectsCulled = 0;
    e.submissionTicks = 0;
    e.drawListTicks = 0;
    submitVisibleObjects(camera, viewProjection, lists);

    // Every cached state to "none": the first draw binds all it needs, whatever the
    // previous pass or the host's own drawing left bound.
    clearBoundPipeline();
    bindDepthStencilState(*pipeline.defaultDepthStencilState);
    drawRenderLists(lists, viewProjection, outputImageTextures());

    if (camera.spritesEnabled || camera.drawablesEnabled || camera.lines3DEnabled) {
        bindDepthStencilState(*pipeline.overlayDepthStencilState);
        if (camera.lines3DEnabled) drawLines(LineSet::Late, viewProjection);
        setUpOverlays(context, pipeline);
        const math::Float4x4 projection = overlayProjection(camera.viewport.width, camera.viewport.height);
        if (camera.spritesEnabled && overlayPasses.sprites) {
            overlayPasses.sprites(projection, 1u << (camera.id % 32), camera.viewport.height);
        }
        if (camera.drawablesEnabled && overlayPasses.drawables) {
            overlayPasses.drawables(projection, camera.viewport.height);
        }
    }

    // Every pass presents, also one that renders into images.
    e.swapChain->present();
    unbindShaderResources(context);
}

}  // namespace tavro
