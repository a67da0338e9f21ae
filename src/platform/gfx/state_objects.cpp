/*
 * Creates GL sampler objects from D3D11-style sampler descriptions and defines the normalise
 * functions that the state cache calls before keying a description by its bytes. The static checks
 * ensure those bytes hold only fields. Each normalise function resets fields that have no effect
 * and turns boolean fields into 0 or 1, so descriptions that behave alike produce equal bytes.
 */
#include "platform/gfx/state_objects.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <type_traits>

#include "platform/gfx/gl_translate.hpp"

namespace tavro::gfx {

// The field resets would not touch padding bytes, so two equal descriptions could give different
// keys. Each size is a count of 4-byte fields; for example, 10 fields give the rasterizer's 40,
// and each render target blend entry holds 8 fields, or 32 bytes.
static_assert(sizeof(RasterizerDesc) == 40, "rasterizer descriptions must have no padding");
static_assert(sizeof(BlendDesc) == 8 + renderTargetSlots * 32, "blend descriptions must have no padding");
static_assert(sizeof(DepthStencilDesc) == 56, "depth-stencil descriptions must have no padding");
static_assert(sizeof(SamplerDesc) == 52, "sampler descriptions must have no padding");

SamplerState::SamplerState(const SamplerDesc& d) : desc_(d) {
    glCreateSamplers(1, &glName_);
    glSamplerParameteri(glName_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glMinFilter(d.filter)));
    glSamplerParameteri(glName_, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(glMagFilter(d.filter)));
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddressMode(d.addressU)));
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddressMode(d.addressV)));
    glSamplerParameteri(glName_, GL_TEXTURE_WRAP_R, static_cast<GLint>(glAddressMode(d.addressW)));
    glSamplerParameterf(glName_, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
    glSamplerParameterf(glName_, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(glName_, GL_TEXTURE_MAX_LOD, d.maxLod);
    glSamplerParameterfv(glName_, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    if (d.filter & filter::AnisotropicBit) {
        // The value is held within 1 to 16: 0 becomes 1 and 32 becomes 16.
        glSamplerParameterf(glName_, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::clamp(d.maxAnisotropy, 1u, 16u)));
    }
    if (d.filter & filter::ComparisonBit) {
        glSamplerParameteri(glName_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(glName_, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(glCompareFunc(d.comparisonFunc)));
    }
}

SamplerState::~SamplerState() {
    if (glName_) glDeleteSamplers(1, &glName_);
}

SamplerDesc normalise(SamplerDesc d) {
    // With the anisotropic bit clear, a request of 8 becomes 1 and keys the same as the default.
    if (!(d.filter & filter::AnisotropicBit)) d.maxAnisotropy = 1;
    if (!(d.filter & filter::ComparisonBit)) d.comparisonFunc = ComparisonFunc::Never;
    auto usesBorder = [&](TextureAddressMode m) { return m == TextureAddressMode::Border; };
    // The border colour only matters when some axis uses border addressing.
    if (!usesBorder(d.addressU) && !usesBorder(d.addressV) && !usesBorder(d.addressW)) {
        std::fill(std::begin(d.borderColor), std::end(d.borderColor), 0.0f);
    }
    return d;
}

RasterizerDesc normalise(RasterizerDesc d) {
    d.frontCounterClockwise = d.frontCounterClockwise ? 1 : 0;
    d.depthClipEnable = d.depthClipEnable ? 1 : 0;
    d.scissorEnable = d.scissorEnable ? 1 : 0;
    d.multisampleEnable = d.multisampleEnable ? 1 : 0;
    d.antialiasedLineEnable = d.antialiasedLineEnable ? 1 : 0;
    return d;
}

BlendDesc normalise(BlendDesc d) {
    d.alphaToCoverageEnable = d.alphaToCoverageEnable ? 1 : 0;
    // Without independent blending only target 0 counts. It is copied over the rest so that their
    // own settings cannot make equal descriptions differ.
    if (!d.independentBlendEnable) {
        std::fill(std::begin(d.renderTarget) + 1, std::end(d.renderTarget), d.renderTarget[0]);
    }
    d.independentBlendEnable = d.independentBlendEnable ? 1 : 0;
    for (RenderTargetBlendDesc& rt : d.renderTarget) {
        // Bits outside the four channel bits are dropped.
        rt.renderTargetWriteMask &= colorWrite::All;
        // A disabled target keeps only its write mask, which still applies when blending is off.
        if (!rt.blendEnable) {
            RenderTargetBlendDesc off;
            off.renderTargetWriteMask = rt.renderTargetWriteMask;
            rt = off;
        }
        rt.blendEnable = rt.blendEnable ? 1 : 0;
    }
    return d;
}

DepthStencilDesc normalise(DepthStencilDesc d) {
    d.depthEnable = d.depthEnable ? 1 : 0;
    // With depth off, the write mask and compare function are set to fixed values, so only enabled
    // depth state tells descriptions apart.
    if (!d.depthEnable) {
        d.depthWriteMask = DepthWriteMask::Zero;
        d.depthFunc = ComparisonFunc::Less;
    }
    d.stencilEnable = d.stencilEnable ? 1 : 0;
    // The reset values come from a default-built description, so they follow the field
    // initialisers.
    if (!d.stencilEnable) {
        DepthStencilDesc off;
        d.stencilReadMask = off.stencilReadMask;
        d.stencilWriteMask = off.stencilWriteMask;
        d.frontFace = off.frontFace;
        d.backFace = off.backFace;
    }
    return d;
}

}  // namespace tavro::gfx
