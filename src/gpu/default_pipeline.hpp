#pragma once
// The engine's default pipeline states and techniques, made while the engine starts.
#include <cstdint>
#include <memory>

namespace tavro {

namespace gfx {
class SamplerState;
}
class VertexShader;
class PixelShader;
class BlendState;
class DepthStencilState;
class SamplerState;
class RenderState;
class ShaderTechnique;
class VertexLayout;
class ConstantBuffer;

// View, Projection, ViewProj (float4x4 each) and CameraPos (float4).
constexpr std::uint32_t perFrameBufferBytes = 3 * 64 + 16;

// What the engine draws with when a host program gives nothing else.
struct DefaultPipeline {
    // Shaders compiled from the embedded sources at start.
    std::shared_ptr<VertexShader> defaultVertexShader, depthOnlyVertexShader, spriteVertexShader;
    std::shared_ptr<PixelShader> defaultPixelShader, depthOnlyPixelShader, spritePixelShader;
    // The default object shaders for a diffuse image of one texel everywhere (one_texel.fx),
    // drawn in their place by ShaderTechnique::applyOneTexelShaders.
    std::shared_ptr<VertexShader> oneTexelVertexShader;
    std::shared_ptr<PixelShader> oneTexelPixelShader;
    // Default states of the pipeline.
    std::shared_ptr<DepthStencilState> defaultDepthStencilState, overlayDepthStencilState;
    std::shared_ptr<BlendState> defaultBlendState;
    // The default blend state without blending, for what blends to itself: an opaque
    // one-texel draw (ShaderTechnique::applyOneTexelShaders).
    std::shared_ptr<BlendState> opaqueBlendState;
    std::shared_ptr<RenderState> wireframeRasterizerState;
    std::shared_ptr<SamplerState> clampSamplerState;
    std::shared_ptr<gfx::SamplerState> wrapSampler;
    // Vertex layouts built by TAVRO INIT.
    std::shared_ptr<VertexLayout> instanceLayout;
    std::shared_ptr<VertexLayout> defaultVertexLayout;
    // Techniques of the engine's own drawing.
    std::shared_ptr<VertexLayout> spriteVertexLayout;
    std::shared_ptr<ShaderTechnique> defaultTechnique, depthOnlyTechnique, spriteTechnique;
    // World-space line segments (ls.fx), made with the line batch: its layout (POSITION,
    // COLOR as B8G8R8A8), shaders, technique, and the buffer its ViewProj lives in.
    std::shared_ptr<VertexShader> lineVertexShader;
    std::shared_ptr<PixelShader> linePixelShader;
    std::shared_ptr<VertexLayout> lineVertexLayout;
    std::shared_ptr<ShaderTechnique> lineTechnique;
    std::shared_ptr<ConstantBuffer> lineConstantBuffer;
    // What every shader of a camera pass reads at b0: view, projection, their product and
    // the camera's position.
    std::shared_ptr<ConstantBuffer> perFrameBuffer;
};

DefaultPipeline& defaultPipeline();

// Depth-stencil states for 3D and for overlays, resolved at once.
void createDefaultDepthStencilStates();
// Wireframe rasterizer, alpha blending, the wrap sampler on pixel slot 0 and the clamp
// sampler on slot 15 of every graphics stage.
void createDefaultStates();
// The default, depth-only and sprite techniques (after the default shaders exist).
void createEngineTechniques();
// The per-frame constant buffer (208 bytes, written by each camera pass).
void createPerFrameBuffer();
void releaseDefaultPipeline();

// Draws one degenerate triangle with each engine technique into the bound outputs, so the
// driver compiles their programs for those outputs now and not during the first frame
// (llvmpipe compiles each program and state combination at its first draw). Nothing is
// written: every vertex is at the origin.
void warmEngineTechniques();

}  // namespace tavro
