#pragma once
// Writing picture files by extension (.png, .bmp, .tga, .jpg).
#include <cstdint>
#include <string>

namespace tavro::platform {

// rgba: width*height pixels, 4 bytes each (R, G, B, A), rows top to bottom.
bool writePicture(const std::string& path, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);

}  // namespace tavro::platform
