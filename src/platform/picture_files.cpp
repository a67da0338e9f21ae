/*
 * Writes an RGBA8 image with stb_image_write, in the format named by the path's extension, matched
 * without regard to case.
 */
#include "platform/picture_files.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cctype>

namespace tavro::platform {

bool writePicture(const std::string& path, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    // Takes everything from the last dot on, dot included; a path with no dot gives an empty
    // string and so returns false.
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    int w = static_cast<int>(width), h = static_cast<int>(height);
    if (ext == ".png") return stbi_write_png(path.c_str(), w, h, 4, rgba, w * 4) != 0;
    if (ext == ".bmp") return stbi_write_bmp(path.c_str(), w, h, 4, rgba) != 0;
    if (ext == ".tga") return stbi_write_tga(path.c_str(), w, h, 4, rgba) != 0;
    // JPEG is written at quality 95 of 100.
    if (ext == ".jpg" || ext == ".jpeg") return stbi_write_jpg(path.c_str(), w, h, 4, rgba, 95) != 0;
    return false;
}

}  // namespace tavro::platform
