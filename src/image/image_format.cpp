/*
 * Narrows the shared graphics format table to the formats an image can hold, and tells
 * block-compressed formats from the rest.
 */
#include "image/image_format.hpp"

namespace tavro::image {

const FormatDescription* describeFormat(std::uint32_t format) {
    const FormatDescription* d = gfx::describeFormat(format);
    return d && d->storable() && !d->depthStencil() ? d : nullptr;
}

bool isBlockCompressed(std::uint32_t format) {
    const FormatDescription* d = gfx::describeFormat(format);
    return d && d->compressed();
}

}  // namespace tavro::image
