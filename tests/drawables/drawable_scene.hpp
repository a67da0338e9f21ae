#pragma once
// A camera with sprites and drawables enabled rendering into its own image (the sprite
// tests' scene), colours in the drawables' 0xRRGGBBAA, and a small grid font made in memory:
// characters A (an opaque block 6 wide), B (4 wide) and ? (2 wide), 8-pixel space, cells 8 x 10.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "image/pixel_map.hpp"
#include "overlay/default_font.hpp"
#include "overlay/drawable.hpp"
#include "overlay/font.hpp"
#include "sprites/sprite_scene.hpp"

namespace tavro::testing {

// 0xAARRGGBB as read back to the drawables' 0xRRGGBBAA.
constexpr std::uint32_t rgba(std::uint32_t argb) { return (argb << 8) | (argb >> 24); }

struct DrawableScene : SpriteScene {
    explicit DrawableScene(std::uint32_t width = 256, std::uint32_t height = 128) : SpriteScene(width, height) {
        call<void>("TAVRO SET CAMERA ENABLE DRAWABLES", "DD", camera, 1);
    }
    // Every pixel that is not the backdrop.
    std::set<std::pair<int, int>> covered() const {
        std::set<std::pair<int, int>> out;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                if (pixel(x, y) != backdropColour) out.insert({int(x), int(y)});
            }
        }
        return out;
    }
};

constexpr std::uint32_t testCellWidth = 8, testCellHeight = 10;

// Cells of a 4 x 2 grid from code 63: ? @ A B / C D E F; ? is 2 wide, A 6, B 4, the rest empty.
inline std::shared_ptr<Font> blockFont(std::uint32_t glyphColour = 0xFFFFFFFF) {
    PixelMap picture(4 * testCellWidth, 2 * testCellHeight, 0u);
    const auto block = [&](std::uint32_t cell, std::uint32_t w) {
        for (std::uint32_t y = 0; y < testCellHeight; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) picture.setPixel(cell * testCellWidth + x, y, glyphColour);
        }
    };
    block(0, 2);
    block(2, 6);
    block(3, 4);
    FontGrid grid;
    grid.firstCharacter = 63;
    grid.columns = 4;
    grid.rows = 2;
    grid.spaceWidth = 8;
    return std::make_shared<Font>(picture, grid);
}

}  // namespace tavro::testing
