#pragma once
// Mip chains and down-scaling on the CPU, with an area-weighted box filter: every source
// pixel counts by how much of it a destination pixel covers, so odd and non-power-of-two
// sizes keep their full weight (a 5-pixel row halves into 2 pixels of 2.5 source pixels).
#include <cstdint>
#include <vector>

#include "image/image_data.hpp"

namespace tavro::image {

// RGBA float pixels, srcWidth × srcHeight -> dstWidth × dstHeight (either direction).
void resampleBox(const float* src, std::uint32_t srcWidth, std::uint32_t srcHeight, float* dst,
                 std::uint32_t dstWidth, std::uint32_t dstHeight);

// A copy of image whose slices carry mipLevels levels (0 = the full chain, more than the
// full chain is clamped to it), each made from the level above; level 0 is kept as it is.
// Block-compressed images are decoded, filtered and compressed again in their own format.
// Fails for formats that cannot be read or written.
ImageResult withMips(const ImageData& image, std::uint32_t mipLevels = 0);

// The full chain added to a one-level R8G8B8A8 / B8G8R8A8 image in its own storage (no copy
// of level 0; no new allocation when its bytes have room for the chain, as pictures read
// from files do). False, the image untouched, for any other image: use withMips.
bool addFullMipChainInPlace(ImageData& image);

// When the larger side exceeds maxDimension, a one-level copy scaled to fit keeping the
// aspect ratio (each side at least 1); otherwise a copy. Uncompressed formats only.
ImageResult scaleToFit(const ImageData& image, std::uint32_t maxDimension);

}  // namespace tavro::image
