/*
 * Checks the box resampler, mip chain building for uncompressed and block-compressed images, the
 * block encoder, and aspect-keeping downscaling, mostly through table-driven cases. Most tests
 * allocate an ImageData, fill its bytes directly, and run withMips or scaleToFit. They then read
 * levels back through subresource, mipWidth and mipHeight. Compressed results are turned into RGBA
 * floats by decodeSurface and compared with a mean-error bound rather than exact bytes. Reference
 * pictures come through testing::packageFile, so those tests depend on the files it finds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image/block_encoding.hpp"
#include "image/dds_file.hpp"
#include "image/image_file.hpp"
#include "image/image_format.hpp"
#include "image/mip_generation.hpp"
#include "image/pixel_conversion.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

// Only the red channel of each one-row source is set, and the other channels stay at 1, so alpha
// in the result checks that the weights add to one. In "odd", 5 pixels go into 2, giving (0 + 1 +
// 0.5 × 2) / 2.5 = 0.8 and (0.5 × 2 + 3 + 4) / 2.5 = 3.2. In "double", each output pixel takes the
// one source pixel it falls inside, so values repeat.
TEST(ResampleTest, BoxWeightsForEvenOddAndUpscaledSizes) {
    struct Case {
        const char* name;
        std::vector<float> src;  // red channel of a row
        std::uint32_t dstWidth;
        std::vector<float> expected;
    } cases[] = {
        {"halve", {0, 1, 2, 3}, 2, {0.5f, 2.5f}},
        // An odd row: each of 2 pixels covers 2.5 source pixels, the middle one shared.
        {"odd", {0, 1, 2, 3, 4}, 2, {(0 + 1 + 2 * 0.5f) / 2.5f, (2 * 0.5f + 3 + 4) / 2.5f}},
        {"three to one", {3, 6, 9}, 1, {6}},
        {"double", {2, 4}, 4, {2, 2, 4, 4}},
        {"same", {1, 5, 7}, 3, {1, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto width = static_cast<std::uint32_t>(c.src.size());
        // Both buffers hold four floats per pixel, the RGBA layout resampleBox works on; starting
        // the source at 1 keeps the unset channels at 1.
        std::vector<float> src(width * 4, 1.0f), dst(c.dstWidth * 4);
        for (std::uint32_t i = 0; i < width; ++i) src[i * 4] = c.src[i];
        // Both heights are 1, so only horizontal weights are exercised.
        resampleBox(src.data(), width, 1, dst.data(), c.dstWidth, 1);
        for (std::uint32_t i = 0; i < c.dstWidth; ++i) {
            EXPECT_NEAR(dst[i * 4], c.expected[i], 1e-5f) << i;
            EXPECT_NEAR(dst[i * 4 + 3], 1.0f, 1e-5f);  // weights sum to one
        }
    }
}

TEST(MipGenerationTest, FullChainOfANonPowerOfTwoImage) {
    ImageData image = ImageData::allocate(dxgi::R8G8B8A8_UNorm, 7, 3);
    // Left half white, right half black, so every level averages to a known grey.
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            // Columns 0 to 2 are 255, column 3 is 128 and columns 4 to 6 are 0; only the three
            // colour bytes are set here, and alpha is made opaque on the next line.
            std::uint8_t v = x < 3 ? 255 : (x == 3 ? 128 : 0);
            std::memset(&image.bytes[(y * 7 + x) * 4], v, 3);
            image.bytes[(y * 7 + x) * 4 + 3] = 255;
        }
    }
    // withMips returns a new image, and its level 0 must equal the source bytes unchanged, as the
    // check below shows.
    ImageResult mipped = withMips(image);
    ASSERT_TRUE(mipped.ok()) << mipped.error;
    ASSERT_EQ(mipped.image.mipLevels, 3u);  // 7x3, 3x1, 1x1
    EXPECT_EQ(mipped.image.mipWidth(1), 3u);
    EXPECT_EQ(mipped.image.mipHeight(1), 1u);
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), mipped.image.subresource(0, 0).begin()));
    // The last level is the mean of the whole top level: (3 × 255 + 128) / 7 = 127.57.
    auto last = mipped.image.subresource(2, 0);
    // A tolerance of 1 accepts either rounding of 127.57 to a stored byte.
    EXPECT_NEAR(last[0], 127.57, 1.0);
    EXPECT_EQ(last[3], 255);
    // Level 1, first pixel: source columns 0, 1 and a third of column 2, all white.
    EXPECT_EQ(mipped.image.subresource(1, 0)[0], 255);
}

// Each level is the rounded mean of stored bytes. In "4 x 2", rows 0,1,10,11 and 1,1,12,13 give
// (0+1+1+1)/4 = 0.75 → 1 and (10+11+12+13)/4 = 11.5 → 12. The last level is (1+12)/2 = 6.5 → 7,
// not the 6 that the exact means 0.75 and 11.5 would give.
TEST(MipGenerationTest, FourByteLevelsAreRoundedMeansOfTheLevelAbove) {
    // Every channel of a pixel holds the same value; a level is made from the stored bytes
    // of the one above it, halves rounded up.
    struct Case {
        const char* name;
        std::uint32_t format, width, height;
        std::vector<std::uint8_t> top;
        std::vector<std::vector<std::uint8_t>> levels;
    } cases[] = {
        {"4 x 2", dxgi::R8G8B8A8_UNorm, 4, 2, {0, 1, 10, 11, 1, 1, 12, 13}, {{1, 12}, {7}}},
        {"1 x 4 column", dxgi::B8G8R8A8_UNorm, 1, 4, {255, 254, 0, 1}, {{255, 1}, {128}}},
        {"2 x 2 all bright", dxgi::R8G8B8A8_UNorm, 2, 2, {255, 255, 255, 254}, {{255}}},
        {"3 x 2 odd width: box weights over the stored bytes", dxgi::R8G8B8A8_UNorm, 3, 2, {0, 30, 60, 90, 120, 150},
         {{75}}},
    };
    // "1 x 4 column" keeps width 1: (255+254)/2 = 254.5 → 255 and (0+1)/2 → 1, then (255+1)/2 =
    // 128. "3 x 2" goes straight to 1 x 1 as the plain mean 450 / 6 = 75.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageData image = ImageData::allocate(c.format, c.width, c.height);
        // Each top value fills all four bytes of its pixel, alpha included, so every byte of an
        // output pixel must equal the one expected value.
        for (std::size_t i = 0; i < c.top.size(); ++i) std::memset(&image.bytes[i * 4], c.top[i], 4);
        ImageResult mipped = withMips(image);
        ASSERT_TRUE(mipped.ok()) << mipped.error;
        // levels lists only the levels below the top, hence the + 1.
        ASSERT_EQ(mipped.image.mipLevels, c.levels.size() + 1);
        for (std::uint32_t mip = 1; mip < mipped.image.mipLevels; ++mip) {
            auto level = mipped.image.subresource(mip, 0);
            const std::vector<std::uint8_t>& expected = c.levels[mip - 1];
            ASSERT_EQ(level.size(), expected.size() * 4) << "mip " << mip;
            // i / 4 maps each byte back to its pixel's single expected value.
            for (std::size_t i = 0; i < level.size(); ++i) EXPECT_EQ(level[i], expected[i / 4]) << "mip " << mip << " byte " << i;
        }
    }
}

// A level of a four-byte picture whose sides do not halve exactly is, byte for byte, its
// level above read as floats, box-filtered by resampleBox and written back, whichever way the
// chain is made and whatever the channel order.
TEST(MipGenerationTest, OddSizedFourByteLevelsAreTheFloatBoxFilterOfTheLevelAbove) {
    // Sizes with an odd side at some level of the chain, plus long strips that stay one pixel wide
    // or high.
    const std::uint32_t sizes[][2] = {{7, 3}, {3, 7}, {211, 211}, {249, 250}, {1000, 1}, {1, 999}, {255, 257}, {33, 2}};
    // The seed carries on across formats and sizes, so every image gets different noise.
    std::uint32_t seed = 1;
    for (std::uint32_t format : {dxgi::R8G8B8A8_UNorm, dxgi::B8G8R8A8_UNorm}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(format) + ": " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
            ImageData image = ImageData::allocate(format, size[0], size[1]);
            for (std::uint8_t& byte : image.bytes) {
                // A fixed-seed linear congruential step gives reproducible noise; the top byte is
                // used because the low bits of such a generator repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t>(seed >> 24);
            }
            ImageResult mipped = withMips(image);
            ASSERT_TRUE(mipped.ok()) << mipped.error;
            // The in-place builder runs on a copy and must give bytes identical to withMips.
            ImageData inPlace = image;
            ASSERT_TRUE(addFullMipChainInPlace(inPlace));
            EXPECT_EQ(inPlace.bytes, mipped.image.bytes);

            std::vector<float> upper, lower;
            for (std::uint32_t mip = 1; mip < mipped.image.mipLevels; ++mip) {
                const std::uint32_t sw = mipped.image.mipWidth(mip - 1), sh = mipped.image.mipHeight(mip - 1);
                const std::uint32_t w = mipped.image.mipWidth(mip), h = mipped.image.mipHeight(mip);
                // Skips levels where each side halves exactly or stays at 1, since the
                // rounded-mean test above covers those. Only levels with an odd side are compared,
                // such as 7 x 3 → 3 x 1 or 211 → 105.
                if ((sw == 1 ? w == 1 : sw == 2 * w) && (sh == 1 ? h == 1 : sh == 2 * h)) continue;
                // The reference decodes the parent level from the generated chain, not the source,
                // so each level is checked against its own parent.
                ASSERT_TRUE(decodeSurface(mipped.image, mip - 1, 0, upper));
                lower.assign(std::size_t{w} * h * 4, 0.0f);
                resampleBox(upper.data(), sw, sh, lower.data(), w, h);
                std::vector<std::uint8_t> expected(std::size_t{w} * h * 4);
                // writePixels turns the filtered floats back into bytes of the same format, the
                // conversion the chain must match byte for byte.
                writePixels(format, lower.data(), std::size_t{w} * h, expected.data());
                const auto level = mipped.image.subresource(mip, 0);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), level.begin(), level.end())) << "mip " << mip;
            }
        }
    }
}

TEST(MipGenerationTest, EverySliceGetsItsOwnChainAndLevelsAreClamped) {
    // One level, six slices and the cube flag; each slice holds its own index, so any mixing
    // between slices would show at the last level.
    ImageData image = ImageData::allocate(dxgi::R32G32B32A32_Float, 4, 4, 1, 6, true);
    for (std::uint32_t slice = 0; slice < 6; ++slice) {
        auto surface = image.subresource(0, slice);
        std::vector<float> values(16 * 4, static_cast<float>(slice));
        std::memcpy(surface.data(), values.data(), surface.size());
    }
    // 99 levels are asked for, but a 4 x 4 image only has 4, 2 and 1, so the count is clamped to
    // 3.
    ImageResult mipped = withMips(image, 99);
    ASSERT_TRUE(mipped.ok()) << mipped.error;
    EXPECT_EQ(mipped.image.mipLevels, 3u);
    EXPECT_TRUE(mipped.image.cube);
    for (std::uint32_t slice = 0; slice < 6; ++slice) {
        float v;
        std::memcpy(&v, mipped.image.subresource(2, slice).data(), 4);
        EXPECT_FLOAT_EQ(v, static_cast<float>(slice));
    }
    // A limit below the full chain is kept as given.
    ImageResult two = withMips(image, 2);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.image.mipLevels, 2u);
}

TEST(MipGenerationTest, CompressedImagesAreCompressedAgain) {
    // Tigers has its own chain; a chain rebuilt from its top level stays close to it.
    ImageResult tigers = readDds(testing::packageFile(testing::tigersDds));
    ASSERT_TRUE(tigers.ok()) << tigers.error;
    // A one-level copy of the top level only, so every lower level has to be rebuilt.
    ImageData top = ImageData::allocate(tigers.image.format, tigers.image.width, tigers.image.height);
    std::span<const std::uint8_t> level0 = tigers.image.subresource(0, 0);
    std::copy(level0.begin(), level0.end(), top.bytes.begin());
    ImageResult rebuilt = withMips(top);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error;
    // The rebuilt chain keeps the source's block format.
    EXPECT_EQ(rebuilt.image.format, dxgi::BC1_UNorm);
    EXPECT_EQ(rebuilt.image.mipLevels, 9u);
    for (std::uint32_t mip = 1; mip < 9; ++mip) {
        std::vector<float> theirs, ours;
        ASSERT_TRUE(decodeSurface(tigers.image, mip, 0, theirs));
        ASSERT_TRUE(decodeSurface(rebuilt.image, mip, 0, ours));
        double error = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) error += std::fabs(ours[i] - theirs[i]);
        // Mean absolute difference per float channel between the stored chain and the rebuilt one,
        // on a 0 to 1 scale.
        EXPECT_LT(error / static_cast<double>(ours.size()), 0.06) << "mip " << mip;
    }
    // A BC7 source is expected to fail instead of giving a chain.
    EXPECT_FALSE(withMips(ImageData::allocate(dxgi::BC7_UNorm, 8, 8)).ok());
}

TEST(BlockEncodingTest, EncodedBlocksDecodeCloseToTheirSource) {
    // Colours along a line (red rising, green falling) and an alpha ramp, through every
    // encodable format.
    const std::uint32_t w = 8, h = 8;
    std::vector<float> src(w * h * 4);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        // t = (x + y) / 14 runs from 0 at the top-left to 1 at the bottom-right, since x + y
        // reaches 14 on an 8 x 8 grid.
        float t = static_cast<float>(i % w + i / w) / 14.0f;
        src[i * 4 + 0] = t;
        src[i * 4 + 1] = 1.0f - t;
        src[i * 4 + 2] = 0.5f;
        src[i * 4 + 3] = t;
    }
    struct Case {
        std::uint32_t format;
        int channels;  // channels the format keeps, from R
        bool alpha;
        bool binaryAlpha;
        float tolerance;  // BC1 blocks with transparent texels have three colours, not four
    } cases[] = {{dxgi::BC1_UNorm, 3, true, true, 0.12f}, {dxgi::BC2_UNorm, 3, true, false, 0.07f},
                 {dxgi::BC3_UNorm, 3, true, false, 0.07f}, {dxgi::BC4_UNorm, 1, false, false, 0.035f},
                 {dxgi::BC5_UNorm, 2, false, false, 0.035f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ImageData image = ImageData::allocate(c.format, w, h);
        // encodeBlocks writes into the image's own buffer, which allocate sized for the 2 x 2
        // blocks of an 8 x 8 surface.
        ASSERT_TRUE(encodeBlocks(c.format, src.data(), w, h, image.bytes));
        std::vector<float> back;
        ASSERT_TRUE(decodeSurface(image, 0, 0, back));
        for (std::uint32_t i = 0; i < w * h; ++i) {
            // With one-bit alpha, source alpha below 0.5 must come back fully transparent, and the
            // colour of such texels is not checked.
            bool transparent = c.binaryAlpha && src[i * 4 + 3] < 0.5f;
            for (int ch = 0; ch < c.channels && !transparent; ++ch) EXPECT_NEAR(back[i * 4 + ch], src[i * 4 + ch], c.tolerance) << i;
            if (c.binaryAlpha) {
                EXPECT_EQ(back[i * 4 + 3], transparent ? 0.0f : 1.0f) << i;
            } else if (c.alpha) {
                // Formats with graded alpha must keep it within 0.07; formats flagged without
                // alpha have it left unchecked.
                EXPECT_NEAR(back[i * 4 + 3], src[i * 4 + 3], 0.07f) << i;
            }
        }
    }
}

TEST(BlockEncodingTest, RealPictureCompressesAsWellAsAnotherTool) {
    // mysha.tga through our BC1 encoder loses about as much as the example's own DXT1 file.
    ImageResult picture = loadImageData(testing::packageFile(testing::allegroData + "mysha.tga"), {false, false}).result;
    ImageResult theirs = readDds(testing::packageFile(testing::allegroData + "mysha_dxt1.dds"));
    ASSERT_TRUE(picture.ok());
    ASSERT_TRUE(theirs.ok());
    std::vector<float> original, theirsDecoded, oursDecoded;
    ASSERT_TRUE(decodeSurface(picture.image, 0, 0, original));
    ASSERT_TRUE(decodeSurface(theirs.image, 0, 0, theirsDecoded));
    ImageData ours = ImageData::allocate(dxgi::BC1_UNorm, 320, 200);
    // 320 x 200 splits exactly into 80 x 50 blocks.
    ASSERT_TRUE(encodeBlocks(dxgi::BC1_UNorm, original.data(), 320, 200, ours.bytes));
    ASSERT_TRUE(decodeSurface(ours, 0, 0, oursDecoded));
    auto meanError = [&](const std::vector<float>& decoded) {
        double sum = 0;
        for (std::size_t i = 0; i < original.size(); ++i) {
            // Index 3 of each pixel is alpha and is skipped, so the error covers red, green and
            // blue only.
            if (i % 4 != 3) sum += std::fabs(decoded[i] - original[i]);
        }
        // Divides by pixels × 3, the number of values summed.
        return sum / (original.size() / 4 * 3);
    };
    double theirError = meanError(theirsDecoded), ourError = meanError(oursDecoded);
    // Our encoder may lose up to half again as much as the reference file, plus a small absolute
    // margin.
    EXPECT_LT(ourError, theirError * 1.5 + 0.002) << "ours " << ourError << ", theirs " << theirError;
}

TEST(ScaleToFitTest, KeepsAspectRatio) {
    ImageData wide = ImageData::allocate(dxgi::R8G8B8A8_UNorm, 300, 100);
    std::fill(wide.bytes.begin(), wide.bytes.end(), 200);
    // The longer side becomes 64 and the other scales with it: 100 × 64 / 300 = 21.33, stored as
    // 21.
    ImageResult scaled = scaleToFit(wide, 64);
    ASSERT_TRUE(scaled.ok()) << scaled.error;
    EXPECT_EQ(scaled.image.width, 64u);
    EXPECT_EQ(scaled.image.height, 21u);
    // 200 survives filtering because every source pixel is the same.
    EXPECT_EQ(scaled.image.bytes[0], 200);
    // The 1000-pixel side shrinks to 10, and the width of 1 stays 1.
    ImageResult thin = scaleToFit(ImageData::allocate(dxgi::R8G8B8A8_UNorm, 1, 1000), 10);
    ASSERT_TRUE(thin.ok());
    EXPECT_EQ(thin.image.width, 1u);
    EXPECT_EQ(thin.image.height, 10u);
    // A limit equal to the longer side leaves the size unchanged.
    ImageResult same = scaleToFit(wide, 300);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.image.width, 300u);
}

}  // namespace
}  // namespace tavro::image
