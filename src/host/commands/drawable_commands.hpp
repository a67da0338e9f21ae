/*
 * Declarations of the full-argument forms of the 2D drawing commands (line, rectangle, circle,
 * image, text and sprite) and of the call that picks the current font. Coordinates are signed
 * 32-bit integers, while colours, sizes and handles are unsigned 32-bit values. Flags such as
 * centred are int32_t rather than bool, and opacity and angle are the only float inputs.
 */
#pragma once
// Drawable commands, for callers inside the engine, tests and benchmarks (full forms; the
// shorter ones exist as table entries).
#include <cstdint>

namespace tavro::host {

void tavroDrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour1,
                   std::uint32_t colour2, std::uint32_t width);
void tavroDrawRect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t topLeft,
                   std::uint32_t topRight, std::uint32_t bottomLeft, std::uint32_t bottomRight);
void tavroDrawCircle(std::int32_t x, std::int32_t y, std::uint32_t size, std::uint32_t centre, std::uint32_t rim);
void tavroDrawImage(std::int32_t x, std::int32_t y, std::uint32_t image, float opacity, std::int32_t width,
                    std::int32_t height);
void tavroDrawText(std::int32_t x, std::int32_t y, const char* text, std::int32_t centred, std::uint32_t font);
void tavroDrawSprite(std::int32_t x, std::int32_t y, std::uint32_t sprite, std::int32_t flag, std::int32_t width,
                     std::int32_t height, float angle);
void tavroSetCurrentFont(std::uint32_t font);

}  // namespace tavro::host
