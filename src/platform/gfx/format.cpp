#include "platform/gfx/format.hpp"

#include <epoxy/gl.h>

namespace tavro::gfx {

const FormatInfo* formatInfo(std::uint32_t dxgiFormat) {
    static const FormatInfo rgba32f{16, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};
    static const FormatInfo rgb32f{12, GL_RGB32F, GL_RGB, GL_FLOAT, false, false};
    static const FormatInfo rgba16f{8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false};
    static const FormatInfo rg32f{8, GL_RG32F, GL_RG, GL_FLOAT, false, false};
    static const FormatInfo rgba8{4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false};
    static const FormatInfo r32f{4, GL_R32F, GL_RED, GL_FLOAT, false, false};
    static const FormatInfo d24s8{4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, false};
    static const FormatInfo bgra8{4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false};
    switch (static_cast<Format>(dxgiFormat)) {
        case Format::R32G32B32A32_Float: return &rgba32f;
        case Format::R32G32B32_Float: return &rgb32f;
        case Format::R16G16B16A16_Float: return &rgba16f;
        case Format::R32G32_Float: return &rg32f;
        case Format::R8G8B8A8_UNorm: return &rgba8;
        case Format::R32_Float: return &r32f;
        case Format::D24_UNorm_S8_UInt: return &d24s8;
        case Format::B8G8R8A8_UNorm: return &bgra8;
        default: return nullptr;
    }
}

}  // namespace tavro::gfx
