/*
 * Parses the header of binary PGM and PPM files and converts their 16-bit samples to 8-bit RGBA.
 * The header reader walks the bytes with a cursor that yields -1 past the end, so a short header
 * ends a number instead of reading out of range. The 16-bit reader takes the header's pixel
 * offset, sample width and channel count, checks the dimension limit and the data length, and then
 * scales each big-endian sample.
 */
#include "image/anymap_file.hpp"

#include "image/image_format.hpp"

namespace tavro::image {

std::optional<AnymapHeader> readAnymapHeader(std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return std::nullopt;
    std::size_t at = 2;
    auto next = [&]() -> int { return at < data.size() ? data[at++] : -1; };
    // White space here is a space or any byte from tab through carriage return.
    auto isSpace = [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int c = next();
    auto skipSpaceAndComments = [&] {
        while (true) {
            while (isSpace(c)) c = next();
            // A comment runs from '#' to the end of its line; the outer loop repeats, so several
            // comment lines in a row are all skipped.
            if (c != '#') return;
            while (c >= 0 && c != '\n' && c != '\r') c = next();
        }
    };
    auto number = [&]() {
        std::uint64_t value = 0;
        // The cap at 2^40 keeps value * 10 within 64 bits; any digits after the cap stay unread.
        while (c >= '0' && c <= '9' && value < (std::uint64_t{1} << 40)) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            c = next();
        }
        return value;
    };
    AnymapHeader header;
    skipSpaceAndComments();
    header.width = number();
    skipSpaceAndComments();
    header.height = number();
    skipSpaceAndComments();
    const std::uint64_t largest = number();
    // A missing number reads as 0 and is rejected here, as is any largest value above 65535.
    if (header.width == 0 || header.height == 0 || largest == 0 || largest > 65535) return std::nullopt;
    header.largest = static_cast<std::uint32_t>(largest);
    header.channels = data[1] == '6' ? 3 : 1;
    header.pixelOffset = at;  // the byte after the largest value was read as its end
    return header;
}

ImageResult readSixteenBitAnymap(std::span<const std::uint8_t> data) {
    std::optional<AnymapHeader> header = readAnymapHeader(data);
    if (!header || header->sampleBytes() != 2) return ImageResult::failure("not a 16-bit PGM / PPM file");
    if (header->width > maxImageDimension || header->height > maxImageDimension) {
        return ImageResult::failure("PGM / PPM size is out of range");
    }
    // Both sizes are at most maxImageDimension after the check above; a 4 x 2 P6 file needs 4 * 2
    // * 3 * 2 = 48 bytes after pixelOffset.
    const std::size_t count = header->width * header->height, n = header->channels;
    if (header->pixelOffset + count * n * 2 > data.size()) return ImageResult::failure("PGM / PPM pixel data is truncated");
    ImageResult result;
    result.image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, static_cast<std::uint32_t>(header->width),
                                       static_cast<std::uint32_t>(header->height));
    const std::uint8_t* in = data.data() + header->pixelOffset;
    std::uint8_t* out = result.image.bytes.data();
    const std::uint32_t largest = header->largest;
    auto sample = [&](std::size_t i) {
        std::uint32_t v = std::uint32_t{in[2 * i]} << 8 | in[2 * i + 1];
        // Samples above the declared largest value are clamped, so they cannot scale past 255.
        if (v > largest) v = largest;
        // Rounds to the nearest value: with largest 1000, a sample of 500 gives (127500 + 500) /
        // 1000 = 128.
        return static_cast<std::uint8_t>((v * 255 + largest / 2) / largest);
    };
    for (std::size_t i = 0; i < count; ++i, in += 2 * n, out += 4) {
        out[0] = sample(0);
        // For grey (n == 1), all three colour channels read sample 0.
        out[1] = sample(n == 3 ? 1 : 0);
        out[2] = sample(n == 3 ? 2 : 0);
        out[3] = 255;
    }
    return result;
}

}  // namespace tavro::image
