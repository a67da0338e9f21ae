#pragma once
// A plain BC1..BC5 encoder, used to compress generated mip levels back into the format of
// a block-compressed file. It fits each block's endpoints to the bounding box of its texels
// and picks the nearest palette entry per texel: fast and predictable, not the best quality.
#include <cstdint>
#include <span>

namespace tavro::image {

bool canEncodeBlocks(std::uint32_t format);

// rgba: width × height × 4 floats; dst: ceil(width / 4) × ceil(height / 4) blocks. Texels
// past the edge of the surface repeat the last row or column.
bool encodeBlocks(std::uint32_t format, const float* rgba, std::uint32_t width, std::uint32_t height,
                  std::span<std::uint8_t> dst);

}  // namespace tavro::image
