/*
 * Reads just enough of a picture file's header to learn its claimed size and how wide each decoded
 * pixel will be, then weighs that claim against the file before anything is decoded. pictureKindOf
 * picks the reader from the leading bytes. checkPictureSize then sends the data to a claim
 * function for that kind: hand-parsed for BMP, run-length BMP, TGA and PNM, and stb_image's info
 * query for the rest. The BMP, TGA and PNM claims may also set an error text when the pixel data
 * runs past the end of the file. A truncation error comes first, then the pixel-count cap, then
 * the decoded-size budget measured against the file size.
 */
#include "image/picture_size_check.hpp"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <optional>

#include "image/anymap_file.hpp"
#include "image/rle_bitmap.hpp"

namespace tavro::image {
namespace {

// Little-endian 16-bit read; the caller keeps at + 1 inside the span, since span indexing is not
// bounds-checked.
std::uint32_t read16(std::span<const std::uint8_t> d, std::size_t at) { return d[at] | d[at + 1] << 8; }

// Little-endian 32-bit read. The top byte is widened to uint32 before the shift by 24, so a byte
// of 0x80 or more does not shift into the sign bit of an int.
std::uint32_t read32(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24;
}

bool startsWith(std::span<const std::uint8_t> data, const char* magic, std::size_t length) {
    return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

// What the header says: the size, and how many bytes per pixel the decoded picture takes.
struct Claim {
    std::uint64_t width = 0, height = 0;
    // Defaults to 4 bytes, one RGBA8 pixel. 16-bit pictures claim 8 and HDR claims 16.
    std::uint64_t decodedBytesPerPixel = 4;
};

std::string truncatedText(const char* kind, std::uint64_t needed, std::size_t size) {
    return std::string(kind) + " pixel data is truncated: the header calls for " + std::to_string(needed) +
           " bytes, the file has " + std::to_string(size);
}

// BMP without run-length coding: rows padded to 4 bytes, the last one read without its padding.
std::optional<Claim> bitmapClaim(std::span<const std::uint8_t> data, std::string& error) {
    // 26 bytes reach the 16-bit bit count at offset 24 of the short header.
    if (data.size() < 26) return std::nullopt;
    const std::uint32_t pixelOffset = read32(data, 10), headerSize = read32(data, 14);
    std::int64_t width, height;
    std::uint32_t bits, compression = 0;
    // A 12-byte header has 16-bit width and height and no compression field. Any other size is
    // read as the longer header, whose width and height are signed 32-bit and which needs 54
    // bytes.
    if (headerSize == 12) {
        width = read16(data, 18);
        height = read16(data, 20);
        bits = read16(data, 24);
    } else {
        if (data.size() < 54) return std::nullopt;
        width = static_cast<std::int32_t>(read32(data, 18));
        height = static_cast<std::int32_t>(read32(data, 22));
        bits = read16(data, 28);
        compression = read32(data, 30);
    }
    if (height < 0) height = -height;  // rows stored top-down
    if (width <= 0 || height <= 0 || bits == 0 || bits > 32) return std::nullopt;
    Claim claim{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
    // Codes 0, 3 and 6 keep raw pixel rows, so their byte count can be checked. Any other code is
    // judged by its size alone.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        // Example: width 3 at 24 bits gives rowBytes (72 + 7) / 8 = 9 and stride (72 + 31) / 32 *
        // 4 = 12, so at height 2 the file needs pixelOffset + 12 + 9 bytes.
        const std::uint64_t rowBytes = (claim.width * bits + 7) / 8, stride = (claim.width * bits + 31) / 32 * 4;
        const std::uint64_t needed = std::uint64_t{pixelOffset} + stride * (claim.height - 1) + rowBytes;
        if (needed > data.size()) error = truncatedText("BMP", needed, data.size());
    }
    return claim;
}

// TGA: plain pixels must all be in the file; run-length packets are walked to their end.
std::optional<Claim> targaClaim(std::span<const std::uint8_t> data, std::string& error) {
    if (data.size() < 18) return std::nullopt;
    const std::uint32_t idLength = data[0], colourMapped = data[1], type = data[2];
    const std::uint32_t paletteStart = read16(data, 3), paletteLength = read16(data, 5), paletteBits = data[7];
    Claim claim{read16(data, 12), read16(data, 14)};
    const std::uint32_t bits = data[16];
    if (claim.width == 0 || claim.height == 0 || bits == 0) return std::nullopt;
    // Where stb_image starts reading pixels: after the id, then (with a palette) after
    // paletteStart skipped bytes and the palette itself.
    std::uint64_t at = 18 + idLength;
    if (colourMapped != 0) at += paletteStart + std::uint64_t{paletteLength} * ((paletteBits + 7) / 8);
    const std::uint64_t pixelBytes = (bits + 7) / 8, pixels = claim.width * claim.height;
    // Types below 8 store plain pixels; 9, 10 and 11 are their run-length forms.
    if (type < 8) {
        const std::uint64_t needed = at + pixels * pixelBytes;
        if (needed > data.size()) error = truncatedText("TGA", needed, data.size());
        return claim;
    }
    std::uint64_t decoded = 0;
    while (decoded < pixels) {
        if (at >= data.size()) {
            error = "TGA run-length data ends after " + std::to_string(decoded) + " of its " + std::to_string(pixels) +
                    " pixels";
            return claim;
        }
        const std::uint8_t packet = data[at++];
        // The low seven bits hold count - 1. With the top bit set, one pixel value follows and is
        // repeated; otherwise count raw pixels follow. Example: 0x83 covers 4 pixels with one
        // value, and 0x03 covers 4 pixels with four values.
        const std::uint64_t count = (packet & 0x7Fu) + 1;
        at += packet & 0x80 ? pixelBytes : count * pixelBytes;
        // Tested after the whole packet is skipped, so a packet cut short gets its own message,
        // apart from data that ends between packets.
        if (at > data.size()) {
            error = "TGA run-length data ends inside a packet after " + std::to_string(decoded) + " of its " +
                    std::to_string(pixels) + " pixels";
            return claim;
        }
        // The last packet may cover more pixels than remain; decoded then passes pixels and the
        // loop ends.
        decoded += count;
    }
    return claim;
}

std::optional<Claim> anymapClaim(std::span<const std::uint8_t> data, std::string& error) {
    std::optional<AnymapHeader> header = readAnymapHeader(data);
    if (!header) return std::nullopt;
    // 16-bit samples decode to 8 bytes a pixel, all others to 4.
    Claim claim{header->width, header->height, header->sampleBytes() == 2 ? 8u : 4u};
    // Counts every stored sample: channels times sample width per pixel, starting after the
    // header.
    const std::uint64_t needed = header->pixelOffset + claim.width * claim.height * header->channels * header->sampleBytes();
    if (needed > data.size()) error = truncatedText("PNM", needed, data.size());
    return claim;
}

std::optional<Claim> stbClaim(std::span<const std::uint8_t> data, PictureKind kind) {
    // stb_image takes an int length, so larger files get no claim, and checkPictureSize then
    // returns empty.
    if (data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const auto length = static_cast<int>(data.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), length, &w, &h, &channels) || w <= 0 || h <= 0) return std::nullopt;
    Claim claim{static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)};
    // HDR decodes to four 32-bit floats a pixel; a 16-bit file decodes to four 16-bit channels.
    if (kind == PictureKind::Hdr) {
        claim.decodedBytesPerPixel = 16;
    } else if (stbi_is_16_bit_from_memory(data.data(), length)) {
        claim.decodedBytesPerPixel = 8;
    }
    return claim;
}

std::optional<Claim> rleBitmapClaim(std::span<const std::uint8_t> data) {
    // Signed 32-bit width and height at the long BMP header's offsets. A negative height gives no
    // claim here, unlike in bitmapClaim.
    const auto width = static_cast<std::int32_t>(read32(data, 18)), height = static_cast<std::int32_t>(read32(data, 22));
    if (width <= 0 || height <= 0) return std::nullopt;
    return Claim{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
}

}  // namespace

PictureKind pictureKindOf(std::span<const std::uint8_t> data) {
    if (startsWith(data, "\xFF\xD8", 2)) return PictureKind::Jpeg;
    if (startsWith(data, "\x89PNG\r\n\x1A\n", 8)) return PictureKind::Png;
    if (startsWith(data, "GIF8", 4)) return PictureKind::Gif;
    if (startsWith(data, "BM", 2)) return isRleBitmap(data) ? PictureKind::RleBmp : PictureKind::Bmp;
    if (startsWith(data, "8BPS", 4)) return PictureKind::Psd;
    if (startsWith(data, "\x53\x80\xF6\x34", 4)) return PictureKind::Pic;
    if (startsWith(data, "P5", 2) || startsWith(data, "P6", 2)) return PictureKind::Pnm;
    if (startsWith(data, "#?RADIANCE\n", 11) || startsWith(data, "#?RGBE\n", 7)) return PictureKind::Hdr;
    // TGA has no signature, so it is tested last: a colour-map flag of 0 or 1 and one of the six
    // image types.
    if (data.size() >= 18 && data[1] <= 1) {
        const std::uint8_t type = data[2];
        if (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) return PictureKind::Tga;
    }
    return PictureKind::Unknown;
}

std::string checkPictureSize(std::span<const std::uint8_t> data) {
    const PictureKind kind = pictureKindOf(data);
    std::string error;
    std::optional<Claim> claim;
    switch (kind) {
    case PictureKind::Bmp: claim = bitmapClaim(data, error); break;
    case PictureKind::RleBmp: claim = rleBitmapClaim(data); break;
    case PictureKind::Tga: claim = targaClaim(data, error); break;
    case PictureKind::Pnm: claim = anymapClaim(data, error); break;
    // Data of no known kind passes with no verdict.
    case PictureKind::Unknown: return {};
    default: claim = stbClaim(data, kind); break;
    }
    if (!claim) return {};  // the decoder says what is wrong with the header
    // Truncation is reported ahead of the size limits, which are weighed only once all the bytes
    // are present.
    if (!error.empty()) return error;
    const std::uint64_t pixels = claim->width * claim->height;
    const std::string size = std::to_string(claim->width) + " x " + std::to_string(claim->height);
    if (pixels > pictureMaxPixels) {
        return "picture of " + size + " pixels has more than the " + std::to_string(pictureMaxPixels) +
               " pixels a picture may have";
    }
    const std::uint64_t decoded = pixels * claim->decodedBytesPerPixel;
    // Example: a 16,384² RGBA8 picture decodes to 1 GiB, over the 64 MiB floor, and 1 GiB / 64 =
    // 16 MiB. A 10,000,000-byte file is refused, while a 20 MB file passes.
    if (decoded > pictureBudgetFloorBytes && decoded / pictureBudgetBytesPerFileByte > data.size()) {
        // decoded >> 20 gives whole MiB, rounded down.
        return "picture of " + size + " pixels would decode to " + std::to_string(decoded >> 20) +
               " MiB from a file of " + std::to_string(data.size()) + " bytes, more than " +
               std::to_string(pictureBudgetBytesPerFileByte) + " times the size of the file";
    }
    return {};
}

}  // namespace tavro::image
