// DDS reader: any bytes give an image whose size matches its description, or an error.
// What reads well is written again and must read back the same, and small images go
// through the conversion and mip generation that LOAD IMAGE applies to DDS files.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/dds_file.hpp"
#include "image/mip_generation.hpp"
#include "image/pixel_conversion.hpp"

using namespace tavro::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ImageResult read = readDds(std::span(data, size));
    if (!read.ok()) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    const ImageData& image = read.image;
    if (image.bytes.size() != image.totalSize()) std::abort();
    std::vector<std::uint8_t> written = writeDds(image);
    if (!written.empty()) {
        ImageResult back = readDds(written);
        if (!back.ok() || back.image.format != image.format || back.image.bytes != image.bytes) std::abort();
    }
    if (image.totalSize() <= (std::size_t{1} << 16)) {
        ImageResult converted = convertToB8G8R8A8(image);
        if (converted.ok() && converted.image.bytes.size() != converted.image.totalSize()) std::abort();
        ImageResult mipped = withMips(image);
        if (mipped.ok() && mipped.image.bytes.size() != mipped.image.totalSize()) std::abort();
    }
    return 0;
}
