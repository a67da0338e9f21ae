#include "gpu/default_pipeline.hpp"

#include <cfloat>

#include "engine/engine.hpp"
#include "gpu/shader_technique.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {

void createDefaultDepthStencilStates() {
    Engine& e = engine();
    e.defaultDepthStencilState = std::make_shared<DepthStencilState>();
    auto overlay = std::make_shared<DepthStencilState>();
    gfx::DepthStencilDesc& d = overlay->desc;
    d.depthEnable = 0;
    d.depthWriteMask = gfx::DepthWriteMask::Zero;
    d.depthFunc = gfx::ComparisonFunc::Always;
    d.stencilEnable = 1;
    d.stencilReadMask = d.stencilWriteMask = 0xFF;
    d.frontFace = {gfx::StencilOp::Keep, gfx::StencilOp::Incr, gfx::StencilOp::Keep, gfx::ComparisonFunc::Always};
    d.backFace = {gfx::StencilOp::Keep, gfx::StencilOp::Decr, gfx::StencilOp::Keep, gfx::ComparisonFunc::Always};
    e.overlayDepthStencilState = overlay;
    e.defaultDepthStencilState->resolve();
    e.overlayDepthStencilState->resolve();
    boundPipeline().depthStencilState = nullptr;
}

void createDefaultStates() {
    Engine& e = engine();
    e.wireframeRasterizerState = std::make_shared<RenderState>();
    e.wireframeRasterizerState->desc.fillMode = gfx::FillMode::Wireframe;
    e.wireframeRasterizerState->desc.cullMode = gfx::CullMode::None;
    e.wireframeRasterizerState->desc.depthClipEnable = 1;
    e.defaultBlendState = BlendState::createDefault();

    gfx::SamplerDesc wrap;
    wrap.filter = gfx::filter::MinMagMipLinear;
    wrap.addressU = wrap.addressV = wrap.addressW = gfx::TextureAddressMode::Wrap;
    wrap.comparisonFunc = gfx::ComparisonFunc::Never;
    wrap.minLod = -FLT_MAX;
    wrap.maxLod = FLT_MAX;
    e.wrapSampler = e.device->createSamplerState(wrap);
    if (!e.wrapSampler) return;  // the clamp sampler and the bindings are skipped then

    e.clampSamplerState = std::make_shared<SamplerState>();
    gfx::SamplerDesc& clamp = e.clampSamplerState->desc;
    clamp.addressU = clamp.addressV = clamp.addressW = gfx::TextureAddressMode::Clamp;
    clamp.comparisonFunc = gfx::ComparisonFunc::Always;
    clamp.minLod = 0;
    clamp.maxLod = FLT_MAX;
    const std::shared_ptr<gfx::SamplerState> clampSampler[] = {e.clampSamplerState->resolve()};
    for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Hull, gfx::ShaderStage::Domain,
                                   gfx::ShaderStage::Geometry, gfx::ShaderStage::Pixel}) {
        e.context->setSamplers(stage, 15, clampSampler);
    }
    const std::shared_ptr<gfx::SamplerState> wrapSampler[] = {e.wrapSampler};
    e.context->setSamplers(gfx::ShaderStage::Pixel, 0, wrapSampler);
}

void createEngineTechniques() {
    Engine& e = engine();
    e.defaultTechnique = std::make_shared<ShaderTechnique>(e.defaultVertexLayout, e.defaultVertexShader, e.defaultPixelShader);
    e.depthOnlyTechnique =
        std::make_shared<ShaderTechnique>(e.defaultVertexLayout, e.depthOnlyVertexShader, e.depthOnlyPixelShader);
    e.depthOnlyTechnique->depthStencilState = std::make_shared<DepthStencilState>();
    // A fresh blend state: its write mask is already 0, so it stays unresolved and binds as none.
    e.depthOnlyTechnique->blendState = std::make_shared<BlendState>(1);

    e.spriteVertexLayout = std::make_shared<VertexLayout>();
    e.spriteVertexLayout->addElement("POSITION", 0, 6);
    e.spriteVertexLayout->addElement("COLOR", 0, 2);
    e.spriteVertexLayout->addElement("TEXCOORD", 0, 16);
    e.spriteVertexLayout->finalise();
    e.spriteTechnique = std::make_shared<ShaderTechnique>(e.spriteVertexLayout, e.spriteVertexShader, e.spritePixelShader);
    e.spriteTechnique->depthStencilState = e.overlayDepthStencilState;
}

void releaseDefaultPipeline() {
    Engine& e = engine();
    e.spriteTechnique.reset();
    e.spriteVertexLayout.reset();
    e.defaultTechnique.reset();
    e.depthOnlyTechnique.reset();
    e.wrapSampler.reset();
    e.clampSamplerState.reset();
    e.defaultBlendState.reset();
    e.wireframeRasterizerState.reset();
    e.defaultDepthStencilState.reset();
    e.overlayDepthStencilState.reset();
    clearBoundPipeline();
}

}  // namespace tavro
