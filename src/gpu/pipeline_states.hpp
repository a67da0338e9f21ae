#pragma once
// Blend, depth-stencil, rasterizer and sampler states the host can change field by field.
// A change only marks the state dirty; the GPU object is made again when the state is next
// bound (resolve), so many changes between two frames cost one creation.
#include <cstdint>
#include <memory>

#include "core/handles.hpp"
#include "platform/gfx/state_objects.hpp"

namespace tavro {

// Stores value in field and marks dirty only when it differs.
template <class T>
void assignMarking(T& field, const T& value, bool& dirty) {
    if (field == value) return;
    field = value;
    dirty = true;
}

class BlendState : public core::HandleOwner {
  public:
    // All-zero description, not dirty: it binds as no blend state until its first change.
    explicit BlendState(std::uint32_t renderTargetCount);
    // The engine's default: alpha blending on render target 0.
    static std::shared_ptr<BlendState> createDefault();

    gfx::RenderTargetBlendDesc& target(std::uint32_t index) { return desc.renderTarget[index % 8]; }
    const std::shared_ptr<gfx::BlendState>& resolve();

    gfx::BlendDesc desc;
    std::shared_ptr<gfx::BlendState> state;
    float blendFactor[4] = {0, 0, 0, 0};
    std::uint32_t sampleMask = 0xFFFFFFFF;
    std::uint32_t renderTargetCount = 1;
    bool dirty = false;
    bool factorChanged = false;
};

class DepthStencilState : public core::HandleOwner {
  public:
    const std::shared_ptr<gfx::DepthStencilState>& resolve();

    gfx::DepthStencilDesc desc;  // depth test on, less, writes all, stencil off
    std::shared_ptr<gfx::DepthStencilState> state;
    bool dirty = true;
};

// The rasterizer state.
class RenderState : public core::HandleOwner {
  public:
    RenderState();
    ~RenderState();
    // Null for the platform default, whatever its fields say.
    const std::shared_ptr<gfx::RasterizerState>& resolve();

    gfx::RasterizerDesc desc;
    std::shared_ptr<gfx::RasterizerState> state;
    bool dirty = true;
    bool platformDefault = false;
    std::uint16_t id = 0;
};

class SamplerState : public core::HandleOwner {
  public:
    SamplerState();
    const std::shared_ptr<gfx::SamplerState>& resolve();

    gfx::SamplerDesc desc;
    std::shared_ptr<gfx::SamplerState> state;
    bool dirty = true;
};

// States that live from load to process end.
std::shared_ptr<SamplerState> defaultSamplerState();
std::shared_ptr<RenderState> defaultRasterizerState();

}  // namespace tavro
