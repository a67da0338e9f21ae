/*
 * Size arithmetic for CPU-side images. A format's row pitch and row count give a surface size, and
 * ImageData sums surfaces over mips and slices to find where each subresource sits in its single
 * byte vector.
 */
#include "image/image_data.hpp"

#include <bit>

#include "image/image_format.hpp"

namespace tavro::image {

std::uint64_t rowPitch(std::uint32_t format, std::uint32_t width) {
    const FormatDescription* d = describeFormat(format);
    if (d == nullptr) return 0;
    // For compressed formats, bits are per 4x4 block, so the width rounds up to whole blocks.
    // Example: width 10 with 64-bit blocks gives 3 × 8 = 24 bytes.
    if (d->compressed()) return std::uint64_t{(width + 3u) / 4u} * (d->bits / 8u);
    // Bits are rounded up to whole bytes, using 64-bit arithmetic. Example: width 3 at 4 bits per
    // pixel is 12 bits, so 2 bytes.
    return (std::uint64_t{width} * d->bits + 7u) / 8u;
}

std::uint32_t rowCount(std::uint32_t format, std::uint32_t height) {
    return isBlockCompressed(format) ? (height + 3u) / 4u : height;
}

std::uint64_t surfaceSize(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
    return rowPitch(format, width) * rowCount(format, height);
}

std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height) {
    std::uint32_t largest = width > height ? width : height;
    // bit_width gives floor(log2) + 1. For example, 300 × 200 gives 9 levels, and 1 × 1 or 0 × 0
    // gives 1.
    return largest == 0 ? 1 : static_cast<std::uint32_t>(std::bit_width(largest));
}

ImageData ImageData::allocate(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                              std::uint32_t mipLevels, std::uint32_t arraySize, bool cube) {
    ImageData image;
    image.format = format;
    image.width = width;
    image.height = height;
    // 0 mip levels asks for the full chain, and 0 slices becomes 1.
    image.mipLevels = mipLevels == 0 ? fullMipCount(width, height) : mipLevels;
    image.arraySize = arraySize == 0 ? 1 : arraySize;
    image.cube = cube;
    image.bytes.assign(image.totalSize(), 0);
    return image;
}

std::size_t ImageData::rowPitch(std::uint32_t mip) const {
    return static_cast<std::size_t>(image::rowPitch(format, mipWidth(mip)));
}

std::size_t ImageData::surfaceSize(std::uint32_t mip) const {
    return static_cast<std::size_t>(image::surfaceSize(format, mipWidth(mip), mipHeight(mip)));
}

std::size_t ImageData::sliceChainSize() const {
    std::size_t size = 0;
    for (std::uint32_t mip = 0; mip < mipLevels; ++mip) size += surfaceSize(mip);
    return size;
}

std::size_t ImageData::totalSize() const { return sliceChainSize() * arraySize; }

std::size_t ImageData::subresourceOffset(std::uint32_t mip, std::uint32_t slice) const {
    // Example: 3 mips of a 4 × 4 format at 4 bytes per pixel are 64 + 16 + 4 = 84 bytes per slice,
    // so slice 1 mip 2 starts at 84 + 64 + 16 = 164.
    std::size_t offset = sliceChainSize() * slice;
    for (std::uint32_t m = 0; m < mip; ++m) offset += surfaceSize(m);
    return offset;
}

std::span<std::uint8_t> ImageData::subresource(std::uint32_t mip, std::uint32_t slice) {
    // Needs bytes to hold at least totalSize bytes, which allocate ensures.
    return std::span<std::uint8_t>(bytes).subspan(subresourceOffset(mip, slice), surfaceSize(mip));
}

std::span<const std::uint8_t> ImageData::subresource(std::uint32_t mip, std::uint32_t slice) const {
    return std::span<const std::uint8_t>(bytes).subspan(subresourceOffset(mip, slice), surfaceSize(mip));
}

}  // namespace tavro::image
