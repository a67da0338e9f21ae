/*
 * Tests the DDS reader and writer: files from other tools are read with their compressed payload
 * unchanged, images written by writeDds read back identical through readDds, malformed images are
 * refused, legacy bit-mask layouts are widened, and damaged, truncated or random headers give
 * errors. Test files are either built field by field with put32 and legacyMaskFile, or produced by
 * writeDds and then overwritten at fixed header offsets. Every file starts with a 128-byte header,
 * and a DX10 file has a further header that the tests address from offset 128 onward. The
 * random-header test checks that each accepted image's sizes agree with its bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "image/dds_file.hpp"
#include "image/image_format.hpp"
#include "image_test_support.hpp"

namespace tavro::image {
namespace {

using testing::allegroData;
using testing::fillPattern;
using testing::packageFile;
using testing::tigersDds;

// Copies four bytes with memcpy, so any offset works regardless of alignment, and the value is
// read in host byte order; the caller must keep offset + 4 within the vector.
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// The write counterpart of read32, with the same host byte order and no bounds check, so offset +
// 4 must not exceed bytes.size().
void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }

constexpr std::uint32_t dx10Code = 0x30315844;  // "DX10"

// A legacy header with a bit-mask pixel format, followed by dataBytes zero bytes.
std::vector<std::uint8_t> legacyMaskFile(std::uint32_t width, std::uint32_t height, std::uint32_t pfFlags,
                                         std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                         std::uint32_t a, std::size_t dataBytes) {
    // Zero-filled, so every header field not set below reads as zero; the pixel data follows the
    // 128-byte header, e.g. a 2 x 1 file of 24-bit pixels needs dataBytes = 6.
    std::vector<std::uint8_t> bytes(128 + dataBytes, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    // The sizes stored at offsets 4 and 76 are checked by the reader: the damaged-header cases
    // that change either one expect an error mentioning "header".
    put32(bytes, 4, 124);
    put32(bytes, 8, 0x100f);
    // Height is stored at offset 12 and width at 16, the same offsets the "huge height" and "zero
    // width" corruption cases overwrite.
    put32(bytes, 12, height);
    put32(bytes, 16, width);
    put32(bytes, 76, 32);
    put32(bytes, 80, pfFlags);
    put32(bytes, 88, bits);
    put32(bytes, 92, r);
    put32(bytes, 96, g);
    put32(bytes, 100, b);
    put32(bytes, 104, a);
    put32(bytes, 108, 0x1000);
    return bytes;
}

// Expected header values for one file on disk; mips is the stored level count.
struct RealFile {
    std::string path;
    std::uint32_t format, width, height, mips;
};

TEST(DdsReadTest, ReadsFilesWrittenByOtherTools) {
    const RealFile files[] = {
        {allegroData + "mysha_dxt1.dds", dxgi::BC1_UNorm, 320, 200, 1},
        {allegroData + "mysha_dxt3.dds", dxgi::BC2_UNorm, 320, 200, 1},
        {allegroData + "mysha_dxt5.dds", dxgi::BC3_UNorm, 320, 200, 1},
        // Not a power of two, with a full chain of 9 levels down to 1 x 1.
        {tigersDds, dxgi::BC1_UNorm, 492, 364, 9},
    };
    // The payload must equal everything after the first 128 bytes, so these files carry no DX10
    // header and the reader keeps BC blocks exactly as stored, without decoding or reordering
    // them.
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.path);
        std::vector<std::uint8_t> bytes = packageFile(file.path);
        ImageResult result = readDds(bytes);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.image.format, file.format);
        EXPECT_EQ(result.image.width, file.width);
        EXPECT_EQ(result.image.height, file.height);
        EXPECT_EQ(result.image.mipLevels, file.mips);
        EXPECT_EQ(result.image.arraySize, 1u);
        EXPECT_FALSE(result.image.cube);
        // Compressed data is kept as it is in the file.
        ASSERT_EQ(result.image.bytes.size(), bytes.size() - 128);
        EXPECT_EQ(0, std::memcmp(result.image.bytes.data(), bytes.data() + 128, result.image.bytes.size()));
    }
}

TEST(DdsReadTest, TigersLastMipsAreSingleBlocks) {
    ImageResult result = readDds(packageFile(tigersDds));
    ASSERT_TRUE(result.ok()) << result.error;
    // Each level halves the size and rounds down, so level 8 of 492 x 364 is 492 >> 8 = 1 by 364
    // >> 8 = 1, and its single BC1 block takes 8 bytes.
    EXPECT_EQ(result.image.mipWidth(8), 1u);
    EXPECT_EQ(result.image.mipHeight(8), 1u);
    EXPECT_EQ(result.image.subresource(8, 0).size(), 8u);
    EXPECT_EQ(result.image.subresource(4, 0).size(), 8u * 6u * 8u);  // 30 x 22 pixels: 8 x 6 blocks
}

// A mips value of 0 asks ImageData::allocate for the full chain; legacyHeader says whether
// writeDds is expected to write the plain header instead of the DX10 extension.
struct RoundTrip {
    const char* name;
    std::uint32_t format, width, height, mips, arraySize;
    bool cube;
    bool legacyHeader;
};

TEST(DdsWriteTest, WrittenFilesReadBackWithSameBytes) {
    const RoundTrip cases[] = {
        {"bgra full chain", dxgi::B8G8R8A8_UNorm, 64, 32, 0, 1, false, true},
        {"rgba odd size", dxgi::R8G8B8A8_UNorm, 5, 3, 1, 1, false, true},
        {"bgrx", dxgi::B8G8R8X8_UNorm, 4, 4, 1, 1, false, true},
        {"565", dxgi::B5G6R5_UNorm, 7, 9, 0, 1, false, true},
        {"5551", dxgi::B5G5R5A1_UNorm, 8, 8, 2, 1, false, true},
        {"4444", dxgi::B4G4R4A4_UNorm, 3, 3, 1, 1, false, true},
        {"half floats", dxgi::R16G16B16A16_Float, 6, 6, 0, 1, false, true},
        {"floats", dxgi::R32G32B32A32_Float, 3, 2, 1, 1, false, true},
        {"r32f", dxgi::R32_Float, 9, 1, 0, 1, false, true},
        {"r8", dxgi::R8_UNorm, 5, 5, 1, 1, false, true},
        {"r16", dxgi::R16_UNorm, 5, 5, 1, 1, false, true},
        {"a8", dxgi::A8_UNorm, 16, 16, 0, 1, false, true},
        {"r8g8", dxgi::R8G8_UNorm, 4, 2, 1, 1, false, false},
        {"r10g10b10a2", dxgi::R10G10B10A2_UNorm, 2, 2, 1, 1, false, true},
        {"bc1 npot chain", dxgi::BC1_UNorm, 492, 364, 0, 1, false, true},
        {"bc2", dxgi::BC2_UNorm, 16, 8, 0, 1, false, true},
        {"bc3", dxgi::BC3_UNorm, 12, 12, 2, 1, false, true},
        {"bc4", dxgi::BC4_UNorm, 8, 8, 0, 1, false, true},
        {"bc5 snorm", dxgi::BC5_SNorm, 8, 8, 1, 1, false, true},
        {"bc6h", dxgi::BC6H_UF16, 8, 8, 0, 1, false, false},
        {"bc7", dxgi::BC7_UNorm, 16, 16, 0, 1, false, false},
        {"bc7 srgb", dxgi::BC7_UNorm_SRGB, 4, 4, 1, 1, false, false},
        {"bgra array", dxgi::B8G8R8A8_UNorm, 8, 8, 0, 3, false, false},
        {"bgra cube", dxgi::B8G8R8A8_UNorm, 16, 16, 0, 6, true, true},
        {"bc7 cube", dxgi::BC7_UNorm, 8, 8, 0, 6, true, false},
        {"bc1 cube array", dxgi::BC1_UNorm, 8, 8, 0, 12, true, false},
        {"half cube array", dxgi::R16G16B16A16_Float, 4, 4, 1, 18, true, false},
    };
    // Each case is allocated, filled with a pattern, written, checked for its header choice, read
    // back, and compared field by field and byte for byte.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ImageData image = ImageData::allocate(c.format, c.width, c.height, c.mips, c.arraySize, c.cube);
        fillPattern(image, c.format);
        std::vector<std::uint8_t> file = writeDds(image);
        ASSERT_FALSE(file.empty());
        // Offset 84 holds the value compared with dx10Code; the DX10 extension must appear exactly
        // in the rows marked false, such as arrays, BC6H, BC7 and R8G8, while a single BGRA cube
        // still uses the plain header.
        EXPECT_EQ(read32(file, 84) == dx10Code, !c.legacyHeader);
        ImageResult back = readDds(file);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.image.format, image.format);
        EXPECT_EQ(back.image.width, image.width);
        EXPECT_EQ(back.image.height, image.height);
        EXPECT_EQ(back.image.mipLevels, image.mipLevels);
        EXPECT_EQ(back.image.arraySize, image.arraySize);
        EXPECT_EQ(back.image.cube, image.cube);
        EXPECT_TRUE(back.image.bytes == image.bytes);
    }
}

// Each refusal yields an empty vector rather than a partial file: a buffer one byte short of its
// size, a cube with 5 slices, which the "bgra cube" case of 6 slices shows is a count not
// accepted, and format 45, which the image code does not accept.
TEST(DdsWriteTest, RefusesMalformedImages) {
    ImageData image = ImageData::allocate(dxgi::B8G8R8A8_UNorm, 4, 4);
    image.bytes.pop_back();
    EXPECT_TRUE(writeDds(image).empty());
    ImageData cube = ImageData::allocate(dxgi::B8G8R8A8_UNorm, 4, 4, 1, 5, true);
    EXPECT_TRUE(writeDds(cube).empty());
    ImageData unknown = ImageData::allocate(dxgi::B8G8R8A8_UNorm, 4, 4);
    unknown.format = 45;  // depth: not an image format
    EXPECT_TRUE(writeDds(unknown).empty());
}

// 20 x 12 with mips 0 becomes the full chain 20, 10, 5, 2, 1, giving the 5 levels expected after
// reading back. Writing into a folder that does not exist must return false.
TEST(DdsWriteTest, WritesAndReadsFiles) {
    auto folder = testing::scratchFolder("dds_write");
    ImageData image = ImageData::allocate(dxgi::BC3_UNorm, 20, 12, 0, 1, false);
    fillPattern(image, 7);
    std::string path = (folder / "saved.dds").string();
    ASSERT_TRUE(writeDdsFile(path, image));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    ImageResult back = readDds(bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.image.mipLevels, 5u);
    EXPECT_TRUE(back.image.bytes == image.bytes);
    EXPECT_FALSE(writeDdsFile((folder / "no_such_folder" / "x.dds").string(), image));
}

TEST(DdsReadTest, WidensLegacyLayoutsWithoutTwins) {
    // 24-bit RGB: B, G, R bytes in the file become B, G, R, 255.
    std::vector<std::uint8_t> rgb = legacyMaskFile(2, 1, 0x40, 24, 0xff0000, 0xff00, 0xff, 0, 6);
    const std::uint8_t rgbPixels[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgb.data() + 128, rgbPixels, 6);
    ImageResult widened = readDds(rgb);
    ASSERT_TRUE(widened.ok()) << widened.error;
    EXPECT_EQ(widened.image.format, dxgi::B8G8R8A8_UNorm);
    EXPECT_EQ(widened.image.bytes, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

    // X1R5G5B5: the unused top bit becomes opaque alpha.
    std::vector<std::uint8_t> x1 = legacyMaskFile(1, 1, 0x40, 16, 0x7c00, 0x3e0, 0x1f, 0, 2);
    // The pixel 0x1234 is stored little-endian as 0x34, 0x12; setting the top bit turns the high
    // byte into 0x12 | 0x80 = 0x92.
    x1[128] = 0x34;
    x1[129] = 0x12;
    ImageResult x1Result = readDds(x1);
    ASSERT_TRUE(x1Result.ok()) << x1Result.error;
    EXPECT_EQ(x1Result.image.format, dxgi::B5G5R5A1_UNorm);
    EXPECT_EQ(x1Result.image.bytes, (std::vector<std::uint8_t>{0x34, 0x92}));

    // X8B8G8R8: R8G8B8A8 with opaque alpha.
    std::vector<std::uint8_t> xbgr = legacyMaskFile(1, 1, 0x40, 32, 0xff, 0xff00, 0xff0000, 0, 4);
    // The pixel data is all zero, so only the alpha byte of 255 set by the reader shows.
    ImageResult xbgrResult = readDds(xbgr);
    ASSERT_TRUE(xbgrResult.ok()) << xbgrResult.error;
    EXPECT_EQ(xbgrResult.image.format, dxgi::R8G8B8A8_UNorm);
    EXPECT_EQ(xbgrResult.image.bytes, (std::vector<std::uint8_t>{0, 0, 0, 255}));

    // A8L8 luminance with alpha is R8G8.
    ImageResult a8l8 = readDds(legacyMaskFile(1, 1, 0x20001, 16, 0xff, 0, 0, 0xff00, 2));
    ASSERT_TRUE(a8l8.ok()) << a8l8.error;
    EXPECT_EQ(a8l8.image.format, dxgi::R8G8_UNorm);
}

// Captureless lambdas convert to plain function pointers, which lets the case tables below list
// apply inline; errorPart only has to be a substring of the reader's error.
struct Corruption {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>& file);
    const char* errorPart;
};

TEST(DdsReadTest, DamagedHeadersGiveErrors) {
    // An 8 x 8 full chain has 4 levels (8, 4, 2, 1), so writing 5 at offset 28 in "too many mips"
    // exceeds it; the DX10 file is a two-slice BC7 image, so it holds data for exactly two slices.
    ImageData image = ImageData::allocate(dxgi::B8G8R8A8_UNorm, 8, 8, 0);
    const std::vector<std::uint8_t> legacy = writeDds(image);
    ImageData array = ImageData::allocate(dxgi::BC7_UNorm, 8, 8, 1, 2);
    const std::vector<std::uint8_t> dx10 = writeDds(array);
    const Corruption legacyCases[] = {
        {"magic", [](auto& f) { f[0] = 'X'; }, "magic"},
        {"header size", [](auto& f) { put32(f, 4, 100); }, "header"},
        {"pixel format size", [](auto& f) { put32(f, 76, 0); }, "header"},
        {"zero width", [](auto& f) { put32(f, 16, 0); }, "out of range"},
        {"huge height", [](auto& f) { put32(f, 12, 0x40000000); }, "out of range"},
        {"too many mips", [](auto& f) { put32(f, 28, 5); }, "mip count"},
        {"volume", [](auto& f) { put32(f, 112, 0x200000); }, "volume"},
        {"depth", [](auto& f) { put32(f, 8, 0x80100f); put32(f, 24, 4); }, "volume"},
        {"partial cube", [](auto& f) { put32(f, 112, 0x200 | 0x400 | 0x800); }, "six faces"},
        {"unknown fourcc", [](auto& f) { put32(f, 80, 4); put32(f, 84, 0x44434241); }, "'ABCD'"},
        {"unknown masks", [](auto& f) { put32(f, 92, 0x0f); }, "pixel format"},
        {"short data", [](auto& f) { f.pop_back(); }, "truncated"},
        {"bigger than data", [](auto& f) { put32(f, 16, 16); }, "truncated"},
    };
    for (const Corruption& c : legacyCases) {
        // Each corruption starts from a fresh copy, so cases never stack; the failure message
        // names the case and prints the whole error.
        std::vector<std::uint8_t> file = legacy;
        c.apply(file);
        ImageResult result = readDds(file);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << c.name << ": " << result.error;
    }
    const Corruption dx10Cases[] = {
        {"no DX10 header", [](auto& f) { f.resize(140); }, "DX10 header"},
        {"unknown format", [](auto& f) { put32(f, 128, 200); }, "format 200"},
        {"depth format", [](auto& f) { put32(f, 128, 45); }, "format 45"},
        {"3D texture", [](auto& f) { put32(f, 132, 4); }, "2D"},
        {"array size 0", [](auto& f) { put32(f, 140, 0); }, "array size"},
        {"too many slices", [](auto& f) { put32(f, 140, 4096); }, "2048"},
        {"too many cubes", [](auto& f) { put32(f, 136, 4); put32(f, 140, 0x7fffffff); }, "cubes"},
        {"cube array past the data", [](auto& f) { put32(f, 136, 4); }, "truncated"},
    };
    for (const Corruption& c : dx10Cases) {
        std::vector<std::uint8_t> file = dx10;
        c.apply(file);
        ImageResult result = readDds(file);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << c.name << ": " << result.error;
    }
}

TEST(DdsReadTest, EveryTruncationIsAnError) {
    // The files cover a real compressed file, a DX10 cube array, a plain 565 chain and a 24-bit
    // file that is widened, so every prefix length from 0 to size - 1 is tried on each reading
    // path; std::span passes a view of the prefix without copying.
    ImageData cubes = ImageData::allocate(dxgi::BC7_UNorm, 8, 8, 0, 12, true);
    fillPattern(cubes);
    ImageData rgb24Like = ImageData::allocate(dxgi::B5G6R5_UNorm, 5, 3, 0);
    const std::vector<std::vector<std::uint8_t>> files = {
        packageFile(allegroData + "mysha_dxt1.dds"), writeDds(cubes), writeDds(rgb24Like),
        legacyMaskFile(3, 3, 0x40, 24, 0xff0000, 0xff00, 0xff, 0, 27)};
    for (const std::vector<std::uint8_t>& file : files) {
        ASSERT_TRUE(readDds(file).ok());
        for (std::size_t length = 0; length < file.size(); ++length) {
            ImageResult result = readDds(std::span(file.data(), length));
            ASSERT_FALSE(result.ok()) << "length " << length << " of " << file.size();
        }
    }
}

TEST(DdsReadTest, GarbageHeadersNeverReadPastTheData) {
    // Random header bytes over small and real files: every result is an error or an image
    // whose sizes agree with its bytes and fit in the data given.
    std::mt19937 random(1234);
    ImageData small = ImageData::allocate(dxgi::BC1_UNorm, 16, 16, 0, 2);
    const std::vector<std::vector<std::uint8_t>> seeds = {writeDds(small),
                                                          packageFile(allegroData + "mysha_dxt5.dds")};
    int images = 0;
    for (const std::vector<std::uint8_t>& seed : seeds) {
        for (int round = 0; round < 20000; ++round) {
            std::vector<std::uint8_t> file = seed;
            int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i) {
                // Changes land only in the first 148 bytes, the 128-byte header plus the extension
                // that follows it, or anywhere in a file shorter than that.
                std::size_t at = random() % std::min<std::size_t>(file.size(), 148);
                if (random() % 2) {
                    file[at] = static_cast<std::uint8_t>(random());
                } else {
                    // Rounding the offset down to a multiple of 4 replaces a whole field; half of
                    // these writes use a value below 64 so that plausible sizes, counts and flags
                    // occur, not only huge random ones.
                    put32(file, at & ~std::size_t{3}, random() % 2 ? random() : random() % 64);
                }
            }
            // One round in four also cuts the file to a random shorter length.
            if (random() % 4 == 0) file.resize(random() % file.size());
            ImageResult result = readDds(file);
            if (result.ok()) {
                ++images;
                // An accepted image must have bytes matching totalSize, a nonzero width and no
                // more levels than the full chain allows, so a header accepted by mistake still
                // cannot claim data beyond what was read.
                ASSERT_EQ(result.image.bytes.size(), result.image.totalSize());
                ASSERT_GT(result.image.width, 0u);
                ASSERT_LE(result.image.mipLevels, fullMipCount(result.image.width, result.image.height));
            } else {
                ASSERT_FALSE(result.error.empty());
            }
        }
    }
    EXPECT_GT(images, 0);  // some mutations leave a readable file: the check above ran
}

}  // namespace
}  // namespace tavro::image
