#pragma once
// Reading and writing pixels of any uncompressed image format as RGBA floats, conversion
// of whole images to B8G8R8A8_UNORM, the fill colour CREATE IMAGE writes, and half floats.
#include <cstdint>
#include <span>
#include <vector>

#include "image/image_data.hpp"

namespace tavro::image {

// Half floats. toHalfTruncated is the fill rule of CREATE IMAGE: the mantissa is cut, values
// below the smallest normal half become signed zero, values past the largest become infinity.
std::uint16_t toHalfTruncated(float value);
float fromHalf(std::uint16_t half);

// True for the formats readPixels / writePixels handle (uncompressed, not typeless).
bool hasPixelAccess(std::uint32_t format);

// count pixels of format at src -> count × 4 floats (R, G, B, A). Missing colour channels
// read as 0, a missing alpha as 1 (as a shader samples them); A8 gives (0, 0, 0, a).
// Normalised integers give 0..1 (-1..1 signed), other integers their value. sRGB data is
// read as stored, without a gamma change.
void readPixels(std::uint32_t format, const std::uint8_t* src, std::size_t count, float* rgba);
// The reverse: clamps to the format's range and rounds to nearest.
void writePixels(std::uint32_t format, const float* rgba, std::size_t count, std::uint8_t* dst);

// One surface (mip of a slice) as RGBA floats, width × height × 4 values, rows top to bottom.
// Handles the uncompressed formats of hasPixelAccess and BC1..BC5; false otherwise.
bool decodeSurface(const ImageData& image, std::uint32_t mip, std::uint32_t slice, std::vector<float>& rgba);

// The whole image (every mip and slice) in B8G8R8A8_UNORM. Fails for formats it cannot
// read (BC6H, BC7, typeless formats), naming the format.
ImageResult convertToB8G8R8A8(const ImageData& image);
// R8G8B8A8_UNORM becomes B8G8R8A8_UNORM in its own storage; false (untouched) for any other
// format.
bool swapToB8G8R8A8InPlace(ImageData& image);

// The bytes of one pixel filled with c1..c4 as CREATE IMAGE fills it: R32G32B32A32_FLOAT and
// _UINT, R16G16B16A16_FLOAT and _UINT, R8G8B8A8_UINT, B8G8R8A8_UNORM and B8G8R8X8_UNORM get
// the colour; every other format zero bytes. Empty for a format without a size.
std::vector<std::uint8_t> fillPixel(std::uint32_t format, float c1, float c2, float c3, float c4);
// One slice of fill data, width × height pixels (a zeroed surface for compressed formats).
std::vector<std::uint8_t> fillSlice(std::uint32_t format, std::uint32_t width, std::uint32_t height, float c1,
                                    float c2, float c3, float c4);

}  // namespace tavro::image
