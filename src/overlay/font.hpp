#pragma once
// A bitmap font cut from a picture whose glyphs sit in a regular grid. Text is measured
// against the glyph widths and painted into a CPU pixel map, honouring CR-LF pairs (read as
// one newline), newlines, tabs every four space widths and inline colour tags
// "[c=0xAARRGGBB]" (c or C) that AND every following glyph pixel with the colour.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/handles.hpp"

namespace tavro {

class PixelMap;

// What a font is cut with: the code of the grid's first cell, the grid, the width of the
// space and, when not 0, that glyphs keep their full cell width instead of being trimmed.
struct FontGrid {
    std::uint32_t firstCharacter = 0;
    std::uint32_t columns = 16, rows = 16;
    std::uint32_t spaceWidth = 8;
    std::uint32_t fixedWidth = 0;
};

struct TextSize {
    std::uint32_t width = 0, height = 0;
    bool operator==(const TextSize&) const = default;
};

constexpr std::uint32_t fontSlots = 256;
constexpr std::uint32_t colourTagLength = 14;  // "[c=0x" + eight digits + "]"

class Font : public core::HandleOwner {
  public:
    // Cuts the glyphs out of `picture` (32-bit 0xAARRGGBB). A grid without columns or rows
    // is fatal (exit code 4): it has no cells to cut.
    Font(const PixelMap& picture, const FontGrid& grid);
    // The picture file read as a pixel map (missing or unreadable files are fatal there).
    static std::shared_ptr<Font> load(const std::string& fileName, const FontGrid& grid);

    // Pixels a text covers: the widest line, and (space height + 1) per line; 0 x 0 for
    // an empty text.
    TextSize measure(std::string_view text) const;
    // A new pixel map of the measured size with the text painted in; an empty text prints
    // as one space. Never the font's own glyph, so callers may edit the result.
    std::shared_ptr<PixelMap> print(std::string_view text) const;
    // Paints the text into a caller's buffer of 0xAARRGGBB pixels (`width` x `height`, rows
    // without padding, usually sized by measure()); glyphs are clipped to the buffer and
    // the pixels they cover are overwritten, the others left as they are.
    void printInto(std::string_view text, std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) const;

    // The glyph in slot `code` (shared with the font), or null for an empty slot.
    const std::shared_ptr<PixelMap>& glyph(std::uint8_t code) const { return glyphs_[code]; }
    std::uint32_t spaceWidth() const;
    std::uint32_t cellHeight() const;
    std::uint32_t lineHeight() const { return cellHeight() + 1; }

    // Whether text[at] opens a colour tag: at least 14 characters from it, "[c=0x" (c or C)
    // and "]" in their places.
    static bool colourTagAt(std::string_view text, std::size_t at);
    // The tag's colour, or `current` when its eight characters are not all hexadecimal digits.
    static std::uint32_t colourTagValue(std::string_view text, std::size_t at, std::uint32_t current);

  private:
    // The glyph drawn for a byte: its own, else "?", else null.
    const PixelMap* drawnGlyph(unsigned char code) const { return drawn_[code]; }
    std::uint32_t tabWidth() const { return 4 * spaceWidth(); }
    template <typename Paint>
    void walk(std::string_view text, Paint&& paint, std::uint32_t& widest, std::uint32_t& lines) const;

    std::array<std::shared_ptr<PixelMap>, fontSlots> glyphs_;
    std::array<const PixelMap*, fontSlots> drawn_{};
};

}  // namespace tavro
