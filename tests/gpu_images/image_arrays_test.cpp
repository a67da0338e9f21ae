/*
 * Checks how separate images become slices of texture arrays and cubemaps. It also checks that the
 * wrong input ends the program with a fixed exit code and message. Each test first calls
 * ensureEngine, builds source images with tavroCreateImage, and passes their handles through a
 * HostArray, whose address stands for the host's array. The results are looked up in
 * registries().images to read their description, and firstPixel locks one slice at a time to read
 * its pixels. The death tests run each failing call in a child process and match the exit code and
 * the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/host_array.hpp"
#include "core/registries.hpp"
#include "image/image.hpp"
#include "support/engine_session.hpp"

namespace tavro::host {
void tavroUnlockImage(std::uint32_t);
std::int64_t tavroGetImagePixelBufferPointer(std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;
using testing::ensureEngine;

using testing::HostArray;

// Locks the given slice of a one-slice lock and copies its first 32-bit pixel out of the pixel
// buffer, then unlocks so the next call can lock a different slice.
std::uint32_t firstPixel(std::uint32_t image, std::uint32_t slice) {
    EXPECT_EQ(tavroLockImage(image, slice), 1);
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const void*>(tavroGetImagePixelBufferPointer(image)), 4);
    tavroUnlockImage(image);
    return v;
}

TEST(ImageArrays, ElementsAreCopiedIntoTheirSlicesAndEmptyOnesStayZero) {
    ensureEngine();
    std::uint32_t red = tavroCreateImage(4, 4, 87, 0, 1, 0, 0, 1), green = tavroCreateImage(4, 4, 87, 0, 0, 1, 0, 1);
    // The 0 in the middle is an empty element: its slice must be created anyway and left zeroed,
    // as the slice 1 check below expects.
    HostArray array({red, 0, green});
    std::uint32_t all = tavroCreateTextureArrayFromArray(array.address());
    const Image& a = registries().images.resolve(all, "test");
    EXPECT_EQ(a.desc().arraySize, 3u);
    // The colours (1,0,0,1) and (0,1,0,1) read back as 0xFFFF0000 and 0xFF00FF00, so alpha sits in
    // the top byte, then red, then green.
    EXPECT_EQ(firstPixel(all, 0), 0xFFFF0000u);
    EXPECT_EQ(firstPixel(all, 1), 0u);
    EXPECT_EQ(firstPixel(all, 2), 0xFF00FF00u);
    // Start element 2 with a count of 1 takes only the last element, which gives a one-slice array
    // of the green image.
    std::uint32_t tail = tavroCreateTextureArrayFromArray(array.address(), 2, 1);
    EXPECT_EQ(registries().images.resolve(tail, "test").desc().arraySize, 1u);
    EXPECT_EQ(firstPixel(tail, 0), 0xFF00FF00u);
}

TEST(ImageArrays, SixEmptyFacesGiveAFullMippedCube) {
    ensureEngine();
    // Six 0 faces still make a cube: 256 wide with a full chain of 9 levels (256, 128, ... 1).
    const Image& cube = registries().images.resolve(tavroCreateCubemap(0, 0, 0, 0, 0, 0), "test");
    EXPECT_TRUE(cube.texture()->isCube());
    EXPECT_EQ(cube.desc().width, 256u);
    EXPECT_EQ(cube.desc().arraySize, 6u);
    EXPECT_EQ(cube.desc().mipLevels, 9u);
    std::vector<std::uint32_t> twelve(12, 0);
    HostArray faces(twelve);
    const Image& cubes = registries().images.resolve(tavroCreateCubemapArrayFromArray(faces.address()), "test");
    EXPECT_EQ(cubes.desc().arraySize, 12u);
}

using ImageArraysDeathTest = ::testing::Test;

TEST(ImageArraysDeathTest, MismatchesAndBadArraysAreFatal) {
    ensureEngine();
    std::uint32_t big = tavroCreateImage(8, 8, 87, 0, 0, 0, 0, 1), small = tavroCreateImage(4, 4, 87, 0, 0, 0, 0, 1);
    HostArray mixed({big, small});
    EXPECT_EXIT(tavroCreateTextureArrayFromArray(mixed.address()), ::testing::ExitedWithCode(94),
                "All images in the source array must have the same dimensions when calling TAVRO CREATE TEXTURE ARRAY "
                "FROM ARRAY!");
    // Start 1 with count 2 asks for elements 1 to 3 of a two-element array, which gives exit code
    // 95 rather than the size-mismatch code 94.
    EXPECT_EXIT(tavroCreateTextureArrayFromArray(mixed.address(), 1, 2), ::testing::ExitedWithCode(95),
                "from elements 1 to 3 was made, but the array contains only 2 elements!");
    EXPECT_EXIT(tavroCreateTextureArrayFromArray(12), ::testing::ExitedWithCode(96),
                "An invalid array pointer was sent to TAVRO CREATE TEXTURE ARRAY FROM ARRAY\\.");
    // Five elements is not a multiple of 6, so no whole cubes can be made from them.
    HostArray five({0, 0, 0, 0, 0});
    EXPECT_EXIT(tavroCreateCubemapArrayFromArray(five.address()), ::testing::ExitedWithCode(6),
                "A cubemap created from an array must have a number of elements that is a multiple of 6!");
}

TEST(ImageArraysDeathTest, CubeArraysNeedFeatureLevel10_1) {
    auto run = [] {
        // Initialising with 0xA000 instead of the default makes the cubemap-array call below end
        // the program with code 16.
        host::tavroInit(320, 240, 0, "x", 0xA000);
        std::vector<std::uint32_t> twelve(12, 0);
        HostArray faces(twelve);
        tavroCreateCubemapArrayFromArray(faces.address());
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(16), "Cubemap arrays can only be created when using DXVERSION_10_1 or higher\\.");
}

}  // namespace
}  // namespace tavro
