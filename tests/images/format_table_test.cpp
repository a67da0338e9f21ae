// The one format table, and the views the image code and the vertex layouts take of it.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>

#include "gpu/dxgi_format_size.hpp"
#include "image/image_format.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using gfx::FormatKind;

// bits is per pixel, or per 4 x 4 block for compressed formats (64 for BC1, 128 for BC7). Typeless
// numbers share the storage of their typed forms (1 and 2 both map to GL_RGBA32F), and
// R24G8_TYPELESS has depth-stencil storage but is not a depth target.
TEST(FormatTable, KnownFormatsHaveTheirSizeTraitsAndStorage) {
    struct Case {
        std::uint32_t format;
        const char* name;
        std::uint32_t bits;
        FormatKind kind;
        std::uint32_t glInternal;
        bool imageFormat;  // what image::describeFormat accepts
        bool depthTarget;
    };
    const Case cases[] = {
        {2, "R32G32B32A32_FLOAT", 128, FormatKind::Float, GL_RGBA32F, true, false},
        {1, "R32G32B32A32_TYPELESS", 128, FormatKind::Float, GL_RGBA32F, true, false},
        {27, "R8G8B8A8_TYPELESS", 32, FormatKind::UNorm, GL_RGBA8, true, false},
        {29, "R8G8B8A8_UNORM_SRGB", 32, FormatKind::UNorm, GL_SRGB8_ALPHA8, true, false},
        {42, "R32_UINT", 32, FormatKind::UInt, GL_R32UI, true, false},
        {45, "D24_UNORM_S8_UINT", 32, FormatKind::DepthStencil, GL_DEPTH24_STENCIL8, false, true},
        {44, "R24G8_TYPELESS", 32, FormatKind::DepthStencil, GL_DEPTH24_STENCIL8, false, false},
        {40, "D32_FLOAT", 32, FormatKind::Depth, GL_DEPTH_COMPONENT32F, false, true},
        {55, "D16_UNORM", 16, FormatKind::Depth, GL_DEPTH_COMPONENT16, false, true},
        {71, "BC1_UNORM", 64, FormatKind::Compressed, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true, false},
        {98, "BC7_UNORM", 128, FormatKind::Compressed, GL_COMPRESSED_RGBA_BPTC_UNORM, true, false},
        {87, "B8G8R8A8_UNORM", 32, FormatKind::UNorm, GL_RGBA8, true, false},
        {115, "B4G4R4A4_UNORM", 16, FormatKind::UNorm, GL_RGBA4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::FormatDescription* d = gfx::describeFormat(c.format);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(d->name), c.name);
        EXPECT_EQ(d->bits, c.bits);
        EXPECT_EQ(d->kind(), c.kind);
        EXPECT_EQ(d->gl.internalFormat, c.glInternal);
        // formatInfo must return the very entry describeFormat returns, so both views read one
        // table and never a copy.
        EXPECT_EQ(gfx::formatInfo(c.format), d);
        EXPECT_EQ(image::describeFormat(c.format) != nullptr, c.imageFormat);
        EXPECT_EQ(d->depthTarget(), c.depthTarget);
    }
}

TEST(FormatTable, SizeOnlyAndUnknownNumbersHaveNoStorage) {
    // Known for their size (vertex layouts), but neither stored by the GPU layer nor images.
    for (std::uint32_t format : {21u, 22u, 47u, 66u, 68u, 69u}) {
        SCOPED_TRACE(format);
        ASSERT_NE(gfx::describeFormat(format), nullptr);
        EXPECT_EQ(gfx::formatInfo(format), nullptr);
        EXPECT_EQ(image::describeFormat(format), nullptr);
        EXPECT_GT(util::dxgiFormatBits(format), 0u);
    }
    // Unknown numbers, including 0 and the largest uint32, give null from both lookups and 0 bits.
    for (std::uint32_t format : {0u, 89u, 100u, 127u, 128u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(gfx::formatInfo(format), nullptr);
        EXPECT_EQ(image::describeFormat(format), nullptr);
        EXPECT_EQ(util::dxgiFormatBits(format), 0u);
    }
}

TEST(FormatTable, LayoutSizesStopAtTheLastBgrFormatWhileImagesGoOn) {
    // The layout-size lookup answers for 88 but gives 0 for 98, while the image table still
    // describes 98 with 128 bits, so the layout sizes cannot stand in for image formats.
    EXPECT_EQ(util::dxgiFormatBits(88), 32u);
    EXPECT_EQ(util::dxgiFormatBits(98), 0u);
    ASSERT_NE(image::describeFormat(98), nullptr);
    EXPECT_EQ(image::describeFormat(98)->bits, 128u);
}

TEST(FormatTable, RowAndSurfaceBytesCountBlocksForCompressedFormats) {
    const gfx::FormatDescription& bc1 = *gfx::describeFormat(71);
    const gfx::FormatDescription& bgra = *gfx::describeFormat(87);
    // Widths round up to whole 4-pixel blocks for BC1: 5 pixels take 2 blocks of 8 bytes, while
    // BGRA takes 5 x 4 = 20 bytes a row and 20 x 3 = 60 for the surface.
    EXPECT_EQ(gfx::rowBytes(bc1, 5), 16u);             // two 8-byte blocks
    EXPECT_EQ(gfx::surfaceBytes(bc1, 5, 5), 32u);      // two rows of blocks
    EXPECT_EQ(gfx::rowBytes(bgra, 5), 20u);
    EXPECT_EQ(gfx::surfaceBytes(bgra, 5, 3), 60u);
}

}  // namespace
}  // namespace tavro
