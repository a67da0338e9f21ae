/*
 * Converts pixels between stored formats and a common RGBA float form, and builds solid-colour
 * fill data. layoutOf maps a format onto either equal-width channels or one of four fixed packed
 * words. readPixels and writePixels walk that layout pixel by pixel, through readChannel and
 * writeChannel or through the packed field tables. decodeSurface fills a float surface from one
 * mip and slice, using the block decoder for compressed formats. convertToB8G8R8A8 chains
 * decodeSurface and writePixels over every subresource, and fillPixel and fillSlice encode one
 * colour and repeat it over a surface.
 */
#include "image/pixel_conversion.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "image/block_decoding.hpp"
#include "image/image_format.hpp"

namespace tavro::image {
namespace {

// None means no per-pixel access. Channels is the generic path driven by describeFormat, and the
// other four are fixed packed words laid out in packedFields.
enum class Packing : std::uint8_t { None, Channels, R10G10B10A2, B5G6R5, B5G5R5A1, B4G4R4A4 };

// How a format's bytes map onto R, G, B, A.
struct Layout {
    Packing packing = Packing::None;
    // Meaningful only when packing is Channels: 1, 2 or 4.
    std::uint32_t channelBytes = 0;
    std::uint32_t channels = 0;
    ChannelType type = ChannelType::Typeless;
    std::uint8_t target[4] = {0, 1, 2, 3};  // RGBA index of each stored channel
    bool opaque = false;                    // B8G8R8X8: the fourth byte is not alpha
};

Layout layoutOf(std::uint32_t format) {
    Layout layout;
    switch (format) {
    case dxgi::R10G10B10A2_UNorm: layout.packing = Packing::R10G10B10A2; return layout;
    case dxgi::B5G6R5_UNorm: layout.packing = Packing::B5G6R5; return layout;
    case dxgi::B5G5R5A1_UNorm: layout.packing = Packing::B5G5R5A1; return layout;
    case dxgi::B4G4R4A4_UNorm: layout.packing = Packing::B4G4R4A4; return layout;
    case 25: case 26: case 67: return layout;  // 10-bit integers, packed floats, shared exponent
    default: break;
    }
    const FormatDescription* d = describeFormat(format);
    // Only uncompressed, typed formats whose bits split evenly over their channels get the generic
    // path. Example: 32 bits over four channels gives 32 / 4 / 8 = 1 byte a channel.
    if (d == nullptr || d->compressed() || d->type == ChannelType::Typeless || d->bits % d->channels != 0) return layout;
    layout.channelBytes = d->bits / d->channels / 8;
    if (layout.channelBytes != 1 && layout.channelBytes != 2 && layout.channelBytes != 4) return layout;
    // There is no 8-bit float reader, so such formats stay at None.
    if (d->type == ChannelType::Float && layout.channelBytes == 1) return layout;
    layout.packing = Packing::Channels;
    layout.channels = d->channels;
    layout.type = d->type;
    // A name starting with 'B' marks blue-first storage: stored channel 0 goes to RGBA index 2,
    // and channel 2 goes to index 0.
    if (d->name[0] == 'B') {  // B8G8R8A8 family
        layout.target[0] = 2;
        layout.target[2] = 0;
        layout.opaque = format == dxgi::B8G8R8X8_UNorm || format == dxgi::B8G8R8X8_UNorm_SRGB;
    } else if (format == dxgi::A8_UNorm) {
        layout.target[0] = 3;
    }
    return layout;
}

// UNorm scales to 0..1. SNorm scales to -1..1, with the lowest code clamped (-128 / 127 becomes
// -1). Integers keep their value, 16-bit floats go through fromHalf, and 32-bit floats are taken
// bit for bit.
float readChannel(const std::uint8_t* p, std::uint32_t bytes, ChannelType type) {
    switch (bytes) {
    case 1: {
        std::uint8_t u = p[0];
        std::int8_t s = static_cast<std::int8_t>(u);
        switch (type) {
        case ChannelType::UNorm: case ChannelType::UNormSrgb: return u / 255.0f;
        case ChannelType::SNorm: return std::fmax(s / 127.0f, -1.0f);
        case ChannelType::SInt: return s;
        default: return u;
        }
    }
    case 2: {
        std::uint16_t u;
        std::memcpy(&u, p, 2);
        std::int16_t s = static_cast<std::int16_t>(u);
        switch (type) {
        case ChannelType::UNorm: case ChannelType::UNormSrgb: return u / 65535.0f;
        case ChannelType::SNorm: return std::fmax(s / 32767.0f, -1.0f);
        case ChannelType::SInt: return s;
        case ChannelType::Float: return fromHalf(u);
        default: return u;
        }
    }
    default: {
        std::uint32_t u;
        std::memcpy(&u, p, 4);
        switch (type) {
        case ChannelType::Float: return std::bit_cast<float>(u);
        case ChannelType::SInt: return static_cast<float>(static_cast<std::int32_t>(u));
        // Divided in double, because a float cannot hold 4294967295 exactly.
        case ChannelType::UNorm: return static_cast<float>(u / 4294967295.0);
        default: return static_cast<float>(u);
        }
    }
    }
}

// NaN becomes lo.
double clampTo(double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Reverses readChannel. Normalized types are clamped to their range and scaled, integer types are
// clamped to the integer range, and all are rounded half up with floor(x + 0.5). Example: 8-bit
// UNorm 0.5 gives floor(127.5 + 0.5) = 128.
void writeChannel(std::uint8_t* p, std::uint32_t bytes, ChannelType type, float v) {
    auto unsignedValue = [&](double max) {
        if (type == ChannelType::UNorm || type == ChannelType::UNormSrgb) return std::floor(clampTo(v, 0, 1) * max + 0.5);
        return std::floor(clampTo(v, 0, max) + 0.5);
    };
    auto signedValue = [&](double max) {
        if (type == ChannelType::SNorm) return std::floor(clampTo(v, -1, 1) * max + 0.5);
        // SInt clamps to -max - 1..max and so keeps its lowest code; SNorm clamps at -1 and never
        // writes that code.
        return std::floor(clampTo(v, -max - 1, max) + 0.5);
    };
    bool isSigned = type == ChannelType::SNorm || type == ChannelType::SInt;
    switch (bytes) {
    case 1:
        p[0] = isSigned ? static_cast<std::uint8_t>(static_cast<std::int8_t>(signedValue(127)))
                        : static_cast<std::uint8_t>(unsignedValue(255));
        return;
    case 2: {
        // Half floats are truncated rather than rounded, and 32-bit floats are stored as their
        // bits with no clamping.
        std::uint16_t u = type == ChannelType::Float ? toHalfTruncated(v)
                          : isSigned ? static_cast<std::uint16_t>(static_cast<std::int16_t>(signedValue(32767)))
                                     : static_cast<std::uint16_t>(unsignedValue(65535));
        std::memcpy(p, &u, 2);
        return;
    }
    default: {
        std::uint32_t u = type == ChannelType::Float ? std::bit_cast<std::uint32_t>(v)
                          : isSigned ? static_cast<std::uint32_t>(static_cast<std::int32_t>(signedValue(2147483647.0)))
                                     : static_cast<std::uint32_t>(unsignedValue(4294967295.0));
        std::memcpy(p, &u, 4);
        return;
    }
    }
}

// One field of a packed word: its bit offset, its width and the RGBA index it feeds.
struct PackedField {
    std::uint32_t shift, bits;
    std::uint8_t target;
};

// Fields of the packed formats, low bits first.
std::span<const PackedField> packedFields(Packing packing) {
    // Entries are {shift, bits, target}. Example: in B5G6R5 the low 5 bits are blue (index 2) and
    // the 5 bits from bit 11 are red.
    static constexpr PackedField r10g10b10a2[] = {{0, 10, 0}, {10, 10, 1}, {20, 10, 2}, {30, 2, 3}};
    static constexpr PackedField b5g6r5[] = {{0, 5, 2}, {5, 6, 1}, {11, 5, 0}};
    static constexpr PackedField b5g5r5a1[] = {{0, 5, 2}, {5, 5, 1}, {10, 5, 0}, {15, 1, 3}};
    static constexpr PackedField b4g4r4a4[] = {{0, 4, 2}, {4, 4, 1}, {8, 4, 0}, {12, 4, 3}};
    switch (packing) {
    case Packing::R10G10B10A2: return r10g10b10a2;
    case Packing::B5G6R5: return b5g6r5;
    case Packing::B5G5R5A1: return b5g5r5a1;
    case Packing::B4G4R4A4: return b4g4r4a4;
    default: return {};
    }
}

// R10G10B10A2 is a 32-bit word; the other three packings are 16-bit.
std::uint32_t packedBytes(Packing packing) { return packing == Packing::R10G10B10A2 ? 4 : 2; }

}  // namespace

// Drops the low 13 mantissa bits. Values that would be half subnormals flush to a signed zero.
std::uint16_t toHalfTruncated(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude > 0x7f800000u) return sign | 0x7e00u;   // NaN stays NaN
    if (magnitude >= 0x47800000u) return sign | 0x7c00u;  // 65536 and beyond: infinity
    if (magnitude < 0x38800000u) return sign;             // below 2^-14: signed zero
    // Subtracting 0x38000000 (112 << 23) rebiases the exponent from 127 to 15. Example: 1.0f =
    // 0x3F800000 becomes 0x07800000, and shifted right by 13 that is 0x3C00.
    return static_cast<std::uint16_t>(sign | ((magnitude - 0x38000000u) >> 13));
}

// Exponent 0 gives zero or a subnormal, mantissa × 2^-24. Exponent 31 gives infinity or NaN. Any
// other exponent gets 112 added back.
float fromHalf(std::uint16_t half) {
    std::uint32_t sign = std::uint32_t(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1fu;
    std::uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        float v = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -v : v;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Block-compressed formats return false here and are handled by decodeSurface instead.
bool hasPixelAccess(std::uint32_t format) { return layoutOf(format).packing != Packing::None; }

// Pixels are read back to back with no row padding. Channels a format does not store stay 0 for
// colour and 1 for alpha, so two channels read as (r, g, 0, 1), and a format with no layout gives
// (0, 0, 0, 1) for every pixel.
void readPixels(std::uint32_t format, const std::uint8_t* src, std::size_t count, float* rgba) {
    Layout layout = layoutOf(format);
    for (std::size_t i = 0; i < count; ++i) {
        float* out = rgba + i * 4;
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        if (layout.packing == Packing::Channels) {
            const std::uint8_t* p = src + i * layout.channels * layout.channelBytes;
            for (std::uint32_t c = 0; c < layout.channels; ++c) {
                out[layout.target[c]] = readChannel(p + c * layout.channelBytes, layout.channelBytes, layout.type);
            }
            // The fourth byte of B8G8R8X8 is read, but alpha is reset to 1.
            if (layout.opaque) out[3] = 1.0f;
        } else if (layout.packing != Packing::None) {
            std::uint32_t bytes = packedBytes(layout.packing), word = 0;
            std::memcpy(&word, src + i * bytes, bytes);
            for (const PackedField& f : packedFields(layout.packing)) {
                std::uint32_t max = (1u << f.bits) - 1;
                // Example: a 5-bit field holding 31 gives 1.0, and one holding 16 gives 16 / 31,
                // about 0.516.
                out[f.target] = static_cast<float>((word >> f.shift) & max) / static_cast<float>(max);
            }
        }
    }
}

// Writes back to back, matching readPixels. RGBA values the format does not store are dropped, and
// a format with no layout leaves dst untouched.
void writePixels(std::uint32_t format, const float* rgba, std::size_t count, std::uint8_t* dst) {
    Layout layout = layoutOf(format);
    for (std::size_t i = 0; i < count; ++i) {
        const float* in = rgba + i * 4;
        if (layout.packing == Packing::Channels) {
            std::uint8_t* p = dst + i * layout.channels * layout.channelBytes;
            for (std::uint32_t c = 0; c < layout.channels; ++c) {
                // B8G8R8X8 writes 1.0, that is 255, into its unused byte.
                float v = layout.opaque && layout.target[c] == 3 ? 1.0f : in[layout.target[c]];
                writeChannel(p + c * layout.channelBytes, layout.channelBytes, layout.type, v);
            }
        } else if (layout.packing != Packing::None) {
            std::uint32_t bytes = packedBytes(layout.packing), word = 0;
            for (const PackedField& f : packedFields(layout.packing)) {
                std::uint32_t max = (1u << f.bits) - 1;
                // Clamped to 0..1 and rounded half up. Example: 0.5 into a 5-bit field gives
                // floor(15.5 + 0.5) = 16.
                word |= static_cast<std::uint32_t>(std::floor(clampTo(in[f.target], 0, 1) * max + 0.5)) << f.shift;
            }
            std::memcpy(dst + i * bytes, &word, bytes);
        }
    }
}

// rgba is first resized to w × h zeroed pixels, even when false is returned. The source is read as
// tightly packed rows.
bool decodeSurface(const ImageData& image, std::uint32_t mip, std::uint32_t slice, std::vector<float>& rgba) {
    std::uint32_t w = image.mipWidth(mip), h = image.mipHeight(mip);
    rgba.assign(std::size_t{w} * h * 4, 0.0f);
    std::span<const std::uint8_t> src = image.subresource(mip, slice);
    if (isBlockCompressed(image.format)) return decodeBlocks(image.format, src, w, h, rgba.data());
    if (!hasPixelAccess(image.format)) return false;
    readPixels(image.format, src.data(), std::size_t{w} * h, rgba.data());
    return true;
}

// Only R8G8B8A8_UNORM is swapped: the first and third byte of every 4-byte group is exchanged
// across the whole bytes buffer.
bool swapToB8G8R8A8InPlace(ImageData& image) {
    if (image.format != dxgi::R8G8B8A8_UNorm) return false;
    std::uint8_t* bytes = image.bytes.data();
    for (std::size_t i = 0; i + 3 < image.bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
    image.format = dxgi::B8G8R8A8_UNorm;
    return true;
}

ImageResult convertToB8G8R8A8(const ImageData& image) {
    ImageResult result;
    // These two need no decoding: the image is copied, and the swap only acts on R8G8B8A8.
    if (image.format == dxgi::B8G8R8A8_UNorm || image.format == dxgi::R8G8B8A8_UNorm) {
        result.image = image;
        swapToB8G8R8A8InPlace(result.image);  // bytes swapped, where floats take 16 bytes a pixel
        return result;
    }
    const FormatDescription* d = describeFormat(image.format);
    std::string name = d != nullptr ? d->name : std::to_string(image.format);
    // Checked before allocating, so a format that cannot be converted fails at once.
    if (!hasPixelAccess(image.format) && !canDecodeBlocks(image.format)) {
        return ImageResult::failure("pixels of format " + name + " cannot be converted to B8G8R8A8_UNORM");
    }
    // Keeps the dimensions, mip count, array size and cube flag; each subresource is then filled
    // from its decoded floats.
    result.image = ImageData::allocate(dxgi::B8G8R8A8_UNorm, image.width, image.height, image.mipLevels,
                                       image.arraySize, image.cube);
    // Reused for every subresource; decodeSurface resizes it each time.
    std::vector<float> rgba;
    for (std::uint32_t slice = 0; slice < image.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < image.mipLevels; ++mip) {
            if (!decodeSurface(image, mip, slice, rgba)) {
                return ImageResult::failure("pixels of format " + name + " cannot be converted to B8G8R8A8_UNORM");
            }
            writePixels(dxgi::B8G8R8A8_UNorm, rgba.data(), rgba.size() / 4, result.image.subresource(mip, slice).data());
        }
    }
    return result;
}

// Encodes one colour for six formats. Any other uncompressed format gets a zeroed pixel of its
// size, and compressed or unknown formats get an empty vector. The four-channel 32-bit and 16-bit
// formats store the colours in reverse order, c4 first.
std::vector<std::uint8_t> fillPixel(std::uint32_t format, float c1, float c2, float c3, float c4) {
    const FormatDescription* d = describeFormat(format);
    if (d == nullptr) return {};
    std::vector<std::uint8_t> pixel(d->compressed() ? 0 : d->bits / 8, 0);
    // Clamped to 0..1 (NaN to 0), scaled and truncated toward zero, in the host's float arithmetic.
    auto unit = [](float c) { return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; };
    const float reversed[4] = {c4, c3, c2, c1};
    switch (format) {
    case dxgi::R32G32B32A32_Float:
        std::memcpy(pixel.data(), reversed, 16);
        break;
    case dxgi::R32G32B32A32_UInt:
        for (int i = 0; i < 4; ++i) {
            // Scaled in double so that 1.0 reaches 4294967295. Example: 0.5 gives 2147483647.5,
            // truncated to 2147483647.
            auto v = static_cast<std::uint32_t>(static_cast<double>(unit(reversed[i])) * 4294967295.0);
            std::memcpy(pixel.data() + i * 4, &v, 4);
        }
        break;
    case dxgi::R16G16B16A16_Float:
        for (int i = 0; i < 4; ++i) {
            std::uint16_t v = toHalfTruncated(reversed[i]);
            std::memcpy(pixel.data() + i * 2, &v, 2);
        }
        break;
    case dxgi::R16G16B16A16_UInt:
        for (int i = 0; i < 4; ++i) {
            // Example: 0.5 gives 32767.5, truncated to 32767.
            auto v = static_cast<std::uint16_t>(unit(reversed[i]) * 65535.0f);
            std::memcpy(pixel.data() + i * 2, &v, 2);
        }
        break;
    case dxgi::R8G8B8A8_UInt: {
        const float order[4] = {c1, c2, c3, c4};
        for (int i = 0; i < 4; ++i) pixel[i] = static_cast<std::uint8_t>(unit(order[i]) * 255.0f);
        break;
    }
    case dxgi::B8G8R8A8_UNorm:
    case dxgi::B8G8R8X8_UNorm: {
        const float order[4] = {c3, c2, c1, c4};
        for (int i = 0; i < 4; ++i) pixel[i] = static_cast<std::uint8_t>(unit(order[i]) * 255.0f);
        break;
    }
    default:
        break;
    }
    return pixel;
}

// Repeats fillPixel across the size surfaceSize gives. A format with no pixel encoding yields an
// all-zero slice, and any tail shorter than one pixel stays zero.
std::vector<std::uint8_t> fillSlice(std::uint32_t format, std::uint32_t width, std::uint32_t height, float c1,
                                    float c2, float c3, float c4) {
    std::vector<std::uint8_t> pixel = fillPixel(format, c1, c2, c3, c4);
    std::vector<std::uint8_t> slice(static_cast<std::size_t>(surfaceSize(format, width, height)), 0);
    if (pixel.empty()) return slice;
    for (std::size_t offset = 0; offset + pixel.size() <= slice.size(); offset += pixel.size()) {
        std::memcpy(slice.data() + offset, pixel.data(), pixel.size());
    }
    return slice;
}

}  // namespace tavro::image
