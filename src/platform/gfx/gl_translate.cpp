/*
 * Translates the D3D11 sampler, blend, depth-stencil and topology values that host programs pass
 * into the GL enums the backend hands to the driver. Each function is a lookup with no shared
 * state, and each switch ends in a fallback return because an enum class cast from a host number
 * can hold a value outside its enumerators.
 */
#include "platform/gfx/gl_translate.hpp"

#include <epoxy/gl.h>

namespace tavro::gfx {

// The result is always a mipmap minification filter, so even point filtering picks the nearest mip
// level. The anisotropic bit wins over the separate bits, and the comparison bit is ignored: 0x15
// (MinMagMipLinear) has 0x10 and 0x1 set and gives GL_LINEAR_MIPMAP_LINEAR, while 0x0 gives
// GL_NEAREST_MIPMAP_NEAREST.
unsigned glMinFilter(std::uint32_t f) {
    if (f & filter::AnisotropicBit) return GL_LINEAR_MIPMAP_LINEAR;
    bool minLinear = f & filter::MinLinearBit, mipLinear = f & filter::MipLinearBit;
    if (minLinear) return mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    return mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

// Magnification has no mip level, so only the mag-linear bit decides, and anisotropic also counts
// as linear; 0x95 has 0x4 set and gives GL_LINEAR.
unsigned glMagFilter(std::uint32_t f) {
    return (f & (filter::MagLinearBit | filter::AnisotropicBit)) ? GL_LINEAR : GL_NEAREST;
}

unsigned glAddressMode(TextureAddressMode m) {
    switch (m) {
        case TextureAddressMode::Wrap: return GL_REPEAT;
        case TextureAddressMode::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddressMode::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddressMode::Border: return GL_CLAMP_TO_BORDER;
        case TextureAddressMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    }
    return GL_CLAMP_TO_EDGE;
}

unsigned glCompareFunc(ComparisonFunc f) {
    switch (f) {
        case ComparisonFunc::Never: return GL_NEVER;
        case ComparisonFunc::Less: return GL_LESS;
        case ComparisonFunc::Equal: return GL_EQUAL;
        case ComparisonFunc::LessEqual: return GL_LEQUAL;
        case ComparisonFunc::Greater: return GL_GREATER;
        case ComparisonFunc::NotEqual: return GL_NOTEQUAL;
        case ComparisonFunc::GreaterEqual: return GL_GEQUAL;
        case ComparisonFunc::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

unsigned glBlendFactor(Blend b) {
    switch (b) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        // The D3D blend factor set on the device corresponds to GL's constant blend colour.
        case Blend::BlendFactor: return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
        case Blend::Src1Color: return GL_SRC1_COLOR;
        case Blend::InvSrc1Color: return GL_ONE_MINUS_SRC1_COLOR;
        case Blend::Src1Alpha: return GL_SRC1_ALPHA;
        case Blend::InvSrc1Alpha: return GL_ONE_MINUS_SRC1_ALPHA;
    }
    return GL_ONE;
}

unsigned glBlendEquation(BlendOp op) {
    switch (op) {
        case BlendOp::Add: return GL_FUNC_ADD;
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

unsigned glStencilOp(StencilOp op) {
    switch (op) {
        case StencilOp::Keep: return GL_KEEP;
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        // D3D's saturating IncrSat and DecrSat map to GL's clamping GL_INCR and GL_DECR, and the
        // plain D3D Incr and Decr, which wrap, map to the _WRAP variants.
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

unsigned glPrimitiveMode(PrimitiveTopology t) {
    switch (t) {
        case PrimitiveTopology::PointList: return GL_POINTS;
        case PrimitiveTopology::LineList: return GL_LINES;
        case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
        case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
        case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveTopology::LineListAdj: return GL_LINES_ADJACENCY;
        case PrimitiveTopology::LineStripAdj: return GL_LINE_STRIP_ADJACENCY;
        case PrimitiveTopology::TriangleListAdj: return GL_TRIANGLES_ADJACENCY;
        case PrimitiveTopology::TriangleStripAdj: return GL_TRIANGLE_STRIP_ADJACENCY;
        default: break;
    }
    // Numbers from 33 to 64 are patch lists; Undefined and any other unknown number fall back to
    // triangles.
    return patchControlPoints(t) ? GL_PATCHES : GL_TRIANGLES;
}

// Patch lists are consecutive from PatchList1 = 33, so the count is the offset plus one: 35 gives
// 3 control points and 64 gives 32; anything outside 33..64 returns 0.
unsigned patchControlPoints(PrimitiveTopology t) {
    auto v = static_cast<std::uint32_t>(t);
    auto first = static_cast<std::uint32_t>(PrimitiveTopology::PatchList1);
    auto last = static_cast<std::uint32_t>(PrimitiveTopology::PatchList32);
    return v >= first && v <= last ? v - first + 1 : 0;
}

}  // namespace tavro::gfx
