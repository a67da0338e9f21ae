#include "gpu/default_pipeline.hpp"

#include <cfloat>

#include "core/engine_state.hpp"
#include "gpu/shader_technique.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {

DefaultPipeline& defaultPipeline() {
    static auto& pipeline = *new DefaultPipeline();  // shutdown may come after static destruction
    return pipeline;
}

void createDefaultDepthStencilStates() {
    defaultPipeline().defaultDepthStencilState = std::make_shared<DepthStencilState>();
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

    gfx::SamplerDesc wrap;
    wrap.filter = gfx::filter::MinMagMipLinear;
    wrap.addressU = wrap.addressV = wrap.addressW = gfx::TextureAddressMode::Wrap;
    wrap.comparisonFunc = gfx::ComparisonFunc::Never;
    wrap.minLod = -FLT_MAX;
    wrap.maxLod = FLT_MAX;
    defaultPipeline().wrapSampler = e.device->createSamplerState(wrap);
    if (!defaultPipeline().wrapSampler) return;  // the clamp sampler and the bindings are skipped then

    defaultPipeline().clampSamplerState = std::make_shared<SamplerState>();
    gfx::SamplerDesc& clamp = defaultPipeline().clampSamplerState->desc;
    clamp.addressU = clamp.addressV = clamp.addressW = gfx::TextureAddressMode::Clamp;
    clamp.comparisonFunc = gfx::ComparisonFunc::Always;
    clamp.minLod = 0;
    clamp.maxLod = FLT_MAX;
    const std::shared_ptr<gfx::SamplerState> clampSampler[] = {defaultPipeline().clampSamplerState->resolve()};
    for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Hull, gfx::ShaderStage::Domain,
                                   gfx::ShaderStage::Geometry, gfx::ShaderStage::Pixel}) {
        e.context->setSamplers(stage, 15, clampSampler);
    }
    const std::shared_ptr<gfx::SamplerState> wrapSampler[] = {defaultPipeline().wrapSampler};
    e.context->setSamplers(gfx::ShaderStage::Pixel, 0, wrapSampler);
}

void createEngineTechniques() {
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
    defaultPipeline().spriteTechnique->depthStencilState = defaultPipeline().overlayDepthStencilState;
}

void releaseDefaultPipeline() {
    defaultPipeline().spriteTechnique.reset();
    defaultPipeline().spriteVertexLayout.reset();
    defaultPipeline().defaultTechnique.reset();
    defaultPipeline().depthOnlyTechnique.reset();
    defaultPipeline().wrapSampler.reset();
    defaultPipeline().clampSamplerState.reset();
    defaultPipeline().defaultBlendState.reset();
    defaultPipeline().wireframeRasterizerState.reset();
    defaultPipeline().defaultDepthStencilState.reset();
    defaultPipeline().overlayDepthStencilState.reset();
    clearBoundPipeline();
}

}  // namespace tavro
