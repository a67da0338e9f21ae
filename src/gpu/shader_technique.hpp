#pragma once
// Everything the pipeline needs to draw a limb or a sprite: a vertex layout with its input
// layout, shaders of up to five stages, rasterizer, blend and depth-stencil states, twelve
// samplers and up to eleven constant buffers (b1..b11; b0 is the per-frame buffer).
// Applying binds only what differs from what the previous application bound.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/constant_buffer.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/shaders.hpp"
#include "gpu/vertex_layout.hpp"
#include "core/handles.hpp"

namespace tavro {

constexpr std::size_t techniqueSamplerSlots = 12;
constexpr std::size_t maxTechniqueConstantBuffers = 11;

class ShaderTechnique : public core::HandleOwner {
  public:
    // Hull and domain shaders come together or not at all; outside TAVRO mode they are fatal.
    ShaderTechnique(std::shared_ptr<VertexLayout> layout, std::shared_ptr<VertexShader> vertex,
                    std::shared_ptr<PixelShader> pixel, std::shared_ptr<GeometryShader> geometry = nullptr,
                    std::shared_ptr<HullShader> hull = nullptr, std::shared_ptr<DomainShader> domain = nullptr);
    ~ShaderTechnique();

    void setVertexShader(std::shared_ptr<VertexLayout> layout, std::shared_ptr<VertexShader> vertex);
    void addConstantBuffer(std::shared_ptr<ConstantBuffer> buffer);
    // position is 1-based; one past the end appends.
    void setConstantBuffer(std::uint32_t position, std::shared_ptr<ConstantBuffer> buffer);

    // Binds what differs from the last application (constant buffers always).
    void apply(bool pixelStageOnly);
    // After apply and the draw's textures: when this technique draws with the default
    // object shaders alone, and the pixel stage's t0 holds an image of one texel everywhere
    // that its sampler 0 reads without a border, binds the one-texel form of those shaders
    // in their place; its vertex shader reads the texel, so the vertex stage's t0 must hold
    // the same view. It draws the same pixels without sampling for every pixel. Returns
    // whether it did.
    // Where the texel is opaque and blending by the default blend state would leave it as
    // it is, also binds that state without blending.
    bool applyOneTexelShaders();

    std::uint16_t id = 0;
    std::array<std::shared_ptr<SamplerState>, techniqueSamplerSlots> samplers;
    std::shared_ptr<RenderState> rasterizerState;
    std::shared_ptr<BlendState> blendState;
    std::shared_ptr<DepthStencilState> depthStencilState;
    std::shared_ptr<VertexLayout> vertexLayout;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    std::shared_ptr<GeometryShader> geometryShader;
    std::shared_ptr<HullShader> hullShader;
    std::shared_ptr<DomainShader> domainShader;
    std::shared_ptr<gfx::InputLayout> inputLayout;
    std::vector<std::shared_ptr<ConstantBuffer>> constantBuffers;

  private:
    void createInputLayout();
    bool blendsToItself(const gfx::ShaderResourceView& texel) const;
};

// What the last application bound, for the immediate context. Binding of shaders, input
// layouts and these states goes through ShaderTechnique::apply (and bindDepthStencilState)
// so it stays accurate.
struct BoundPipeline {
    // Serial ids of what is bound (0: nothing): the GPU layer's ids for input layouts and
    // shaders, the engine objects' handles, which are never given out twice, for states.
    gfx::SerialId inputLayout = 0;
    std::array<gfx::SerialId, 5> shaders{};  // vertex, pixel, geometry, hull, domain
    std::uint32_t rasterizerState = 0, blendState = 0, depthStencilState = 0;
    std::array<std::uint32_t, techniqueSamplerSlots> samplers{};
    // What meshes bound to every graphics stage: the topology, the views of texture slots
    // t0..t15 and of buffer slots t16..t23 (view serials, 0: none). Meshes compare against
    // these so a run of meshes sharing their resources binds them once.
    std::uint32_t topology = 0;
    std::array<gfx::SerialId, 16> meshTextures{};
    std::array<gfx::SerialId, 8> meshBuffers{};
    // Counts of platform binds, and of technique applications that took the one-texel
    // default shaders, for tests and benchmarks.
    std::uint64_t binds = 0;
    std::uint64_t oneTexelApplications = 0;
};

BoundPipeline& boundPipeline();
void clearBoundPipeline();
// Binds a depth-stencil state (stencil reference 1) through the same cache.
void bindDepthStencilState(DepthStencilState& state);

}  // namespace tavro
