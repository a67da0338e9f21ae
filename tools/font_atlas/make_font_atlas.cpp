// Renders the engine's default font atlas: a 256 x 256 RGBA PNG of 16 x 16 cells of 16 x 16
// pixels, cell (column c, row r) holding character 16 r + c of Windows-1252. Glyphs are
// white, ringed by a one-pixel black outline and a soft black shadow (alpha 150) one pixel
// down and right, on transparent pixels. Characters 0..31, the space and the code points
// the engine keeps blank stay empty.
//
//   make_font_atlas FONT.ttf OUT.png [PREVIEW.png]
//
// PREVIEW.png, when given, is the atlas three times enlarged over a blue-grey backdrop, for
// checking the glyphs by eye.
// The engine trims every glyph to its visible columns, so the outline and the shadow are
// also what keeps neighbouring glyphs apart.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int cell = 16, grid = 16, atlas = cell * grid;
// Glyph metrics in cell pixels: the em is 12 pixels and the baseline 11 pixels down, so
// capitals, ascenders and descenders fit between the outline rows; the widest glyphs are
// narrowed to leave a column each side for the outline and one for the shadow.
constexpr float emPixels = 12.0f;
constexpr int baseline = 11;
constexpr int maxInkWidth = cell - 3;
constexpr float shadowAlpha = 150.0f / 255.0f;

// Windows-1252 0x80..0x9F as Unicode; 0 where the code page has no character.
constexpr std::array<int, 32> windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Cells the engine's atlas keeps empty besides the control characters and the space.
bool keptBlank(int code) {
    static constexpr int blanks[] = {129, 131, 136, 138, 140, 144, 152, 154, 156, 159, 160};
    return code < 33 || std::find(std::begin(blanks), std::end(blanks), code) != std::end(blanks);
}

int unicodeOf(int code) { return code >= 0x80 && code < 0xA0 ? windows1252High[code - 0x80] : code; }

using Plane = std::array<float, cell * cell>;

float at(const Plane& p, int x, int y) { return x < 0 || y < 0 || x >= cell || y >= cell ? 0.0f : p[y * cell + x]; }

// The glyph's coverage placed in its cell: ink starting at column 1, baseline at row 11.
Plane coverage(const stbtt_fontinfo& font, int codepoint) {
    Plane plane{};
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, emPixels);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(&font, codepoint, scale, scale, &x0, &y0, &x1, &y1);
    float scaleX = scale;
    if (x1 - x0 > maxInkWidth) {
        scaleX = scale * float(maxInkWidth) / float(x1 - x0);
        stbtt_GetCodepointBitmapBox(&font, codepoint, scaleX, scale, &x0, &y0, &x1, &y1);
    }
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return plane;
    std::vector<unsigned char> bitmap(std::size_t(w) * h);
    stbtt_MakeCodepointBitmap(&font, bitmap.data(), w, h, w, scaleX, scale, codepoint);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = 1 + x, cy = baseline + y0 + y;
            if (cx < 0 || cy < 0 || cx >= cell || cy >= cell) continue;
            plane[cy * cell + cx] = bitmap[std::size_t(y) * w + x] / 255.0f;
        }
    }
    return plane;
}

// The coverage grown by one pixel: the outline's coverage.
Plane grown(const Plane& p) {
    Plane out{};
    for (int y = 0; y < cell; ++y) {
        for (int x = 0; x < cell; ++x) {
            float v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v = std::max(v, at(p, x + dx, y + dy) * (dx && dy ? 0.75f : 1.0f));
            out[y * cell + x] = std::min(1.0f, v * 1.5f);
        }
    }
    return out;
}

void paintCell(std::vector<unsigned char>& rgba, int code, const stbtt_fontinfo& font) {
    const int codepoint = unicodeOf(code);
    if (codepoint == 0) return;
    const Plane glyph = coverage(font, codepoint);
    const Plane outline = grown(glyph);
    const int left = (code % grid) * cell, top = (code / grid) * cell;
    for (int y = 0; y < cell; ++y) {
        for (int x = 0; x < cell; ++x) {
            // Shadow, then outline, then the white glyph, each laid over what is below.
            float alpha = at(outline, x - 1, y - 1) * shadowAlpha, white = 0;
            const float o = outline[y * cell + x];
            alpha = o + alpha * (1 - o);
            const float g = glyph[y * cell + x];
            const float out = g + alpha * (1 - g);
            white = out > 0 ? g / out : 0;
            const auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            unsigned char* p = &rgba[(std::size_t(top + y) * atlas + left + x) * 4];
            p[0] = p[1] = p[2] = byte(white);
            p[3] = byte(out);
        }
    }
}

// The atlas enlarged `zoom` times over an opaque backdrop.
bool writePreview(const char* path, const std::vector<unsigned char>& rgba, int zoom) {
    const int side = atlas * zoom;
    const float backdrop[3] = {90, 110, 140};
    std::vector<unsigned char> out(std::size_t(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const unsigned char* p = &rgba[(std::size_t(y / zoom) * atlas + x / zoom) * 4];
            const float a = p[3] / 255.0f;
            for (int c = 0; c < 3; ++c) {
                out[(std::size_t(y) * side + x) * 3 + c] = static_cast<unsigned char>(p[c] * a + backdrop[c] * (1 - a));
            }
        }
    }
    return stbi_write_png(path, side, side, 3, out.data(), side * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT.png [PREVIEW.png]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "cannot read the font %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> rgba(std::size_t(atlas) * atlas * 4, 0);
    for (int code = 0; code < grid * grid; ++code) {
        if (!keptBlank(code)) paintCell(rgba, code, font);
    }
    if (!stbi_write_png(argv[2], atlas, atlas, 4, rgba.data(), atlas * 4)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !writePreview(argv[3], rgba, 3)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
