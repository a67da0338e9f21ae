#pragma once
// Sizes of DXGI formats by their numbers, as host programs and layouts pass them: bits per
// element, or per 4x4 block for the block-compressed formats.
#include <cstdint>

namespace tavro::util {

// Bits per element (per block when compressed); 0 for a number outside the table.
std::uint32_t dxgiFormatBits(std::uint32_t format);

// Bits per element (per block when compressed). A number outside the table is fatal
// (exit code 99): callers size buffers with it, so a guess would corrupt memory later.
std::uint32_t SizeofDXFormat(std::uint32_t format);

}  // namespace tavro::util
