#pragma once
// The DXGI formats images are made of, by the numbers host programs pass: how many bits a
// pixel (or a 4x4 block) takes and what its channels are. Images read from files, filled,
// converted and saved are sized with this table only.
#include <cstdint>

namespace tavro::image {

// Format numbers the image code names.
namespace dxgi {
inline constexpr std::uint32_t Unknown = 0;
inline constexpr std::uint32_t R32G32B32A32_Float = 2;
inline constexpr std::uint32_t R32G32B32A32_UInt = 3;
inline constexpr std::uint32_t R32G32B32_Float = 6;
inline constexpr std::uint32_t R16G16B16A16_Float = 10;
inline constexpr std::uint32_t R16G16B16A16_UNorm = 11;
inline constexpr std::uint32_t R16G16B16A16_UInt = 12;
inline constexpr std::uint32_t R16G16B16A16_SNorm = 13;
inline constexpr std::uint32_t R32G32_Float = 16;
inline constexpr std::uint32_t R10G10B10A2_UNorm = 24;
inline constexpr std::uint32_t R8G8B8A8_UNorm = 28;
inline constexpr std::uint32_t R8G8B8A8_UNorm_SRGB = 29;
inline constexpr std::uint32_t R8G8B8A8_UInt = 30;
inline constexpr std::uint32_t R8G8B8A8_SNorm = 31;
inline constexpr std::uint32_t R16G16_Float = 34;
inline constexpr std::uint32_t R16G16_UNorm = 35;
inline constexpr std::uint32_t R16G16_SNorm = 37;
inline constexpr std::uint32_t R32_Float = 41;
inline constexpr std::uint32_t R8G8_UNorm = 49;
inline constexpr std::uint32_t R8G8_SNorm = 51;
inline constexpr std::uint32_t R16_Float = 54;
inline constexpr std::uint32_t R16_UNorm = 56;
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

struct FormatDescription {
    std::uint32_t format;
    const char* name;       // the DXGI name without its prefix, for messages and tests
    std::uint32_t bits;     // per pixel, or per 4x4 block when compressed
    bool compressed;        // BC1..BC7: 4x4 blocks
    std::uint8_t channels;  // 1..4, in the order the name gives them
    ChannelType type;
};

// Null for a number that is not a format an image can hold (depth formats, video formats,
// packed 2-pixel formats, numbers outside DXGI).
const FormatDescription* describeFormat(std::uint32_t format);

// BC1..BC7, DXGI numbers 70..84 and 94..99.
constexpr bool isBlockCompressed(std::uint32_t format) {
    return (format >= 70 && format <= 84) || (format >= 94 && format <= 99);
}

}  // namespace tavro::image
