// The engine keeps three views of DXGI formats: the GPU layer's storage table, the image
// code's channel table and the layouts' size ranges. Their sizes must agree.
#include <gtest/gtest.h>

#include "gpu/dxgi_format_size.hpp"
#include "image/image_format.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

TEST(FormatTables, SizesAgreeWhereverTwoTablesKnowAFormat) {
    int compared = 0;
    for (std::uint32_t format = 1; format < 132; ++format) {
        const gfx::FormatInfo* gpu = gfx::formatInfo(format);
        const image::FormatDescription* picture = image::describeFormat(format);
        const std::uint32_t rangeBits = util::dxgiFormatBits(format);
        if (gpu && picture) {
            EXPECT_EQ(gpu->bytesPerElement * 8, picture->bits) << "format " << format;
            EXPECT_EQ(gpu->compressed, picture->compressed) << "format " << format;
            ++compared;
        }
        if (picture && rangeBits) {
            EXPECT_EQ(picture->bits, rangeBits) << "format " << format;
        }
        if (gpu && rangeBits && !gpu->depthStencil) {
            EXPECT_EQ(gpu->bytesPerElement * 8, rangeBits) << "format " << format;
        }
    }
    EXPECT_GT(compared, 20) << "the tables share the common formats";
}

}  // namespace
}  // namespace tavro
