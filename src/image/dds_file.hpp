#pragma once
// DDS files: our own reader and writer. The reader takes legacy headers (FourCC codes for
// BC1..BC5 and float formats, RGB / luminance / alpha bit masks) and DX10 headers (any format
// of the image format table, arrays, cube maps and cube-map arrays), keeps block-compressed
// data compressed, and checks every size against the data it was given: a short or damaged
// file gives an error text, never a read past its end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image_data.hpp"

namespace tavro::image {

// True when the data starts with the DDS magic "DDS ".
bool isDdsData(std::span<const std::uint8_t> data);

// Legacy formats whose layout has no DXGI twin are widened while reading: 24-bit RGB
// becomes B8G8R8A8 with opaque alpha, X1R5G5B5 / X4R4G4B4 / X8B8G8R8 get opaque alpha.
ImageResult readDds(std::span<const std::uint8_t> data);

// A DDS file of the whole image: every mip of every slice, cube flags. Formats with a legacy
// description (BC1..BC5, common RGB masks, float FourCCs) of single images and single cube
// maps are written with the legacy header, which older tools read; everything else, arrays
// included, with the DX10 header. Empty when the image is not well formed.
std::vector<std::uint8_t> writeDds(const ImageData& image);
bool writeDdsFile(const std::string& path, const ImageData& image);

}  // namespace tavro::image
