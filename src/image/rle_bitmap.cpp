/*
 * Decodes BMP files whose pixels are RLE8 or RLE4 runs into palette indices, then expands them to
 * RGBA rows through the palette. readRleBitmap calls isRleBitmap first, so every header field it
 * reads afterwards lies inside the first 54 bytes. The decoder keeps a cursor into the data and an
 * (x, y) position counted from the bottom row. It writes indices through one bounds-checked
 * lambda, then flips the rows while looking up the palette.
 */
#include "image/rle_bitmap.hpp"

#include <cstring>
#include <vector>

#include "image/image_format.hpp"

namespace tavro::image {
namespace {

constexpr std::uint32_t compressionRle8 = 1, compressionRle4 = 2;

// memcpy lets a field be read at any offset, aligned or not.
std::uint32_t read32(std::span<const std::uint8_t> d, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}

std::uint16_t read16(std::span<const std::uint8_t> d, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, d.data() + at, 2);
    return v;
}

}  // namespace

bool isRleBitmap(std::span<const std::uint8_t> data) {
    // The 54 bytes hold the 14-byte file header and a 40-byte info header, whose size field at
    // offset 14 must be at least 40. Bits per pixel sit at offset 28 and compression at 30.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M' || read32(data, 14) < 40) return false;
    std::uint32_t compression = read32(data, 30);
    std::uint16_t bits = read16(data, 28);
    return (compression == compressionRle8 && bits == 8) || (compression == compressionRle4 && bits == 4);
}

ImageResult readRleBitmap(std::span<const std::uint8_t> data) {
    if (!isRleBitmap(data)) return ImageResult::failure("not a run-length encoded BMP file");
    std::uint32_t pixelOffset = read32(data, 10);
    std::uint32_t infoSize = read32(data, 14);
    auto width = static_cast<std::int32_t>(read32(data, 18));
    auto height = static_cast<std::int32_t>(read32(data, 22));  // RLE bitmaps are always bottom-up
    bool rle4 = read32(data, 30) == compressionRle4;
    std::uint32_t colours = read32(data, 46);
    std::uint32_t maxColours = rle4 ? 16 : 256;
    // A colour count of 0, or one larger than the bit depth allows, means the full palette: 16
    // entries for RLE4, 256 for RLE8.
    if (colours == 0 || colours > maxColours) colours = maxColours;
    // Only a positive height is accepted, so only bottom-up files are read.
    if (width <= 0 || height <= 0 || width > static_cast<std::int32_t>(maxImageDimension) ||
        height > static_cast<std::int32_t>(maxImageDimension)) {
        return ImageResult::failure("BMP size is out of range");
    }
    // The palette follows the info header. The sum is taken in 64 bits so a huge infoSize cannot
    // wrap.
    std::uint64_t paletteEnd = 14ull + infoSize + 4ull * colours;
    if (paletteEnd > data.size()) return ImageResult::failure("BMP palette runs past the end of the file");
    if (pixelOffset >= data.size()) return ImageResult::failure("BMP pixel data starts past the end of the file");

    auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    std::uint8_t palette[256][4] = {};
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = data.data() + 14 + infoSize + 4 * i;
        // Palette entries are stored blue, green, red; they are reordered to R, G, B and given
        // alpha 255.
        palette[i][0] = entry[2];
        palette[i][1] = entry[1];
        palette[i][2] = entry[0];
        palette[i][3] = 255;
    }
    // Zero-filled, so pixels that no run reaches take index 0.
    std::vector<std::uint8_t> indices(std::size_t{w} * h, 0);
    std::uint32_t x = 0, y = 0;  // y counts rows from the bottom
    std::size_t at = pixelOffset;
    auto put = [&](std::uint8_t index) {
        // Indices past the right edge or the top row are dropped, but x still advances.
        if (x < w && y < h) indices[std::size_t{y} * w + x] = index;
        ++x;
    };
    while (true) {
        if (at + 2 > data.size()) return ImageResult::failure("BMP pixel data ends before its end-of-bitmap mark");
        std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of one index, or two alternating nibbles
            // In RLE4 the high nibble comes first: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
            for (std::uint32_t i = 0; i < count; ++i) put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (at + 2 > data.size()) return ImageResult::failure("BMP pixel data ends inside a move");
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // value literal indices, padded to a 16-bit boundary
            // RLE4 packs two indices per byte, and the run is padded to an even byte count: 5
            // indices take 3 bytes plus 1 pad, 4 in all.
            std::size_t bytes = rle4 ? (value + 1u) / 2u : value;
            if (at + bytes > data.size()) return ImageResult::failure("BMP pixel data ends inside a literal run");
            for (std::uint32_t i = 0; i < value; ++i) {
                put(rle4 ? (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 15) : data[at + i]);
            }
            at += bytes + (bytes & 1);
        }
        // y equal to h is allowed, so an end-of-line after the top row passes; only going further
        // up fails.
        if (y > h) return ImageResult::failure("BMP runs go past the top of the picture");
    }
    ImageResult result;
    result.image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, w, h);
    for (std::uint32_t row = 0; row < h; ++row) {
        // Stored row 0 is the bottom, so output row 0 takes index row h − 1.
        const std::uint8_t* src = &indices[std::size_t{h - 1 - row} * w];
        std::uint8_t* dst = &result.image.bytes[std::size_t{row} * w * 4];
        for (std::uint32_t col = 0; col < w; ++col) std::memcpy(dst + col * 4, palette[src[col]], 4);
    }
    return result;
}

}  // namespace tavro::image
