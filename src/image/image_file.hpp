#pragma once
// What loading an image file does on the CPU: read the bytes, tell DDS from picture files,
// decode, and apply the convert-to-B8G8R8A8 and generate-mips switches. The GPU image is
// then made from the result as it stands.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image_data.hpp"

namespace tavro::image {

struct ImageLoadOptions {
    bool generateMips = true;
    bool convertToB8G8R8A8 = false;
    // Pictures larger than this on either side are scaled down keeping their aspect ratio.
    std::uint32_t maxDimension = maxImageDimension;
};

struct LoadedImage {
    ImageResult result;
    bool dds = false;  // which reader was used, so the caller can word its error
    // When the data did not load because it is a picture format the engine cannot read: its name.
    const char* unsupportedFormat = nullptr;
};

// The fatal error of an image file `name` that did not load, and its box's caption: a
// format the engine cannot read is named as such, anything else failed to load.
struct ImageLoadFailure {
    std::string text, caption;
};
ImageLoadFailure imageLoadFailure(const std::string& name, bool dds, const char* unsupportedFormat);

// Image files larger than this are refused before they are read.
inline constexpr std::uint64_t maxImageFileSize = std::uint64_t{1} << 32;

// The whole file; false when it is no regular file, is too large or cannot be read.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// DDS data (starting with "DDS ") goes to the DDS reader, anything else to the picture reader.
// DDS: converted when asked and not B8G8R8A8_UNORM already (block-compressed data decoded);
// with generate-mips an incomplete mip chain is replaced by a full one made from level 0
// (block-compressed formats compressed again), a complete chain from the file is kept, and
// formats that cannot be filtered (BC6H, BC7) keep the levels the file has.
// Pictures: decoded, scaled to fit, converted when asked, and given a full mip chain with
// generate-mips.
LoadedImage loadImageData(std::span<const std::uint8_t> bytes, const ImageLoadOptions& options);

}  // namespace tavro::image
