/*
 * Builds mip levels and scaled copies with one box filter. boxTaps turns a source and destination
 * size into per-pixel lists of source indices and weights, and resampleBox applies them along rows
 * and then along columns on RGBA floats. withMips and addFullMipChainInPlace send R8G8B8A8 and
 * B8G8R8A8 images down byte paths: integer means where sides halve exactly, resampling otherwise.
 * Other formats are decoded to floats, filtered, and written or block-encoded level by level.
 * scaleToFit uses the same filter to shrink a single level.
 */
#include "image/mip_generation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "image/block_encoding.hpp"
#include "image/image_format.hpp"
#include "image/pixel_conversion.hpp"

namespace tavro::image {
namespace {

// One source pixel index and the share of a destination pixel it supplies.
struct Tap {
    std::uint32_t index;
    float weight;
};

// For each destination pixel, the source pixels it covers and their normalised weights.
void boxTaps(std::uint32_t srcSize, std::uint32_t dstSize, std::vector<std::uint32_t>& first,
             std::vector<Tap>& taps) {
    // first has dstSize + 1 entries, so the taps of destination d run from first[d] to first[d +
    // 1]. Five source pixels into 2 give scale 2.5: taps 0, 1, 2 with weights 0.4, 0.4, 0.2, then
    // taps 2, 3, 4 with 0.2, 0.4, 0.4, so first is 0, 3, 6.
    first.assign(dstSize + 1, 0);
    taps.clear();
    double scale = static_cast<double>(srcSize) / dstSize;
    for (std::uint32_t d = 0; d < dstSize; ++d) {
        double begin = d * scale, end = (d + 1) * scale;
        first[d] = static_cast<std::uint32_t>(taps.size());
        auto s = static_cast<std::uint32_t>(begin);
        for (; s < srcSize && s < end; ++s) {
            double covered = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
            // Slivers left by rounding in begin and end are dropped. Each weight is coverage
            // divided by scale, so the weights of one destination pixel add up to 1.
            if (covered > 1e-9) taps.push_back({s, static_cast<float>(covered / scale)});
        }
    }
    first[dstSize] = static_cast<std::uint32_t>(taps.size());
}

// Four 8-bit channels where each channel's number is its value / 255: the formats picture
// files load as, filtered in bytes.
bool isFourByteUNorm(std::uint32_t format) {
    return format == dxgi::R8G8B8A8_UNorm || format == dxgi::B8G8R8A8_UNorm;
}

// The next level of a four-byte image whose sides halve exactly (or stay 1): each pixel the
// rounded mean of its 2 x 2 sources, a side of 1 counting its one pixel twice. Integer
// arithmetic keeps a full chain of a 16,384² picture to about a second and no more memory
// than the chain itself.
void halveFourByte(const std::uint8_t* src, std::uint32_t srcWidth, std::uint32_t srcHeight, std::uint8_t* dst,
                   std::uint32_t dstWidth, std::uint32_t dstHeight) {
    // A side of 1 gets a step of 0, so left and right (or top and bottom) are the same pixel and
    // it counts twice.
    const std::size_t stepX = srcWidth > 1 ? 4 : 0, srcPitch = std::size_t{srcWidth} * 4;
    const std::size_t stepY = srcHeight > 1 ? srcPitch : 0;
    for (std::uint32_t y = 0; y < dstHeight; ++y) {
        const std::uint8_t* top = src + (stepY != 0 ? 2 * std::size_t{y} : 0) * srcPitch;
        const std::uint8_t* bottom = top + stepY;
        std::uint8_t* out = dst + std::size_t{y} * dstWidth * 4;
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
            const std::size_t left = stepX != 0 ? std::size_t{x} * 8 : 0, right = left + stepX;
            for (std::size_t c = 0; c < 4; ++c) {
                const std::uint32_t sum = top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c];
                // Adding 2 before dividing by 4 rounds half up: 10, 11, 12 and 13 sum to 46 and
                // give 12.
                out[x * 4 + c] = static_cast<std::uint8_t>((sum + 2) >> 2);
            }
        }
    }
}

bool halvesExactly(std::uint32_t srcSize, std::uint32_t dstSize) {
    // A side of 1 can only stay 1. Any other side halves exactly only when it is twice the next,
    // so 6 to 3 takes halveFourByte and 5 to 2 takes resampleFourByte.
    return srcSize == 1 ? dstSize == 1 : srcSize == dstSize * 2;
}

// The next level of a four-byte image whose sides do not halve exactly, byte for byte what
// reading its pixels as floats, resampleBox and writing them back give: each channel read as
// byte / 255, the taps summed in the same order from zero, and written rounded from double.
// Channels are filtered alike, so they are taken in byte order whatever the format's order.
void resampleFourByte(const std::uint8_t* src, std::uint32_t srcWidth, std::uint32_t srcHeight, std::uint8_t* dst,
                      std::uint32_t dstWidth, std::uint32_t dstHeight) {
    // The table of byte / 255 values is built once and shared by all calls.
    static const auto unit = [] {
        std::array<float, 256> values{};
        for (std::uint32_t u = 0; u < 256; ++u) values[u] = static_cast<float>(u) / 255.0f;
        return values;
    }();
    std::vector<std::uint32_t> firstX, firstY;
    std::vector<Tap> tapsX, tapsY;
    boxTaps(srcWidth, dstWidth, firstX, tapsX);
    boxTaps(srcHeight, dstHeight, firstY, tapsY);
    // The horizontal pass writes a dstWidth × srcHeight float buffer. Each entry is written once
    // from a sum that starts at zero.
    std::vector<float> rows(std::size_t{dstWidth} * srcHeight * 4);
    for (std::uint32_t y = 0; y < srcHeight; ++y) {
        const std::uint8_t* srcRow = src + std::size_t{y} * srcWidth * 4;
        float* outRow = rows.data() + std::size_t{y} * dstWidth * 4;
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (std::uint32_t t = firstX[x]; t < firstX[x + 1]; ++t) {
                const std::uint8_t* pixel = srcRow + std::size_t{tapsX[t].index} * 4;
                for (int c = 0; c < 4; ++c) sum[c] += unit[pixel[c]] * tapsX[t].weight;
            }
            for (int c = 0; c < 4; ++c) outRow[x * 4 + c] = sum[c];
        }
    }
    const std::size_t rowFloats = std::size_t{dstWidth} * 4;
    std::vector<float> sums(rowFloats);
    for (std::uint32_t y = 0; y < dstHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::uint32_t t = firstY[y]; t < firstY[y + 1]; ++t) {
            const float* inRow = rows.data() + std::size_t{tapsY[t].index} * rowFloats;
            for (std::size_t i = 0; i < rowFloats; ++i) sums[i] += inRow[i] * tapsY[t].weight;
        }
        std::uint8_t* outRow = dst + std::size_t{y} * rowFloats;
        for (std::size_t i = 0; i < rowFloats; ++i) {
            const double v = sums[i];
            // The sum is clamped to 0..1 and rounded half up: 0.5 gives 127.5 + 0.5, floored to
            // 128.
            outRow[i] = static_cast<std::uint8_t>(std::floor((v > 0 ? (v < 1 ? v : 1) : 0) * 255.0 + 0.5));
        }
    }
}

// A full chain for a four-byte image, each level made from the bytes of the one above.
void fourByteChain(ImageData& image, std::uint32_t slice) {
    // Levels are made in order because each one reads the level written just before it.
    for (std::uint32_t mip = 1; mip < image.mipLevels; ++mip) {
        const std::uint32_t sw = image.mipWidth(mip - 1), sh = image.mipHeight(mip - 1);
        const std::uint32_t w = image.mipWidth(mip), h = image.mipHeight(mip);
        std::span<std::uint8_t> out = image.subresource(mip, slice);
        const std::uint8_t* upper = image.subresource(mip - 1, slice).data();
        // Both sides must halve exactly for the integer path; otherwise the whole level goes
        // through the float resample.
        if (halvesExactly(sw, w) && halvesExactly(sh, h)) {
            halveFourByte(upper, sw, sh, out.data(), w, h);
        } else {
            resampleFourByte(upper, sw, sh, out.data(), w, h);
        }
    }
}

}  // namespace

void resampleBox(const float* src, std::uint32_t srcWidth, std::uint32_t srcHeight, float* dst,
                 std::uint32_t dstWidth, std::uint32_t dstHeight) {
    std::vector<std::uint32_t> firstX, firstY;
    std::vector<Tap> tapsX, tapsY;
    boxTaps(srcWidth, dstWidth, firstX, tapsX);
    boxTaps(srcHeight, dstHeight, firstY, tapsY);
    // Horizontal pass into a dstWidth × srcHeight buffer, then vertical.
    std::vector<float> rows(std::size_t{dstWidth} * srcHeight * 4, 0.0f);
    for (std::uint32_t y = 0; y < srcHeight; ++y) {
        const float* srcRow = src + std::size_t{y} * srcWidth * 4;
        float* outRow = rows.data() + std::size_t{y} * dstWidth * 4;
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
            for (std::uint32_t t = firstX[x]; t < firstX[x + 1]; ++t) {
                for (int c = 0; c < 4; ++c) outRow[x * 4 + c] += srcRow[tapsX[t].index * 4 + c] * tapsX[t].weight;
            }
        }
    }
    // dst is cleared because the vertical pass adds into it; rows is zero-filled above for the
    // same reason.
    std::fill(dst, dst + std::size_t{dstWidth} * dstHeight * 4, 0.0f);
    for (std::uint32_t y = 0; y < dstHeight; ++y) {
        float* outRow = dst + std::size_t{y} * dstWidth * 4;
        for (std::uint32_t t = firstY[y]; t < firstY[y + 1]; ++t) {
            const float* inRow = rows.data() + std::size_t{tapsY[t].index} * dstWidth * 4;
            for (std::size_t i = 0; i < std::size_t{dstWidth} * 4; ++i) outRow[i] += inRow[i] * tapsY[t].weight;
        }
    }
}

ImageResult withMips(const ImageData& image, std::uint32_t mipLevels) {
    std::uint32_t full = fullMipCount(image.width, image.height);
    // A mipLevels of 0, or one above the full count, gives the full count; 1 gives a copy of level
    // 0 alone.
    std::uint32_t levels = mipLevels == 0 || mipLevels > full ? full : mipLevels;
    bool compressed = isBlockCompressed(image.format);
    // Block formats need an encoder and other formats need pixel read and write access. Without it
    // nothing is allocated, and the failure names the format.
    bool writable = compressed ? canEncodeBlocks(image.format) : hasPixelAccess(image.format);
    if (!writable) {
        const FormatDescription* d = describeFormat(image.format);
        return ImageResult::failure(std::string("mips cannot be generated for format ") +
                                    (d != nullptr ? d->name : std::to_string(image.format)));
    }
    ImageResult result;
    result.image = ImageData::allocate(image.format, image.width, image.height, levels, image.arraySize, image.cube);
    std::vector<float> upper, lower;
    for (std::uint32_t slice = 0; slice < image.arraySize; ++slice) {
        std::span<const std::uint8_t> top = image.subresource(0, slice);
        // Level 0 is copied byte for byte, so generating mips never changes it.
        std::copy(top.begin(), top.end(), result.image.subresource(0, slice).begin());
        if (levels == 1) continue;
        // Four-byte images skip the float decode and are filtered from the bytes of the result's
        // own levels.
        if (isFourByteUNorm(image.format)) {
            fourByteChain(result.image, slice);
            continue;
        }
        // Each slice is decoded to floats once. Later levels come from the float level above
        // rather than from re-decoding encoded output, so block compression loss is not carried
        // into the next level.
        if (!decodeSurface(image, 0, slice, upper)) return ImageResult::failure("the top level could not be read");
        for (std::uint32_t mip = 1; mip < levels; ++mip) {
            std::uint32_t w = result.image.mipWidth(mip), h = result.image.mipHeight(mip);
            lower.resize(std::size_t{w} * h * 4);
            resampleBox(upper.data(), result.image.mipWidth(mip - 1), result.image.mipHeight(mip - 1), lower.data(), w,
                        h);
            std::span<std::uint8_t> out = result.image.subresource(mip, slice);
            if (compressed) {
                encodeBlocks(image.format, lower.data(), w, h, out);
            } else {
                writePixels(image.format, lower.data(), std::size_t{w} * h, out.data());
            }
            // The filtered floats become the source of the next level.
            upper.swap(lower);
        }
    }
    return result;
}

bool addFullMipChainInPlace(ImageData& image) {
    // Only a single-level, single-slice four-byte image whose bytes hold exactly that level
    // qualifies; anything else returns false before any change.
    if (!isFourByteUNorm(image.format) || image.mipLevels != 1 || image.arraySize != 1 ||
        image.bytes.size() != image.totalSize()) {
        return false;
    }
    // Raising mipLevels first makes totalSize cover the whole chain. The resize keeps level 0 at
    // the front and needs no new allocation when capacity was reserved beforehand, as readPicture
    // does.
    image.mipLevels = fullMipCount(image.width, image.height);
    image.bytes.resize(image.totalSize());
    fourByteChain(image, 0);
    return true;
}

ImageResult scaleToFit(const ImageData& image, std::uint32_t maxDimension) {
    std::uint32_t largest = std::max(image.width, image.height);
    // Within the limit the image is copied unchanged, even when it has several levels or slices.
    if (largest <= maxDimension) {
        ImageResult copy;
        copy.image = image;
        return copy;
    }
    if (!hasPixelAccess(image.format)) return ImageResult::failure("the picture is too large and cannot be scaled");
    double scale = static_cast<double>(maxDimension) / largest;
    // Both sides scale by the same factor and are rounded: 8000 × 2000 with a maximum of 4096
    // gives scale 0.512 and 4096 × 1024.
    auto w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(image.width * scale)));
    auto h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(image.height * scale)));
    // These clamps stop rounding from pushing a side past the limit, and the max with 1 above
    // stops a thin side from reaching 0.
    w = std::min(w, maxDimension);
    h = std::min(h, maxDimension);
    std::vector<float> src, dst(std::size_t{w} * h * 4);
    decodeSurface(image, 0, 0, src);
    // Only level 0 of slice 0 is read, and the result has one level.
    resampleBox(src.data(), image.width, image.height, dst.data(), w, h);
    ImageResult result;
    result.image = ImageData::allocate(image.format, w, h);
    writePixels(image.format, dst.data(), std::size_t{w} * h, result.image.bytes.data());
    return result;
}

}  // namespace tavro::image
