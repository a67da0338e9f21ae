/*
 * Builds, warms and releases the engine's default pipeline objects, all kept in one
 * DefaultPipeline that lives for the whole process. The depth-stencil states must exist before
 * createEngineTechniques, which gives the sprite technique the overlay state; that function also
 * needs the default shaders and vertex layout in place. warmEngineTechniques then draws once with
 * each technique so the driver builds their programs early. releaseDefaultPipeline resets the
 * states, techniques and buffers before clearing the record of what is bound.
 */
#include "gpu/default_pipeline.hpp"

#include <cfloat>
#include <vector>

#include "core/engine_state.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/vertex_layout.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {

DefaultPipeline& defaultPipeline() {
    static auto& pipeline = *new DefaultPipeline();  // shutdown may come after static destruction
    return pipeline;
}

void createDefaultDepthStencilStates() {
    defaultPipeline().defaultDepthStencilState = std::make_shared<DepthStencilState>();
    // The overlay state ignores depth and counts in the stencil: front faces increment and back
    // faces decrement the value under each pixel, and the test always passes.
    auto overlay = std::make_shared<DepthStencilState>();
    gfx::DepthStencilDesc& d = overlay->desc;
    d.depthEnable = 0;
    d.depthWriteMask = gfx::DepthWriteMask::Zero;
    d.depthFunc = gfx::ComparisonFunc::Always;
    d.stencilEnable = 1;
    d.stencilReadMask = d.stencilWriteMask = 0xFF;
    d.frontFace = {gfx::StencilOp::Keep, gfx::StencilOp::Incr, gfx::StencilOp::Keep, gfx::ComparisonFunc::Always};
    d.backFace = {gfx::StencilOp::Keep, gfx::StencilOp::Decr, gfx::StencilOp::Keep, gfx::ComparisonFunc::Always};
    defaultPipeline().overlayDepthStencilState = overlay;
    defaultPipeline().defaultDepthStencilState->resolve();
    defaultPipeline().overlayDepthStencilState->resolve();
    boundPipeline().depthStencilState = 0;
}

void createDefaultStates() {
    EngineState& e = engineState();
    defaultPipeline().wireframeRasterizerState = std::make_shared<RenderState>();
    defaultPipeline().wireframeRasterizerState->desc.fillMode = gfx::FillMode::Wireframe;
    defaultPipeline().wireframeRasterizerState->desc.cullMode = gfx::CullMode::None;
    defaultPipeline().wireframeRasterizerState->desc.depthClipEnable = 1;
    defaultPipeline().defaultBlendState = BlendState::createDefault();
    defaultPipeline().opaqueBlendState = BlendState::createDefault();
    // Same as the default blend state, except that render target 0 does not blend.
    defaultPipeline().opaqueBlendState->desc.renderTarget[0].blendEnable = 0;

    gfx::SamplerDesc wrap;
    wrap.filter = gfx::filter::MinMagMipLinear;
    wrap.addressU = wrap.addressV = wrap.addressW = gfx::TextureAddressMode::Wrap;
    wrap.comparisonFunc = gfx::ComparisonFunc::Never;
    wrap.minLod = -FLT_MAX;
    wrap.maxLod = FLT_MAX;
    // Unlike the clamp sampler, the wrap sampler is made straight on the device and stored as the
    // device object, with no SamplerState wrapper.
    defaultPipeline().wrapSampler = e.device->createSamplerState(wrap);
    if (!defaultPipeline().wrapSampler) return;  // the clamp sampler and the bindings are skipped then

    defaultPipeline().clampSamplerState = std::make_shared<SamplerState>();
    gfx::SamplerDesc& clamp = defaultPipeline().clampSamplerState->desc;
    clamp.addressU = clamp.addressV = clamp.addressW = gfx::TextureAddressMode::Clamp;
    // Unlike the wrap sampler, the clamp sampler keeps its descriptor's filter, compares with
    // Always and starts its level-of-detail range at 0.
    clamp.comparisonFunc = gfx::ComparisonFunc::Always;
    clamp.minLod = 0;
    clamp.maxLod = FLT_MAX;
    const std::shared_ptr<gfx::SamplerState> clampSampler[] = {defaultPipeline().clampSamplerState->resolve()};
    // Only the graphics stages get the clamp sampler at slot 15; compute shaders bind from their
    // own sampler table.
    for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Hull, gfx::ShaderStage::Domain,
                                   gfx::ShaderStage::Geometry, gfx::ShaderStage::Pixel}) {
        e.context->setSamplers(stage, 15, clampSampler);
    }
    const std::shared_ptr<gfx::SamplerState> wrapSampler[] = {defaultPipeline().wrapSampler};
    e.context->setSamplers(gfx::ShaderStage::Pixel, 0, wrapSampler);
}

void createEngineTechniques() {
    // Each technique pairs the default vertex layout with its shaders, so those shaders and that
    // layout must be set before this runs.
    defaultPipeline().defaultTechnique = std::make_shared<ShaderTechnique>(defaultPipeline().defaultVertexLayout, defaultPipeline().defaultVertexShader, defaultPipeline().defaultPixelShader);
    defaultPipeline().depthOnlyTechnique =
        std::make_shared<ShaderTechnique>(defaultPipeline().defaultVertexLayout, defaultPipeline().depthOnlyVertexShader, defaultPipeline().depthOnlyPixelShader);
    defaultPipeline().depthOnlyTechnique->depthStencilState = std::make_shared<DepthStencilState>();
    // A fresh blend state: its write mask is already 0, so it stays unresolved and binds as none.
    defaultPipeline().depthOnlyTechnique->blendState = std::make_shared<BlendState>(1);

    defaultPipeline().spriteVertexLayout = std::make_shared<VertexLayout>();
    defaultPipeline().spriteVertexLayout->addElement("POSITION", 0, 6);
    defaultPipeline().spriteVertexLayout->addElement("COLOR", 0, 2);
    defaultPipeline().spriteVertexLayout->addElement("TEXCOORD", 0, 16);
    defaultPipeline().spriteVertexLayout->finalise();
    defaultPipeline().spriteTechnique = std::make_shared<ShaderTechnique>(defaultPipeline().spriteVertexLayout, defaultPipeline().spriteVertexShader, defaultPipeline().spritePixelShader);
    // Sprites draw with the overlay state: no depth test, with the stencil counting faces.
    defaultPipeline().spriteTechnique->depthStencilState = defaultPipeline().overlayDepthStencilState;
}

void warmEngineTechniques() {
    gfx::Device& device = *engineState().device;
    gfx::DeviceContext& context = *engineState().context;
    const DefaultPipeline& p = defaultPipeline();
    // Zeros stand for vertices, per-instance records (t24) and per-frame matrices (b0).
    const std::vector<std::uint8_t> zeros(4096, 0);
    // Two 128-byte records of zeros, bound at vertex-stage t24 where a real per-instance record
    // buffer would be.
    gfx::BufferDesc records;
    records.byteWidth = 256;  // room for a sprite's record too
    records.bindFlags = gfx::bind::ShaderResource;
    records.miscFlags = gfx::resourceMisc::BufferStructured;
    records.structureByteStride = 128;
    const std::shared_ptr<gfx::ShaderResourceView> recordViews[] = {
        device.createShaderResourceView(device.createBuffer(records, zeros.data()))};
    gfx::BufferDesc matrices;
    // 256 bytes covers the 208-byte per-frame layout read at b0.
    matrices.byteWidth = 256;
    matrices.bindFlags = gfx::bind::ConstantBuffer;
    const std::shared_ptr<gfx::Buffer> constantBuffers[] = {device.createBuffer(matrices, zeros.data())};

    for (const std::shared_ptr<ShaderTechnique>& technique : {p.defaultTechnique, p.depthOnlyTechnique, p.spriteTechnique}) {
        // Techniques not made yet, or made without a layout, are skipped rather than drawn.
        if (!technique || !technique->vertexLayout) continue;
        const std::uint32_t stride = technique->vertexLayout->vertexSize();
        // Three vertices of stride bytes each must fit in the 4096 zero bytes: a 32-byte stride
        // takes 96. A zero stride has no vertex to draw.
        if (stride == 0 || stride * 3 > zeros.size()) continue;
        gfx::BufferDesc vertices;
        vertices.byteWidth = stride * 3;
        vertices.bindFlags = gfx::bind::VertexBuffer;
        const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {device.createBuffer(vertices, zeros.data())};
        const std::uint32_t strides[] = {stride}, offsets[] = {0};
        technique->apply(false);
        context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, constantBuffers);
        context.setShaderResources(gfx::ShaderStage::Vertex, 24, recordViews);
        context.setVertexBuffers(0, vertexBuffers, strides, offsets);
        context.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
        context.drawInstanced(3, 1, 0, 0);
        if (technique == p.defaultTechnique) {
            // And the default shaders' one-texel form, which untextured objects draw with.
            gfx::Texture2DDesc texel;
            texel.width = texel.height = 1;
            texel.format = gfx::dxgi::B8G8R8A8_UNorm;
            texel.bindFlags = gfx::bind::ShaderResource;
            // Four zero bytes make one B8G8R8A8 texel; the row and slice pitch are both 4.
            const gfx::SubresourceData data{zeros.data(), 4, 4};
            const std::shared_ptr<gfx::ShaderResourceView> texelViews[] = {
                device.createShaderResourceView(device.createTexture2D(texel, std::span(&data, 1)))};
            const std::shared_ptr<gfx::ShaderResourceView> noTexel[] = {nullptr};
            for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Pixel}) {
                // Bound to both stages for the extra draw and taken away again afterwards, so
                // later techniques in the loop find slot 0 empty.
                context.setShaderResources(stage, 0, texelViews);
            }
            // The second draw happens only when applyOneTexelShaders reports that it set the
            // one-texel shaders.
            if (technique->applyOneTexelShaders()) context.drawInstanced(3, 1, 0, 0);
            for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Pixel}) {
                context.setShaderResources(stage, 0, noTexel);
            }
        }
    }
    // Leave nothing of the warm-up bound.
    const std::shared_ptr<gfx::Buffer> noBuffer[] = {nullptr};
    const std::shared_ptr<gfx::ShaderResourceView> noView[] = {nullptr};
    const std::uint32_t zero[] = {0};
    // Only the warm-up's own bindings are cleared here: b0 and t24 of the vertex stage and vertex
    // buffer 0. Nothing here undoes the last technique's apply.
    context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, noBuffer);
    context.setShaderResources(gfx::ShaderStage::Vertex, 24, noView);
    context.setVertexBuffers(0, noBuffer, zero, zero);
}

// Dynamic, so each upload maps it with discard; 208 is already a multiple of 16, so rounding
// leaves the size as it is.
void createPerFrameBuffer() { defaultPipeline().perFrameBuffer = std::make_shared<ConstantBuffer>(true, perFrameBufferBytes); }

// The shaders are released by releaseDefaultShaders, and the instance and default vertex layouts
// are not reset here.
void releaseDefaultPipeline() {
    defaultPipeline().perFrameBuffer.reset();
    defaultPipeline().lineConstantBuffer.reset();
    defaultPipeline().lineTechnique.reset();
    defaultPipeline().lineVertexLayout.reset();
    defaultPipeline().spriteTechnique.reset();
    defaultPipeline().spriteVertexLayout.reset();
    defaultPipeline().defaultTechnique.reset();
    defaultPipeline().depthOnlyTechnique.reset();
    defaultPipeline().wrapSampler.reset();
    defaultPipeline().clampSamplerState.reset();
    defaultPipeline().defaultBlendState.reset();
    defaultPipeline().opaqueBlendState.reset();
    defaultPipeline().wireframeRasterizerState.reset();
    defaultPipeline().defaultDepthStencilState.reset();
    defaultPipeline().overlayDepthStencilState.reset();
    clearBoundPipeline();
}

}  // namespace tavro
