#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "image/image_format.hpp"
#include "image/picture_file.hpp"
#include "image/pixel_conversion.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::assimpModels;
using testing::packageFile;
using testing::pngSuite;

struct PictureCase {
    std::string path;
    std::uint32_t width, height;
};

TEST(PictureReadTest, ReadsPicturesWrittenByOtherTools) {
    const PictureCase cases[] = {
        // PngSuite: bit depths 1..16, grey, palette, alpha, interlaced, odd sizes.
        {pngSuite + "basic/basn0g01.png", 32, 32},
        {pngSuite + "basic/basn0g16.png", 32, 32},
        {pngSuite + "basic/basn2c16.png", 32, 32},
        {pngSuite + "basic/basn3p01.png", 32, 32},
        {pngSuite + "basic/basn4a08.png", 32, 32},
        {pngSuite + "basic/basn6a16.png", 32, 32},
        {pngSuite + "interlacing/basi6a08.png", 32, 32},
        {pngSuite + "odd/s01n3p01.png", 1, 1},
        {pngSuite + "odd/s39i3p04.png", 39, 39},
        // JPEG, TGA and BMP textures of model files.
        // JPEG, TGA (RLE and plain) and BMP (palette, 24-bit) from other packages.
        {assimpModels + "OBJ/SpiderTex.jpg", 249, 250},
        {assimpModels + "Collada/duckCM.tga", 512, 512},
        {assimpModels + "X/top.tga", 256, 256},
        {assimpModels + "MD2/sydney.bmp", 308, 193},
        {allegroData + "mysha.tga", 320, 200},
        {allegroData + "obp.jpg", 532, 416},
        {allegroData + "fakeamp.bmp", 300, 200},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.path);
        ImageResult result = readPicture(packageFile(c.path));
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.image.format, dxgi::R8G8B8A8_UNorm);
        EXPECT_EQ(result.image.mipLevels, 1u);
        EXPECT_EQ(result.image.width, c.width);
        EXPECT_EQ(result.image.height, c.height);
        EXPECT_EQ(result.image.bytes.size(), std::size_t{result.image.width} * result.image.height * 4);
    }
}

TEST(PictureReadTest, KnownPixels) {
    // Values read from the files' own bytes with another decoder.
    struct Pixel {
        std::string path;
        std::uint32_t x, y;
        std::uint8_t rgba[4];
    } pixels[] = {
        {pngSuite + "basic/basn2c08.png", 0, 0, {255, 255, 255, 255}},
        {pngSuite + "basic/basn4a08.png", 0, 0, {255, 255, 255, 0}},  // grey 255, alpha 0
        {pngSuite + "basic/basn6a08.png", 0, 0, {255, 0, 8, 0}},
        // A bottom-up 24-bit BMP: rows are flipped and B, G, R swapped on the way.
        {allegroData + "fakeamp.bmp", 10, 10, {156, 156, 155, 255}},
        {allegroData + "fakeamp.bmp", 100, 30, {60, 60, 60, 255}},
        {allegroData + "fakeamp.bmp", 280, 190, {223, 223, 222, 255}},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.path);
        ImageResult result = readPicture(packageFile(p.path));
        ASSERT_TRUE(result.ok()) << result.error;
        const std::uint8_t* at = &result.image.bytes[(std::size_t{p.y} * result.image.width + p.x) * 4];
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + 4), std::vector<std::uint8_t>(p.rgba, p.rgba + 4));
    }
}

TEST(PictureReadTest, CorruptedFilesGiveErrors) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pngSuite + "corrupted")) {
        SCOPED_TRACE(entry.path().string());
        ImageResult result = readPicture(packageFile(entry.path().string()));
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error.empty());
        ++files;
    }
    EXPECT_EQ(files, 14u);
    const std::vector<std::uint8_t> empty;
    EXPECT_FALSE(readPicture(empty).ok());
    std::vector<std::uint8_t> png = packageFile(pngSuite + "basic/basn6a08.png");
    for (std::size_t length : {8u, 16u, 33u, 60u}) {
        EXPECT_FALSE(readPicture(std::span(png.data(), length)).ok()) << length;
    }
    std::vector<std::uint8_t> jpeg = packageFile(assimpModels + "OBJ/SpiderTex.jpg");
    EXPECT_FALSE(readPicture(std::span(jpeg.data(), 100)).ok());
}

TEST(PictureReadTest, HdrGivesFloats) {
    // A 2 x 1 Radiance file, flat (not run-length) scanline: RGBE (128, 64, 32, 129), (0, 0, 0, 0).
    std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    for (std::uint8_t b : {128, 64, 32, 129, 0, 0, 0, 0}) file.push_back(b);
    ImageResult result = readPicture(file);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.format, dxgi::R32G32B32A32_Float);
    float px[8];
    std::memcpy(px, result.image.bytes.data(), sizeof px);
    EXPECT_FLOAT_EQ(px[0], 1.0f);  // 128 / 256 × 2^(129 - 128)
    EXPECT_FLOAT_EQ(px[1], 0.5f);
    EXPECT_FLOAT_EQ(px[2], 0.25f);
    EXPECT_FLOAT_EQ(px[3], 1.0f);
    EXPECT_FLOAT_EQ(px[4], 0.0f);
}

TEST(PictureWriteTest, ContainerByExtension) {
    struct Case {
        const char* path;
        PictureContainer container;
    } cases[] = {
        {"a.png", PictureContainer::Png},   {"a.PNG", PictureContainer::Png},   {"a.bmp", PictureContainer::Bmp},
        {"a.Bmp", PictureContainer::Bmp},   {"a.tga", PictureContainer::Tga},   {"a.jpg", PictureContainer::Jpeg},
        {"a.Jpeg", PictureContainer::Jpeg}, {"a.dds", PictureContainer::Png},   {"noextension", PictureContainer::Png},
        {"dir.v2/name", PictureContainer::Png}, {"x.tar.jpg", PictureContainer::Jpeg}, {"", PictureContainer::Png},
    };
    for (const Case& c : cases) EXPECT_EQ(pictureContainerFor(c.path), c.container) << c.path;
}

TEST(PictureWriteTest, WrittenPicturesLoadBackWithSamePixels) {
    auto folder = testing::scratchFolder("picture_write");
    ImageData image = ImageData::allocate(dxgi::B8G8R8A8_UNorm, 5, 3);
    testing::fillPattern(image);
    for (std::size_t i = 3; i < image.bytes.size(); i += 4) image.bytes[i] = 255;  // opaque: every container keeps it
    struct Case {
        const char* name;
        const char* magic;
        bool lossless;
    } cases[] = {{"out.png", "\x89PNG", true}, {"out.bmp", "BM", true}, {"out.tga", "", true},
                 {"out.Jpeg", "\xFF\xD8", false}, {"out.dds", "\x89PNG", true}, {"out", "\x89PNG", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder / c.name).string();
        ASSERT_TRUE(writePicture(path, image));
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(readFileBytes(path, bytes));
        ASSERT_EQ(0, std::memcmp(bytes.data(), c.magic, std::strlen(c.magic)));
        ImageResult back = readPicture(bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        ASSERT_EQ(back.image.width, 5u);
        ASSERT_EQ(back.image.height, 3u);
        if (!c.lossless) continue;
        for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
            // Written from B, G, R, A; read back as R, G, B, A.
            EXPECT_EQ(back.image.bytes[i], image.bytes[i + 2]);
            EXPECT_EQ(back.image.bytes[i + 1], image.bytes[i + 1]);
            EXPECT_EQ(back.image.bytes[i + 2], image.bytes[i]);
            EXPECT_EQ(back.image.bytes[i + 3], 255);
        }
    }
}

TEST(PictureWriteTest, PaddedRowsOtherFormatsAndFailures) {
    auto folder = testing::scratchFolder("picture_formats");
    // A locked region: 2 x 2 pixels in rows 16 bytes apart (the padding must not leak in).
    std::vector<std::uint8_t> padded(32, 0xEE);
    const std::uint8_t rows[2][8] = {{1, 2, 3, 255, 4, 5, 6, 255}, {7, 8, 9, 255, 10, 11, 12, 255}};
    std::memcpy(padded.data(), rows[0], 8);
    std::memcpy(padded.data() + 16, rows[1], 8);
    std::string path = (folder / "padded.png").string();
    ASSERT_TRUE(writePicture(path, dxgi::R8G8B8A8_UNorm, 2, 2, 16, padded.data()));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    ImageResult back = readPicture(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.image.bytes, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

    // Half floats are converted to 8 bits.
    ImageData half = ImageData::allocate(dxgi::R16G16B16A16_Float, 1, 1);
    const std::uint16_t pixel[4] = {0x3C00, 0x3800, 0x0000, 0x3C00};
    std::memcpy(half.bytes.data(), pixel, 8);
    path = (folder / "half.png").string();
    ASSERT_TRUE(writePicture(path, half));
    ASSERT_TRUE(readFileBytes(path, bytes));
    back = readPicture(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.image.bytes, (std::vector<std::uint8_t>{255, 128, 0, 255}));

    EXPECT_FALSE(writePicture((folder / "bc7.png").string(), ImageData::allocate(dxgi::BC7_UNorm, 4, 4)));
    EXPECT_FALSE(writePicture((folder / "missing" / "x.png").string(), ImageData::allocate(dxgi::R8G8B8A8_UNorm, 1, 1)));
}

}  // namespace
}  // namespace tavro::image
