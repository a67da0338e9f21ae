#pragma once
// A square B8G8R8A8 target cleared to blue, bound with a viewport of its size, and the
// per-frame matrices (View, Projection, ViewProj) at b0 of the vertex stage, as the camera
// pass binds them: what mesh and object draws of the tests render into and read back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "image/image.hpp"
#include "math/matrix.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro::testing {

struct FrameTarget {
    explicit FrameTarget(std::uint32_t size, const math::Float4x4& viewProjection = math::identityMatrix())
        : size(size),
          image(Image::createRenderTarget(size, size, gfx::dxgi::B8G8R8A8_UNorm, 1, false)),
          view(engine().device->createRenderTargetView(image->texture())),
          frame(std::make_shared<ConstantBuffer>(true, 192)) {
        gfx::DeviceContext& context = *engine().context;
        const float clear[4] = {0, 0, 1, 1};
        context.clearRenderTargetView(*view, clear);
        gfx::RenderTargetView* targets[] = {view.get()};
        context.setRenderTargets(targets, nullptr);
        const gfx::Viewport viewport{0, 0, float(size), float(size), 0, 1};
        context.setViewports({&viewport, 1});
        frame->writeMatrix(0, math::identityMatrix());
        frame->writeMatrix(64, math::identityMatrix());
        frame->writeMatrix(128, viewProjection);
        const std::shared_ptr<gfx::Buffer> buffers[] = {frame->getBuffer()};
        context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, buffers);
    }
    // The pixel at column x, row y as 0xAARRGGBB, read back once.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        if (pixels.empty()) pixels = engine().context->readTexture(*image->texture());
        std::uint32_t v;
        std::memcpy(&v, &pixels[(std::size_t(y) * size + x) * 4], 4);
        return v;
    }
    // The pixel at normalised device coordinates (x, y).
    std::uint32_t at(float x, float y) {
        return pixel(static_cast<std::uint32_t>((x + 1) * 0.5f * float(size)),
                     static_cast<std::uint32_t>((1 - y) * 0.5f * float(size)));
    }

    std::uint32_t size;
    std::shared_ptr<Image> image;
    std::shared_ptr<gfx::RenderTargetView> view;
    std::shared_ptr<ConstantBuffer> frame;
    std::vector<std::uint8_t> pixels;
};

}  // namespace tavro::testing
