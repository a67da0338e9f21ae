#pragma once
// A camera with sprites enabled rendering into its own width x height image with a blue
// backdrop, the sprites, layers and images a test makes through the host's commands (all
// deleted with the scene, so one test's sprites never show in another's), and the picture
// read back from the image.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "image/image.hpp"
#include "math/command_calls.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_layer.hpp"
#include "platform/gfx/context.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

constexpr std::uint32_t backdropColour = 0xFF0000FF;
constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, white = 0xFFFFFFFF, black = 0xFF000000;
constexpr std::uint32_t yellow = 0xFFFFFF00, magenta = 0xFFFF00FF, cyan = 0xFF00FFFF, grey = 0xFF808080;

struct SpriteScene {
    explicit SpriteScene(std::uint32_t width = 256, std::uint32_t height = 128) : width(width), height(height) {
        ensureEngine(800, 600);
        camera = call<std::uint32_t>("TAVRO CREATE CAMERA[", "D");
        image = call<std::uint32_t>("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDD", camera, width, height);
        call<void>("TAVRO SET CAMERA BACKDROP", "DD", camera, backdropColour);
        call<void>("TAVRO SET CAMERA ENABLE SPRITES", "DD", camera, 1);
        cameraId = call<std::uint32_t>("TAVRO GET CAMERA ID[", "DD", camera);
    }
    ~SpriteScene() {
        for (std::uint32_t s : sprites) call<void>("TAVRO DELETE SPRITE", "D", s);
        for (std::uint32_t l : layers) call<void>("TAVRO DELETE SPRITE LAYER", "D", l);
        for (std::uint32_t i : images) call<void>("TAVRO DELETE IMAGE", "D", i);
        call<void>("TAVRO DELETE CAMERA", "D", camera);
    }
    SpriteScene(const SpriteScene&) = delete;
    SpriteScene& operator=(const SpriteScene&) = delete;

    // An image of `cells` columns x `rows` rows of cells `cellWidth` x `cellHeight` texels,
    // cell i (row after row) of colour colours[i] (0xAARRGGBB).
    std::uint32_t cellImage(std::uint32_t columns, std::uint32_t rows, std::uint32_t cellWidth,
                            std::uint32_t cellHeight, const std::vector<std::uint32_t>& colours) {
        const std::uint32_t map =
            call<std::uint32_t>("TAVRO CREATE PIXELMAP[", "DDDD", columns * cellWidth, rows * cellHeight, 0u);
        for (std::uint32_t y = 0; y < rows * cellHeight; ++y) {
            for (std::uint32_t x = 0; x < columns * cellWidth; ++x) {
                const std::uint32_t cell = (y / cellHeight) * columns + x / cellWidth;
                call<void>("TAVRO SET PIXELMAP PIXEL", "DDDD", map, x, y, colours[cell]);
            }
        }
        const std::uint32_t made = call<std::uint32_t>("TAVRO CREATE IMAGE FROM PIXELMAP[", "DD", map);
        call<void>("TAVRO DELETE PIXELMAP", "D", map);
        images.push_back(made);
        return made;
    }
    std::uint32_t solidImage(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
        return cellImage(1, 1, w, h, {colour});
    }

    std::uint32_t sprite(std::uint32_t picture, std::int32_t x, std::int32_t y) {
        sprites.push_back(call<std::uint32_t>("TAVRO CREATE SPRITE[", "DDDD", picture, x, y));
        return sprites.back();
    }
    std::uint32_t sprite(std::uint32_t picture, std::int32_t x, std::int32_t y, std::uint32_t priority,
                         std::uint32_t layer) {
        sprites.push_back(call<std::uint32_t>("TAVRO CREATE SPRITE[", "DDDDDD", picture, x, y, priority, layer));
        return sprites.back();
    }
    std::uint32_t layer(std::uint32_t priority) {
        layers.push_back(call<std::uint32_t>("TAVRO CREATE SPRITE LAYER[", "DD", priority));
        return layers.back();
    }

    void render() {
        call<void>("TAVRO RENDER CAMERA", "D", camera);
        pixels = engine().context->readTexture(*core::registries().images.resolve(image, "test").texture());
    }
    // The pixel at column x, row y of the last render as 0xAARRGGBB.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t value;
        std::memcpy(&value, &pixels[(std::size_t(y) * width + x) * 4], 4);
        return value;
    }
    // The smallest rectangle around every pixel that is not the backdrop: left, top,
    // right, bottom (inclusive); all -1 when there is none.
    std::array<int, 4> coveredBox() const {
        std::array<int, 4> box = {-1, -1, -1, -1};
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                if (pixel(x, y) == backdropColour) continue;
                if (box[0] < 0) box = {int(x), int(y), int(x), int(y)};
                box[0] = std::min(box[0], int(x));
                box[1] = std::min(box[1], int(y));
                box[2] = std::max(box[2], int(x));
                box[3] = std::max(box[3], int(y));
            }
        }
        return box;
    }
    static Sprite& object(std::uint32_t handle) { return core::registries().sprites.resolve(handle, "test"); }

    std::uint32_t width, height;
    std::uint32_t camera = 0, image = 0, cameraId = 0;
    std::vector<std::uint32_t> sprites, layers, images;
    std::vector<std::uint8_t> pixels;
};

}  // namespace tavro::testing
