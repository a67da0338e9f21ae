/*
 * Checks the layout arithmetic of the image code against hand-computed numbers. It covers row
 * pitch, row count and surface size for each DXGI format, the length of a full mip chain and the
 * side of each level, how ImageData::allocate packs slices and mips into one byte vector, and
 * which formats describeFormat knows. Each expectation names its case, so a change to any size
 * rule shows up as a mismatch on a specific format or size.
 */
#include <gtest/gtest.h>

#include "image/image_data.hpp"
#include "image/image_format.hpp"

namespace tavro::image {
namespace {

// rowPitch is the bytes in one row, and rows is the number of rows. For block formats a row is a
// row of 4x4 blocks. The loop requires surfaceSize to equal rowPitch times rows.
struct SurfaceCase {
    std::uint32_t format;
    std::uint32_t width, height;
    std::uint64_t rowPitch;
    std::uint32_t rows;
};

TEST(ImageDataTest, RowPitchAndRowsPerFormat) {
    // Worked examples: BC1 at 5x5 is ceil(5/4) = 2 blocks of 8 bytes, giving a pitch of 16 over 2
    // block rows. BC6H at 13x13 is 4 blocks of 16 bytes, giving 64 over 4 rows. R32G32B32 at 3
    // pixels is 3 x 12 = 36.
    const SurfaceCase cases[] = {
        {dxgi::R8G8B8A8_UNorm, 3, 5, 12, 5},
        {dxgi::B8G8R8A8_UNorm, 1, 1, 4, 1},
        {dxgi::B5G6R5_UNorm, 7, 2, 14, 2},
        {dxgi::R32G32B32A32_Float, 3, 1, 48, 1},
        {dxgi::R32G32B32_Float, 3, 1, 36, 1},
        {dxgi::R8_UNorm, 5, 3, 5, 3},
        {dxgi::A8_UNorm, 2, 2, 2, 2},
        {dxgi::R16G16B16A16_Float, 2, 2, 16, 2},
        // Block formats: a row is a row of 4x4 blocks, partial blocks count whole.
        {dxgi::BC1_UNorm, 5, 5, 16, 2},
        {dxgi::BC1_UNorm, 1, 1, 8, 1},
        {dxgi::BC3_UNorm, 8, 4, 32, 1},
        {dxgi::BC4_UNorm, 4, 9, 8, 3},
        {dxgi::BC5_UNorm, 4, 4, 16, 1},
        {dxgi::BC7_UNorm, 2, 3, 16, 1},
        {dxgi::BC6H_UF16, 13, 13, 64, 4},
        {0, 4, 4, 0, 4},  // unknown format: no size
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(rowPitch(c.format, c.width), c.rowPitch);
        EXPECT_EQ(rowCount(c.format, c.height), c.rows);
        EXPECT_EQ(surfaceSize(c.format, c.width, c.height), c.rowPitch * c.rows);
    }
}

TEST(ImageDataTest, FullMipCountAndMipSizes) {
    struct Case {
        std::uint32_t width, height, mips;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {256, 256, 9}, {255, 255, 8}, {492, 364, 9}, {320, 200, 9}, {1, 1024, 11},
                 {16384, 16384, 15}};
    // The expected counts are floor(log2(larger side)) + 1. For 492 x 364, 256 <= 492 < 512 gives
    // 9. For 255 x 255 it is 8, and 1 x 1024 gives 11.
    for (const Case& c : cases) EXPECT_EQ(fullMipCount(c.width, c.height), c.mips) << c.width << " x " << c.height;
    EXPECT_EQ(mipSize(492, 0), 492u);
    // Each level halves the side and never goes below 1: 492 >> 3 = 61, and any level past the
    // last one stays at 1.
    EXPECT_EQ(mipSize(492, 3), 61u);
    EXPECT_EQ(mipSize(492, 8), 1u);
    EXPECT_EQ(mipSize(5, 20), 1u);
    EXPECT_EQ(mipSize(5, 40), 1u);  // shifts past the width of the type stay defined
}

TEST(ImageDataTest, SubresourcesFollowDirect3DOrder) {
    // Two slices of a 4x2 image with 3 mips: slice 0 mips 0..2 then slice 1 mips 0..2.
    ImageData image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, 4, 2, 3, 2);
    ASSERT_EQ(image.mipLevels, 3u);
    // For a 4x2 RGBA8 image each level is width x height x 4 bytes: 32, then 2x1 gives 8, then 1x1
    // gives 4, for 44 per slice.
    EXPECT_EQ(image.sliceChainSize(), 32u + 8u + 4u);
    EXPECT_EQ(image.bytes.size(), 2u * 44u);
    EXPECT_EQ(image.subresourceOffset(0, 0), 0u);
    EXPECT_EQ(image.subresourceOffset(1, 0), 32u);
    EXPECT_EQ(image.subresourceOffset(2, 0), 40u);
    EXPECT_EQ(image.subresourceOffset(0, 1), 44u);
    EXPECT_EQ(image.subresourceOffset(2, 1), 84u);
    EXPECT_EQ(image.subresource(2, 1).size(), 4u);
    EXPECT_EQ(image.subresource(2, 1).data() + 4, image.bytes.data() + image.bytes.size());
}

TEST(ImageDataTest, ZeroMipLevelsMeansFullChain) {
    // Passing 0 mips asks for the whole chain: 492 x 364 gives 9 levels. Each level's block counts
    // are ceil(side / 4) of the halved sides.
    ImageData image = ImageData::allocate(dxgi::BC1_UNorm, 492, 364, 0);
    EXPECT_EQ(image.mipLevels, 9u);
    EXPECT_EQ(image.arraySize, 1u);
    // Blocks per level: 123x91, 62x46, 31x23, 16x12, 8x6, 4x3, 2x2, 1x1, 1x1; 8 bytes each.
    EXPECT_EQ(image.bytes.size(), (123u * 91 + 62 * 46 + 31 * 23 + 16 * 12 + 8 * 6 + 4 * 3 + 4 + 1 + 1) * 8u);
}

TEST(ImageFormatTest, DescribesImageFormatsAndRefusesOthers) {
    const FormatDescription* bgra = describeFormat(dxgi::B8G8R8A8_UNorm);
    ASSERT_NE(bgra, nullptr);
    EXPECT_STREQ(bgra->name, "B8G8R8A8_UNORM");
    EXPECT_EQ(bgra->bits, 32u);
    EXPECT_FALSE(bgra->compressed());
    const FormatDescription* bc7 = describeFormat(dxgi::BC7_UNorm);
    ASSERT_NE(bc7, nullptr);
    EXPECT_TRUE(bc7->compressed());
    EXPECT_EQ(bc7->bits, 128u);
    // Depth formats, packed two-pixel formats and numbers outside DXGI have no image layout.
    for (std::uint32_t format : {0u, 20u, 40u, 45u, 55u, 66u, 68u, 100u, 116u, 0xffffffffu}) {
        EXPECT_EQ(describeFormat(format), nullptr) << format;
    }
    // For every format describeFormat knows, its compressed() must agree with isBlockCompressed.
    for (std::uint32_t format = 0; format < 130; ++format) {
        const FormatDescription* d = describeFormat(format);
        if (d != nullptr) {
            EXPECT_EQ(d->compressed(), isBlockCompressed(format)) << format;
        }
    }
}

}  // namespace
}  // namespace tavro::image
