#pragma once
// Run-length encoded Windows bitmaps (BI_RLE8, BI_RLE4), which stb_image does not read.
#include <cstdint>
#include <span>

#include "image/image_data.hpp"

namespace tavro::image {

// True when data is a BMP file whose pixels are RLE8 or RLE4 compressed.
bool isRleBitmap(std::span<const std::uint8_t> data);

// A one-level R8G8B8A8_UNORM image, opaque. Pixels the runs skip take palette entry 0.
// Damaged files (runs past the picture or the data, a palette outside the file) give an error.
ImageResult readRleBitmap(std::span<const std::uint8_t> data);

}  // namespace tavro::image
