/*
 * Tests loadImageData, which takes a file's bytes and load options. It picks the DDS reader or the
 * picture reader, reporting the choice in dds, and then may build mips, convert to B8G8R8A8 or
 * scale. Its cases mix installed package files with DDS files made by writeDds from allocated
 * images, and readFileBytes is checked on a real file, a missing path and a folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/dds_file.hpp"
#include "image/image_file.hpp"
#include "image/image_format.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::packageFile;
using testing::pngSuite;
using testing::tigersDds;

// The options are written positionally. As the cases use them, the first flag adds mips, the
// second converts to B8G8R8A8, and a third value scales the picture, where 160 turns 320 x 200
// into 160 x 100.
struct LoadCase {
    const char* name;
    std::string path;
    ImageLoadOptions options;
    bool dds;
    std::uint32_t format, width, height, mips;
};

TEST(LoadImageDataTest, SwitchesForPictureAndDdsFiles) {
    // A 320 x 200 source yields 9 levels, since 256 <= 320 < 512, and a 32 x 32 picture yields 6.
    // Tigers.dds already carries its own 9-level chain, which is kept.
    const LoadCase cases[] = {
        {"dds as stored", allegroData + "mysha_dxt1.dds", {false, false}, true, dxgi::BC1_UNorm, 320, 200, 1},
        {"dds mips stay compressed", allegroData + "mysha_dxt5.dds", {true, false}, true, dxgi::BC3_UNorm, 320, 200, 9},
        {"dds converted", allegroData + "mysha_dxt3.dds", {false, true}, true, dxgi::B8G8R8A8_UNorm, 320, 200, 1},
        {"dds converted with mips", allegroData + "mysha_dxt1.dds", {true, true}, true, dxgi::B8G8R8A8_UNorm, 320, 200, 9},
        {"dds own chain kept", tigersDds, {true, false}, true, dxgi::BC1_UNorm, 492, 364, 9},
        {"dds chain converted", tigersDds, {false, true}, true, dxgi::B8G8R8A8_UNorm, 492, 364, 9},
        {"picture", allegroData + "mysha.tga", {false, false}, false, dxgi::R8G8B8A8_UNorm, 320, 200, 1},
        {"picture with mips", pngSuite + "basic/basn6a08.png", {true, false}, false, dxgi::R8G8B8A8_UNorm, 32, 32, 6},
        {"picture converted", pngSuite + "basic/basn6a08.png", {true, true}, false, dxgi::B8G8R8A8_UNorm, 32, 32, 6},
        {"picture scaled", allegroData + "mysha.tga", {false, false, 160}, false, dxgi::R8G8B8A8_UNorm, 160, 100, 1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage loaded = loadImageData(packageFile(c.path), c.options);
        ASSERT_TRUE(loaded.result.ok()) << loaded.result.error;
        EXPECT_EQ(loaded.dds, c.dds);
        const ImageData& image = loaded.result.image;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.mipLevels, c.mips);
        // The byte vector must be exactly totalSize() long, so no level is missing and none has
        // extra bytes.
        EXPECT_EQ(image.bytes.size(), image.totalSize());
    }
}

TEST(LoadImageDataTest, ConvertedPngSwapsRedAndBlue) {
    std::vector<std::uint8_t> file = packageFile(pngSuite + "basic/basn6a08.png");
    LoadedImage rgba = loadImageData(file, {false, false});
    LoadedImage bgra = loadImageData(file, {false, true});
    ASSERT_TRUE(rgba.result.ok());
    ASSERT_TRUE(bgra.result.ok());
    const auto& a = rgba.result.image.bytes;
    const auto& b = bgra.result.image.bytes;
    ASSERT_EQ(a.size(), b.size());
    // In each 4-byte pixel, red and blue trade places while green and alpha stay put.
    for (std::size_t i = 0; i < a.size(); i += 4) {
        ASSERT_EQ(a[i], b[i + 2]);
        ASSERT_EQ(a[i + 1], b[i + 1]);
        ASSERT_EQ(a[i + 2], b[i]);
        ASSERT_EQ(a[i + 3], b[i + 3]);
    }
}

TEST(LoadImageDataTest, FormatsWithoutFilteringKeepTheirLevels) {
    // This allocates 6 slices marked as a cube. Mips are asked for, but the BC7 image keeps its
    // single level.
    ImageData bc7 = ImageData::allocate(dxgi::BC7_UNorm, 8, 8, 1, 6, true);
    LoadedImage loaded = loadImageData(writeDds(bc7), {true, false});
    ASSERT_TRUE(loaded.result.ok()) << loaded.result.error;
    EXPECT_EQ(loaded.result.image.mipLevels, 1u);
    EXPECT_TRUE(loaded.result.image.cube);
    // Converting it is not possible: that is an error the loader reports.
    LoadedImage converted = loadImageData(writeDds(bc7), {false, true});
    EXPECT_FALSE(converted.result.ok());
    // The failure still reports dds as true, because the reader is chosen before conversion is
    // tried.
    EXPECT_TRUE(converted.dds);
}

TEST(LoadImageDataTest, DamagedFilesGiveErrorsNamingTheReader) {
    std::vector<std::uint8_t> dds = packageFile(allegroData + "mysha_dxt1.dds");
    // Cut to 200 bytes, the file is still taken for DDS, and the DDS reader names the truncation.
    dds.resize(200);
    LoadedImage truncated = loadImageData(dds, {});
    EXPECT_TRUE(truncated.dds);
    EXPECT_FALSE(truncated.result.ok());
    EXPECT_NE(truncated.result.error.find("truncated"), std::string::npos) << truncated.result.error;

    // These three bytes are too short to be read as DDS, so the picture reader gets them and
    // fails.
    const std::vector<std::uint8_t> text = {'D', 'D', 'S'};  // too short to be DDS: read as a picture
    LoadedImage picture = loadImageData(text, {});
    EXPECT_FALSE(picture.dds);
    EXPECT_FALSE(picture.result.ok());
}

TEST(ReadFileBytesTest, WholeFileOrFailure) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(tigersDds, bytes));
    EXPECT_EQ(bytes.size(), 120256u);
    // readFileBytes returns false both for a path that does not exist and for a folder.
    EXPECT_FALSE(readFileBytes("/nonexistent/file.png", bytes));
    EXPECT_FALSE(readFileBytes("/tmp", bytes));
}

}  // namespace
}  // namespace tavro::image
