#pragma once
// The formats images are made of: the DXGI formats of the one format table that an image
// can hold (the backend stores them; depth, stencil and size-only formats are not images).
#include <cstdint>

#include "platform/gfx/format.hpp"

namespace tavro::image {

namespace dxgi = ::tavro::gfx::dxgi;
using ::tavro::gfx::ChannelType;
using ::tavro::gfx::FormatDescription;

// Null for a number that is not a format an image can hold (depth formats, video formats,
// packed 2-pixel formats, numbers outside DXGI).
const FormatDescription* describeFormat(std::uint32_t format);

// BC1..BC7.
bool isBlockCompressed(std::uint32_t format);

}  // namespace tavro::image
