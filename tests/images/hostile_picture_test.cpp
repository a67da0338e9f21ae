// Picture files made to hurt the loader: 16-bit anymaps, files cut short, and headers that
// claim far more pixels than the file could hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/image_file.hpp"
#include "image/image_format.hpp"
#include "image/picture_file.hpp"
#include "image/picture_size_check.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::assimpModels;
using testing::packageFile;

const std::string tigers = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/Tigers";

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

void put16(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    file[at] = static_cast<std::uint8_t>(value);
    file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An 18-byte TGA header: type 2 is plain true colour, 10 the same with run-length packets.
std::vector<std::uint8_t> targaHeader(std::uint8_t type, std::uint32_t width, std::uint32_t height, std::uint8_t bits) {
    std::vector<std::uint8_t> file(18, 0);
    file[2] = type;
    put16(file, 12, width);
    put16(file, 14, height);
    file[16] = bits;
    file[17] = 0x20;  // rows top-down
    return file;
}

// A 24-bit BMP with 40-byte info header, rows bottom-up and padded to 4 bytes.
std::vector<std::uint8_t> bitmap24(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> file(54 + std::size_t{stride} * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(file.size()));
    put32(file, 10, 54);
    put32(file, 14, 40);
    put32(file, 18, width);
    put32(file, 22, height);
    put16(file, 26, 1);
    put16(file, 28, 24);
    for (std::size_t i = 54; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7);
    return file;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void pngChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(length >> shift));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    const std::uint32_t crc = crc32(typed.data(), typed.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// A valid 8-bit grey PNG of all-zero pixels, its zlib stream one fixed-Huffman block of
// 258-byte copies: about 13 bits of file for every 258 decoded bytes.
std::vector<std::uint8_t> zeroPng(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> stream = {0x78, 0x01};
    std::uint32_t bitBuffer = 0, bitCount = 0;
    auto bits = [&](std::uint32_t value, std::uint32_t count) {  // least significant bit first
        bitBuffer |= value << bitCount;
        bitCount += count;
        while (bitCount >= 8) {
            stream.push_back(static_cast<std::uint8_t>(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    auto code = [&](std::uint32_t value, std::uint32_t count) {  // Huffman codes go most significant bit first
        for (std::uint32_t i = count; i-- > 0;) bits((value >> i) & 1, 1);
    };
    const std::uint64_t total = std::uint64_t{height} * (width + 1);  // a filter byte before each row
    bits(1, 1);                                                       // last block
    bits(1, 2);                                                       // fixed Huffman codes
    code(0x30, 8);                                                    // literal 0
    std::uint64_t left = total - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);  // length 258 (symbol 285)
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (bitCount > 0) bits(0, 8 - bitCount);
    // Adler-32 of zeros: A stays 1, B adds 1 for every byte.
    const std::uint32_t adler = static_cast<std::uint32_t>(total % 65521) << 16 | 1;
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth; colour type 0 (grey)
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", stream);
    pngChunk(png, "IEND", {});
    return png;
}

TEST(HostilePictureTest, SixteenBitAnymapsKeepTheirTopByteScaledToTheirLargestValue) {
    struct Case {
        const char* name;
        std::string header;
        std::vector<std::uint8_t> samples;  // big-endian 16-bit samples
        std::vector<std::uint8_t> rgba;
    } cases[] = {
        {"RGB, full range", "P6\n2 1\n65535\n", {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x7F, 0xFF, 0x01, 0x00},
         {0x12, 255, 0, 255, 128, 127, 1, 255}},
        {"grey, full range, comment", "P5\n# made by hand\n3 1\n65535\n", {0x00, 0x00, 0xAB, 0xCD, 0xFF, 0xFF},
         {0, 0, 0, 255, 171, 171, 171, 255, 255, 255, 255, 255}},
        {"RGB, 10-bit range", "P6 1 1 1023\n", {0x03, 0xFF, 0x02, 0x00, 0x00, 0x01}, {255, 128, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = bytesOf(c.header);
        file.insert(file.end(), c.samples.begin(), c.samples.end());
        ImageResult result = readPicture(file);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.image.format, dxgi::R8G8B8A8_UNorm);
        EXPECT_EQ(result.image.bytes, c.rgba);
        file.pop_back();
        result = readPicture(file);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
    }
}

TEST(HostilePictureTest, BitmapsAndTargasCutShortAreErrors) {
    // Cut inside the pixels, these decoders used to make up the rest of the picture.
    for (const std::string& path : {allegroData + "fakeamp.bmp", assimpModels + "MD2/sydney.bmp", tigers + ".bmp",
                                    allegroData + "mysha.tga", assimpModels + "X/top.tga", tigers + ".tga",
                                    assimpModels + "Collada/duckCM.tga"}) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> file = packageFile(path);
        ASSERT_GT(file.size(), 2000u);
        ASSERT_TRUE(readPicture(file).ok());
        for (std::size_t percent : {50, 90, 97}) {
            std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * percent / 100));
            ImageResult result = readPicture(cut);
            EXPECT_FALSE(result.ok()) << percent << "%";
            const bool named = result.error.find("truncated") != std::string::npos ||
                               result.error.find("run-length data ends") != std::string::npos;
            EXPECT_TRUE(named) << result.error;
        }
    }
    // Made by hand: the boundary is the last byte of the last row's pixels.
    std::vector<std::uint8_t> bmp = bitmap24(3, 2);  // rows of 9 bytes padded to 12
    ASSERT_TRUE(readPicture(bmp).ok());
    bmp.resize(bmp.size() - 3);  // only the padding of the last row gone
    EXPECT_TRUE(readPicture(bmp).ok());
    bmp.pop_back();
    EXPECT_EQ(readPicture(bmp).error, "BMP pixel data is truncated: the header calls for 75 bytes, the file has 74");

    std::vector<std::uint8_t> tga = targaHeader(2, 2, 2, 24);
    tga.resize(18 + 12, 0x40);
    ASSERT_TRUE(readPicture(tga).ok());
    tga.pop_back();
    EXPECT_EQ(readPicture(tga).error, "TGA pixel data is truncated: the header calls for 30 bytes, the file has 29");

    std::vector<std::uint8_t> rle = targaHeader(10, 4, 2, 24);
    for (std::uint8_t b : {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12}) rle.push_back(b);  // 4 repeated, 3 raw
    EXPECT_EQ(readPicture(rle).error, "TGA run-length data ends after 7 of its 8 pixels");
    rle.insert(rle.end(), {0x00, 13, 14});
    EXPECT_EQ(readPicture(rle).error, "TGA run-length data ends inside a packet after 7 of its 8 pixels");
    rle.push_back(15);
    ImageResult whole = readPicture(rle);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.image.bytes[7 * 4], 15) << "last pixel, BGR in the file";
}

TEST(HostilePictureTest, JpegHuffmanTablesWithTooManyCodesAreErrors) {
    // stb_image builds a table with one entry per code in arrays of 256: a DHT segment whose
    // 16 counts add up to more overwrote the table's other arrays.
    const std::vector<std::uint8_t> original = packageFile(assimpModels + "OBJ/SpiderTex.jpg");
    ASSERT_TRUE(readPicture(original).ok());
    std::size_t table = 0;
    while (table + 1 < original.size() && !(original[table] == 0xFF && original[table + 1] == 0xC4)) ++table;
    ASSERT_LT(table + 21, original.size()) << "the file has a DHT segment";
    const std::size_t lastCount = table + 4 + 16;  // marker, length, class and id, then counts 1..16
    struct Case {
        std::uint8_t count;
        const char* reason;
    } cases[] = {{255, "JPEG Huffman table has "}, {100, "JPEG Huffman table runs past its segment"}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = original;
        file[lastCount] = c.count;
        ImageResult result = readPicture(file);
        ASSERT_FALSE(result.ok()) << int(c.count);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(HostilePictureTest, ClaimsBeyondTheFileOrTheBudgetAreRefusedBeforeDecoding) {
    std::vector<std::uint8_t> plainTga = targaHeader(2, 16384, 16384, 32);
    plainTga.resize(1024, 0x55);
    std::vector<std::uint8_t> rleTga = targaHeader(10, 16384, 16384, 32);
    while (rleTga.size() + 5 <= 1024) rleTga.insert(rleTga.end(), {0xFF, 1, 2, 3, 4});  // 128 pixels each
    std::vector<std::uint8_t> rleBmp(1078 + 2, 0);  // 8-bit run-length BMP that ends at once
    rleBmp[0] = 'B';
    rleBmp[1] = 'M';
    put32(rleBmp, 10, 1078);
    put32(rleBmp, 14, 40);
    put32(rleBmp, 18, 16384);
    put32(rleBmp, 22, 16384);
    put16(rleBmp, 26, 1);
    put16(rleBmp, 28, 8);
    put32(rleBmp, 30, 1);
    rleBmp[1078 + 1] = 1;  // end of bitmap
    std::vector<std::uint8_t> anymap = bytesOf("P6\n16384 16384\n255\n");
    anymap.resize(1024, 0);
    std::vector<std::uint8_t> hugePng = zeroPng(16384, 16384);
    ASSERT_LT(hugePng.size(), std::size_t{2} << 20);
    std::vector<std::uint8_t> tooManyPixels = zeroPng(32768, 8193);

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& file;
        const char* reason;
    } cases[] = {
        {"plain TGA", plainTga, "TGA pixel data is truncated: the header calls for 1073741842 bytes, the file has 1024"},
        {"run-length TGA", rleTga, "TGA run-length data ends after 25728 of its 268435456 pixels"},
        {"run-length BMP", rleBmp,
         "picture of 16384 x 16384 pixels would decode to 1024 MiB from a file of 1080 bytes, more than 64 times the "
         "size of the file"},
        {"PPM", anymap, "PNM pixel data is truncated: the header calls for 805306387 bytes, the file has 1024"},
        {"PNG of one colour", hugePng, "would decode to 1024 MiB from a file of "},
        {"PNG over the pixel limit", tooManyPixels,
         "picture of 32768 x 8193 pixels has more than the 268435456 pixels a picture may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageResult result = readPicture(c.file);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        LoadedImage loaded = loadImageData(c.file, ImageLoadOptions{});
        EXPECT_EQ(loaded.result.error, result.error);
    }
}

TEST(HostilePictureTest, LargestSidesLoadWhenTheFileHoldsThePixels) {
    // 16,384 wide, a plain TGA: every pixel is in the file, so the size is no reason to refuse.
    std::vector<std::uint8_t> wide = targaHeader(2, 16384, 8, 32);
    wide.resize(18 + std::size_t{16384} * 8 * 4, 0x80);
    ImageResult result = readPicture(wide);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.width, 16384u);
    EXPECT_EQ(result.image.height, 8u);
    // A picture of one colour under the budget floor decodes whatever its file size.
    std::vector<std::uint8_t> flat = zeroPng(4096, 4096);
    EXPECT_LT(flat.size() * pictureBudgetBytesPerFileByte, std::size_t{4096} * 4096 * 4);
    result = readPicture(flat);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.width, 4096u);
    EXPECT_EQ(result.image.bytes[0], 0);
    EXPECT_EQ(result.image.bytes[3], 255);
}

}  // namespace
}  // namespace tavro::image
