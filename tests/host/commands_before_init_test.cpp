// Commands that need the graphics device, called before TAVRO INIT, and TAVRO INIT with a
// screen no device can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "layout/layout_test_support.hpp"

namespace tavro {
namespace {

using testing::tableCommand;
using U = std::uint32_t;
namespace fs = std::filesystem;

// A 1 x 1 red picture, so that a load gets as far as the device.
std::string writeTinyBitmap() {
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,            // file header
                                 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,          // 1 x 1, 24 bits
                                 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,  //
                                 0, 0, 0, 0, 0, 0, 0, 0,                                      //
                                 0x00, 0x00, 0xFF, 0x00};                                     // one row
    const std::string path = (fs::temp_directory_path() / ("tavro_before_init_" + std::to_string(::getpid()) + ".bmp"))
                                 .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    return path;
}

using CommandsBeforeInitDeathTest = ::testing::Test;

TEST(CommandsBeforeInitDeathTest, EveryCommandThatNeedsTheDeviceNamesItself) {
    const std::string picture = writeTinyBitmap();
    const char* file = picture.c_str();
    const struct {
        const char* name;
        void (*run)(const char* file);
    } cases[] = {
        {"TAVRO CREATE IMAGE[", [](const char*) { tableCommand<U(U, U)>("TAVRO CREATE IMAGE[", "DDD")(8, 8); }},
        {"TAVRO CREATE TEXTURE ARRAY[",
         [](const char*) { tableCommand<U(U, U, U)>("TAVRO CREATE TEXTURE ARRAY[", "DDDD")(8, 8, 2); }},
        {"TAVRO CREATE RENDER TARGET[",
         [](const char*) { tableCommand<U(U, U)>("TAVRO CREATE RENDER TARGET[", "DDD")(8, 8); }},
        {"TAVRO LOAD IMAGE[", [](const char* f) { tableCommand<U(const char*)>("TAVRO LOAD IMAGE[", "DS")(f); }},
        {"TAVRO LOAD PIXELMAP[", [](const char* f) { tableCommand<U(const char*)>("TAVRO LOAD PIXELMAP[", "DS")(f); }},
        {"TAVRO CREATE IMAGE FROM PIXELMAP[",
         [](const char*) {
             const U map = tableCommand<U(U, U)>("TAVRO CREATE PIXELMAP[", "DDD")(4, 4);  // pixel maps need no device
             tableCommand<U(U)>("TAVRO CREATE IMAGE FROM PIXELMAP[", "DD")(map);
         }},
        {"TAVRO LOAD VERTEX SHADER[",
         [](const char*) {
             tableCommand<U(const char*, const char*, const char*)>("TAVRO LOAD VERTEX SHADER[", "DSSS")("a.fx", "VS",
                                                                                                      "vs_5_0");
         }},
        {"TAVRO LOAD PIXEL SHADER[",
         [](const char*) { tableCommand<U(const char*, const char*)>("TAVRO LOAD PIXEL SHADER[", "DSS")("a.fx", "PS"); }},
        {"TAVRO CREATE CBUFFER[", [](const char*) { tableCommand<U(U)>("TAVRO CREATE CBUFFER[", "DD")(64); }},
        {"TAVRO CREATE MESH[", [](const char*) { tableCommand<U(U, U)>("TAVRO CREATE MESH[", "DDD")(3, 3); }},
    };
    for (const auto& c : cases) {
        std::string expected = "\\[error\\] Error\nTAVRO INIT has not been called\\. \\(";
        // Named as a program writes the command: without the table's '[' marker.
        for (const char* n = c.name; *n && *n != '['; ++n) expected += *n;
        EXPECT_EXIT(c.run(file), ::testing::ExitedWithCode(1), expected + "\\)\n") << c.name;
    }
    fs::remove(picture);
}

TEST(CommandsBeforeInitDeathTest, AScreenLargerThanTheDeviceAllowsIsRefused) {
    const auto init = tableCommand<void(U, U, std::int32_t, const char*)>("TAVRO INIT", "DDDS");
    const struct {
        U width, height;
    } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {16385, 64}, {64, 16385}};
    for (const auto& c : cases) {
        EXPECT_EXIT(init(c.width, c.height, 0, "too large"), ::testing::ExitedWithCode(1),
                    "\nTAVRO INIT was given a screen of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                        ": no side can be larger than 16384\\.\n");
    }
}

}  // namespace
}  // namespace tavro
