#include "platform/gfx/format.hpp"

#include <epoxy/gl.h>

#include <array>

namespace tavro::gfx {
namespace {

using K = FormatKind;

struct Entry {
    std::uint32_t dxgi;
    FormatInfo info;
};

// Typeless formats take the storage of their float/unorm member; views pick the meaning.
constexpr Entry entries[] = {
    {1, {16, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false, 4, K::Float}},
    {2, {16, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false, 4, K::Float}},
    {3, {16, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, false, false, 4, K::UInt}},
    {4, {16, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, false, false, 4, K::SInt}},
    {5, {12, GL_RGB32F, GL_RGB, GL_FLOAT, false, false, 3, K::Float}},
    {6, {12, GL_RGB32F, GL_RGB, GL_FLOAT, false, false, 3, K::Float}},
    {7, {12, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, false, false, 3, K::UInt}},
    {8, {12, GL_RGB32I, GL_RGB_INTEGER, GL_INT, false, false, 3, K::SInt}},
    {9, {8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, 4, K::Float}},
    {10, {8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, 4, K::Float}},
    {11, {8, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, false, false, 4, K::UNorm}},
    {12, {8, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, false, false, 4, K::UInt}},
    {13, {8, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, false, false, 4, K::SNorm}},
    {14, {8, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, false, false, 4, K::SInt}},
    {15, {8, GL_RG32F, GL_RG, GL_FLOAT, false, false, 2, K::Float}},
    {16, {8, GL_RG32F, GL_RG, GL_FLOAT, false, false, 2, K::Float}},
    {17, {8, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, false, false, 2, K::UInt}},
    {18, {8, GL_RG32I, GL_RG_INTEGER, GL_INT, false, false, 2, K::SInt}},
    {19, {8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, true, false, 0, K::DepthStencil}},
    {20, {8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, true, false, 0, K::DepthStencil}},
    {23, {4, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, false, 4, K::UNorm}},
    {24, {4, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, false, 4, K::UNorm}},
    {25, {4, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, false, false, 4, K::UInt}},
    {26, {4, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, false, false, 0, K::Float}},
    {27, {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, 4, K::UNorm}},
    {28, {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, 4, K::UNorm}},
    {29, {4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, 4, K::UNorm}},
    {30, {4, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, false, false, 4, K::UInt}},
    {31, {4, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, false, false, 4, K::SNorm}},
    {32, {4, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, false, false, 4, K::SInt}},
    {33, {4, GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false, 2, K::Float}},
    {34, {4, GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false, 2, K::Float}},
    {35, {4, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false, false, 2, K::UNorm}},
    {36, {4, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, false, false, 2, K::UInt}},
    {37, {4, GL_RG16_SNORM, GL_RG, GL_SHORT, false, false, 2, K::SNorm}},
    {38, {4, GL_RG16I, GL_RG_INTEGER, GL_SHORT, false, false, 2, K::SInt}},
    {39, {4, GL_R32F, GL_RED, GL_FLOAT, false, false, 1, K::Float}},
    {40, {4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, true, false, 0, K::Depth}},
    {41, {4, GL_R32F, GL_RED, GL_FLOAT, false, false, 1, K::Float}},
    {42, {4, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, false, false, 1, K::UInt}},
    {43, {4, GL_R32I, GL_RED_INTEGER, GL_INT, false, false, 1, K::SInt}},
    {44, {4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, false, 0, K::DepthStencil}},
    {45, {4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, false, 0, K::DepthStencil}},
    {46, {4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, false, 0, K::DepthStencil}},
    {48, {2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false, 2, K::UNorm}},
    {49, {2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false, 2, K::UNorm}},
    {50, {2, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, false, false, 2, K::UInt}},
    {51, {2, GL_RG8_SNORM, GL_RG, GL_BYTE, false, false, 2, K::SNorm}},
    {52, {2, GL_RG8I, GL_RG_INTEGER, GL_BYTE, false, false, 2, K::SInt}},
    {53, {2, GL_R16F, GL_RED, GL_HALF_FLOAT, false, false, 1, K::Float}},
    {54, {2, GL_R16F, GL_RED, GL_HALF_FLOAT, false, false, 1, K::Float}},
    {55, {2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, false, 0, K::Depth}},
    {56, {2, GL_R16, GL_RED, GL_UNSIGNED_SHORT, false, false, 1, K::UNorm}},
    {57, {2, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, false, false, 1, K::UInt}},
    {58, {2, GL_R16_SNORM, GL_RED, GL_SHORT, false, false, 1, K::SNorm}},
    {59, {2, GL_R16I, GL_RED_INTEGER, GL_SHORT, false, false, 1, K::SInt}},
    {60, {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, 1, K::UNorm}},
    {61, {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, 1, K::UNorm}},
    {62, {1, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, false, false, 1, K::UInt}},
    {63, {1, GL_R8_SNORM, GL_RED, GL_BYTE, false, false, 1, K::SNorm}},
    {64, {1, GL_R8I, GL_RED_INTEGER, GL_BYTE, false, false, 1, K::SInt}},
    {65, {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, 0, K::UNorm}},
    {67, {4, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, false, false, 0, K::Float}},
    {70, {8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false, true, 0, K::Compressed}},
    {71, {8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false, true, 0, K::Compressed}},
    {72, {8, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, false, true, 0, K::Compressed}},
    {73, {16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false, true, 0, K::Compressed}},
    {74, {16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false, true, 0, K::Compressed}},
    {75, {16, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, false, true, 0, K::Compressed}},
    {76, {16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false, true, 0, K::Compressed}},
    {77, {16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false, true, 0, K::Compressed}},
    {78, {16, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, false, true, 0, K::Compressed}},
    {79, {8, GL_COMPRESSED_RED_RGTC1, 0, 0, false, true, 0, K::Compressed}},
    {80, {8, GL_COMPRESSED_RED_RGTC1, 0, 0, false, true, 0, K::Compressed}},
    {81, {8, GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, false, true, 0, K::Compressed}},
    {82, {16, GL_COMPRESSED_RG_RGTC2, 0, 0, false, true, 0, K::Compressed}},
    {83, {16, GL_COMPRESSED_RG_RGTC2, 0, 0, false, true, 0, K::Compressed}},
    {84, {16, GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, false, true, 0, K::Compressed}},
    {85, {2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false, 0, K::UNorm}},
    {86, {2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, 0, K::UNorm}},
    {87, {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 4, K::UNorm}},
    {88, {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, K::UNorm}},
    {90, {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 4, K::UNorm}},
    {91, {4, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, K::UNorm}},
    {92, {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, K::UNorm}},
    {93, {4, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, 0, K::UNorm}},
    {94, {16, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, false, true, 0, K::Compressed}},
    {95, {16, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, false, true, 0, K::Compressed}},
    {96, {16, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0, false, true, 0, K::Compressed}},
    {97, {16, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, false, true, 0, K::Compressed}},
    {98, {16, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, false, true, 0, K::Compressed}},
    {99, {16, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0, false, true, 0, K::Compressed}},
    {115, {2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, 0, K::UNorm}},
};

constexpr std::size_t tableSize = 128;

constexpr std::array<const FormatInfo*, tableSize> buildIndex() {
    std::array<const FormatInfo*, tableSize> index{};
    for (const Entry& e : entries) index[e.dxgi] = &e.info;
    return index;
}

constexpr auto index = buildIndex();

}  // namespace

const FormatInfo* formatInfo(std::uint32_t dxgiFormat) { return dxgiFormat < tableSize ? index[dxgiFormat] : nullptr; }

std::uint32_t rowBytes(const FormatInfo& info, std::uint32_t width) {
    return info.compressed ? ((width + 3) / 4) * info.bytesPerElement : width * info.bytesPerElement;
}

std::uint64_t surfaceBytes(const FormatInfo& info, std::uint32_t width, std::uint32_t height) {
    std::uint64_t rows = info.compressed ? (height + 3) / 4 : height;
    return rows * rowBytes(info, width);
}

}  // namespace tavro::gfx
