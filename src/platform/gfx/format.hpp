#pragma once
// Resource formats by their DXGI numbers, as host programs pass them, and what the GL
// backend needs to store and transfer each. Block-compressed formats stay compressed.
#include <cstdint>

namespace tavro::gfx {

// DXGI_FORMAT values the engine names in code.
enum class Format : std::uint32_t {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R32G32B32A32_UInt = 3,
    R32G32B32_Float = 6,
    R16G16B16A16_Float = 10,
    R32G32_Float = 16,
    R8G8B8A8_UNorm = 28,
    R8G8B8A8_UNorm_SRGB = 29,
    R32_Typeless = 39,
    D32_Float = 40,
    R32_Float = 41,
    R32_UInt = 42,
    R32_SInt = 43,
    R24G8_Typeless = 44,
    D24_UNorm_S8_UInt = 45,
    R24_UNorm_X8_Typeless = 46,
    R16_UInt = 57,
    R8_UNorm = 61,
    BC1_UNorm = 71,
    BC2_UNorm = 74,
    BC3_UNorm = 77,
    BC4_UNorm = 80,
    BC5_UNorm = 83,
    B8G8R8A8_UNorm = 87,
    B8G8R8X8_UNorm = 88,
    BC6H_UF16 = 95,
    BC7_UNorm = 98,
};

enum class FormatKind : std::uint8_t { Float, UNorm, SNorm, UInt, SInt, Depth, DepthStencil, Compressed };

struct FormatInfo {
    std::uint32_t bytesPerElement;  // bytes per pixel, or per 4x4 block when compressed
    std::uint32_t glInternalFormat;
    std::uint32_t glTransferFormat;  // for compressed formats: 0
    std::uint32_t glTransferType;
    bool depthStencil;  // depth and/or stencil
    bool compressed;
    std::uint8_t components;  // vertex attributes: components read; 0 when not usable as one
    FormatKind kind;
};

// Null for formats the backend cannot store.
const FormatInfo* formatInfo(std::uint32_t dxgiFormat);

// Bytes of one mip level of one slice (rows of blocks for compressed formats).
std::uint64_t surfaceBytes(const FormatInfo& info, std::uint32_t width, std::uint32_t height);
// Bytes of one row (of blocks when compressed), tightly packed.
std::uint32_t rowBytes(const FormatInfo& info, std::uint32_t width);

}  // namespace tavro::gfx
