#include "image/image_file.hpp"

#include <filesystem>
#include <fstream>

#include "image/dds_file.hpp"
#include "image/image_format.hpp"
#include "image/mip_generation.hpp"
#include "image/picture_file.hpp"
#include "image/pixel_conversion.hpp"

namespace tavro::image {

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // A folder opens as a stream on Linux and reports a nonsense size: ask the file system.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > std::uintmax_t{1} << 32) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

LoadedImage loadImageData(std::span<const std::uint8_t> bytes, const ImageLoadOptions& options) {
    LoadedImage loaded;
    loaded.dds = isDdsData(bytes);
    ImageResult& result = loaded.result;
    if (loaded.dds) {
        result = readDds(bytes);
        if (!result.ok()) return loaded;
        if (options.convertToB8G8R8A8 && result.image.format != dxgi::B8G8R8A8_UNorm) {
            result = convertToB8G8R8A8(result.image);
            if (!result.ok()) return loaded;
        }
        const ImageData& image = result.image;
        if (options.generateMips && image.mipLevels < fullMipCount(image.width, image.height)) {
            ImageResult mipped = withMips(image);
            if (mipped.ok()) result = std::move(mipped);
        }
        return loaded;
    }

    result = readPicture(bytes);
    if (!result.ok()) return loaded;
    if (result.image.width > options.maxDimension || result.image.height > options.maxDimension) {
        result = scaleToFit(result.image, options.maxDimension);
        if (!result.ok()) return loaded;
    }
    // A picture of the largest size is 1 GiB: converted and given its chain in place.
    if (options.convertToB8G8R8A8 && !swapToB8G8R8A8InPlace(result.image)) {
        result = convertToB8G8R8A8(result.image);
        if (!result.ok()) return loaded;
    }
    if (options.generateMips && !addFullMipChainInPlace(result.image)) result = withMips(result.image);
    return loaded;
}

}  // namespace tavro::image
