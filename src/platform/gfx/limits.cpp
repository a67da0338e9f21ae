/*
 * Computes the bytes a 2D texture's whole level chain and slices take, using multiplication and
 * addition that saturate at the 64-bit maximum instead of wrapping, so a check against the limits
 * never sees a small wrapped size.
 */
#include "platform/gfx/limits.hpp"

#include <limits>

#include "platform/gfx/format.hpp"

namespace tavro::gfx::limit {
namespace {

// Saturates instead of wrapping: anything this large is refused anyway.
std::uint64_t product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? std::numeric_limits<std::uint64_t>::max() : result;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    return __builtin_add_overflow(a, b, &result) ? std::numeric_limits<std::uint64_t>::max() : result;
}

}  // namespace

std::uint64_t textureBytes(const Texture2DDesc& desc) {
    const FormatDescription* info = describeFormat(desc.format);
    if (!info) return 0;
    // Zero sides count as 1, and 0 mip levels means the full chain, which the loop ends at its
    // first 1x1 level: for example, 4x1 at 4 bytes per texel gives 16 + 8 + 4 = 28.
    const std::uint64_t width = desc.width ? desc.width : 1, height = desc.height ? desc.height : 1;
    const std::uint32_t levels = desc.mipLevels ? desc.mipLevels : 32;
    std::uint64_t total = 0;
    for (std::uint32_t mip = 0; mip < levels && mip < 32; ++mip) {
        const std::uint64_t w = width >> mip ? width >> mip : 1, h = height >> mip ? height >> mip : 1;
        // Compressed formats count 4x4 blocks, so a 10x6 level of 16-byte blocks is 3 blocks per
        // row times 2 block rows, or 96 bytes.
        const std::uint64_t row = info->compressed() ? (w + 3) / 4 * info->bytesPerElement() : w * info->bytesPerElement();
        const std::uint64_t rows = info->compressed() ? (h + 3) / 4 : h;
        total = sum(total, product(row, rows));
        if (w == 1 && h == 1) break;
    }
    return product(total, desc.arraySize ? desc.arraySize : 1);
}

}  // namespace tavro::gfx::limit
