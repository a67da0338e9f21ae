#pragma once
// A picture on the CPU side: what a file holds, what a GPU image is filled from and what it
// is saved from. Every subresource (mip × slice) is kept in the order Direct3D numbers them
// (subresource = mip + slice × mipLevels), tightly packed: slice 0 mips 0..M-1, then slice 1,
// and so on. Rows have no padding; for block-compressed formats a "row" is a row of 4x4 blocks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavro::image {

// Largest width or height an image may have, and most array slices (D3D11 limits).
inline constexpr std::uint32_t maxImageDimension = 16384;
inline constexpr std::uint32_t maxArraySlices = 2048;

// Bytes of one row of pixels (of 4x4 blocks when compressed); 0 for an unknown format.
std::uint64_t rowPitch(std::uint32_t format, std::uint32_t width);
// Number of rows of rowPitch bytes a surface of this height has (height / 4 rounded up when compressed).
std::uint32_t rowCount(std::uint32_t format, std::uint32_t height);
// Bytes of one surface (one mip of one slice).
std::uint64_t surfaceSize(std::uint32_t format, std::uint32_t width, std::uint32_t height);
// Levels of a full mip chain down to 1 × 1: floor(log2(max(width, height))) + 1.
std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height);
// Size of a mip level: the top size shifted right by the level, at least 1.
constexpr std::uint32_t mipSize(std::uint32_t size, std::uint32_t mip) {
    return mip >= 32 || (size >> mip) == 0 ? 1 : size >> mip;
}

struct ImageData {
    std::uint32_t format = 0;  // DXGI number
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipLevels = 1;
    std::uint32_t arraySize = 1;  // slices; a cube map has 6 per cube
    bool cube = false;
    std::vector<std::uint8_t> bytes;

    // A zero-filled image. The caller keeps the sizes valid: a known format, width and height
    // 1..maxImageDimension, mipLevels 1..fullMipCount (0 means the full chain), arraySize >= 1.
    static ImageData allocate(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                              std::uint32_t mipLevels = 1, std::uint32_t arraySize = 1, bool cube = false);

    std::uint32_t subresourceCount() const { return mipLevels * arraySize; }
    std::uint32_t mipWidth(std::uint32_t mip) const { return mipSize(width, mip); }
    std::uint32_t mipHeight(std::uint32_t mip) const { return mipSize(height, mip); }
    std::size_t rowPitch(std::uint32_t mip) const;
    std::size_t surfaceSize(std::uint32_t mip) const;
    // Bytes of all mips of one slice.
    std::size_t sliceChainSize() const;
    // Total bytes the sizes call for; bytes.size() equals it in a well-formed image.
    std::size_t totalSize() const;

    std::size_t subresourceOffset(std::uint32_t mip, std::uint32_t slice) const;
    std::span<std::uint8_t> subresource(std::uint32_t mip, std::uint32_t slice);
    std::span<const std::uint8_t> subresource(std::uint32_t mip, std::uint32_t slice) const;
};

// What a reader gives: the image, or the reason the data is not one (error not empty).
// Readers never stop the program; the caller turns an error into its own message.
struct ImageResult {
    ImageData image;
    std::string error;

    bool ok() const { return error.empty(); }
    static ImageResult failure(std::string text) {
        ImageResult result;
        result.error = std::move(text);
        return result;
    }
};

}  // namespace tavro::image
