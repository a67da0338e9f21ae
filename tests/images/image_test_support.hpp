#pragma once
// Files written by other projects that the test set-up installs (scripts/install-deps.sh),
// and small helpers shared by the image tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_data.hpp"
#include "image/image_file.hpp"

namespace tavro::testing {

inline const std::string allegroData = "/usr/share/doc/allegro5-doc/examples/data/";
inline const std::string tigersDds = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/Tigers.dds";
inline const std::string pngSuite = "/usr/share/doc/libsixel-examples/examples/images/pngsuite/";
inline const std::string assimpModels = "/usr/share/assimp/models/";

// The bytes of an installed file; fails the test when the package is missing.
inline std::vector<std::uint8_t> packageFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(image::readFileBytes(path, bytes)) << path << " is missing: run scripts/install-deps.sh";
    return bytes;
}

// A scratch folder of this test program, emptied on creation.
inline std::filesystem::path scratchFolder(const std::string& name) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tavro_images_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Fills every byte of an image with a pattern that differs per subresource and position.
inline void fillPattern(image::ImageData& image, std::uint32_t seed = 1) {
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& b : image.bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
}

}  // namespace tavro::testing
