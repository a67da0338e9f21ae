/*
 * Tests the pixel helpers: constant-colour fills across a table of formats, half-float conversion,
 * and conversion of uncompressed formats to 8-bit BGRA. It also covers float round trips through
 * writePixels and readPixels, and block decoding of hand-built BC1, BC3 and BC4 blocks and of
 * compressed reference files. Cases build raw pixel bytes, often as little-endian words through
 * bytesOf, and compare exact bytes or 0xAARRGGBB words read back with memcpy. texel packs a
 * decoded float surface into the same word, so block results can be checked as hex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "image/block_decoding.hpp"
#include "image/dds_file.hpp"
#include "image/image_format.hpp"
#include "image/picture_file.hpp"
#include "image/pixel_conversion.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::packageFile;

// Splits each word into wordSize bytes, least significant first, the layout a memcpy of the word
// gives on a little-endian host.
std::vector<std::uint8_t> bytesOf(std::initializer_list<std::uint32_t> words, std::size_t wordSize) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words) {
        for (std::size_t i = 0; i < wordSize; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

// c1 to c4 are the four values passed to fillPixel; pixel is the exact bytes expected.
struct FillCase {
    const char* name;
    std::uint32_t format;
    float c1, c2, c3, c4;
    std::vector<std::uint8_t> pixel;
};

TEST(FillPixelTest, FormatsOfTheFillTable) {
    const float half = 0.5f;
    std::vector<std::uint8_t> floats(16);
    const float reversed[4] = {1.0f, -2.0f, half, 3.5f};  // c4, c3, c2, c1: stored unclamped
    std::memcpy(floats.data(), reversed, 16);
    const FillCase cases[] = {
        // 0xAARRGGBB with A = c4, R = c1, G = c2, B = c3; 0.5 truncates to 127.
        {"bgra", dxgi::B8G8R8A8_UNorm, 1.0f, half, 0.0f, 1.0f, bytesOf({0xFFFF7F00}, 4)},
        {"bgrx", dxgi::B8G8R8X8_UNorm, 0.25f, 0.75f, 1.0f, 0.0f, bytesOf({0x003FBFFF}, 4)},
        {"bgra clamps", dxgi::B8G8R8A8_UNorm, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f,
         bytesOf({0xFFFF0000}, 4)},
        {"rgba uint", dxgi::R8G8B8A8_UInt, 1.0f, half, 0.0f, 0.2f, {255, 127, 0, 51}},
        {"float", dxgi::R32G32B32A32_Float, 3.5f, half, -2.0f, 1.0f, floats},
        {"uint32", dxgi::R32G32B32A32_UInt, 0.0f, half, 1.0f, 7.0f,
         bytesOf({0xFFFFFFFF, 0xFFFFFFFF, 2147483647u, 0}, 4)},
        {"half", dxgi::R16G16B16A16_Float, 1.0f, half, -2.0f, 0.0f, bytesOf({0x0000, 0xC000, 0x3800, 0x3C00}, 2)},
        {"uint16", dxgi::R16G16B16A16_UInt, 1.0f, half, 0.0f, 1.0f, bytesOf({65535, 0, 32767, 65535}, 2)},
        // Formats outside the table are zero.
        {"rgba unorm", dxgi::R8G8B8A8_UNorm, 1.0f, 1.0f, 1.0f, 1.0f, {0, 0, 0, 0}},
        {"r8", dxgi::R8_UNorm, 1.0f, 1.0f, 1.0f, 1.0f, {0}},
        {"565", dxgi::B5G6R5_UNorm, 1.0f, 1.0f, 1.0f, 1.0f, {0, 0}},
    };
    // In "bgrx", 0.25 × 255 = 63.75 → 0x3F and 0.75 × 255 = 191.25 → 0xBF, and the X byte takes c4
    // = 0. The 16- and 32-bit four-channel formats store c4 first. In "uint32", c4 = 7 saturates
    // to 0xFFFFFFFF, c3 = 1 gives the same, c2 = 0.5 truncates to 2147483647, and c1 = 0 gives 0.
    for (const FillCase& c : cases) {
        EXPECT_EQ(fillPixel(c.format, c.c1, c.c2, c.c3, c.c4), c.pixel) << c.name;
    }
    // A block-compressed format and format 45 give an empty pixel, not zero bytes.
    EXPECT_TRUE(fillPixel(dxgi::BC1_UNorm, 1, 1, 1, 1).empty());
    EXPECT_TRUE(fillPixel(45, 1, 1, 1, 1).empty());
}

TEST(FillPixelTest, SliceRepeatsThePixelAndZeroesCompressedFormats) {
    // 3 x 2 pixels of 4 bytes is 24 bytes, each the same word as the "bgra" fill case.
    std::vector<std::uint8_t> slice = fillSlice(dxgi::B8G8R8A8_UNorm, 3, 2, 1.0f, 0.5f, 0.0f, 1.0f);
    ASSERT_EQ(slice.size(), 24u);
    for (std::size_t i = 0; i < 24; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, &slice[i], 4);
        EXPECT_EQ(v, 0xFFFF7F00u);
    }
    // A 5 x 5 BC1 surface covers 2 x 2 blocks of 8 bytes, so 32 zero bytes.
    std::vector<std::uint8_t> bc = fillSlice(dxgi::BC1_UNorm, 5, 5, 1, 1, 1, 1);
    EXPECT_EQ(bc, std::vector<std::uint8_t>(32, 0));
}

// 65535 lies above the largest finite half, 65504, yet gives 0x7BFF because the mantissa is
// truncated. 65536 reaches the next exponent and becomes infinity.
TEST(HalfFloatTest, TruncatesFlushesAndSaturates) {
    struct Case {
        float value;
        std::uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},     {-0.0f, 0x8000},   {1.0f, 0x3C00},        {0.5f, 0x3800},     {-2.0f, 0xC000},
        {65504.0f, 0x7BFF}, {65535.0f, 0x7BFF}, {65536.0f, 0x7C00},   {1e10f, 0x7C00},    {-1e10f, 0xFC00},
        {6.103515625e-05f, 0x0400},  // smallest normal half
        {6.0e-05f, 0x0000},          // below it: flushed
        {-6.0e-05f, 0x8000},
        {1.0009765625f, 0x3C01},   // exactly one step above 1
        {1.0009f, 0x3C00},         // just below: truncated, not rounded
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const Case& c : cases) EXPECT_EQ(toHalfTruncated(c.value), c.half) << c.value;
    // NaN must keep an all-ones exponent and a non-zero mantissa, so it stays NaN instead of
    // turning into infinity.
    EXPECT_EQ(toHalfTruncated(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
    EXPECT_NE(toHalfTruncated(std::numeric_limits<float>::quiet_NaN()) & 0x03FF, 0);
    for (std::uint16_t h : {0x0000, 0x3C00, 0x3800, 0xC000, 0x7BFF, 0x0400, 0x0001, 0x8001}) {
        // Only sign and exponent bits are compared, because the subnormals 0x0001 and 0x8001 flush
        // to signed zero on the way back, leaving exponent 0 on both sides.
        EXPECT_EQ(toHalfTruncated(fromHalf(h)) & 0xFC00, h & 0xFC00) << h;
    }
    // fromHalf keeps subnormals: 0x0001 is 2^-24.
    EXPECT_EQ(fromHalf(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(fromHalf(0x7C00)));
}

struct ConversionCase {
    const char* name;
    std::uint32_t format;
    std::vector<std::uint8_t> pixel;
    std::uint32_t bgra;  // 0xAARRGGBB
};

TEST(ConvertTest, UncompressedFormatsToBgra) {
    std::vector<std::uint8_t> floatPixel(16);
    const float values[4] = {1.0f, 0.5f, 2.0f, -1.0f};
    std::memcpy(floatPixel.data(), values, 16);
    const ConversionCase cases[] = {
        {"rgba", dxgi::R8G8B8A8_UNorm, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        {"bgrx forces opaque", dxgi::B8G8R8X8_UNorm, {0x33, 0x22, 0x11, 0x00}, 0xFF112233},
        {"r8 is red", dxgi::R8_UNorm, {0x80}, 0xFF800000},
        {"a8 is alpha", dxgi::A8_UNorm, {0x80}, 0x80000000},
        {"r8g8", dxgi::R8G8_UNorm, {0x10, 0x20}, 0xFF102000},
        {"565 white", dxgi::B5G6R5_UNorm, bytesOf({0xFFFF}, 2), 0xFFFFFFFF},
        {"565 red", dxgi::B5G6R5_UNorm, bytesOf({0xF800}, 2), 0xFFFF0000},
        {"5551 blue transparent", dxgi::B5G5R5A1_UNorm, bytesOf({0x001F}, 2), 0x000000FF},
        {"4444", dxgi::B4G4R4A4_UNorm, bytesOf({0xF0F0}, 2), 0xFF00FF00},
        {"r10g10b10a2", dxgi::R10G10B10A2_UNorm, bytesOf({0xC00003FF}, 4), 0xFFFF0000},
        {"floats clamp", dxgi::R32G32B32A32_Float, floatPixel, 0x00FF80FF},
        {"halves", dxgi::R16G16B16A16_Float, bytesOf({0x3800, 0x0000, 0x3C00, 0x3C00}, 2), 0xFF8000FF},
        {"r16", dxgi::R16_UNorm, bytesOf({0xFFFF}, 2), 0xFFFF0000},
        {"r32f", dxgi::R32_Float, bytesOf({0x3F000000}, 4), 0xFF800000},
        {"snorm negative clamps", dxgi::R8G8B8A8_SNorm, {0x7F, 0x81, 0x00, 0x7F}, 0xFFFF0000},
    };
    // "floats clamp" gives R 1 → 0xFF, G 0.5 → 0x80, B 2 → 0xFF and A −1 → 0. "snorm negative
    // clamps" maps 0x7F to 1 and 0x81 (−127) to −1, which clamps to 0, so only red and alpha are
    // 0xFF.
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageData image = ImageData::allocate(c.format, 1, 1);
        // The one-pixel allocation must match the case's byte count before its bytes are replaced.
        ASSERT_EQ(image.bytes.size(), c.pixel.size());
        image.bytes = c.pixel;
        ImageResult converted = convertToB8G8R8A8(image);
        ASSERT_TRUE(converted.ok()) << converted.error;
        ASSERT_EQ(converted.image.format, dxgi::B8G8R8A8_UNorm);
        std::uint32_t v;
        std::memcpy(&v, converted.image.bytes.data(), 4);
        EXPECT_EQ(v, c.bgra) << std::hex << v;
    }
}

TEST(ConvertTest, KeepsMipsSlicesAndRefusesUnreadableFormats) {
    // 0 mip levels gives the full chain here: 4, 2 and 1.
    ImageData image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, 4, 4, 0, 6, true);
    testing::fillPattern(image);
    ImageResult converted = convertToB8G8R8A8(image);
    ASSERT_TRUE(converted.ok()) << converted.error;
    EXPECT_EQ(converted.image.mipLevels, 3u);
    EXPECT_EQ(converted.image.arraySize, 6u);
    EXPECT_TRUE(converted.image.cube);
    auto src = image.subresource(2, 5);
    auto dst = converted.image.subresource(2, 5);
    // Bytes 0 and 2 swap between RGBA and BGRA; checking the smallest level of the last face shows
    // every subresource was converted.
    EXPECT_EQ(dst[0], src[2]);
    EXPECT_EQ(dst[2], src[0]);
    EXPECT_EQ(dst[3], src[3]);

    // Block formats and the two numbered formats must be refused with an error saying they cannot
    // be converted.
    for (std::uint32_t format : {dxgi::BC7_UNorm, dxgi::BC6H_UF16, 27u /* typeless */, 26u /* R11G11B10 */}) {
        ImageData other = ImageData::allocate(format, 4, 4);
        ImageResult refused = convertToB8G8R8A8(other);
        EXPECT_FALSE(refused.ok()) << format;
        EXPECT_NE(refused.error.find("cannot be converted"), std::string::npos);
    }
}

TEST(PixelAccessTest, WriteThenReadKeepsValues) {
    const float rgba[8] = {0.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.75f, 0.0f, 0.0f};
    for (std::uint32_t format : {dxgi::R8G8B8A8_UNorm, dxgi::B8G8R8A8_UNorm, dxgi::R16G16B16A16_UNorm,
                                 dxgi::R16G16B16A16_Float, dxgi::R32G32B32A32_Float, dxgi::B4G4R4A4_UNorm}) {
        // rowPitch for two pixels sizes the buffer to each format.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowPitch(format, 2)));
        writePixels(format, rgba, 2, bytes.data());
        float back[8];
        readPixels(format, bytes.data(), 2, back);
        // 1/15 is one step of a 4-bit channel, the coarsest format in the list.
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], rgba[i], 1.0f / 15.0f + 1e-6f) << format << " value " << i;
    }
}

// Decoded colour of texel (x, y) of a surface as 0xAARRGGBB.
std::uint32_t texel(const std::vector<float>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    // Four floats per texel, with rows of width texels.
    const float* p = &rgba[(std::size_t{y} * width + x) * 4];
    // Rounds each channel to the nearest byte.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    return byte(p[3]) << 24 | byte(p[0]) << 16 | byte(p[1]) << 8 | byte(p[2]);
}

TEST(BlockDecodingTest, KnownBlocks) {
    // BC1, four-colour mode (c0 > c1): endpoints red and blue, indices 0, 1, 2, 3 across row 0.
    const std::uint8_t bc1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    std::vector<float> rgba(16 * 4);
    ASSERT_TRUE(decodeBlocks(dxgi::BC1_UNorm, bc1, 4, 4, rgba.data()));
    EXPECT_EQ(texel(rgba, 4, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(rgba, 4, 1, 0), 0xFF0000FFu);
    // Index 2 is two thirds of c0 plus one third of c1: 255 × 2/3 = 170 (0xAA) red and 85 (0x55)
    // blue; index 3 reverses the weights.
    EXPECT_EQ(texel(rgba, 4, 2, 0), 0xFFAA0055u);
    EXPECT_EQ(texel(rgba, 4, 3, 0), 0xFF5500AAu);
    // The other rows' index bytes are 0, so every texel there is c0, red.
    EXPECT_EQ(texel(rgba, 4, 0, 3), 0xFFFF0000u);
    // Three-colour mode (c0 <= c1): index 3 is transparent black, index 2 the midpoint.
    const std::uint8_t bc1Transparent[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFC, 0x02, 0, 0};
    ASSERT_TRUE(decodeBlocks(dxgi::BC1_UNorm, bc1Transparent, 4, 4, rgba.data()));
    EXPECT_EQ(texel(rgba, 4, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(texel(rgba, 4, 1, 0), 0x00000000u);
    EXPECT_EQ(texel(rgba, 4, 2, 0), 0x00000000u);
    EXPECT_EQ(texel(rgba, 4, 3, 0), 0x00000000u);
    // (255 + 0) / 2 = 127.5 becomes 0x80 on red and blue.
    EXPECT_EQ(texel(rgba, 4, 0, 1), 0xFF800080u);  // index 2: half of red and blue
    // BC3 alpha: endpoints 255 and 0, eight-value mode; texel 1 has index 1 (0), texel 2 index 2.
    std::uint8_t bc3[16] = {255, 0, 0x08 | 0x02 << 6, 0, 0, 0, 0, 0};
    std::memcpy(bc3 + 8, bc1, 8);
    ASSERT_TRUE(decodeBlocks(dxgi::BC3_UNorm, bc3, 4, 4, rgba.data()));
    EXPECT_EQ(texel(rgba, 4, 0, 0) >> 24, 255u);
    EXPECT_EQ(texel(rgba, 4, 1, 0) >> 24, 0u);
    EXPECT_EQ(texel(rgba, 4, 2, 0) >> 24, 219u);  // (6 × 255 + 0) / 7
    // BC4 six-value mode: index 6 is 0, index 7 is 1.
    const std::uint8_t bc4[8] = {10, 200, 0x3E, 0, 0, 0, 0, 0};  // texel 0 index 6, texel 1 index 7
    ASSERT_TRUE(decodeBlocks(dxgi::BC4_UNorm, bc4, 4, 4, rgba.data()));
    // Endpoints 10 < 200 select six-value mode, so indices 6 and 7 are the fixed 0 and 1. Texel 2,
    // with index 0, is 10 = 0x0A. Only red is filled, and alpha is opaque.
    EXPECT_EQ(texel(rgba, 4, 0, 0), 0xFF000000u);
    EXPECT_EQ(texel(rgba, 4, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(rgba, 4, 2, 0), 0xFF0A0000u);
    // A partial block (a 2 x 3 surface) and a short buffer.
    std::vector<float> small(2 * 3 * 4);
    EXPECT_TRUE(decodeBlocks(dxgi::BC1_UNorm, bc1, 2, 3, small.data()));
    EXPECT_EQ(texel(small, 2, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(texel(small, 2, 1, 2), 0xFFFF0000u);
    // 15 bytes cannot hold one 16-byte BC3 block, and BC7 is expected to be refused by
    // decodeBlocks.
    EXPECT_FALSE(decodeBlocks(dxgi::BC3_UNorm, std::span(bc3, 15), 4, 4, rgba.data()));
    EXPECT_FALSE(decodeBlocks(dxgi::BC7_UNorm, bc3, 4, 4, rgba.data()));
}

TEST(BlockDecodingTest, CompressedFilesMatchTheirOriginalPicture) {
    // The allegro example's DXT files are compressions of its TGA: decoding them must give
    // the same picture within what the compression loses.
    ImageResult original = readPicture(packageFile(allegroData + "mysha.tga"));
    ASSERT_TRUE(original.ok()) << original.error;
    ASSERT_EQ(original.image.width, 320u);
    ASSERT_EQ(original.image.height, 200u);
    for (const char* name : {"mysha_dxt1.dds", "mysha_dxt3.dds", "mysha_dxt5.dds"}) {
        SCOPED_TRACE(name);
        ImageResult dds = readDds(packageFile(allegroData + name));
        ASSERT_TRUE(dds.ok()) << dds.error;
        ImageResult bgra = convertToB8G8R8A8(dds.image);
        ASSERT_TRUE(bgra.ok()) << bgra.error;
        double totalError = 0;
        for (std::size_t i = 0; i < std::size_t{320} * 200; ++i) {
            const std::uint8_t* o = &original.image.bytes[i * 4];  // R, G, B, A
            const std::uint8_t* d = &bgra.image.bytes[i * 4];      // B, G, R, A
            totalError += std::abs(o[0] - d[2]) + std::abs(o[1] - d[1]) + std::abs(o[2] - d[0]);
        }
        // The mean difference per colour channel must stay under 4 of 255 levels.
        EXPECT_LT(totalError / (320.0 * 200 * 3), 4.0);
    }
    // First texel of the DXT1 file, worked out by hand from its first block
    // (c0 = 0x3988, c1 = 0x2187, index 2: two thirds of c0 and one of c1).
    ImageResult dxt1 = convertToB8G8R8A8(readDds(packageFile(allegroData + "mysha_dxt1.dds")).image);
    ASSERT_TRUE(dxt1.ok());
    // Bytes come out as B, G, R, A.
    EXPECT_EQ(std::vector<std::uint8_t>(dxt1.image.bytes.begin(), dxt1.image.bytes.begin() + 4),
              (std::vector<std::uint8_t>{63, 48, 49, 255}));
}

}  // namespace
}  // namespace tavro::image
