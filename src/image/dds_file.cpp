/*
 * Reads and writes DDS images held in memory. readDds checks the magic and the fixed header, then
 * takes the format from the DX10 extension header or, through legacyFormat, from the legacy
 * pixel-format block matched against the FourCC and bit-mask tables. Dimensions, counts and the
 * total byte length are checked before copySurface moves each surface, slice by slice and mip by
 * mip, widening layouts that have no DXGI twin. writeDds searches the same tables in reverse,
 * using only writable entries, and uses the DX10 header when nothing fits or the image is an
 * array.
 */
#include "image/dds_file.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "image/image_format.hpp"

namespace tavro::image {
namespace {

// The first character becomes the lowest byte, so the packed value equals a read32 of the four
// characters in their stored order.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

constexpr std::uint32_t magic = fourCC('D', 'D', 'S', ' ');
// headerSize counts the header after the 4-byte magic, so pixel data starts at 4 + 124 = 128, or
// at 148 after the DX10 header.
constexpr std::size_t headerSize = 124;
constexpr std::size_t pixelFormatSize = 32;
constexpr std::size_t dx10HeaderSize = 20;

// Header flags.
constexpr std::uint32_t flagCaps = 0x1, flagHeight = 0x2, flagWidth = 0x4, flagPitch = 0x8;
constexpr std::uint32_t flagPixelFormat = 0x1000, flagMipCount = 0x20000, flagLinearSize = 0x80000;
constexpr std::uint32_t flagDepth = 0x800000;
// Pixel-format flags.
constexpr std::uint32_t pfAlphaPixels = 0x1, pfAlpha = 0x2, pfFourCC = 0x4, pfRgb = 0x40;
constexpr std::uint32_t pfLuminance = 0x20000, pfBumpDuDv = 0x80000;
// Caps.
constexpr std::uint32_t capsComplex = 0x8, capsTexture = 0x1000, capsMipmap = 0x400000;
constexpr std::uint32_t caps2Cubemap = 0x200, caps2AllFaces = 0xFC00, caps2Volume = 0x200000;
// DX10 header.
constexpr std::uint32_t dimensionTexture1D = 2, dimensionTexture2D = 3;
constexpr std::uint32_t miscTextureCube = 0x4;

// Byte offsets of the fields, counted from the start of the file.
enum Offset : std::size_t {
    // The oPf fields lie in the 32-byte pixel-format block starting at 76; oDx10 starts right
    // after the header at 128.
    oSize = 4, oFlags = 8, oHeight = 12, oWidth = 16, oPitch = 20, oDepth = 24, oMipCount = 28,
    oPfSize = 76, oPfFlags = 80, oPfFourCC = 84, oPfBits = 88, oPfR = 92, oPfG = 96, oPfB = 100, oPfA = 104,
    oCaps = 108, oCaps2 = 112, oDx10 = 128,
};

// memcpy allows unaligned offsets; the value is taken in host byte order.
std::uint32_t read32(std::span<const std::uint8_t> data, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, data.data() + offset, 4);  // the caller checked the length
    return v;
}

// out must already reach offset + 4; writeDds sizes the whole file before its first write.
void write32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v) {
    std::memcpy(out.data() + offset, &v, 4);
}

// How a legacy layout becomes its DXGI format while reading.
enum class Widen { None, Rgb24, OpaqueAlpha32, OpaqueAlpha1555, OpaqueAlpha4444 };

// A file matches an entry only when its flag kind, bit count and all four masks are equal; widen
// tells copySurface how the file's bytes become format.
struct MaskFormat {
    std::uint32_t kind;  // pfRgb, pfLuminance, pfAlpha or pfBumpDuDv
    std::uint32_t bits, r, g, b, a;
    std::uint32_t format;
    Widen widen;
    bool writable;  // the writer describes this format with these masks
};

// Reading takes the first matching entry; entries marked not writable are read only, and several
// of them map to a format another entry writes.
constexpr MaskFormat maskFormats[] = {
    {pfRgb, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, dxgi::B8G8R8A8_UNorm, Widen::None, true},
    {pfRgb, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, dxgi::B8G8R8X8_UNorm, Widen::None, true},
    {pfRgb, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000, dxgi::R8G8B8A8_UNorm, Widen::None, true},
    {pfRgb, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0, dxgi::R8G8B8A8_UNorm, Widen::OpaqueAlpha32, false},
    {pfRgb, 32, 0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000, dxgi::R10G10B10A2_UNorm, Widen::None, true},
    {pfRgb, 32, 0x0000ffff, 0xffff0000, 0, 0, dxgi::R16G16_UNorm, Widen::None, true},
    {pfRgb, 32, 0xffffffff, 0, 0, 0, dxgi::R32_Float, Widen::None, false},
    {pfRgb, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, dxgi::B8G8R8A8_UNorm, Widen::Rgb24, false},
    {pfRgb, 16, 0xf800, 0x07e0, 0x001f, 0, dxgi::B5G6R5_UNorm, Widen::None, true},
    {pfRgb, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, dxgi::B5G5R5A1_UNorm, Widen::None, true},
    {pfRgb, 16, 0x7c00, 0x03e0, 0x001f, 0, dxgi::B5G5R5A1_UNorm, Widen::OpaqueAlpha1555, false},
    {pfRgb, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, dxgi::B4G4R4A4_UNorm, Widen::None, true},
    {pfRgb, 16, 0x0f00, 0x00f0, 0x000f, 0, dxgi::B4G4R4A4_UNorm, Widen::OpaqueAlpha4444, false},
    {pfRgb, 16, 0x00ff, 0xff00, 0, 0, dxgi::R8G8_UNorm, Widen::None, false},
    {pfRgb, 16, 0xffff, 0, 0, 0, dxgi::R16_UNorm, Widen::None, false},
    {pfRgb, 8, 0xff, 0, 0, 0, dxgi::R8_UNorm, Widen::None, false},
    {pfLuminance, 8, 0xff, 0, 0, 0, dxgi::R8_UNorm, Widen::None, true},
    {pfLuminance, 16, 0xffff, 0, 0, 0, dxgi::R16_UNorm, Widen::None, true},
    {pfLuminance, 16, 0x00ff, 0, 0, 0xff00, dxgi::R8G8_UNorm, Widen::None, false},
    {pfAlpha, 8, 0, 0, 0, 0xff, dxgi::A8_UNorm, Widen::None, true},
    {pfBumpDuDv, 16, 0x00ff, 0xff00, 0, 0, dxgi::R8G8_SNorm, Widen::None, false},
    {pfBumpDuDv, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000, dxgi::R8G8B8A8_SNorm, Widen::None, false},
    {pfBumpDuDv, 32, 0x0000ffff, 0xffff0000, 0, 0, dxgi::R16G16_SNorm, Widen::None, false},
};

// Maps a FourCC, or a numeric code in the same field, to a DXGI format; writable picks the code
// used when that format is written.
struct FourCCFormat {
    std::uint32_t code;
    std::uint32_t format;
    bool writable;
};

// DXT2 and DXT4 read as BC2 and BC3 but are never written; writing uses DXT3 and DXT5.
constexpr FourCCFormat fourCCFormats[] = {
    {fourCC('D', 'X', 'T', '1'), dxgi::BC1_UNorm, true},
    {fourCC('D', 'X', 'T', '2'), dxgi::BC2_UNorm, false},
    {fourCC('D', 'X', 'T', '3'), dxgi::BC2_UNorm, true},
    {fourCC('D', 'X', 'T', '4'), dxgi::BC3_UNorm, false},
    {fourCC('D', 'X', 'T', '5'), dxgi::BC3_UNorm, true},
    {fourCC('A', 'T', 'I', '1'), dxgi::BC4_UNorm, false},
    {fourCC('B', 'C', '4', 'U'), dxgi::BC4_UNorm, true},
    {fourCC('B', 'C', '4', 'S'), dxgi::BC4_SNorm, true},
    {fourCC('A', 'T', 'I', '2'), dxgi::BC5_UNorm, false},
    {fourCC('B', 'C', '5', 'U'), dxgi::BC5_UNorm, true},
    {fourCC('B', 'C', '5', 'S'), dxgi::BC5_SNorm, true},
    // Direct3D 9 format numbers stored as FourCC.
    {36, dxgi::R16G16B16A16_UNorm, true},
    {110, dxgi::R16G16B16A16_SNorm, true},
    {111, dxgi::R16_Float, true},
    {112, dxgi::R16G16_Float, true},
    {113, dxgi::R16G16B16A16_Float, true},
    {114, dxgi::R32_Float, true},
    {115, dxgi::R32G32_Float, true},
    {116, dxgi::R32G32B32A32_Float, true},
};

// Prints the code as four quoted characters when every byte is printable ASCII, otherwise as eight
// hex digits.
std::string describeFourCC(std::uint32_t code) {
    char text[32];
    char c[4] = {char(code & 0xff), char(code >> 8 & 0xff), char(code >> 16 & 0xff), char(code >> 24 & 0xff)};
    bool printable = true;
    for (char ch : c) printable = printable && ch >= 0x20 && ch < 0x7f;
    if (printable) {
        std::snprintf(text, sizeof text, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    } else {
        std::snprintf(text, sizeof text, "0x%08x", code);
    }
    return text;
}

struct LegacyFormat {
    std::uint32_t format = dxgi::Unknown;
    Widen widen = Widen::None;
    std::uint32_t fileBits = 0;  // bits per pixel in the file when widened
    std::string error;
};

// Called only for a non-DX10 header. When the FourCC flag is set, the code alone decides and bits
// and masks are ignored; otherwise flags, bit count and masks are matched against maskFormats.
// error is non-empty exactly when nothing matched.
LegacyFormat legacyFormat(std::span<const std::uint8_t> data) {
    LegacyFormat result;
    std::uint32_t flags = read32(data, oPfFlags);
    if (flags & pfFourCC) {
        std::uint32_t code = read32(data, oPfFourCC);
        for (const FourCCFormat& f : fourCCFormats) {
            if (f.code == code) {
                result.format = f.format;
                return result;
            }
        }
        result.error = "unsupported DDS FourCC code " + describeFourCC(code);
        return result;
    }
    std::uint32_t bits = read32(data, oPfBits);
    std::uint32_t r = read32(data, oPfR), g = read32(data, oPfG), b = read32(data, oPfB), a = read32(data, oPfA);
    for (const MaskFormat& m : maskFormats) {
        // A header whose flags are exactly the alpha-pixels bit still counts as RGB.
        bool kindMatches = (flags & m.kind) != 0 || (m.kind == pfRgb && flags == pfAlphaPixels);
        if (kindMatches && m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a) {
            result.format = m.format;
            result.widen = m.widen;
            // fileBits is kept for every mask match, but readDds uses it only for widened layouts.
            result.fileBits = bits;
            return result;
        }
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "unsupported DDS pixel format (flags 0x%x, %u bits, masks 0x%x 0x%x 0x%x 0x%x)", flags, bits, r, g,
                  b, a);
    result.error = text;
    return result;
}

// Copies one surface from the file into the image, widening legacy layouts.
void copySurface(const std::uint8_t* src, std::span<std::uint8_t> dst, std::size_t pixels, Widen widen) {
    // dst is sized for the DXGI format; src must hold the file's surface, which is dst.size()
    // bytes except for Rgb24, where it is 3 bytes per pixel.
    switch (widen) {
    case Widen::None:
        std::memcpy(dst.data(), src, dst.size());
        return;
    case Widen::Rgb24:
        for (std::size_t i = 0; i < pixels; ++i) {
            // The 24-bit masks put blue in the lowest byte, which is already B8G8R8A8's byte
            // order, so the three bytes copy straight and an opaque fourth is added.
            dst[i * 4 + 0] = src[i * 3 + 0];
            dst[i * 4 + 1] = src[i * 3 + 1];
            dst[i * 4 + 2] = src[i * 3 + 2];
            dst[i * 4 + 3] = 0xff;
        }
        return;
    case Widen::OpaqueAlpha32:
        std::memcpy(dst.data(), src, dst.size());
        // Byte 3 of each R8G8B8A8 pixel is alpha; the file's unused fourth byte is overwritten
        // with 255.
        for (std::size_t i = 0; i < pixels; ++i) dst[i * 4 + 3] = 0xff;
        return;
    case Widen::OpaqueAlpha1555:
    case Widen::OpaqueAlpha4444:
        std::memcpy(dst.data(), src, dst.size());
        // The second byte is the high byte of the little-endian pixel: 0x80 sets the 1-bit alpha
        // of 5:5:5:1, 0xf0 the 4-bit alpha of 4:4:4:4.
        for (std::size_t i = 0; i < pixels; ++i) dst[i * 2 + 1] |= widen == Widen::OpaqueAlpha1555 ? 0x80 : 0xf0;
        return;
    }
}

std::string sizeError(const char* what, std::uint64_t needed, std::size_t have) {
    char text[160];
    std::snprintf(text, sizeof text, "DDS data is truncated: %s needs %llu bytes, the file has %zu", what,
                  static_cast<unsigned long long>(needed), have);
    return text;
}

}  // namespace

bool isDdsData(std::span<const std::uint8_t> data) { return data.size() >= 4 && read32(data, 0) == magic; }

// Each length check precedes the reads it guards: the header check covers every legacy field up to
// oCaps2, and DX10 fields are read only after their own check.
ImageResult readDds(std::span<const std::uint8_t> data) {
    if (!isDdsData(data)) return ImageResult::failure("not a DDS file (no \"DDS \" magic)");
    if (data.size() < 4 + headerSize) return ImageResult::failure(sizeError("the header", 4 + headerSize, data.size()));
    if (read32(data, oSize) != headerSize || read32(data, oPfSize) != pixelFormatSize) {
        return ImageResult::failure("corrupt DDS header (wrong header or pixel-format size)");
    }

    std::uint32_t flags = read32(data, oFlags);
    std::uint32_t width = read32(data, oWidth);
    std::uint32_t height = read32(data, oHeight);
    std::uint32_t mipLevels = read32(data, oMipCount);
    std::uint32_t caps2 = read32(data, oCaps2);
    // A mip count of 0 is read as a single level.
    if (mipLevels == 0) mipLevels = 1;
    // Depth counts only when its flag is set; a depth of 0 or 1 is a plain 2D image.
    if ((flags & flagDepth) && read32(data, oDepth) > 1) return ImageResult::failure("DDS volume textures are not supported");
    if (caps2 & caps2Volume) return ImageResult::failure("DDS volume textures are not supported");

    std::uint32_t format = dxgi::Unknown;
    std::uint32_t arraySize = 1;
    bool cube = false;
    Widen widen = Widen::None;
    std::uint32_t fileBits = 0;
    std::size_t dataOffset = 4 + headerSize;

    // A DX10 header is announced by the FourCC 'DX10' inside the legacy pixel format.
    bool dx10 = (read32(data, oPfFlags) & pfFourCC) && read32(data, oPfFourCC) == fourCC('D', 'X', '1', '0');
    if (dx10) {
        dataOffset += dx10HeaderSize;
        if (data.size() < dataOffset) return ImageResult::failure(sizeError("the DX10 header", dataOffset, data.size()));
        format = read32(data, oDx10);
        std::uint32_t dimension = read32(data, oDx10 + 4);
        std::uint32_t misc = read32(data, oDx10 + 8);
        arraySize = read32(data, oDx10 + 12);
        // A 1D texture becomes a one-row 2D image, whatever the header height says.
        if (dimension == dimensionTexture1D) {
            height = 1;
        } else if (dimension != dimensionTexture2D) {
            return ImageResult::failure("only 2D textures can be read from DDS files (resource dimension " +
                                        std::to_string(dimension) + ")");
        }
        if (arraySize == 0) return ImageResult::failure("corrupt DDS header (array size 0)");
        if (misc & miscTextureCube) {
            cube = true;
            // Dividing first keeps arraySize * 6 within maxArraySlices; from here arraySize counts
            // faces, six per cube.
            if (arraySize > maxArraySlices / 6) return ImageResult::failure("DDS cube-map array has too many cubes");
            arraySize *= 6;
        }
        if (describeFormat(format) == nullptr) {
            return ImageResult::failure("unsupported DXGI format " + std::to_string(format) + " in DDS file");
        }
    } else {
        LegacyFormat legacy = legacyFormat(data);
        if (!legacy.error.empty()) return ImageResult::failure(legacy.error);
        format = legacy.format;
        widen = legacy.widen;
        fileBits = legacy.fileBits;
        // Legacy headers carry no array size, so arraySize is 1, or 6 for a cube map that names
        // every face.
        if (caps2 & caps2Cubemap) {
            if ((caps2 & caps2AllFaces) != caps2AllFaces) {
                return ImageResult::failure("DDS cube maps without all six faces are not supported");
            }
            cube = true;
            arraySize = 6;
        }
    }

    // Checked after the DX10 branch, which may have set height to 1.
    if (width == 0 || height == 0 || width > maxImageDimension || height > maxImageDimension) {
        return ImageResult::failure("DDS image size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " is out of range");
    }
    if (arraySize > maxArraySlices) return ImageResult::failure("DDS array has more than 2048 slices");
    // Rejects more levels than fullMipCount gives for this size, which also bounds the size loop
    // below.
    if (mipLevels > fullMipCount(width, height)) {
        return ImageResult::failure("DDS mip count " + std::to_string(mipLevels) + " is more than a " +
                                    std::to_string(width) + " x " + std::to_string(height) + " image can have");
    }

    // Bytes each surface takes in the file; widened layouts are smaller there than in memory.
    auto fileSurfaceSize = [&](std::uint32_t mip) -> std::uint64_t {
        // Unwidened formats, block-compressed ones included, use surfaceSize; widened ones take
        // fileBits / 8 bytes per pixel, e.g. a 4x2 Rgb24 mip is 24 bytes in the file but 32 in the
        // image.
        if (widen == Widen::None) return surfaceSize(format, mipSize(width, mip), mipSize(height, mip));
        return std::uint64_t{mipSize(width, mip)} * mipSize(height, mip) * (fileBits / 8);
    };
    // The whole file length is summed in 64 bits and compared with the data before any surface is
    // copied.
    std::uint64_t needed = dataOffset;
    for (std::uint32_t mip = 0; mip < mipLevels; ++mip) needed += fileSurfaceSize(mip) * arraySize;
    if (needed > data.size()) return ImageResult::failure(sizeError("the pixel data", needed, data.size()));

    ImageResult result;
    result.image = ImageData::allocate(format, width, height, mipLevels, arraySize, cube);
    const std::uint8_t* src = data.data() + dataOffset;
    // File order is slice-major, every mip of slice 0 before slice 1; src advances by each
    // surface's size in the file, not in memory.
    for (std::uint32_t slice = 0; slice < arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < mipLevels; ++mip) {
            std::span<std::uint8_t> dst = result.image.subresource(mip, slice);
            copySurface(src, dst, std::size_t{result.image.mipWidth(mip)} * result.image.mipHeight(mip), widen);
            src += fileSurfaceSize(mip);
        }
    }
    return result;
}

// Returns empty for an unknown format, any zero dimension or count, a cube whose slice count is
// not a multiple of six, or bytes whose size differs from totalSize.
std::vector<std::uint8_t> writeDds(const ImageData& image) {
    const FormatDescription* description = describeFormat(image.format);
    if (description == nullptr || image.width == 0 || image.height == 0 || image.mipLevels == 0 ||
        image.arraySize == 0 || (image.cube && image.arraySize % 6 != 0) || image.bytes.size() != image.totalSize()) {
        return {};
    }

    // Legacy description when one exists and the layout fits a legacy header.
    const FourCCFormat* legacyCode = nullptr;
    const MaskFormat* legacyMasks = nullptr;
    // A legacy header has no array size, so only a single image or a single cube can use one.
    if (image.arraySize == 1 || (image.cube && image.arraySize == 6)) {
        for (const FourCCFormat& f : fourCCFormats) {
            // Only writable entries are taken, and a FourCC wins over masks below when both are
            // found.
            if (f.writable && f.format == image.format) legacyCode = &f;
        }
        for (const MaskFormat& m : maskFormats) {
            if (m.writable && m.format == image.format && m.widen == Widen::None) legacyMasks = &m;
        }
    }
    bool dx10 = legacyCode == nullptr && legacyMasks == nullptr;

    std::size_t dataOffset = 4 + headerSize + (dx10 ? dx10HeaderSize : 0);
    // Zero-filled, so every field not written below stays 0.
    std::vector<std::uint8_t> out(dataOffset + image.bytes.size(), 0);
    write32(out, 0, magic);
    write32(out, oSize, headerSize);
    std::uint32_t flags = flagCaps | flagHeight | flagWidth | flagPixelFormat | flagMipCount;
    // The same field holds the top mip's total size for compressed formats and its row pitch for
    // the rest.
    flags |= description->compressed() ? flagLinearSize : flagPitch;
    write32(out, oFlags, flags);
    write32(out, oHeight, image.height);
    write32(out, oWidth, image.width);
    write32(out, oPitch, static_cast<std::uint32_t>(description->compressed() ? image.surfaceSize(0) : image.rowPitch(0)));
    write32(out, oMipCount, image.mipLevels);
    write32(out, oPfSize, pixelFormatSize);
    if (legacyCode != nullptr) {
        write32(out, oPfFlags, pfFourCC);
        write32(out, oPfFourCC, legacyCode->code);
    } else if (legacyMasks != nullptr) {
        std::uint32_t pfFlags = legacyMasks->kind;
        // Masks with alpha add the alpha-pixels flag, except for the alpha-only kind, whose own
        // flag already says so.
        if (legacyMasks->a != 0 && legacyMasks->kind != pfAlpha) pfFlags |= pfAlphaPixels;
        write32(out, oPfFlags, pfFlags);
        write32(out, oPfBits, legacyMasks->bits);
        write32(out, oPfR, legacyMasks->r);
        write32(out, oPfG, legacyMasks->g);
        write32(out, oPfB, legacyMasks->b);
        write32(out, oPfA, legacyMasks->a);
    } else {
        write32(out, oPfFlags, pfFourCC);
        write32(out, oPfFourCC, fourCC('D', 'X', '1', '0'));
    }
    std::uint32_t caps = capsTexture;
    // Mip chains, cube maps and arrays mark the texture as complex.
    if (image.mipLevels > 1) caps |= capsComplex | capsMipmap;
    if (image.cube || image.arraySize > 1) caps |= capsComplex;
    write32(out, oCaps, caps);
    if (image.cube) write32(out, oCaps2, caps2Cubemap | caps2AllFaces);
    if (dx10) {
        write32(out, oDx10, image.format);
        write32(out, oDx10 + 4, dimensionTexture2D);
        write32(out, oDx10 + 8, image.cube ? miscTextureCube : 0);
        // The DX10 array size counts cubes, not faces, so a cube's slice count is divided by six;
        // readDds multiplies it back.
        write32(out, oDx10 + 12, image.cube ? image.arraySize / 6 : image.arraySize);
    }
    // The image's bytes follow the header unchanged, with no per-surface reordering.
    std::memcpy(out.data() + dataOffset, image.bytes.data(), image.bytes.size());
    return out;
}

// Returns false when writeDds rejects the image or when opening or writing the file leaves the
// stream failed.
bool writeDdsFile(const std::string& path, const ImageData& image) {
    std::vector<std::uint8_t> bytes = writeDds(image);
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace tavro::image
