/*
 * Describes each DXGI format number with its name, bit size, channel count, channel type, traits,
 * GL storage triple and one last numeric field. The table is sorted by number, and at compile time
 * it is turned into a 128-slot array indexed directly by that number, so lookups need no search.
 * describeFormat returns any known entry, while formatInfo also requires storable(). kind() sorts
 * an entry into the category that binding code works with. rowBytes and surfaceBytes give upload
 * and size figures in bytes, rounding compressed formats up to whole 4x4 blocks.
 */
#include "platform/gfx/format.hpp"

#include <epoxy/gl.h>

#include <array>
#include <iterator>

namespace tavro::gfx {
namespace {

using CT = ChannelType;
using T = FormatTrait;

// Sorted by number. Typeless formats take the storage of their float or unorm member;
// views pick the meaning. R1_UNORM keeps the 64 bits the engine has always sized it with.
constexpr FormatDescription formats[] = {
    {1, "R32G32B32A32_TYPELESS", 128, 4, CT::Typeless, T::None, {GL_RGBA32F, GL_RGBA, GL_FLOAT}, 4},
    {2, "R32G32B32A32_FLOAT", 128, 4, CT::Float, T::None, {GL_RGBA32F, GL_RGBA, GL_FLOAT}, 4},
    {3, "R32G32B32A32_UINT", 128, 4, CT::UInt, T::None, {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT}, 4},
    {4, "R32G32B32A32_SINT", 128, 4, CT::SInt, T::None, {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT}, 4},
    {5, "R32G32B32_TYPELESS", 96, 3, CT::Typeless, T::None, {GL_RGB32F, GL_RGB, GL_FLOAT}, 3},
    {6, "R32G32B32_FLOAT", 96, 3, CT::Float, T::None, {GL_RGB32F, GL_RGB, GL_FLOAT}, 3},
    {7, "R32G32B32_UINT", 96, 3, CT::UInt, T::None, {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT}, 3},
    {8, "R32G32B32_SINT", 96, 3, CT::SInt, T::None, {GL_RGB32I, GL_RGB_INTEGER, GL_INT}, 3},
    {9, "R16G16B16A16_TYPELESS", 64, 4, CT::Typeless, T::None, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}, 4},
    {10, "R16G16B16A16_FLOAT", 64, 4, CT::Float, T::None, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}, 4},
    {11, "R16G16B16A16_UNORM", 64, 4, CT::UNorm, T::None, {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}, 4},
    {12, "R16G16B16A16_UINT", 64, 4, CT::UInt, T::None, {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT}, 4},
    {13, "R16G16B16A16_SNORM", 64, 4, CT::SNorm, T::None, {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT}, 4},
    {14, "R16G16B16A16_SINT", 64, 4, CT::SInt, T::None, {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT}, 4},
    {15, "R32G32_TYPELESS", 64, 2, CT::Typeless, T::None, {GL_RG32F, GL_RG, GL_FLOAT}, 2},
    {16, "R32G32_FLOAT", 64, 2, CT::Float, T::None, {GL_RG32F, GL_RG, GL_FLOAT}, 2},
    {17, "R32G32_UINT", 64, 2, CT::UInt, T::None, {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT}, 2},
    {18, "R32G32_SINT", 64, 2, CT::SInt, T::None, {GL_RG32I, GL_RG_INTEGER, GL_INT}, 2},
    {19, "R32G8X24_TYPELESS", 64, 2, CT::Typeless, T::Depth|T::Stencil, {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV}, 0},
    {20, "D32_FLOAT_S8X24_UINT", 64, 2, CT::Float, T::Depth|T::Stencil, {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV}, 0},
    {21, "R32_FLOAT_X8X24_TYPELESS", 64, 1, CT::Typeless, T::Depth, {0, 0, 0}, 0},
    {22, "X32_TYPELESS_G8X24_UINT", 64, 1, CT::Typeless, T::Stencil, {0, 0, 0}, 0},
    {23, "R10G10B10A2_TYPELESS", 32, 4, CT::Typeless, T::None, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, 4},
    {24, "R10G10B10A2_UNORM", 32, 4, CT::UNorm, T::None, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, 4},
    {25, "R10G10B10A2_UINT", 32, 4, CT::UInt, T::None, {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV}, 4},
    {26, "R11G11B10_FLOAT", 32, 3, CT::Float, T::None, {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}, 0},
    {27, "R8G8B8A8_TYPELESS", 32, 4, CT::Typeless, T::None, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, 4},
    {28, "R8G8B8A8_UNORM", 32, 4, CT::UNorm, T::None, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, 4},
    {29, "R8G8B8A8_UNORM_SRGB", 32, 4, CT::UNormSrgb, T::None, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}, 4},
    {30, "R8G8B8A8_UINT", 32, 4, CT::UInt, T::None, {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, 4},
    {31, "R8G8B8A8_SNORM", 32, 4, CT::SNorm, T::None, {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}, 4},
    {32, "R8G8B8A8_SINT", 32, 4, CT::SInt, T::None, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE}, 4},
    {33, "R16G16_TYPELESS", 32, 2, CT::Typeless, T::None, {GL_RG16F, GL_RG, GL_HALF_FLOAT}, 2},
    {34, "R16G16_FLOAT", 32, 2, CT::Float, T::None, {GL_RG16F, GL_RG, GL_HALF_FLOAT}, 2},
    {35, "R16G16_UNORM", 32, 2, CT::UNorm, T::None, {GL_RG16, GL_RG, GL_UNSIGNED_SHORT}, 2},
    {36, "R16G16_UINT", 32, 2, CT::UInt, T::None, {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}, 2},
    {37, "R16G16_SNORM", 32, 2, CT::SNorm, T::None, {GL_RG16_SNORM, GL_RG, GL_SHORT}, 2},
    {38, "R16G16_SINT", 32, 2, CT::SInt, T::None, {GL_RG16I, GL_RG_INTEGER, GL_SHORT}, 2},
    {39, "R32_TYPELESS", 32, 1, CT::Typeless, T::None, {GL_R32F, GL_RED, GL_FLOAT}, 1},
    {40, "D32_FLOAT", 32, 1, CT::Float, T::Depth, {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT}, 0},
    {41, "R32_FLOAT", 32, 1, CT::Float, T::None, {GL_R32F, GL_RED, GL_FLOAT}, 1},
    {42, "R32_UINT", 32, 1, CT::UInt, T::None, {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}, 1},
    {43, "R32_SINT", 32, 1, CT::SInt, T::None, {GL_R32I, GL_RED_INTEGER, GL_INT}, 1},
    {44, "R24G8_TYPELESS", 32, 2, CT::Typeless, T::Depth|T::Stencil, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, 0},
    {45, "D24_UNORM_S8_UINT", 32, 2, CT::UNorm, T::Depth|T::Stencil, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, 0},
    {46, "R24_UNORM_X8_TYPELESS", 32, 1, CT::Typeless, T::Depth|T::Stencil, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, 0},
    {47, "X24_TYPELESS_G8_UINT", 32, 1, CT::Typeless, T::Stencil, {0, 0, 0}, 0},
    {48, "R8G8_TYPELESS", 16, 2, CT::Typeless, T::None, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}, 2},
    {49, "R8G8_UNORM", 16, 2, CT::UNorm, T::None, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}, 2},
    {50, "R8G8_UINT", 16, 2, CT::UInt, T::None, {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE}, 2},
    {51, "R8G8_SNORM", 16, 2, CT::SNorm, T::None, {GL_RG8_SNORM, GL_RG, GL_BYTE}, 2},
    {52, "R8G8_SINT", 16, 2, CT::SInt, T::None, {GL_RG8I, GL_RG_INTEGER, GL_BYTE}, 2},
    {53, "R16_TYPELESS", 16, 1, CT::Typeless, T::None, {GL_R16F, GL_RED, GL_HALF_FLOAT}, 1},
    {54, "R16_FLOAT", 16, 1, CT::Float, T::None, {GL_R16F, GL_RED, GL_HALF_FLOAT}, 1},
    {55, "D16_UNORM", 16, 1, CT::UNorm, T::Depth, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}, 0},
    {56, "R16_UNORM", 16, 1, CT::UNorm, T::None, {GL_R16, GL_RED, GL_UNSIGNED_SHORT}, 1},
    {57, "R16_UINT", 16, 1, CT::UInt, T::None, {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT}, 1},
    {58, "R16_SNORM", 16, 1, CT::SNorm, T::None, {GL_R16_SNORM, GL_RED, GL_SHORT}, 1},
    {59, "R16_SINT", 16, 1, CT::SInt, T::None, {GL_R16I, GL_RED_INTEGER, GL_SHORT}, 1},
    {60, "R8_TYPELESS", 8, 1, CT::Typeless, T::None, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}, 1},
    {61, "R8_UNORM", 8, 1, CT::UNorm, T::None, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}, 1},
    {62, "R8_UINT", 8, 1, CT::UInt, T::None, {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE}, 1},
    {63, "R8_SNORM", 8, 1, CT::SNorm, T::None, {GL_R8_SNORM, GL_RED, GL_BYTE}, 1},
    {64, "R8_SINT", 8, 1, CT::SInt, T::None, {GL_R8I, GL_RED_INTEGER, GL_BYTE}, 1},
    {65, "A8_UNORM", 8, 1, CT::UNorm, T::None, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}, 0},
    {66, "R1_UNORM", 64, 1, CT::UNorm, T::None, {0, 0, 0}, 0},
    {67, "R9G9B9E5_SHAREDEXP", 32, 3, CT::SharedExponent, T::None, {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV}, 0},
    {68, "R8G8_B8G8_UNORM", 32, 3, CT::UNorm, T::Packed, {0, 0, 0}, 0},
    {69, "G8R8_G8B8_UNORM", 32, 3, CT::UNorm, T::Packed, {0, 0, 0}, 0},
    {70, "BC1_TYPELESS", 64, 4, CT::Typeless, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}, 0},
    {71, "BC1_UNORM", 64, 4, CT::UNorm, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}, 0},
    {72, "BC1_UNORM_SRGB", 64, 4, CT::UNormSrgb, T::Compressed, {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0}, 0},
    {73, "BC2_TYPELESS", 128, 4, CT::Typeless, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}, 0},
    {74, "BC2_UNORM", 128, 4, CT::UNorm, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}, 0},
    {75, "BC2_UNORM_SRGB", 128, 4, CT::UNormSrgb, T::Compressed, {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0}, 0},
    {76, "BC3_TYPELESS", 128, 4, CT::Typeless, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}, 0},
    {77, "BC3_UNORM", 128, 4, CT::UNorm, T::Compressed, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}, 0},
    {78, "BC3_UNORM_SRGB", 128, 4, CT::UNormSrgb, T::Compressed, {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0}, 0},
    {79, "BC4_TYPELESS", 64, 1, CT::Typeless, T::Compressed, {GL_COMPRESSED_RED_RGTC1, 0, 0}, 0},
    {80, "BC4_UNORM", 64, 1, CT::UNorm, T::Compressed, {GL_COMPRESSED_RED_RGTC1, 0, 0}, 0},
    {81, "BC4_SNORM", 64, 1, CT::SNorm, T::Compressed, {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0}, 0},
    {82, "BC5_TYPELESS", 128, 2, CT::Typeless, T::Compressed, {GL_COMPRESSED_RG_RGTC2, 0, 0}, 0},
    {83, "BC5_UNORM", 128, 2, CT::UNorm, T::Compressed, {GL_COMPRESSED_RG_RGTC2, 0, 0}, 0},
    {84, "BC5_SNORM", 128, 2, CT::SNorm, T::Compressed, {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0}, 0},
    {85, "B5G6R5_UNORM", 16, 3, CT::UNorm, T::None, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, 0},
    {86, "B5G5R5A1_UNORM", 16, 4, CT::UNorm, T::None, {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}, 0},
    {87, "B8G8R8A8_UNORM", 32, 4, CT::UNorm, T::None, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}, 4},
    {88, "B8G8R8X8_UNORM", 32, 4, CT::UNorm, T::None, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}, 0},
    {90, "B8G8R8A8_TYPELESS", 32, 4, CT::Typeless, T::None, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}, 4},
    {91, "B8G8R8A8_UNORM_SRGB", 32, 4, CT::UNormSrgb, T::None, {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE}, 0},
    {92, "B8G8R8X8_TYPELESS", 32, 4, CT::Typeless, T::None, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}, 0},
    {93, "B8G8R8X8_UNORM_SRGB", 32, 4, CT::UNormSrgb, T::None, {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE}, 0},
    {94, "BC6H_TYPELESS", 128, 3, CT::Typeless, T::Compressed, {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0}, 0},
    {95, "BC6H_UF16", 128, 3, CT::Float, T::Compressed, {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0}, 0},
    {96, "BC6H_SF16", 128, 3, CT::Float, T::Compressed, {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0}, 0},
    {97, "BC7_TYPELESS", 128, 4, CT::Typeless, T::Compressed, {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0}, 0},
    {98, "BC7_UNORM", 128, 4, CT::UNorm, T::Compressed, {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0}, 0},
    {99, "BC7_UNORM_SRGB", 128, 4, CT::UNormSrgb, T::Compressed, {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0}, 0},
    {115, "B4G4R4A4_UNORM", 16, 4, CT::UNorm, T::None, {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}, 0},
};

// Index slots; every format number in the table must stay below this, and the static_assert
// enforces it.
constexpr std::size_t indexSize = 128;

// Runs at compile time. Numbers missing from the table, such as 0, 89, 100 to 114 and anything
// from 116 up to 127, keep null slots.
constexpr std::array<const FormatDescription*, indexSize> buildIndex() {
    std::array<const FormatDescription*, indexSize> index{};
    // Each entry is stored at the slot equal to its own number, so no two entries can share a slot
    // once the numbers are unique.
    for (const FormatDescription& f : formats) index[f.format] = &f;
    return index;
}

constexpr bool sortedAndIndexable() {
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        // A number of 128 or more would write past the index, so it fails the check.
        if (formats[i].format >= indexSize) return false;
        // Requiring each number to be strictly greater than the one before proves the table is
        // both sorted and free of duplicates.
        if (i > 0 && formats[i - 1].format >= formats[i].format) return false;
    }
    return true;
}
// Adding an out-of-order, repeated or too-large entry fails the build instead of silently
// overwriting a slot.
static_assert(sortedAndIndexable(), "format numbers are unique, sorted and below the index size");

// Built once at compile time; lookups are then a bounds check plus one array read.
constexpr auto index = buildIndex();

}  // namespace

// The checks run in order, and the order decides the answer: traits are tested before the channel
// type.
FormatKind FormatDescription::kind() const {
    // Compressed comes first, so BC1_UNORM is Compressed rather than UNorm.
    if (compressed()) return FormatKind::Compressed;
    // Depth with stencil is tested before depth alone, so D24_UNORM_S8_UINT and R24G8_TYPELESS are
    // DepthStencil while D32_FLOAT is Depth.
    if (depth() && stencil()) return FormatKind::DepthStencil;
    if (depth()) return FormatKind::Depth;
    // Entries with only the Stencil trait, such as X24_TYPELESS_G8_UINT, reach this switch and are
    // judged by their channel type.
    switch (type) {
        case CT::UInt: return FormatKind::UInt;
        case CT::SInt: return FormatKind::SInt;
        case CT::SNorm: return FormatKind::SNorm;
        // Shared-exponent data binds as floating point, as R9G9B9E5_SHAREDEXP does.
        case CT::Float:
        case CT::SharedExponent: return FormatKind::Float;
        // sRGB entries bind in the same category as plain unorm.
        case CT::UNorm:
        case CT::UNormSrgb: return FormatKind::UNorm;
        // Typeless entries fall through to the storage test after the switch. Example:
        // R16_TYPELESS stores GL_HALF_FLOAT and becomes Float, while R8_TYPELESS stores
        // GL_UNSIGNED_BYTE and becomes UNorm.
        case CT::Typeless: break;
    }
    // A typeless format binds as what its storage holds.
    return gl.transferType == GL_FLOAT || gl.transferType == GL_HALF_FLOAT ? FormatKind::Float : FormatKind::UNorm;
}

const FormatDescription* describeFormat(std::uint32_t dxgiFormat) {
    // Numbers at or above the index size give null without reading the array; numbers in the gaps
    // also give null.
    return dxgiFormat < indexSize ? index[dxgiFormat] : nullptr;
}

const FormatDescription* formatInfo(std::uint32_t dxgiFormat) {
    const FormatDescription* d = describeFormat(dxgiFormat);
    // Entries whose storable() is false give null here, though describeFormat still returns them.
    // createTexture2D uses this function, so such formats cannot be stored as textures.
    return d && d->storable() ? d : nullptr;
}

std::uint32_t rowBytes(const FormatDescription& info, std::uint32_t width) {
    // For compressed formats bytesPerElement is the size of one block. Example: BC1 at width 10
    // needs (10+3)/4 = 3 blocks per row of blocks; an uncompressed width of 10 needs 10 elements.
    return info.compressed() ? ((width + 3) / 4) * info.bytesPerElement() : width * info.bytesPerElement();
}

std::uint64_t surfaceBytes(const FormatDescription& info, std::uint32_t width, std::uint32_t height) {
    // Compressed height is rounded up to whole block rows, so a height of 7 gives 2 rows;
    // otherwise each texel row counts once.
    std::uint64_t rows = info.compressed() ? (height + 3) / 4 : height;
    // rows is 64-bit, so the product is computed in 64 bits even though rowBytes returns 32 bits.
    return rows * rowBytes(info, width);
}

}  // namespace tavro::gfx
