#include "gpu/dxgi_format_size.hpp"

#include <array>
#include <cstdio>

#include "core/fatal_error.hpp"

namespace tavro::util {
namespace {

// Consecutive runs of format numbers that share a size.
struct FormatRun {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t bits;
};

constexpr std::array<FormatRun, 14> formatRuns{{
    {1, 4, 128},   // R32G32B32A32
    {5, 8, 96},    // R32G32B32
    {9, 22, 64},   // R16G16B16A16, R32G32, R32G8X24 and its depth views
    {23, 47, 32},  // R10G10B10A2, R11G11B10, R8G8B8A8, R16G16, R32, R24G8 and its depth views
    {48, 59, 16},  // R8G8, R16
    {60, 65, 8},   // R8, A8
    {66, 66, 64},  // R1_UNORM
    {67, 69, 32},  // R9G9B9E5, R8G8_B8G8, G8R8_G8B8
    {70, 72, 64},  // BC1
    {73, 78, 128}, // BC2, BC3
    {79, 81, 64},  // BC4
    {82, 84, 128}, // BC5
    {85, 86, 16},  // B5G6R5, B5G5R5A1
    {87, 88, 32},  // B8G8R8A8, B8G8R8X8
}};

}  // namespace

std::uint32_t dxgiFormatBits(std::uint32_t format) {
    for (const FormatRun& run : formatRuns) {
        if (format >= run.first && format <= run.last) return run.bits;
    }
    return 0;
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
