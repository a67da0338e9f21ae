#pragma once
// Binary PGM / PPM files ("P5" / "P6"). stb_image reads the 8-bit ones; 16-bit ones are read
// here, since stb keeps their samples in file byte order and, when asked for RGBA, widens
// them with its 8-bit code, which writes past its buffer.
#include <cstdint>
#include <optional>
#include <span>

#include "image/image_data.hpp"

namespace tavro::image {

struct AnymapHeader {
    std::uint64_t width = 0, height = 0;
    std::uint32_t largest = 0;   // the largest sample value, 1..65535
    std::uint32_t channels = 0;  // 1 (grey) or 3 (RGB)
    std::size_t pixelOffset = 0;
    std::uint32_t sampleBytes() const { return largest > 255 ? 2 : 1; }
};

// The header as stb_image reads it (one white-space byte after the largest value, then the
// samples); nothing when the data is no binary PGM / PPM or a number is missing.
std::optional<AnymapHeader> readAnymapHeader(std::span<const std::uint8_t> data);

// An R8G8B8A8_UNORM image from a 16-bit PGM / PPM: big-endian samples scaled from
// 0..largest to 0..255, grey copied to R, G and B, alpha 255.
ImageResult readSixteenBitAnymap(std::span<const std::uint8_t> data);

}  // namespace tavro::image
