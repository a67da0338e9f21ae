#pragma once
// Picture files (PNG, JPEG, BMP, TGA, GIF, PSD, HDR and the other kinds stb_image reads):
// decoding frame 0 into an image, and writing one surface as a picture chosen by extension.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/image_data.hpp"

namespace tavro::image {

// One-level R8G8B8A8_UNORM image (R32G32B32A32_FLOAT for Radiance HDR files). A file that
// is not a picture or is damaged gives an error text.
ImageResult readPicture(std::span<const std::uint8_t> data);

// The name of a picture format this engine knows by its first bytes but cannot read (PCX,
// WebP, TIFF, JPEG 2000, JPEG XL, AVIF / HEIF); null for any other data.
const char* unreadablePictureFormat(std::span<const std::uint8_t> data);

enum class PictureContainer { Png, Bmp, Tga, Jpeg };

// The container for a file name: its text from the last '.' on, compared without case:
// .BMP, .TGA, .JPG / .JPEG, .PNG; anything else, or no extension, is PNG.
PictureContainer pictureContainerFor(std::string_view path);

// Writes width × height pixels of format (rows rowPitch bytes apart) to path, in the
// container its extension chooses; the pixels are converted to 8-bit RGBA (alpha dropped
// by JPEG). False when the format cannot be read or the file cannot be written.
bool writePicture(const std::string& path, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                  std::size_t rowPitch, const std::uint8_t* pixels);
// Mip 0 of slice 0.
bool writePicture(const std::string& path, const ImageData& image);

}  // namespace tavro::image
