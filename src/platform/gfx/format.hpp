#pragma once
// Resource formats by their DXGI numbers, as host programs pass them, and what the GL
// backend needs to store and transfer each.
#include <cstdint>

namespace tavro::gfx {

// DXGI_FORMAT values the engine names in code.
enum class Format : std::uint32_t {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R32G32B32_Float = 6,
    R16G16B16A16_Float = 10,
    R32G32_Float = 16,
    R8G8B8A8_UNorm = 28,
    R32_Float = 41,
    D24_UNorm_S8_UInt = 45,
    B8G8R8A8_UNorm = 87,
};

struct FormatInfo {
    std::uint32_t bytesPerElement;  // bytes per pixel, or per 4x4 block when compressed
    std::uint32_t glInternalFormat;
    std::uint32_t glTransferFormat;
    std::uint32_t glTransferType;
    bool depthStencil;
    bool compressed;
};

// Null for formats the backend cannot store.
const FormatInfo* formatInfo(std::uint32_t dxgiFormat);

}  // namespace tavro::gfx
