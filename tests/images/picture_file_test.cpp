/*
 * Tests picture handling: naming formats that cannot be read, and decoding real files into RGBA8
 * or float images with known pixels. It also covers hand-built run-length BMPs, damaged or
 * truncated input, and writing pictures out and reading them back. Reads go through readPicture on
 * a byte buffer, usually filled by packageFile. Each result must either be ok, with bytes.size()
 * equal to totalSize(), or carry a non-empty error. Write tests pick the container from the path
 * through pictureContainerFor, write into a scratch folder and check the file with readFileBytes
 * and readPicture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// Base path without an extension; tests append .gif, .png and others to read one picture stored in
// several kinds.
const std::string tigers = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/Tigers";
const std::string snake = "/usr/share/doc/libsixel-examples/examples/images/snake";

// format defaults to 8-bit RGBA, the format expected for every case except floating-point
// pictures.
struct PictureCase {
    std::string path;
    std::uint32_t width, height;
    std::uint32_t format = dxgi::R8G8B8A8_UNorm;
};

TEST(UnreadablePictureFormat, IsNamedFromTheFirstBytesOfTheFile) {
    // Builds a buffer from small integers and zero-pads it to size, so a case can give a header
    // that is either long enough or too short.
    auto bytes = [](std::initializer_list<int> values, std::size_t size = 0) {
        std::vector<std::uint8_t> data(std::max(size, values.size()), 0);
        std::size_t i = 0;
        for (int v : values) data[i++] = static_cast<std::uint8_t>(v);
        return data;
    };
    // Takes a string_view with an explicit length so embedded zero bytes are kept; a plain C
    // string would stop at the first one.
    auto text = [](std::string_view s, std::size_t size = 0) {
        std::vector<std::uint8_t> data(std::max(size, s.size()), 0);
        for (std::size_t i = 0; i < s.size(); ++i) data[i] = static_cast<std::uint8_t>(s[i]);
        return data;
    };
    // format is the name unreadablePictureFormat should return, or nullptr where nothing should be
    // named.
    const struct {
        const char* what;
        std::vector<std::uint8_t> data;
        const char* format;
    } cases[] = {
        {"PCX version 5, 8 bits", bytes({0x0A, 5, 1, 8}, 128), "PCX"},
        {"PCX version 0, 1 bit", bytes({0x0A, 0, 1, 1}, 128), "PCX"},
        {"PCX header cut short", bytes({0x0A, 5, 1, 8}, 100), nullptr},
        {"PCX without run-length encoding", bytes({0x0A, 5, 0, 8}, 128), nullptr},
        {"PCX of an unknown version", bytes({0x0A, 1, 1, 8}, 128), nullptr},
        {"PCX with 3 bits", bytes({0x0A, 5, 1, 3}, 128), nullptr},
        {"WebP", text(std::string_view("RIFF\x1A\0\0\0WEBPVP8L", 16), 34), "WebP"},
        {"RIFF of a sound", text(std::string_view("RIFF\x1A\0\0\0WAVEfmt ", 16), 34), nullptr},
        {"TIFF, little-endian", bytes({'I', 'I', 42, 0, 8, 0, 0, 0}), "TIFF"},
        {"TIFF, big-endian", bytes({'M', 'M', 0, 42, 0, 0, 0, 8}), "TIFF"},
        {"JPEG 2000 file", bytes({0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10}), "JPEG 2000"},
        {"JPEG 2000 code stream", bytes({0xFF, 0x4F, 0xFF, 0x51, 0, 0x2F}), "JPEG 2000"},
        {"JPEG XL code stream", bytes({0xFF, 0x0A, 0xFA}), "JPEG XL"},
        {"JPEG XL file", bytes({0, 0, 0, 12, 'J', 'X', 'L', ' ', 13, 10, 0x87, 10}), "JPEG XL"},
        {"AVIF", text(std::string_view("\0\0\0\x1C" "ftypavif", 12), 28), "AVIF"},
        {"HEIF", text(std::string_view("\0\0\0\x18" "ftypheic", 12), 24), "HEIF"},
        {"an MP4 video", text(std::string_view("\0\0\0\x18" "ftypisom", 12), 24), nullptr},
        {"PNG", bytes({0x89, 'P', 'N', 'G', 13, 10, 0x1A, 10}), nullptr},
        {"JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE0}), nullptr},
        {"nothing", {}, nullptr},
    };
    // "PCX header cut short" has 100 bytes where the others have 128, so header length counts. PNG
    // and JPEG signatures and an empty buffer must give nullptr.
    for (const auto& c : cases) {
        const char* found = unreadablePictureFormat(c.data);
        // Both sides map nullptr to "none", so the comparison works on strings and a failure
        // prints readable names.
        EXPECT_EQ(found ? std::string(found) : std::string("none"), c.format ? std::string(c.format) : std::string("none"))
            << c.what;
    }
}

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
        // One picture in many kinds: GIF, palette TGA with RLE, PSD, 1-bit BMP, Radiance HDR.
        {tigers + ".gif", 641, 472},
        {tigers + ".png", 641, 472},
        {tigers + ".jpg", 641, 472},
        {tigers + ".tga", 641, 472},
        {tigers + ".psd", 321, 236},
        {tigers + ".bmp", 513, 378},
        {tigers + ".hdr", 400, 294, dxgi::R32G32B32A32_Float},
        {snake + ".gif", 600, 450},
        {snake + "-progressive.jpg", 600, 450},
    };
    // Each case must decode to its listed format and size.
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.path);
        ImageResult result = readPicture(packageFile(c.path));
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.image.format, c.format);
        // Each picture must come out with a single level.
        EXPECT_EQ(result.image.mipLevels, 1u);
        EXPECT_EQ(result.image.width, c.width);
        EXPECT_EQ(result.image.height, c.height);
        // The buffer must hold exactly the bytes that the size and format call for.
        EXPECT_EQ(result.image.bytes.size(), result.image.totalSize());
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
        // (y × width + x) × 4 assumes rows stored top to bottom at four bytes per pixel, whatever
        // the file's own row order.
        const std::uint8_t* at = &result.image.bytes[(std::size_t{p.y} * result.image.width + p.x) * 4];
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + 4), std::vector<std::uint8_t>(p.rgba, p.rgba + 4));
    }
}

// The PNG is the reference; the BMP, TGA and PPM copies must decode to identical bytes, alpha
// included.
TEST(PictureReadTest, LosslessKindsOfOnePictureDecodeAlike) {
    ImageResult png = readPicture(packageFile(snake + ".png"));
    ASSERT_TRUE(png.ok()) << png.error;
    for (const char* kind : {".bmp", ".tga", ".ppm"}) {
        ImageResult other = readPicture(packageFile(snake + kind));
        ASSERT_TRUE(other.ok()) << kind << ": " << other.error;
        EXPECT_TRUE(other.image.bytes == png.image.bytes) << kind;
    }
}

TEST(PictureReadTest, RunLengthBitmaps) {
    // alexlogo.bmp is RLE8; the PNG beside it has the same pixels.
    ImageResult bmp = readPicture(packageFile(allegroData + "alexlogo.bmp"));
    ImageResult png = readPicture(packageFile(allegroData + "alexlogo.png"));
    ASSERT_TRUE(bmp.ok()) << bmp.error;
    ASSERT_TRUE(png.ok()) << png.error;
    ASSERT_EQ(bmp.image.width, 128u);
    ASSERT_EQ(bmp.image.height, 128u);
    ASSERT_EQ(png.image.bytes.size(), bmp.image.bytes.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < bmp.image.bytes.size(); i += 4) {
        // Only the first three bytes of each pixel are compared; alpha is left out.
        differing += std::memcmp(&bmp.image.bytes[i], &png.image.bytes[i], 3) != 0;
    }
    EXPECT_EQ(differing, 0u);

    // A 3 x 2 RLE4 file: bottom row a run of alternating 1, 2, 1; end of line; top row a
    // literal run 2, 0, 1 (padded); end of bitmap.
    std::vector<std::uint8_t> file(14 + 40 + 16 * 4, 0);
    file[0] = 'B';
    file[1] = 'M';
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    // Offset 10 holds where the pixel data starts; it is written again after the resize below.
    put32(10, static_cast<std::uint32_t>(file.size()));
    // Info header fields: size 40 at 14, width 3 at 18, and height 2 at 22, which is positive, so
    // rows are stored bottom-up. Then 1 plane at 26, 4 bits per pixel at 28, and compression at
    // 30.
    put32(14, 40);
    put32(18, 3);
    put32(22, 2);
    file[26] = 1;
    file[28] = 4;
    put32(30, 2);  // RLE4
    put32(46, 3);  // three colours: black, red, green (stored B, G, R, 0)
    const std::uint8_t colours[3][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    std::memcpy(&file[54], colours, sizeof colours);
    file.resize(54 + 3 * 4);
    // After the resize, the pixel data starts right after the palette: 54 + 3 × 4 = 66.
    put32(10, static_cast<std::uint32_t>(file.size()));
    for (std::uint8_t b : {3, 0x12, 0, 0, 0, 3, 0x20, 0x10, 0, 1}) file.push_back(b);
    ImageResult rle4 = readPicture(file);
    ASSERT_TRUE(rle4.ok()) << rle4.error;
    // Output is top row first: green, black, red from the literal run, then red, green, red from
    // the first run, which filled the bottom row.
    EXPECT_EQ(rle4.image.bytes, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255,  // top
                                                           255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    // Cut before its end-of-bitmap mark, or with a palette past the end: errors.
    std::vector<std::uint8_t> cut(file.begin(), file.end() - 2);
    EXPECT_FALSE(readPicture(cut).ok());
    std::vector<std::uint8_t> badPalette(file.begin(), file.begin() + 80);
    // 54 + 16 × 4 = 118 bytes of headers and palette would be needed, more than the 80 kept.
    badPalette.at(46) = 0;  // 0 colours means 16: the palette runs past the 80 bytes
    EXPECT_FALSE(readPicture(badPalette).ok());
}

TEST(PictureReadTest, DamagedRunLengthBitmapsNeverReadPastTheData) {
    std::vector<std::uint8_t> original = packageFile(allegroData + "alexlogo.bmp");
    // A fixed seed makes any failing round reproducible.
    std::mt19937 random(99);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> file = original;
        for (int i = 0; i < 6; ++i) {
            // Header and palette bytes half of the time, run codes the other half.
            std::size_t at = random() % 2 ? random() % 1078 : random() % file.size();
            file[at] = static_cast<std::uint8_t>(random());
        }
        // The signature is put back so the damaged data still reaches the BMP reader.
        file[0] = 'B';
        file[1] = 'M';
        // A quarter of the rounds also truncate the file, always keeping the 54 header bytes.
        if (random() % 4 == 0) file.resize(54 + random() % (file.size() - 54));
        ImageResult result = readPicture(file);
        // Either outcome passes, as long as the buffer is consistent or the error is stated.
        if (result.ok()) {
            ASSERT_EQ(result.image.bytes.size(), result.image.totalSize());
        } else {
            ASSERT_FALSE(result.error.empty());
        }
    }
}

TEST(PictureReadTest, TruncatedFilesOfEveryKindStaySafe) {
    // Decoders may show what a cut file still holds; they must not read past it.
    for (const char* kind : {".gif", ".jpg", ".tga", ".psd", ".hdr", ".bmp"}) {
        SCOPED_TRACE(kind);
        std::vector<std::uint8_t> file = packageFile(tigers + kind);
        ASSERT_GT(file.size(), 200u);
        for (std::size_t step = 0; step < 200; ++step) {
            // 200 cut points from 0 bytes up to 199/200 of the file, so the whole file itself is
            // never tried.
            std::size_t length = file.size() * step / 200;
            std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            ImageResult result = readPicture(cut);
            if (result.ok()) {
                ASSERT_EQ(result.image.bytes.size(), result.image.totalSize());
            } else {
                ASSERT_FALSE(result.error.empty());
            }
        }
    }
}

TEST(PictureReadTest, CorruptedFilesGiveErrors) {
    std::size_t files = 0;
    // Each file in the corrupted folder must be refused with a message.
    for (const auto& entry : std::filesystem::directory_iterator(pngSuite + "corrupted")) {
        SCOPED_TRACE(entry.path().string());
        ImageResult result = readPicture(packageFile(entry.path().string()));
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error.empty());
        ++files;
    }
    // Expecting 14 files makes sure the folder was found and read; an empty iteration would
    // otherwise pass.
    EXPECT_EQ(files, 14u);
    const std::vector<std::uint8_t> empty;
    EXPECT_FALSE(readPicture(empty).ok());
    std::vector<std::uint8_t> png = packageFile(pngSuite + "basic/basn6a08.png");
    // Every proper prefix of a valid PNG, down to zero bytes, must fail; unlike the kinds in the
    // truncation test above, no partial PNG is accepted.
    for (std::size_t length = 0; length < png.size(); ++length) {
        EXPECT_FALSE(readPicture(std::span(png.data(), length)).ok()) << length;
    }
    std::vector<std::uint8_t> jpeg = packageFile(assimpModels + "OBJ/SpiderTex.jpg");
    EXPECT_FALSE(readPicture(std::span(jpeg.data(), 100)).ok());
}

TEST(PictureReadTest, HdrGivesFloats) {
    // A 2 x 1 Radiance file, flat (not run-length) scanline: RGBE (128, 64, 32, 129), (0, 0, 0, 0).
    std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    // The second pixel's exponent byte is 0, so it decodes to black.
    for (std::uint8_t b : {128, 64, 32, 129, 0, 0, 0, 0}) file.push_back(b);
    ImageResult result = readPicture(file);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.format, dxgi::R32G32B32A32_Float);
    float px[8];
    std::memcpy(px, result.image.bytes.data(), sizeof px);
    EXPECT_FLOAT_EQ(px[0], 1.0f);  // 128 / 256 × 2^(129 - 128)
    EXPECT_FLOAT_EQ(px[1], 0.5f);
    EXPECT_FLOAT_EQ(px[2], 0.25f);
    // Alpha is 1 because the file carries none.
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
    // The extension after the last dot decides, ignoring case. A dot in a folder name does not
    // count. Unknown, missing and empty extensions fall back to PNG.
    for (const Case& c : cases) EXPECT_EQ(pictureContainerFor(c.path), c.container) << c.path;
}

TEST(PictureWriteTest, WrittenPicturesLoadBackWithSamePixels) {
    // A folder of its own for this test's output files.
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
    // magic is checked against the file's first bytes. An empty magic compares zero bytes. .dds
    // and extension-less names are written as PNG, as pictureContainerFor chooses.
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
        // JPEG is lossy, so only its size is checked.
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
    // This overload takes format, size, row pitch and a raw pointer instead of an ImageData.
    ASSERT_TRUE(writePicture(path, dxgi::R8G8B8A8_UNorm, 2, 2, 16, padded.data()));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    ImageResult back = readPicture(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.image.bytes, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

    // Half floats are converted to 8 bits.
    ImageData half = ImageData::allocate(dxgi::R16G16B16A16_Float, 1, 1);
    // The halves hold 1.0, 0.5, 0.0 and 1.0.
    const std::uint16_t pixel[4] = {0x3C00, 0x3800, 0x0000, 0x3C00};
    std::memcpy(half.bytes.data(), pixel, 8);
    path = (folder / "half.png").string();
    ASSERT_TRUE(writePicture(path, half));
    ASSERT_TRUE(readFileBytes(path, bytes));
    back = readPicture(bytes);
    ASSERT_TRUE(back.ok());
    // 0.5 × 255 = 127.5 comes back as 128.
    EXPECT_EQ(back.image.bytes, (std::vector<std::uint8_t>{255, 128, 0, 255}));

    // A block-compressed image is refused, and so is a path inside a folder that does not exist.
    EXPECT_FALSE(writePicture((folder / "bc7.png").string(), ImageData::allocate(dxgi::BC7_UNorm, 4, 4)));
    EXPECT_FALSE(writePicture((folder / "missing" / "x.png").string(), ImageData::allocate(dxgi::R8G8B8A8_UNorm, 1, 1)));
}

}  // namespace
}  // namespace tavro::image
