/*
 * Cuts a grid picture into 256 glyph slots and lays out text over them. The constructor fills
 * glyphs_ and the drawn_ table, which falls back to the '?' glyph. measure and printInto both run
 * walk, so sizes and painted pixels come from the same pen movement. print sizes a new pixel map
 * with measure, then paints into it.
 */
#include "overlay/font.hpp"

#include <algorithm>

#include "core/fatal_error.hpp"
#include "image/pixel_map.hpp"

namespace tavro {
namespace {

constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr unsigned char questionMark = '?';
constexpr unsigned char space = ' ';

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Texts rarely carry CR-LF pairs, so only those that do pay for a folded copy.
std::string_view foldedLineEnds(std::string_view text, std::string& storage) {
    // The common case returns the input view uncopied; otherwise the view points into storage,
    // which must outlive its use.
    if (text.find("\r\n") == std::string_view::npos) return text;
    storage.clear();
    storage.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dropping the '\r' of each pair leaves its '\n' as the one line break; a lone '\r' is
        // kept and is looked up as a glyph.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        storage.push_back(text[i]);
    }
    return storage;
}

}  // namespace

Font::Font(const PixelMap& picture, const FontGrid& grid) {
    if (grid.columns == 0 || grid.rows == 0) {
        core::reportFatalError("A font needs at least one column and one row of glyphs.", 4);
    }
    // Integer division drops leftover pixels: a 130-pixel-wide picture in 16 columns gives 8-pixel
    // cells and ignores 2 columns.
    const std::uint32_t cellWidth = picture.width() / grid.columns, cellHeight = picture.height() / grid.rows;
    if (cellWidth > 0 && cellHeight > 0) {
        for (std::uint32_t c = 0; c < grid.columns; ++c) {
            for (std::uint32_t r = 0; r < grid.rows; ++r) {
                // Cells are numbered row by row: with 16 columns and firstCharacter 32, column 1
                // of row 2 gets code 32 + 1 + 32 = 65.
                const std::uint64_t code = std::uint64_t(grid.firstCharacter) + c + std::uint64_t(r) * grid.columns;
                // Codes past the last slot share slot 255; the cell cut last keeps it.
                const std::uint32_t slot = code > 255 ? 255u : static_cast<std::uint32_t>(code);
                std::shared_ptr<PixelMap> cut = picture.getRect(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
                if (cut && grid.fixedWidth == 0) cut->trim(0, true, false);
                // A cut with no width or height is emptied, so the table below replaces it with
                // '?'.
                if (cut && (cut->width() == 0 || cut->height() == 0)) cut.reset();
                glyphs_[slot] = std::move(cut);
            }
        }
    }
    // Written after the grid, the space slot always exists, even with zero-sized cells;
    // spaceWidth() and cellHeight() read it back.
    glyphs_[space] = std::make_shared<PixelMap>(grid.spaceWidth, cellHeight, 0u);
    for (std::uint32_t code = 0; code < fontSlots; ++code) {
        const PixelMap* own = glyphs_[code].get();
        // When '?' is empty too, missing glyphs map to null and walk skips them.
        drawn_[code] = own ? own : glyphs_[questionMark].get();
    }
}

std::shared_ptr<Font> Font::load(const std::string& fileName, const FontGrid& grid) {
    const std::shared_ptr<PixelMap> picture = PixelMap::load(fileName);
    return std::make_shared<Font>(*picture, grid);
}

std::uint32_t Font::spaceWidth() const { return glyphs_[space]->width(); }
std::uint32_t Font::cellHeight() const { return glyphs_[space]->height(); }

bool Font::colourTagAt(std::string_view text, std::size_t at) {
    // The length check comes first so the indices below stay inside the text.
    if (text.size() - at < colourTagLength || text[at] != '[') return false;
    return (text[at + 1] == 'c' || text[at + 1] == 'C') && text[at + 2] == '=' && text[at + 3] == '0' &&
           text[at + 4] == 'x' && text[at + colourTagLength - 1] == ']';
}

std::uint32_t Font::colourTagValue(std::string_view text, std::size_t at, std::uint32_t current) {
    std::uint32_t value = 0;
    // Reads the eight digits most significant first: "[c=0xFF00FF00]" gives 0xFF00FF00.
    for (std::size_t i = at + 5; i < at + 13; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return current;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// One pass over the (folded) text: pen movement, tags and glyphs, shared by measuring
// and painting so both agree to the pixel. `paint(glyph, x, y, colour)` sees every glyph.
template <typename Paint>
void Font::walk(std::string_view text, Paint&& paint, std::uint32_t& widest, std::uint32_t& lines) const {
    const std::uint32_t tab = tabWidth(), lineStep = lineHeight();
    std::uint32_t x = 0, y = 0, colour = white;
    widest = 0;
    lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (code == '\t') {
            // A space of width 0 gives no tab stops: the tab then moves nothing.
            if (tab > 0) x = (x / tab + 1) * tab;
        } else if (code == '\n') {
            widest = std::max(widest, x);
            ++lines;
            x = 0;
            y += lineStep;
        } else if (code == '[' && colourTagAt(text, i)) {
            colour = colourTagValue(text, i, colour);
            // The loop's increment then steps past the ']'; a tag with bad digits is still skipped
            // but keeps the colour.
            i += colourTagLength - 1;
        } else if (const PixelMap* g = drawnGlyph(code)) {
            paint(*g, x, y, colour);
            x += g->width();
        }
    }
    widest = std::max(widest, x);
}

TextSize Font::measure(std::string_view text) const {
    if (text.empty()) return {};
    std::string folded;
    text = foldedLineEnds(text, folded);
    std::uint32_t widest = 0, lines = 0;
    walk(text, [](const PixelMap&, std::uint32_t, std::uint32_t, std::uint32_t) {}, widest, lines);
    // Two lines with a 16-pixel cell measure 2 × 17 = 34 pixels.
    return {widest, lineHeight() * lines};
}

std::shared_ptr<PixelMap> Font::print(std::string_view text) const {
    if (text.empty()) text = " ";
    const TextSize size = measure(text);
    if (size.width == 0 || size.height == 0) {
        // Text with nothing visible (only newlines or tags): a blank of the space glyph's
        // size, a copy so that whoever receives it cannot paint into the font.
        return std::make_shared<PixelMap>(spaceWidth(), cellHeight(), 0u);
    }
    auto map = std::make_shared<PixelMap>(size.width, size.height, 0u);
    printInto(text, map->pixels(), size.width, size.height);
    return map;
}

void Font::printInto(std::string_view text, std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) const {
    std::string folded;
    text = foldedLineEnds(text, folded);
    std::uint32_t widest = 0, lines = 0;
    walk(
        text,
        [&](const PixelMap& g, std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
            // Glyphs starting outside the buffer are skipped and the rest are cut to the room
            // left, so a buffer smaller than the measured size is clipped.
            if (x >= width || y >= height) return;
            const std::uint32_t columns = std::min(g.width(), width - x), rows = std::min(g.height(), height - y);
            const std::uint32_t* source = g.pixels();
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::uint32_t* out = pixels + std::size_t(y + r) * width + x;
                const std::uint32_t* in = source + std::size_t(r) * g.width();
                // ANDing keeps only the bits glyph and colour share, so a white pixel takes the
                // colour and one with alpha 0 keeps alpha 0.
                for (std::uint32_t c = 0; c < columns; ++c) out[c] = in[c] & colour;
            }
        },
        widest, lines);
}

}  // namespace tavro
