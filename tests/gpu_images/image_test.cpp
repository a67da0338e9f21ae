/*
 * Exercises the engine's GPU images from the host's side: creation with fills, formats and mip
 * chains; locking regions of the pixel buffer; saving and reloading; render targets, cubes and
 * camera targets; and writable images. A second set of tests goes through the command table to
 * check the size limits. The death tests check that missing, corrupt, unsupported or non-regular
 * files, saves that write nothing and misuse each end the program with a fixed exit code and a
 * message. Locks must be paired: wholeImage and lockedPixels read the buffer only between
 * tavroLockImage and tavroUnlockImage. Temporary files are named from the process id and are
 * removed at the end.
 */
#include <gtest/gtest.h>

#include "support/death_test_paths.hpp"
#include "support/engine_session.hpp"
#include "support/fatal_pattern.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/engine.hpp"
#include "host/commands/camera_commands.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "image/image.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/limits.hpp"
#include "platform/dialog.hpp"
#include "render/camera.hpp"
#include "math/command_calls.hpp"
#include "support/fatal_pattern.hpp"
#include "support/short_forms.hpp"

namespace tavro::host {
std::uint32_t tavroCreateRenderTarget(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t);
std::uint32_t tavroLoadPixelMap(const char*);
void tavroSaveImage(std::uint32_t, const char*);
void tavroSaveTexture(std::uint32_t, const char*);
std::int32_t tavroLockImage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                            std::uint32_t);
void tavroUnlockImage(std::uint32_t);
std::int64_t tavroGetImagePixelBufferPointer(std::uint32_t);
std::uint32_t tavroGetImagePixelBufferWidth(std::uint32_t);
std::uint32_t tavroGetImagePixelBufferHeight(std::uint32_t);
std::uint32_t tavroGetImageFormat(std::uint32_t);
std::uint32_t tavroGetImageMipLevels(std::uint32_t);
std::uint32_t tavroGetImageWidth(std::uint32_t, std::uint32_t);
std::uint32_t tavroGetImageHeight(std::uint32_t, std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
namespace fs = std::filesystem;

using testing::ensureEngine;

// The locked pixels of a 32-bit image, row by row (pixel-buffer width may exceed the region).
std::vector<std::uint32_t> lockedPixels(std::uint32_t image) {
    // The buffer is stride times rows 32-bit values, so any padding at the end of each row is
    // copied along with the pixels.
    auto* p = reinterpret_cast<const std::uint32_t*>(tavroGetImagePixelBufferPointer(image));
    std::uint32_t stride = tavroGetImagePixelBufferWidth(image), rows = tavroGetImagePixelBufferHeight(image);
    return std::vector<std::uint32_t>(p, p + std::size_t(stride) * rows);
}

// Locks with the default arguments, which lock the whole image. It copies the pixels out before
// unlocking, because the pointer is only read while the lock is held.
std::vector<std::uint32_t> wholeImage(std::uint32_t image) {
    EXPECT_EQ(tavroLockImage(image), 1);
    auto pixels = lockedPixels(image);
    tavroUnlockImage(image);
    return pixels;
}

std::string tempFile(const std::string& name) {
    // The process id keeps the names used by separate test processes apart.
    return (fs::temp_directory_path() / ("tavro_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(GpuImages, CreateFillsEveryPixelAsTheFormatStoresIt) {
    ensureEngine();
    std::uint32_t plain = tavroCreateImage(4, 4);
    EXPECT_EQ(tavroGetImageFormat(plain), 87u);
    EXPECT_EQ(tavroGetImageMipLevels(plain), 1u);
    for (std::uint32_t p : wholeImage(plain)) EXPECT_EQ(p, 0u);

    // (1, 0.5, 0, 1) stores as 0xFFFF7F00: 1.0 becomes 0xFF and 0.5 becomes 0x7F, with alpha in
    // the top byte, then red, green and blue.
    std::uint32_t orange = tavroCreateImage(4, 4, 87, 0, 1.0f, 0.5f, 0.0f, 1.0f);
    for (std::uint32_t p : wholeImage(orange)) EXPECT_EQ(p, 0xFFFF7F00u);

    std::uint32_t half = tavroCreateImage(2, 2, 10, 0, 0.5f, 1.0f, 2.0f, 0.25f);
    ASSERT_EQ(tavroLockImage(half), 1);
    const auto* h = reinterpret_cast<const std::uint16_t*>(tavroGetImagePixelBufferPointer(half));
    EXPECT_EQ(h[0], 0x3400u);  // c4 = 0.25 first
    EXPECT_EQ(h[1], 0x4000u);  // c3 = 2
    EXPECT_EQ(h[2], 0x3C00u);  // c2 = 1
    EXPECT_EQ(h[3], 0x3800u);  // c1 = 0.5
    tavroUnlockImage(half);

    // A mip flag of 1 on 16 x 8 gives the chain 16, 8, 4, 2, 1, which is 5 levels. Level 3 is 16
    // >> 3 = 2 wide, and level 9 clamps to 1.
    std::uint32_t mipped = tavroCreateImage(16, 8, 87, 1);
    EXPECT_EQ(tavroGetImageMipLevels(mipped), 5u);
    EXPECT_EQ(tavroGetImageWidth(mipped, 3), 2u);
    EXPECT_EQ(tavroGetImageWidth(mipped, 9), 1u);
    // Levels past the chain are one texel, however far past (the shift must not wrap).
    for (std::uint32_t mip : {31u, 32u, 35u, 99u, 0xFFFFFFFFu}) {
        EXPECT_EQ(tavroGetImageWidth(mipped, mip), 1u) << mip;
        EXPECT_EQ(tavroGetImageHeight(mipped, mip), 1u) << mip;
    }
    // A request for 5000 slices is capped at 2048, and 0 slices still gives one.
    EXPECT_EQ(registries().images.resolve(tavroCreateTextureArray(4, 4, 5000), "test").desc().arraySize, 2048u);
    EXPECT_EQ(registries().images.resolve(tavroCreateTextureArray(4, 4, 0), "test").desc().arraySize, 1u);
}

TEST(GpuImages, LockedRegionsRoundTripWithoutTouchingTheRest) {
    ensureEngine();
    std::uint32_t img = tavroCreateImage(8, 8, 87, 0, 0, 0, 1, 1);  // blue
    // The lock covers x 2 to 4 and y 3 to 4 of slice 0, mip 0, which is a 3 x 2 region. The pixel
    // buffer may be wider than the region, so writes step by the reported stride.
    ASSERT_EQ(tavroLockImage(img, 0, 0, 2, 3, 3, 2), 1);
    const std::uint32_t stride = tavroGetImagePixelBufferWidth(img);
    EXPECT_GE(stride, 3u);
    auto* p = reinterpret_cast<std::uint32_t*>(tavroGetImagePixelBufferPointer(img));
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) p[y * stride + x] = 0xFFFF0000;  // red
    ASSERT_EQ(tavroLockImage(img, 0, 0), 1) << "locking again writes the first lock back";
    // The second lock is of the whole image, so these pixels are indexed by the full width of 8.
    auto pixels = lockedPixels(img);
    tavroUnlockImage(img);
    tavroUnlockImage(img);  // not locked: nothing happens
    const std::uint32_t width = 8;
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(pixels[y * width + x], inside ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
        }
    }

    platform::clearShownDialogs();
    // x = 8 is past the last column of an 8-wide image. The lock returns 0 and shows one dialog
    // instead of ending the program.
    EXPECT_EQ(tavroLockImage(img, 0, 0, 8, 0, 1, 1), 0) << "a region outside the image is refused";
    ASSERT_EQ(platform::shownDialogs().size(), 1u);
    EXPECT_EQ(platform::shownDialogs()[0].caption, "Image::Lock() failed");
    ASSERT_EQ(tavroLockImage(img, 0, 20), 1) << "mip 20 of a one-level image locks level 0";
    EXPECT_EQ(tavroGetImagePixelBufferHeight(img), 8u);
    tavroUnlockImage(img);
}

TEST(GpuImages, SavedPicturesAndTexturesLoadBackTheSame) {
    ensureEngine();
    std::uint32_t img = tavroCreateImage(16, 16, 87, 1, 0.2f, 0.4f, 0.6f, 1.0f);
    const std::string png = tempFile("round.png"), dds = tempFile("round.dds");
    tavroSaveImage(img, png.c_str());
    tavroSaveTexture(img, dds.c_str());
    // With these arguments the PNG comes back in the source's format, so the pixels can be
    // compared word for word.
    std::uint32_t fromPng = tavroLoadImage(png.c_str(), 0, 1);  // converted to B8G8R8A8 like the original
    EXPECT_EQ(wholeImage(fromPng), wholeImage(img));
    // The DDS keeps the mip chain and the format of the 16 x 16 source, which is 5 levels.
    std::uint32_t fromDds = tavroLoadImage(dds.c_str());
    EXPECT_EQ(tavroGetImageMipLevels(fromDds), 5u);
    EXPECT_EQ(tavroGetImageFormat(fromDds), 87u);
    EXPECT_EQ(wholeImage(fromDds), wholeImage(img));
    fs::remove(png);
    fs::remove(dds);
}

TEST(GpuImages, RenderTargetsAndCubes) {
    ensureEngine();
    struct Case {
        std::int32_t arraySize;
        std::uint32_t slices;
        bool cube;
    } cases[] = {{-6, 6, true}, {-12, 12, true}, {-5, 5, false}, {0, 1, false}, {3, 3, false}};
    for (const Case& c : cases) {
        Image& img = registries().images.resolve(tavroCreateRenderTarget(32, 32, 87, c.arraySize, 0), "test");
        EXPECT_EQ(img.desc().arraySize, c.slices) << c.arraySize;
        EXPECT_EQ(img.texture()->isCube(), c.cube) << c.arraySize;
        // These colour targets get no per-slice views. Only the depth target below gets them.
        EXPECT_TRUE(img.sliceViews().empty());
    }
    Image& depth = registries().images.resolve(tavroCreateRenderTarget(32, 32, 45, 4, 1), "test");
    EXPECT_EQ(depth.sliceViews().size(), 4u) << "one depth view per slice";
}

TEST(GpuImages, CameraRendersItsBackdropIntoItsImage) {
    ensureEngine();
    std::uint32_t cam = tavroCreateCamera();
    // The new target takes the given 64 x 32, and the viewport follows its width.
    std::uint32_t target = tavroSetNewCameraRenderTarget(cam, 64, 32);
    ASSERT_NE(target, 0u);
    // The viewport width comes back as the bits of a float, so it is reinterpreted with bit_cast
    // before the comparison.
    EXPECT_EQ(std::bit_cast<float>(tavroGetCameraViewportWidth(cam)), 64.0f);
    tavroSetCameraBackdrop(cam, 0xFF336699);
    tavroRenderCamera(cam);
    for (std::uint32_t p : wholeImage(target)) ASSERT_EQ(p, 0xFF336699u);
    EXPECT_EQ(tavroGetCameraRenderTarget(cam), target);

    platform::clearShownDialogs();
    // A second target of a different size for the same camera is not refused. Instead, a dialog is
    // shown and the target is made at the first size.
    std::uint32_t second = tavroSetNewCameraRenderTarget(cam, 128, 128, 1);
    ASSERT_EQ(platform::shownDialogs().size(), 1u);
    EXPECT_EQ(platform::shownDialogs()[0].text, "Render target dimensions differ for the same camera!\nForcing to the previous size.");
    EXPECT_EQ(registries().images.resolve(second, "test").desc().width, 64u) << "made at the first size";

    tavroSetCameraDepthStencilBuffer(cam, 0);
    EXPECT_EQ(registries().cameras.resolve(cam, "test").depthStencilView, nullptr);

    platform::clearShownDialogs();
    tavroSetCameraRenderTarget(tavroGetMainCamera(), target);
    ASSERT_EQ(platform::shownDialogs().size(), 1u);
    EXPECT_EQ(platform::shownDialogs()[0].text, "Cannot set custom render target of main system Camera!");
    EXPECT_NE(engine().defaultImage, nullptr);
}

using GpuImagesDeathTest = ::testing::Test;

TEST(GpuImagesDeathTest, MissingCorruptAndMisusedImagesAreFatal) {
    ensureEngine();
    EXPECT_EXIT(tavroLoadImage("no/such/picture.png"), ::testing::ExitedWithCode(4),
                "The file 'no/such/picture\\.png' does not exist\\.");
    const std::string corrupt = tempFile("corrupt.dds");
    // The file starts with the DDS text, so it goes to the DDS loader and fails there with code 1.
    std::ofstream(corrupt, std::ios::binary) << "DDS garbage that is not a header";
    EXPECT_EXIT(tavroLoadImage(corrupt.c_str()), ::testing::ExitedWithCode(1), "Failed to load DDS image '");
    // Exit statuses are 8 bits wide here: 998 arrives as 998 & 0xFF.
    EXPECT_EXIT(tavroCreateRenderTarget(8, 8, 87, 1, 1), ::testing::ExitedWithCode(998 & 0xFF),
                "Only valid depth/stencil buffer formats");
    fs::remove(corrupt);
}

// Files of formats the engine knows but cannot read say so, through both loads that read
// pictures; a damaged file of a readable format still failed to load. The exit code is 1 either way.
TEST(GpuImagesDeathTest, PicturesOfFormatsTheEngineCannotReadSayTheirFormatIsNotSupported) {
    ensureEngine();
    // A 128-byte header of zeros with the four leading fields set.
    std::string pcx(128, '\0');
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;  // manufacturer, version 5, run-length, 8 bits
    const std::string webp = std::string("RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F\0\0\0\x10\x07\x10\x11\x11\x88\x88\xFE\x07\0", 34);
    const std::string tiff = std::string("II*\0\x08\0\0\0\0\0", 10);
    const struct {
        const char* name;
        std::string bytes;
        const char* format;  // null: a readable format, damaged
    } cases[] = {
        {"picture.pcx", pcx, "PCX"},
        {"picture.webp", webp, "WebP"},
        {"picture.tif", tiff, "TIFF"},
        {"webp-named.png", webp, "WebP"},
        {"damaged.png", std::string("\x89PNG\r\n\x1A\n and nothing more", 25), nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = tempFile(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        const std::string text =
            c.format ? std::string("The format of image '@PATH@' (") + c.format +
                           ") is not supported. Images can be DDS, PNG, JPEG, BMP, TGA, GIF, PSD, HDR, PIC or PNM files."
                     : std::string("Failed to load image '@PATH@'");
        const char* caption = c.format ? "Image format not supported" : "Failed to load image";
        std::string pattern = testing::fatalPattern(caption, text);
        // The path is put into the pattern only after fatalPattern has built it, through
        // pathPattern, so characters in the temporary path are matched literally.
        pattern.replace(pattern.find("@PATH@"), 6, testing::pathPattern(path));
        EXPECT_EXIT(tavroLoadImage(path.c_str()), ::testing::ExitedWithCode(1), pattern) << c.name;
        // The pixel-map load reads pictures too, so it must report the same format or failure as
        // the image load.
        EXPECT_EXIT(tavroLoadPixelMap(path.c_str()), ::testing::ExitedWithCode(1), pattern) << c.name;
        fs::remove(path);
    }
}

using tavro::testing::pathPattern;

using U = std::uint32_t;
using I = std::int32_t;

// Through the table, as the host calls them: the size errors name the command.
U renderTarget(U width, U height, I arraySize = 1, U format = 87) {
    // The table takes the format before the array size, so the helper reorders its arguments to
    // put its defaults last.
    return testing::call<U>("TAVRO CREATE RENDER TARGET[", "DDDDL", width, height, format, arraySize);
}
U filledImage(U width, U height, U format) {
    // Only width, height and format are passed. Fill and mip arguments are left to the command's
    // own handling.
    return testing::call<U>("TAVRO CREATE IMAGE[", "DDDD", width, height, format);
}
U textureArray(U width, U height, U slices, U format) {
    return testing::call<U>("TAVRO CREATE TEXTURE ARRAY[", "DDDDDD", width, height, slices, format, 0);
}
U imageFromPixelMap(U width, U height) {
    const U map = testing::call<U>("TAVRO CREATE PIXELMAP[", "DDD", width, height);
    // Makes a CPU pixel map first and turns it into an image, so the side checks of the image
    // command are reached through a map.
    return testing::call<U>("TAVRO CREATE IMAGE FROM PIXELMAP[", "DD", map);
}

// Direct3D 11 makes textures of at most 16384 pixels a side and 2 GiB with all levels and
// slices; past that an image once reported a size it never had.
TEST(GpuImagesDeathTest, SizesPastWhatTheDeviceTakesEndTheProgramNamingTheCommand) {
    const std::string sides = " pixels is more than the limit of 16384 pixels!";
    const std::string bytes = " bytes is more than the limit of 2147483648 bytes!";
    const testing::FatalCase cases[] = {
        {"a render target of 65536 x 65536", [] { renderTarget(65536, 65536); }, 2,
         "TAVRO CREATE RENDER TARGET: an image width of 65536" + sides},
        {"a render target of 4294967295 x 1", [] { renderTarget(0xFFFFFFFFu, 1); }, 2,
         "TAVRO CREATE RENDER TARGET: an image width of 4294967295" + sides},
        {"a render target one pixel too high", [] { renderTarget(1, 16385); }, 2,
         "TAVRO CREATE RENDER TARGET: an image height of 16385" + sides},
        {"a depth target of 16384 x 16384 x 3 of 8 bytes", [] { renderTarget(16384, 16384, 3, 20); }, 2,
         "TAVRO CREATE RENDER TARGET: an image of 6442450944" + bytes},
        {"the most negative array size: 2048 slices of 4096 x 4096",
         [] { renderTarget(4096, 4096, INT32_MIN); }, 2, "TAVRO CREATE RENDER TARGET: an image of 137438953472" + bytes},
        {"an image of 16384 x 16384 x 16 bytes", [] { filledImage(16384, 16384, gfx::dxgi::R32G32B32A32_Float); }, 2,
         "TAVRO CREATE IMAGE: an image of 4294967296" + bytes},
        {"an image 65536 wide", [] { filledImage(65536, 4, 87); }, 2, "TAVRO CREATE IMAGE: an image width of 65536" + sides},
        {"a texture array of 2048 slices of 16384 x 16384", [] { textureArray(16384, 16384, 2048, 87); }, 2,
         "TAVRO CREATE TEXTURE ARRAY: an image of 2199023255552" + bytes},
        {"a pixel map 16385 wide", [] { imageFromPixelMap(16385, 1); }, 2,
         "TAVRO CREATE IMAGE FROM PIXELMAP: an image width of 16385" + sides},
    };
    for (const testing::FatalCase& c : cases) {
        testing::expectFatal({c.what,
                              [run = c.run] {
                                  ensureEngine();
                                  run();
                              },
                              c.exitCode, c.text});
    }
}

TEST(GpuImagesDeathTest, Level10DevicesTakeSidesOfHalfThePixels) {
    auto atLevel10 = [](U width, U height) {
        // This init takes a Level10_1 device, whose side limit is 8192 rather than 16384.
        host::tavroInit(64, 64, 0, "dx10", gfx::featureLevel::Level10_1);
        const U target = renderTarget(width, height);
        // The child process ends itself: 5 when the width reads back wrong, and 0 when the target
        // was made at the size asked for.
        if (testing::call<U>("TAVRO GET IMAGE WIDTH[", "DD", target) != width) std::_Exit(5);
        std::_Exit(0);
    };
    EXPECT_EXIT(atLevel10(8193, 1), ::testing::ExitedWithCode(2),
                testing::fatalPattern("Error", "TAVRO CREATE RENDER TARGET: an image width of 8193 pixels is more than "
                                               "the limit of 8192 pixels!"));
    EXPECT_EXIT(atLevel10(8192, 1), ::testing::ExitedWithCode(0), "");
}

TEST(GpuImages, SizesJustInsideTheLimitsStillWork) {
    ensureEngine();
    const struct {
        U width, height;
    } sides[] = {{16384, 1}, {1, 16384}};
    for (const auto& side : sides) {
        const U target = renderTarget(side.width, side.height);
        ASSERT_NE(target, 0u);
        EXPECT_EQ(testing::call<U>("TAVRO GET IMAGE WIDTH[", "DD", target), side.width);
        EXPECT_EQ(testing::call<U>("TAVRO GET IMAGE HEIGHT[", "DD", target), side.height);
    }
    // 16384 x 8192 x 16 bytes: the 2 GiB themselves.
    EXPECT_EQ(gfx::limit::textureBytes(registries().images.resolve(renderTarget(16384, 8192, 1, 2), "test").desc()),
              gfx::limit::resourceBytes);
    const U wide = imageFromPixelMap(16384, 2);
    EXPECT_EQ(testing::call<U>("TAVRO GET IMAGE WIDTH[", "DD", wide), 16384u);
}

TEST(GpuImagesDeathTest, PipesAndDevicesAreRefusedWithoutBeingOpened) {
    const std::string fifo = tempFile("picture-pipe.png");
    fs::remove(fifo);
    // A named pipe under a picture's name: opening it for reading would block until a writer came.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string notRegular = "' is not a regular file \\(a folder, device or pipe\\) and cannot be loaded\\.\n";
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // Without the alarm a pipe would hold the load for ever.
        EXPECT_EXIT((::alarm(20), tavroLoadImage(path.c_str())), ::testing::ExitedWithCode(4),
                    "\nThe file '" + pathPattern(path) + notRegular);
        EXPECT_EXIT((::alarm(20), tavroLoadPixelMap(path.c_str())), ::testing::ExitedWithCode(4),
                    "\nThe file '" + pathPattern(path) + notRegular);
    }
    fs::remove(fifo);
}

TEST(GpuImagesDeathTest, SavesThatWriteNoFileAreFatal) {
    ensureEngine();
    const std::uint32_t img = tavroCreateImage(4, 4, 87, 0);
    // Names without the process id: a death test runs again in a process of its own.
    const std::string folder = (fs::temp_directory_path() / "tavro_gpu_images_save_folder").string();
    const std::string missing = (fs::temp_directory_path() / "tavro_gpu_images_no_such_folder").string();
    fs::create_directories(folder);
    fs::remove_all(missing);
    // A file in a folder that does not exist, a path that is a folder, and the empty name. Each
    // case makes both saves fail with code 1, and none of them leaves a regular file behind.
    for (const std::string& name : {missing + "/picture.png", folder, std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(tavroSaveImage(img, name.c_str()), ::testing::ExitedWithCode(1),
                    "Failed to save image '" + name + "'");
        EXPECT_EXIT(tavroSaveTexture(img, name.c_str()), ::testing::ExitedWithCode(1),
                    "Failed to save texture '" + name + "'");
        EXPECT_FALSE(fs::is_regular_file(name));
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tavro

namespace tavro::host {
// The nine-argument form. Its last argument, 2 in the tests below, gives an image with an
// unordered access view, and 0 gives one without.
std::uint32_t tavroCreateImage(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, float, float, float, float,
                               std::int32_t);
}

namespace tavro {
namespace {

TEST(GpuImages, WritableImagesAndDepthBuffersOfCameras) {
    testing::ensureEngine();
    std::uint32_t cam = host::tavroCreateCamera();
    host::tavroSetCameraViewport(cam, 0, 0, 40, 30);
    // The depth buffer is made at the viewport's 40 x 30, and asking again returns the same
    // handle.
    std::uint32_t depth = host::tavroGetCameraDepthStencilBuffer(cam);
    const Image& d = registries().images.resolve(depth, "test");
    EXPECT_EQ(d.desc().width, 40u);
    EXPECT_EQ(d.desc().height, 30u);
    EXPECT_EQ(host::tavroGetCameraDepthStencilBuffer(cam), depth) << "made once";

    std::uint32_t writable = host::tavroCreateImage(8, 8, 28, 0, 0, 0, 0, 0, 2);
    ASSERT_NE(registries().images.resolve(writable, "test").unorderedAccessView(), nullptr);
    // Slot 3 holds the image until a handle of 0 clears it back to null.
    host::tavroSetCameraRWImage(cam, writable, 3);
    EXPECT_EQ(registries().cameras.resolve(cam, "test").rwImages[3]->handle(), writable);
    host::tavroSetCameraRWImage(cam, 0, 3);
    EXPECT_EQ(registries().cameras.resolve(cam, "test").rwImages[3], nullptr);
}

TEST(GpuImagesDeathTest, WritableOutputsNeedWritableImagesSlotsAndTavroMode) {
    testing::ensureEngine();
    std::uint32_t cam = host::tavroCreateCamera();
    std::uint32_t readOnly = host::tavroCreateImage(8, 8, 28, 0, 0, 0, 0, 0, 0);
    std::uint32_t writable = host::tavroCreateImage(8, 8, 28, 0, 0, 0, 0, 0, 2);
    EXPECT_EXIT(host::tavroSetCameraRWImage(cam, readOnly, 0), ::testing::ExitedWithCode(99),
                "An image must be writable by the GPU in order to be set as a camera RW texture");
    // The slots run from 0 to 7, so slot 8 ends the program with code 8.
    EXPECT_EXIT(host::tavroSetCameraRWImage(cam, writable, 8), ::testing::ExitedWithCode(8),
                "Can only bind up to a maximum of 8 \\(0\\.\\.7\\) RWTextures to a camera!");
    // Format 87 cannot be made writable: the same call with format 28 works above.
    EXPECT_EXIT(host::tavroCreateImage(8, 8, 87, 0, 0, 0, 0, 0, 2), ::testing::ExitedWithCode(2),
                "B8G8R8X8 formats cannot be used when creating a GPU-writable image\\.");
}

TEST(GpuImagesDeathTest, WritableOutputsNeedTavroMode) {
    auto dx10 = [] {
        // Initialising with 0xA000 leaves the engine out of TAVRO mode, so even clearing slot 0
        // with a null handle is fatal, with code 98.
        host::tavroInit(320, 240, 0, "x", 0xA000);
        host::tavroSetCameraRWImage(host::tavroCreateCamera(), 0, 0);
    };
    EXPECT_EXIT(dx10(), ::testing::ExitedWithCode(98), "Can only bind read/write images to a camera in TAVRO mode!");
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Files written by others, from the Debian packages the test set-up installs.
TEST(GpuImages, RealFilesLoadOntoTheGpu) {
    testing::ensureEngine();
    const char* tigers = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/Tigers.dds";
    const char* tigersJpeg = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/Tigers.jpg";
    // The rest of the test needs both files, so a missing one stops it here with a hint.
    ASSERT_TRUE(fs::exists(tigers) && fs::exists(tigersJpeg)) << "castle-game-engine-src is missing: run scripts/install-deps.sh";
    std::uint32_t bc1 = host::tavroLoadImage(tigers);
    // Format 71 is kept as loaded. Passing 1 as the last argument below converts the same file to
    // 87.
    EXPECT_EQ(host::tavroGetImageFormat(bc1), 71u) << "block-compressed data stays compressed";
    EXPECT_EQ(host::tavroGetImageWidth(bc1, 0), 492u);
    EXPECT_EQ(host::tavroGetImageMipLevels(bc1), 9u);
    std::uint32_t converted = host::tavroLoadImage(tigers, 0, 1);
    EXPECT_EQ(host::tavroGetImageFormat(converted), 87u);
    std::uint32_t jpeg = host::tavroLoadImage(tigersJpeg, 1, 1);
    EXPECT_EQ(host::tavroGetImageFormat(jpeg), 87u);
    EXPECT_EQ(host::tavroGetImageWidth(jpeg, 0), 641u);
    // 641 wide gives floor(log2 641) + 1 = 10 levels down to 1 x 1.
    EXPECT_EQ(host::tavroGetImageMipLevels(jpeg), 10u) << "a full chain down to 1 x 1";
    for (std::uint32_t p : wholeImage(jpeg)) ASSERT_EQ(p >> 24, 0xFFu) << "JPEG pixels are opaque";
}

}  // namespace
}  // namespace tavro
