#include "gpu/dxgi_format_size.hpp"

#include <cstdio>

#include "core/fatal_error.hpp"
#include "platform/gfx/format.hpp"

namespace tavro::util {

std::uint32_t dxgiFormatBits(std::uint32_t format) {
    // The engine has always sized formats 1..88 only: the video and BGRA-typeless formats
    // above them are not vertex or buffer element formats.
    if (format > gfx::dxgi::B8G8R8X8_UNorm) return 0;
    const gfx::FormatDescription* d = gfx::describeFormat(format);
    return d ? d->bits : 0;
}

std::uint32_t SizeofDXFormat(std::uint32_t format) {
    std::uint32_t bits = dxgiFormatBits(format);
    if (bits == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Invalid format identifier (0x%x) provided to util::SizeofDXFormat.", format);
        core::reportFatalError(text, 99);
    }
    return bits;
}

}  // namespace tavro::util
