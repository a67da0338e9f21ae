#pragma once
// The one description of every DXGI format the engine knows, by the numbers host programs
// pass: name, size, channels, traits and how the GL backend stores and transfers it.
// Images, vertex layouts and the GPU layer all size and read data through this table.
#include <cstdint>

namespace tavro::gfx {

// DXGI_FORMAT numbers the engine names in code.
namespace dxgi {
inline constexpr std::uint32_t Unknown = 0;
inline constexpr std::uint32_t R32G32B32A32_Typeless = 1;
inline constexpr std::uint32_t R32G32B32A32_Float = 2;
inline constexpr std::uint32_t R32G32B32A32_UInt = 3;
inline constexpr std::uint32_t R32G32B32_Float = 6;
inline constexpr std::uint32_t R16G16B16A16_Float = 10;
inline constexpr std::uint32_t R16G16B16A16_UNorm = 11;
inline constexpr std::uint32_t R16G16B16A16_UInt = 12;
inline constexpr std::uint32_t R16G16B16A16_SNorm = 13;
inline constexpr std::uint32_t R32G32_Float = 16;
inline constexpr std::uint32_t D32_Float_S8X24_UInt = 20;
inline constexpr std::uint32_t R10G10B10A2_UNorm = 24;
inline constexpr std::uint32_t R8G8B8A8_UNorm = 28;
inline constexpr std::uint32_t R8G8B8A8_UNorm_SRGB = 29;
inline constexpr std::uint32_t R8G8B8A8_UInt = 30;
inline constexpr std::uint32_t R8G8B8A8_SNorm = 31;
inline constexpr std::uint32_t R16G16_Float = 34;
inline constexpr std::uint32_t R16G16_UNorm = 35;
inline constexpr std::uint32_t R16G16_SNorm = 37;
inline constexpr std::uint32_t R32_Typeless = 39;
inline constexpr std::uint32_t D32_Float = 40;
inline constexpr std::uint32_t R32_Float = 41;
inline constexpr std::uint32_t R32_UInt = 42;
inline constexpr std::uint32_t R32_SInt = 43;
inline constexpr std::uint32_t R24G8_Typeless = 44;
inline constexpr std::uint32_t D24_UNorm_S8_UInt = 45;
inline constexpr std::uint32_t R24_UNorm_X8_Typeless = 46;
inline constexpr std::uint32_t R8G8_UNorm = 49;
inline constexpr std::uint32_t R8G8_SNorm = 51;
inline constexpr std::uint32_t R16_Float = 54;
inline constexpr std::uint32_t D16_UNorm = 55;
inline constexpr std::uint32_t R16_UNorm = 56;
inline constexpr std::uint32_t R16_UInt = 57;
inline constexpr std::uint32_t R8_UNorm = 61;
inline constexpr std::uint32_t A8_UNorm = 65;
inline constexpr std::uint32_t BC1_Typeless = 70;
inline constexpr std::uint32_t BC1_UNorm = 71;
inline constexpr std::uint32_t BC1_UNorm_SRGB = 72;
inline constexpr std::uint32_t BC2_UNorm = 74;
inline constexpr std::uint32_t BC2_UNorm_SRGB = 75;
inline constexpr std::uint32_t BC3_UNorm = 77;
inline constexpr std::uint32_t BC3_UNorm_SRGB = 78;
inline constexpr std::uint32_t BC4_UNorm = 80;
inline constexpr std::uint32_t BC4_SNorm = 81;
inline constexpr std::uint32_t BC5_UNorm = 83;
inline constexpr std::uint32_t BC5_SNorm = 84;
inline constexpr std::uint32_t B5G6R5_UNorm = 85;
inline constexpr std::uint32_t B5G5R5A1_UNorm = 86;
inline constexpr std::uint32_t B8G8R8A8_UNorm = 87;
inline constexpr std::uint32_t B8G8R8X8_UNorm = 88;
inline constexpr std::uint32_t B8G8R8A8_UNorm_SRGB = 91;
inline constexpr std::uint32_t B8G8R8X8_UNorm_SRGB = 93;
inline constexpr std::uint32_t BC6H_UF16 = 95;
inline constexpr std::uint32_t BC6H_SF16 = 96;
inline constexpr std::uint32_t BC7_UNorm = 98;
inline constexpr std::uint32_t BC7_UNorm_SRGB = 99;
inline constexpr std::uint32_t B4G4R4A4_UNorm = 115;
}  // namespace dxgi

// How the numbers in a channel are read.
enum class ChannelType : std::uint8_t { Typeless, UNorm, UNormSrgb, SNorm, UInt, SInt, Float, SharedExponent };

// What the GL backend binds the storage as.
enum class FormatKind : std::uint8_t { Float, UNorm, SNorm, UInt, SInt, Depth, DepthStencil, Compressed };

enum class FormatTrait : std::uint8_t { None = 0, Depth = 1, Stencil = 2, Compressed = 4, Packed = 8 };
constexpr FormatTrait operator|(FormatTrait a, FormatTrait b) {
    return static_cast<FormatTrait>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(FormatTrait set, FormatTrait trait) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(trait)) != 0;
}

// GL storage and transfer of a format; all 0 where the backend cannot store it. Compressed
// formats have no transfer format or type.
struct GlStorage {
    std::uint32_t internalFormat;
    std::uint32_t transferFormat;
    std::uint32_t transferType;
};

struct FormatDescription {
    std::uint32_t format;
    const char* name;       // the DXGI name without its prefix, for messages and tests
    std::uint32_t bits;     // per pixel, or per 4x4 block when compressed
    std::uint8_t channels;  // in the order the name gives them
    ChannelType type;
    FormatTrait traits;
    GlStorage gl;
    std::uint8_t components;  // vertex attributes: components read; 0 when not usable as one

    constexpr bool compressed() const { return has(traits, FormatTrait::Compressed); }
    constexpr bool depth() const { return has(traits, FormatTrait::Depth); }
    constexpr bool stencil() const { return has(traits, FormatTrait::Stencil); }
    constexpr bool depthStencil() const { return depth() || stencil(); }
    constexpr bool packed() const { return has(traits, FormatTrait::Packed); }  // two pixels share channels
    constexpr bool typeless() const { return type == ChannelType::Typeless; }
    constexpr bool srgb() const { return type == ChannelType::UNormSrgb; }
    constexpr bool storable() const { return gl.internalFormat != 0; }
    // A format a depth-stencil view may have (D16, D24S8, D32, D32S8).
    constexpr bool depthTarget() const { return depth() && !typeless(); }
    constexpr std::uint32_t bytesPerElement() const { return bits / 8; }  // per pixel or per block
    FormatKind kind() const;
};

// Null for a number that is not a DXGI format the engine knows.
const FormatDescription* describeFormat(std::uint32_t dxgiFormat);
// The description of a format the backend can store; null for every other number.
const FormatDescription* formatInfo(std::uint32_t dxgiFormat);
using FormatInfo = FormatDescription;

// Bytes of one mip level of one slice (rows of blocks for compressed formats).
std::uint64_t surfaceBytes(const FormatDescription& info, std::uint32_t width, std::uint32_t height);
// Bytes of one row (of blocks when compressed), tightly packed.
std::uint32_t rowBytes(const FormatDescription& info, std::uint32_t width);

}  // namespace tavro::gfx
