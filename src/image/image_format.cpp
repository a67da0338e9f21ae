#include "image/image_format.hpp"

#include <algorithm>
#include <iterator>

namespace tavro::image {
namespace {

using CT = ChannelType;

// Sorted by number, so a lookup is a binary search.
constexpr FormatDescription formats[] = {
    {1, "R32G32B32A32_TYPELESS", 128, false, 4, CT::Typeless},
    {2, "R32G32B32A32_FLOAT", 128, false, 4, CT::Float},
    {3, "R32G32B32A32_UINT", 128, false, 4, CT::UInt},
    {4, "R32G32B32A32_SINT", 128, false, 4, CT::SInt},
    {5, "R32G32B32_TYPELESS", 96, false, 3, CT::Typeless},
    {6, "R32G32B32_FLOAT", 96, false, 3, CT::Float},
    {7, "R32G32B32_UINT", 96, false, 3, CT::UInt},
    {8, "R32G32B32_SINT", 96, false, 3, CT::SInt},
    {9, "R16G16B16A16_TYPELESS", 64, false, 4, CT::Typeless},
    {10, "R16G16B16A16_FLOAT", 64, false, 4, CT::Float},
    {11, "R16G16B16A16_UNORM", 64, false, 4, CT::UNorm},
    {12, "R16G16B16A16_UINT", 64, false, 4, CT::UInt},
    {13, "R16G16B16A16_SNORM", 64, false, 4, CT::SNorm},
    {14, "R16G16B16A16_SINT", 64, false, 4, CT::SInt},
    {15, "R32G32_TYPELESS", 64, false, 2, CT::Typeless},
    {16, "R32G32_FLOAT", 64, false, 2, CT::Float},
    {17, "R32G32_UINT", 64, false, 2, CT::UInt},
    {18, "R32G32_SINT", 64, false, 2, CT::SInt},
    {23, "R10G10B10A2_TYPELESS", 32, false, 4, CT::Typeless},
    {24, "R10G10B10A2_UNORM", 32, false, 4, CT::UNorm},
    {25, "R10G10B10A2_UINT", 32, false, 4, CT::UInt},
    {26, "R11G11B10_FLOAT", 32, false, 3, CT::Float},
    {27, "R8G8B8A8_TYPELESS", 32, false, 4, CT::Typeless},
    {28, "R8G8B8A8_UNORM", 32, false, 4, CT::UNorm},
    {29, "R8G8B8A8_UNORM_SRGB", 32, false, 4, CT::UNormSrgb},
    {30, "R8G8B8A8_UINT", 32, false, 4, CT::UInt},
    {31, "R8G8B8A8_SNORM", 32, false, 4, CT::SNorm},
    {32, "R8G8B8A8_SINT", 32, false, 4, CT::SInt},
    {33, "R16G16_TYPELESS", 32, false, 2, CT::Typeless},
    {34, "R16G16_FLOAT", 32, false, 2, CT::Float},
    {35, "R16G16_UNORM", 32, false, 2, CT::UNorm},
    {36, "R16G16_UINT", 32, false, 2, CT::UInt},
    {37, "R16G16_SNORM", 32, false, 2, CT::SNorm},
    {38, "R16G16_SINT", 32, false, 2, CT::SInt},
    {39, "R32_TYPELESS", 32, false, 1, CT::Typeless},
    {41, "R32_FLOAT", 32, false, 1, CT::Float},
    {42, "R32_UINT", 32, false, 1, CT::UInt},
    {43, "R32_SINT", 32, false, 1, CT::SInt},
    {48, "R8G8_TYPELESS", 16, false, 2, CT::Typeless},
    {49, "R8G8_UNORM", 16, false, 2, CT::UNorm},
    {50, "R8G8_UINT", 16, false, 2, CT::UInt},
    {51, "R8G8_SNORM", 16, false, 2, CT::SNorm},
    {52, "R8G8_SINT", 16, false, 2, CT::SInt},
    {53, "R16_TYPELESS", 16, false, 1, CT::Typeless},
    {54, "R16_FLOAT", 16, false, 1, CT::Float},
    {56, "R16_UNORM", 16, false, 1, CT::UNorm},
    {57, "R16_UINT", 16, false, 1, CT::UInt},
    {58, "R16_SNORM", 16, false, 1, CT::SNorm},
    {59, "R16_SINT", 16, false, 1, CT::SInt},
    {60, "R8_TYPELESS", 8, false, 1, CT::Typeless},
    {61, "R8_UNORM", 8, false, 1, CT::UNorm},
    {62, "R8_UINT", 8, false, 1, CT::UInt},
    {63, "R8_SNORM", 8, false, 1, CT::SNorm},
    {64, "R8_SINT", 8, false, 1, CT::SInt},
    {65, "A8_UNORM", 8, false, 1, CT::UNorm},
    {67, "R9G9B9E5_SHAREDEXP", 32, false, 3, CT::SharedExponent},
    {70, "BC1_TYPELESS", 64, true, 4, CT::Typeless},
    {71, "BC1_UNORM", 64, true, 4, CT::UNorm},
    {72, "BC1_UNORM_SRGB", 64, true, 4, CT::UNormSrgb},
    {73, "BC2_TYPELESS", 128, true, 4, CT::Typeless},
    {74, "BC2_UNORM", 128, true, 4, CT::UNorm},
    {75, "BC2_UNORM_SRGB", 128, true, 4, CT::UNormSrgb},
    {76, "BC3_TYPELESS", 128, true, 4, CT::Typeless},
    {77, "BC3_UNORM", 128, true, 4, CT::UNorm},
    {78, "BC3_UNORM_SRGB", 128, true, 4, CT::UNormSrgb},
    {79, "BC4_TYPELESS", 64, true, 1, CT::Typeless},
    {80, "BC4_UNORM", 64, true, 1, CT::UNorm},
    {81, "BC4_SNORM", 64, true, 1, CT::SNorm},
    {82, "BC5_TYPELESS", 128, true, 2, CT::Typeless},
    {83, "BC5_UNORM", 128, true, 2, CT::UNorm},
    {84, "BC5_SNORM", 128, true, 2, CT::SNorm},
    {85, "B5G6R5_UNORM", 16, false, 3, CT::UNorm},
    {86, "B5G5R5A1_UNORM", 16, false, 4, CT::UNorm},
    {87, "B8G8R8A8_UNORM", 32, false, 4, CT::UNorm},
    {88, "B8G8R8X8_UNORM", 32, false, 4, CT::UNorm},
    {90, "B8G8R8A8_TYPELESS", 32, false, 4, CT::Typeless},
    {91, "B8G8R8A8_UNORM_SRGB", 32, false, 4, CT::UNormSrgb},
    {92, "B8G8R8X8_TYPELESS", 32, false, 4, CT::Typeless},
    {93, "B8G8R8X8_UNORM_SRGB", 32, false, 4, CT::UNormSrgb},
    {94, "BC6H_TYPELESS", 128, true, 3, CT::Typeless},
    {95, "BC6H_UF16", 128, true, 3, CT::Float},
    {96, "BC6H_SF16", 128, true, 3, CT::Float},
    {97, "BC7_TYPELESS", 128, true, 4, CT::Typeless},
    {98, "BC7_UNORM", 128, true, 4, CT::UNorm},
    {99, "BC7_UNORM_SRGB", 128, true, 4, CT::UNormSrgb},
    {115, "B4G4R4A4_UNORM", 16, false, 4, CT::UNorm},
};

constexpr bool sortedByNumber() {
    for (std::size_t i = 1; i < std::size(formats); ++i) {
        if (formats[i - 1].format >= formats[i].format) return false;
    }
    return true;
}
static_assert(sortedByNumber(), "the format table must stay sorted for its binary search");

}  // namespace

const FormatDescription* describeFormat(std::uint32_t format) {
    auto it = std::lower_bound(std::begin(formats), std::end(formats), format,
                               [](const FormatDescription& d, std::uint32_t f) { return d.format < f; });
    return it != std::end(formats) && it->format == format ? &*it : nullptr;
}

}  // namespace tavro::image
