/*
 * Reads picture files into ImageData and writes them back through stb_image. readPicture first
 * runs checks on the raw bytes: PNG chunk checksums, JPEG Huffman tables, picture size and
 * Radiance scanlines. Only then does it decode: Radiance data to float RGBA, 16-bit anymaps and
 * run-length bitmaps through their own readers, everything else through stb to 8-bit RGBA.
 * unreadablePictureFormat names unsupported formats from their signatures. writePicture converts
 * any readable format to RGBA bytes and picks the container from the file extension.
 */
#include "image/picture_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "image/anymap_file.hpp"
#include "image/block_decoding.hpp"
#include "image/image_format.hpp"
#include "image/jpeg_tables.hpp"
#include "image/picture_size_check.hpp"
#include "image/pixel_conversion.hpp"
#include "image/rle_bitmap.hpp"

namespace tavro::image {
namespace {

// This deleter releases stb's buffers through stbi_image_free on every return path of readPicture.
struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};

std::string upperExtension(std::string_view path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory, so "dir.v2/file" has no extension.
    // Otherwise the extension keeps its dot and is upper-cased, ".png" becoming ".PNG".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

// width × height RGBA bytes from any readable format; empty when the format is not readable.
std::vector<std::uint8_t> toRgba8(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                  std::size_t rowPitch, const std::uint8_t* pixels) {
    std::size_t count = std::size_t{width} * height;
    std::vector<std::uint8_t> rgba(count * 4);
    // The byte formats are copied row by row, which drops any padding beyond width × 4 in
    // rowPitch. B8G8R8A8 then swaps bytes 0 and 2 of each pixel into RGBA order.
    if (format == dxgi::R8G8B8A8_UNorm || format == dxgi::B8G8R8A8_UNorm) {
        for (std::uint32_t y = 0; y < height; ++y) std::memcpy(&rgba[std::size_t{y} * width * 4], pixels + y * rowPitch, std::size_t{width} * 4);
        if (format == dxgi::B8G8R8A8_UNorm) {
            for (std::size_t i = 0; i < count; ++i) std::swap(rgba[i * 4], rgba[i * 4 + 2]);
        }
        return rgba;
    }
    std::vector<float> values(count * 4);
    if (isBlockCompressed(format)) {
        // rowPitch here is one row of 4 × 4 blocks, so a 10-pixel-high image copies 3 block rows.
        std::size_t blockRows = (height + 3) / 4;
        std::vector<std::uint8_t> packed(blockRows * rowPitch);
        std::memcpy(packed.data(), pixels, packed.size());
        if (!decodeBlocks(format, packed, width, height, values.data())) return {};
    } else if (hasPixelAccess(format)) {
        for (std::uint32_t y = 0; y < height; ++y) readPixels(format, pixels + y * rowPitch, width, &values[std::size_t{y} * width * 4]);
    } else {
        return {};
    }
    // Every other path ends in floats, which are written once as R8G8B8A8.
    writePixels(dxgi::R8G8B8A8_UNorm, values.data(), count, rgba.data());
    return rgba;
}

std::uint32_t readBigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // This is the reflected CRC-32 with the polynomial PNG uses; the table is built once,
            // on the first call.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// stb_image skips the checksums of PNG chunks; a file whose chunks are damaged is refused
// here, as other PNG readers refuse it, instead of showing whatever the damage decodes to.
std::string checkPngChunks(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Data without the PNG signature passes unchecked and is left to the other checks and readers.
    if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return {};
    std::size_t at = 8;
    while (at + 12 <= data.size()) {
        std::uint32_t length = readBigEndian32(data.data() + at);
        // The length is tested against the bytes left after the 12-byte chunk frame (length, type,
        // CRC), so no addition can overflow.
        if (length > data.size() - at - 12) return "PNG chunk runs past the end of the file";
        const std::uint8_t* type = data.data() + at + 4;
        // The checksum covers the 4 type bytes and the data, and is stored right after the data.
        if (crc32(type, length + 4) != readBigEndian32(type + 4 + length)) {
            return "PNG chunk '" + std::string(reinterpret_cast<const char*>(type), 4) + "' has a wrong checksum";
        }
        // Checking stops at IEND; bytes after it are not looked at.
        if (std::memcmp(type, "IEND", 4) == 0) return {};
        at += 12 + std::size_t{length};
    }
    return "PNG file ends before its IEND chunk";
}

// stb_image's Radiance reader never ends on a run of length 0, which is what a file cut
// short reads as: walk the scanlines first and refuse data that would not decode.
std::string checkRadianceData(std::span<const std::uint8_t> data) {
    std::size_t at = 0;
    auto readLine = [&](std::string& line) {
        line.clear();
        while (at < data.size() && data[at] != '\n') line.push_back(static_cast<char>(data[at++]));
        if (at >= data.size()) return false;
        ++at;
        return true;
    };
    std::string line;
    // Header lines are read up to the first empty one; a header that never ends within the data is
    // refused.
    do {
        if (!readLine(line)) return "Radiance header ends early";
    } while (!line.empty());
    int height = 0, width = 0;
    if (!readLine(line) || std::sscanf(line.c_str(), "-Y %d +X %d", &height, &width) != 2 || width <= 0 ||
        height <= 0) {
        // Only the "-Y height +X width" orientation with positive sides is walked; anything else
        // goes to stb unchecked.
        return {};  // stb reports what is wrong with it
    }
    const char* truncated = "Radiance pixel data is truncated";
    auto flatFits = [&](std::size_t from) {
        return std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) * 4 <= data.size() - from;
    };
    // Widths under 8, or from 32768 up, are stored flat at 4 bytes a pixel. The file must then
    // hold width × height × 4 bytes after the header: 4 × 2 needs 32.
    if (width < 8 || width >= 32768) return flatFits(at) ? std::string() : truncated;
    for (int row = 0; row < height; ++row) {
        if (at + 4 > data.size()) return truncated;
        // A row not starting with 2, 2 and a width below 32768 is read as flat data from here on,
        // with the same byte-count check.
        if (data[at] != 2 || data[at + 1] != 2 || (data[at + 2] & 0x80)) return flatFits(at) ? std::string() : truncated;
        // A row length that does not match the width is left for stb to reject.
        if ((data[at + 2] << 8 | data[at + 3]) != width) return {};
        at += 4;
        for (int channel = 0; channel < 4; ++channel) {
            for (int x = 0; x < width;) {
                if (at >= data.size()) return truncated;
                int count = data[at++];
                // A byte above 128 starts a run: 130 repeats the next single byte twice. A byte up
                // to 128 is followed by that many literal bytes.
                if (count > 128) {
                    count -= 128;
                    if (at >= data.size()) return truncated;
                    ++at;
                } else {
                    if (count == 0) return "Radiance pixel data has an empty run";
                    if (at + static_cast<std::size_t>(count) > data.size()) return truncated;
                    at += static_cast<std::size_t>(count);
                }
                // A run that goes past the end of the row is left for stb to report.
                if (count > width - x) return {};
                x += count;
            }
        }
    }
    return {};
}

}  // namespace

ImageResult readPicture(std::span<const std::uint8_t> data) {
    // stb takes the length as an int, so data over INT_MAX is refused before any cast.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return ImageResult::failure("empty or oversized picture file");
    // The byte checks run before stb sees the data, each returning its own message.
    if (std::string damage = checkPngChunks(data); !damage.empty()) return ImageResult::failure(damage);
    if (std::string damage = checkJpegHuffmanTables(data); !damage.empty()) return ImageResult::failure(damage);
    if (std::string refusal = checkPictureSize(data); !refusal.empty()) return ImageResult::failure(refusal);
    int w = 0, h = 0, channels = 0;
    auto length = static_cast<int>(data.size());
    ImageResult result;
    // Radiance data has its scanlines walked first, then is decoded as float RGBA into
    // R32G32B32A32_Float.
    if (stbi_is_hdr_from_memory(data.data(), length)) {
        if (std::string damage = checkRadianceData(data); !damage.empty()) return ImageResult::failure(damage);
        std::unique_ptr<float, StbFree> pixels(stbi_loadf_from_memory(data.data(), length, &w, &h, &channels, 4));
        if (!pixels) return ImageResult::failure(std::string("picture could not be decoded: ") + stbi_failure_reason());
        if (w <= 0 || h <= 0) return ImageResult::failure("picture has no pixels");
        result.image = ImageData::allocate(dxgi::R32G32B32A32_Float, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        std::memcpy(result.image.bytes.data(), pixels.get(), result.image.bytes.size());
        return result;
    }
    // Anymaps with 2-byte samples go to their own reader before stb's 8-bit load is tried.
    if (std::optional<AnymapHeader> anymap = readAnymapHeader(data); anymap && anymap->sampleBytes() == 2) {
        return readSixteenBitAnymap(data);
    }
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data.data(), length, &w, &h, &channels, 4));
    // The run-length bitmap reader is tried only when stb has failed on the data.
    if (!pixels && isRleBitmap(data)) return readRleBitmap(data);
    if (!pixels) return ImageResult::failure(std::string("picture could not be decoded: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0) return ImageResult::failure("picture has no pixels");
    // Copied straight from stb's buffer, with room for the mip chain LOAD IMAGE adds in place.
    ImageData& image = result.image;
    image.format = dxgi::R8G8B8A8_UNorm;
    image.width = static_cast<std::uint32_t>(w);
    image.height = static_cast<std::uint32_t>(h);
    // The full chain count is set only so that totalSize gives the whole chain for reserve. It is
    // then set back to 1, so the copy holds exactly level 0 and leaves capacity for
    // addFullMipChainInPlace.
    image.mipLevels = fullMipCount(image.width, image.height);
    image.bytes.reserve(image.totalSize());
    image.mipLevels = 1;
    image.bytes.assign(pixels.get(), pixels.get() + image.totalSize());
    return result;
}

const char* unreadablePictureFormat(std::span<const std::uint8_t> data) {
    // True when the given bytes appear at offset at; data too short to hold them never matches.
    const auto startsWith = [&](std::initializer_list<std::uint8_t> bytes, std::size_t at = 0) {
        return data.size() >= at + bytes.size() && std::equal(bytes.begin(), bytes.end(), data.begin() + at);
    };
    // PCX: the manufacturer byte 10, a version of 0 to 5, run-length encoding 1 and 1 to 8 bits.
    if (data.size() >= 128 && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 && data[2] == 1 &&
        (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8)) {
        return "PCX";
    }
    if (startsWith({'R', 'I', 'F', 'F'}) && startsWith({'W', 'E', 'B', 'P'}, 8)) return "WebP";
    if (startsWith({'I', 'I', 42, 0}) || startsWith({'M', 'M', 0, 42})) return "TIFF";
    if (startsWith({0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10}) || startsWith({0xFF, 0x4F, 0xFF, 0x51})) {
        return "JPEG 2000";
    }
    if (startsWith({0xFF, 0x0A}) || startsWith({0, 0, 0, 12, 'J', 'X', 'L', ' ', 13, 10, 0x87, 10})) return "JPEG XL";
    // The "ftyp" box type sits at offset 4 and its 4-byte brand at offset 8, which decides between
    // AVIF and HEIF.
    if (startsWith({'f', 't', 'y', 'p'}, 4) && data.size() >= 12) {
        const std::string_view brand(reinterpret_cast<const char*>(data.data() + 8), 4);
        if (brand == "avif" || brand == "avis") return "AVIF";
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "hevc") return "HEIF";
    }
    // When no signature matches, the data is not reported as a named unreadable format.
    return nullptr;
}

PictureContainer pictureContainerFor(std::string_view path) {
    std::string ext = upperExtension(path);
    if (ext == ".BMP") return PictureContainer::Bmp;
    if (ext == ".TGA") return PictureContainer::Tga;
    if (ext == ".JPG" || ext == ".JPEG") return PictureContainer::Jpeg;
    // Any other extension, or none, writes PNG.
    return PictureContainer::Png;
}

bool writePicture(const std::string& path, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                  std::size_t rowPitch, const std::uint8_t* pixels) {
    // width stays at or under INT_MAX / 4 because the PNG row stride, w × 4, is an int.
    if (pixels == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) return false;
    std::vector<std::uint8_t> rgba = toRgba8(format, width, height, rowPitch, pixels);
    // An empty result means the format has no conversion to RGBA bytes, and nothing is written.
    if (rgba.empty()) return false;
    int w = static_cast<int>(width), h = static_cast<int>(height);
    switch (pictureContainerFor(path)) {
    case PictureContainer::Bmp: return stbi_write_bmp(path.c_str(), w, h, 4, rgba.data()) != 0;
    case PictureContainer::Tga: return stbi_write_tga(path.c_str(), w, h, 4, rgba.data()) != 0;
    // JPEG is written at quality 95 from the 4-channel buffer.
    case PictureContainer::Jpeg: return stbi_write_jpg(path.c_str(), w, h, 4, rgba.data(), 95) != 0;
    case PictureContainer::Png: return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
    }
    return false;
}

bool writePicture(const std::string& path, const ImageData& image) {
    // Only an image whose bytes exactly match its layout is written, and only the first
    // subresource at the front of the buffer, using level 0's row pitch.
    if (image.bytes.size() != image.totalSize() || image.bytes.empty()) return false;
    return writePicture(path, image.format, image.width, image.height, image.rowPitch(0), image.bytes.data());
}

}  // namespace tavro::image
