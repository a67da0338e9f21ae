#pragma once
// A side x side camera rendering into its own image, with a blue backdrop, at (x, 0, -5)
// looking along +z, driven through the host's commands and read back from its image.
// Objects listed in `objects` are deleted with it, so one test's scene never shows up in
// another's.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "image/image.hpp"
#include "math/command_calls.hpp"
#include "platform/gfx/context.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

struct CameraScene {
    static constexpr std::uint32_t side = 64;
    static constexpr std::uint32_t backdrop = 0xFF0000FF;

    explicit CameraScene(float x = 0) {
        ensureEngine(800, 600);
        camera = call<std::uint32_t>("TAVRO CREATE CAMERA[", "D");
        image = call<std::uint32_t>("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDD", camera, side, side);
        call<void>("TAVRO SET CAMERA BACKDROP", "DD", camera, backdrop);
        call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, x, 0.0f, -5.0f);
        call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", camera, x, 0.0f, 0.0f);
    }
    ~CameraScene() {
        for (std::uint32_t object : objects) call<void>("TAVRO DELETE OBJECT", "D", object);
        call<void>("TAVRO DELETE CAMERA", "D", camera);
    }
    CameraScene(const CameraScene&) = delete;
    CameraScene& operator=(const CameraScene&) = delete;

    void render() {
        call<void>("TAVRO RENDER CAMERA", "D", camera);
        pixels = engine().context->readTexture(*core::registries().images.resolve(image, "test").texture());
    }
    // The pixel at column x, row y of the last render as 0xAARRGGBB.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t value;
        std::memcpy(&value, &pixels[(std::size_t(y) * side + x) * 4], 4);
        return value;
    }

    std::uint32_t camera = 0, image = 0;
    std::vector<std::uint32_t> objects;
    std::vector<std::uint8_t> pixels;
};

}  // namespace tavro::testing
