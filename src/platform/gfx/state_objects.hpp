/*
 * Declares D3D11-style descriptions of sampler, rasterizer, blend and depth-stencil state, the
 * objects built from them and the cache that hands them out. StateCache::get normalises a
 * description, uses its raw bytes as the key, and returns the live object for that key or builds a
 * new one from the normalised description. The cache holds only weak references, so users own the
 * objects. A sampler also owns a GL sampler object, while the other states carry just their
 * description and serial.
 */
#pragma once
// Sampler, rasterizer, blend and depth-stencil states as D3D11 describes them. The device
// hands out one object per normalised description, so equal descriptions share it and
// the context can compare states by their serial ids.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gfx/gfx_enums.hpp"
#include "platform/gfx/serial_id.hpp"

namespace tavro::gfx {

// Every field is 32 bits wide so a description's bytes are its identity.
struct SamplerDesc {
    // Thirteen fields of 4 bytes give the 52 bytes that the source file checks.
    std::uint32_t filter = filter::MinMagMipLinear;
    TextureAddressMode addressU = TextureAddressMode::Clamp;
    TextureAddressMode addressV = TextureAddressMode::Clamp;
    TextureAddressMode addressW = TextureAddressMode::Clamp;
    float mipLodBias = 0;
    std::uint32_t maxAnisotropy = 1;
    ComparisonFunc comparisonFunc = ComparisonFunc::Never;
    float borderColor[4] = {1, 1, 1, 1};
    // The LOD range defaults to the full float range.
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;
};

// Ten 4-byte fields give 40 bytes.
struct RasterizerDesc {
    FillMode fillMode = FillMode::Solid;
    CullMode cullMode = CullMode::Back;
    std::uint32_t frontCounterClockwise = 0;
    std::int32_t depthBias = 0;
    float depthBiasClamp = 0;
    float slopeScaledDepthBias = 0;
    std::uint32_t depthClipEnable = 1;
    std::uint32_t scissorEnable = 0;
    std::uint32_t multisampleEnable = 0;
    std::uint32_t antialiasedLineEnable = 0;
};

struct RenderTargetBlendDesc {
    std::uint32_t blendEnable = 0;
    Blend srcBlend = Blend::One;
    Blend destBlend = Blend::Zero;
    BlendOp blendOp = BlendOp::Add;
    Blend srcBlendAlpha = Blend::One;
    Blend destBlendAlpha = Blend::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    std::uint32_t renderTargetWriteMask = colorWrite::All;
};

// Two 4-byte flags plus 32 bytes per render target.
struct BlendDesc {
    std::uint32_t alphaToCoverageEnable = 0;
    std::uint32_t independentBlendEnable = 0;
    RenderTargetBlendDesc renderTarget[renderTargetSlots];
};

struct DepthStencilOpDesc {
    StencilOp stencilFailOp = StencilOp::Keep;
    StencilOp stencilDepthFailOp = StencilOp::Keep;
    StencilOp stencilPassOp = StencilOp::Keep;
    ComparisonFunc stencilFunc = ComparisonFunc::Always;
};

// Six 4-byte fields plus two 16-byte face descriptions give 56 bytes.
struct DepthStencilDesc {
    std::uint32_t depthEnable = 1;
    DepthWriteMask depthWriteMask = DepthWriteMask::All;
    ComparisonFunc depthFunc = ComparisonFunc::Less;
    std::uint32_t stencilEnable = 0;
    std::uint32_t stencilReadMask = 0xFF;
    std::uint32_t stencilWriteMask = 0xFF;
    DepthStencilOpDesc frontFace;
    DepthStencilOpDesc backFace;
};

class SamplerState {
  public:
    explicit SamplerState(const SamplerDesc& desc);
    ~SamplerState();
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;
    const SamplerDesc& desc() const { return desc_; }
    unsigned glName() const { return glName_; }
    SerialId serial() const { return serial_; }

  private:
    SamplerDesc desc_;
    unsigned glName_ = 0;
    SerialId serial_ = newSerialId();
};

// Holds only the description and a serial; no GL object is created for these states.
template <class Desc>
class StateObject {
  public:
    explicit StateObject(const Desc& desc) : desc_(desc) {}
    const Desc& desc() const { return desc_; }
    SerialId serial() const { return serial_; }

  private:
    Desc desc_;
    SerialId serial_ = newSerialId();
};

using RasterizerState = StateObject<RasterizerDesc>;
using BlendState = StateObject<BlendDesc>;
using DepthStencilState = StateObject<DepthStencilDesc>;

// Fields that have no effect are reset, so descriptions that behave alike compare equal.
SamplerDesc normalise(SamplerDesc desc);
RasterizerDesc normalise(RasterizerDesc desc);
BlendDesc normalise(BlendDesc desc);
DepthStencilDesc normalise(DepthStencilDesc desc);

// One live object per normalised description; an object dies with its last user.
template <class Object, class Desc>
class StateCache {
  public:
    // Calls the normalise overload for Desc, so a description type without one cannot be cached.
    std::shared_ptr<Object> get(const Desc& desc) {
        Desc n = normalise(desc);
        // The key is the description's raw bytes, which relies on the padding checks in the source
        // file.
        std::string key(reinterpret_cast<const char*>(&n), sizeof n);
        // operator[] inserts an empty weak slot for a new key. Entries are never erased, and an
        // expired one is refilled on the next equal request.
        auto& slot = objects_[key];
        if (auto live = slot.lock()) return live;
        // The object is built from the normalised description, so its desc() returns the
        // normalised form.
        auto made = std::make_shared<Object>(n);
        slot = made;
        // Counts every construction, including a rebuild for a description whose previous object
        // died.
        ++created_;
        return made;
    }
    std::uint64_t createdCount() const { return created_; }

  private:
    std::unordered_map<std::string, std::weak_ptr<Object>> objects_;
    std::uint64_t created_ = 0;
};

}  // namespace tavro::gfx
