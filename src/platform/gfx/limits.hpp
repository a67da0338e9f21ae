#pragma once
// What a Direct3D 11 device refuses, whatever the driver underneath could do: the layer
// refuses the same, so a program that works here works on every level 11_0 device. Sizes
// are bytes unless they say otherwise; every one of them fits in 32 bits, so a size
// checked against them is safe to narrow.
#include <cstdint>

#include "platform/gfx/resources.hpp"

namespace tavro::gfx::limit {

// The largest resource any device accepts (D3D11_REQ_RESOURCE_SIZE_IN_MEGABYTES_EXPRESSION
// ends at 2048 MB whatever the memory): buffers, and a texture's whole chain of levels
// and slices.
constexpr std::uint64_t resourceBytes = std::uint64_t{2048} << 20;
// D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION and D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION.
constexpr std::uint32_t texture2DSide = 16384;
constexpr std::uint32_t texture2DSlices = 2048;
// The side a device of `featureLevel` (a D3D_FEATURE_LEVEL number) takes: 16384 at 11_0,
// 8192 at 10_x, 4096 at 9_3 and 2048 below.
constexpr std::uint32_t texture2DSideAt(std::uint32_t featureLevel) {
    return featureLevel >= 0xB000 ? texture2DSide : featureLevel >= 0xA000 ? 8192 : featureLevel >= 0x9300 ? 4096 : 2048;
}
// D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT registers of 16 bytes.
constexpr std::uint32_t constantBufferBytes = 4096 * 16;
// D3D11_REQ_MULTI_ELEMENT_STRUCTURE_SIZE_IN_BYTES: the largest structured-buffer element
// and the largest vertex; structure strides are whole 32-bit words.
constexpr std::uint32_t structureBytes = 2048;
constexpr std::uint32_t structureAlignment = 4;
constexpr std::uint32_t vertexBytes = 2048;
// D3D11_REQ_BUFFER_RESOURCE_TEXEL_COUNT_2_TO_EXP: elements a typed buffer view can show.
constexpr std::uint64_t typedBufferElements = std::uint64_t{1} << 27;
// D3D11_CS_DISPATCH_MAX_THREAD_GROUPS_PER_DIMENSION.
constexpr std::uint32_t dispatchGroupsPerDimension = 65535;
// Indirect arguments are read as 32-bit words from a 4-byte aligned offset: three for a
// dispatch, four for DrawInstancedIndirect.
constexpr std::uint32_t indirectArgumentAlignment = 4;
constexpr std::uint32_t dispatchArgumentBytes = 12;
constexpr std::uint32_t drawInstancedArgumentBytes = 16;

// Bytes of the texture `desc` describes, all levels and slices; 0 for an unknown format.
// Exact for any 32-bit sides (never wraps).
std::uint64_t textureBytes(const Texture2DDesc& desc);

}  // namespace tavro::gfx::limit
