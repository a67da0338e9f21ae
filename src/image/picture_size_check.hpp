#pragma once
// What a picture file claims before anything is decoded. stb_image pads a cut file with
// made-up pixels and decodes whatever size a header names, so a few bytes could cost
// gigabytes and minutes: the claim is weighed against the file first.
#include <cstdint>
#include <span>
#include <string>

#include "image/image_data.hpp"

namespace tavro::image {

// Decoded-size budget of a picture file. Any file may decode to pictureBudgetFloorBytes
// (a 4096 x 4096 RGBA8 picture). Beyond that a file must hold at least one byte for every
// pictureBudgetBytesPerFileByte decoded bytes: a 16,384² RGBA8 picture (1 GiB) needs a
// 16 MiB file. Real pictures of that size compress far less than 64:1; a flood of one
// colour squeezed into a megabyte is refused.
inline constexpr std::uint64_t pictureBudgetFloorBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t pictureBudgetBytesPerFileByte = 64;
// Most pixels a picture may have at all (larger ones are scaled down after decoding).
inline constexpr std::uint64_t pictureMaxPixels = std::uint64_t{maxImageDimension} * maxImageDimension;

enum class PictureKind { Png, Jpeg, Bmp, RleBmp, Gif, Psd, Pic, Pnm, Hdr, Tga, Unknown };

// The reader stb_image (or the run-length BMP reader) would pick, from the first bytes.
PictureKind pictureKindOf(std::span<const std::uint8_t> data);

// Empty when the file may be decoded. Otherwise why not: the pixels of an uncompressed BMP,
// TGA or PNM (or the packets of a run-length TGA) run past the end of the file, the picture
// has more than pictureMaxPixels, or its decoded size is over the budget above.
std::string checkPictureSize(std::span<const std::uint8_t> data);

}  // namespace tavro::image
