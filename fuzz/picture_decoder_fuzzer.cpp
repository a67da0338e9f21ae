// The CPU side of LOAD IMAGE for anything that is not DDS: the first byte picks the load
// switches (mips, convert, a smaller largest side so that scaling runs), the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/image_file.hpp"
#include "image/image_format.hpp"
#include "image/picture_file.hpp"

using namespace tavro::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ImageLoadOptions options;
    options.generateMips = (data[0] & 1) != 0;
    options.convertToB8G8R8A8 = (data[0] & 2) != 0;
    if (data[0] & 4) options.maxDimension = 1u + (data[0] >> 3);
    std::span<const std::uint8_t> file(data + 1, size - 1);
    ImageResult picture = readPicture(file);
    if (picture.ok() && picture.image.bytes.size() != picture.image.totalSize()) std::abort();
    if (!picture.ok() && picture.error.empty()) std::abort();
    LoadedImage loaded = loadImageData(file, options);
    const ImageResult& result = loaded.result;
    if (!result.ok()) {
        if (result.error.empty()) std::abort();
        return 0;
    }
    const ImageData& image = result.image;
    if (image.bytes.size() != image.totalSize()) std::abort();
    if (!loaded.dds && (image.width > options.maxDimension || image.height > options.maxDimension)) std::abort();
    if (options.convertToB8G8R8A8 && image.format != dxgi::B8G8R8A8_UNorm) std::abort();
    return 0;
}
