/*
 * Turns the bytes of an image file into decoded ImageData according to the load options. DDS data
 * is read as it is, then optionally converted to B8G8R8A8 and given a mip chain. Other pictures
 * are decoded, scaled down to the maximum dimension, then optionally converted and given a full
 * chain. Failures stay inside the returned result, and imageLoadFailure builds the message and
 * caption the caller reports.
 */
#include "image/image_file.hpp"

#include "core/file_paths.hpp"
#include "image/dds_file.hpp"
#include "image/image_format.hpp"
#include "image/mip_generation.hpp"
#include "image/picture_file.hpp"
#include "image/pixel_conversion.hpp"

namespace tavro::image {

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Anything other than a full read, including a file larger than maxImageFileSize, gives false.
    return readRegularFile(path, bytes, maxImageFileSize) == FileReadResult::Read;
}

ImageLoadFailure imageLoadFailure(const std::string& name, bool dds, const char* unsupportedFormat) {
    // An unsupported format is named in the message; otherwise the message only says whether DDS
    // loading failed.
    if (unsupportedFormat) {
        return {"The format of image '" + name + "' (" + unsupportedFormat +
                    ") is not supported. Images can be DDS, PNG, JPEG, BMP, TGA, GIF, PSD, HDR, PIC or PNM files.",
                "Image format not supported"};
    }
    return {(dds ? "Failed to load DDS image '" : "Failed to load image '") + name + "'", "Failed to load image"};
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
        // Mips are added only when the DDS holds less than a full chain. A failed mip generation
        // keeps the image without them instead of failing the load.
        if (options.generateMips && image.mipLevels < fullMipCount(image.width, image.height)) {
            ImageResult mipped = withMips(image);
            if (mipped.ok()) result = std::move(mipped);
        }
        return loaded;
    }

    result = readPicture(bytes);
    if (!result.ok()) {
        // After a failed decode, the format the bytes show is kept for the message.
        loaded.unsupportedFormat = unreadablePictureFormat(bytes);
        return loaded;
    }
    // Only pictures larger than the maximum on either side are scaled; DDS data is never scaled
    // here.
    if (result.image.width > options.maxDimension || result.image.height > options.maxDimension) {
        result = scaleToFit(result.image, options.maxDimension);
        if (!result.ok()) return loaded;
    }
    // A picture of the largest size is 1 GiB: converted and given its chain in place.
    if (options.convertToB8G8R8A8 && !swapToB8G8R8A8InPlace(result.image)) {
        result = convertToB8G8R8A8(result.image);
        if (!result.ok()) return loaded;
    }
    // When the chain cannot be added in place, withMips builds a new image, and its result,
    // failure included, becomes the load's result.
    if (options.generateMips && !addFullMipChainInPlace(result.image)) result = withMips(result.image);
    return loaded;
}

}  // namespace tavro::image
