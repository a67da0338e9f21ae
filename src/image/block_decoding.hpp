#pragma once
// Decoding of block-compressed surfaces (BC1..BC5) to RGBA floats.
#include <cstdint>
#include <span>

namespace tavro::image {

// BC1..BC5 in their UNORM, SRGB, SNORM and typeless numbers.
bool canDecodeBlocks(std::uint32_t format);

// src holds ceil(width / 4) × ceil(height / 4) blocks; rgba receives width × height × 4
// floats. BC4 gives (r, 0, 0, 1), BC5 (r, g, 0, 1). False when the format is not decodable
// or src is too short.
bool decodeBlocks(std::uint32_t format, std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t height,
                  float* rgba);

}  // namespace tavro::image
