#pragma once
// A camera rendering into a B8G8R8A8 image with a depth buffer, cleared and bound as a
// camera pass binds it, and the batch of the test's engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "render/camera.hpp"
#include "render/camera_pass.hpp"
#include "render/line_batch.hpp"
#include "scene/mesh.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

using U = std::uint32_t;

constexpr U clearBlue = 0xFF0000FF;

inline gfx::DeviceContext& context() { return *engine().context; }

inline LineBatch& batch() {
    ensureEngine();
    LineBatch* lines = lineBatch();
    if (!lines) ADD_FAILURE() << "the engine made no line batch";
    return *lines;
}

class LineTarget {
  public:
    static constexpr U size = 64;

    LineTarget() : camera_(std::make_shared<Camera>()) {
        ensureEngine();
        camera_->renderToImage(size, size, gfx::dxgi::B8G8R8A8_UNorm, 0, 1, 1);
        camera_->renderToImage(size, size, gfx::dxgi::D24_UNorm_S8_UInt, 0, 1, 2);
        if (!camera_->renderTargetViews[0] || !camera_->depthStencilView) {
            ADD_FAILURE() << "the camera has no colour or depth output";
            return;
        }
        const float blue[4] = {0, 0, 1, 1};
        context().clearRenderTargetView(*camera_->renderTargetViews[0], blue);
        context().clearDepthStencilView(*camera_->depthStencilView, gfx::clearFlag::Depth | gfx::clearFlag::Stencil, 1.0f,
                                        0);
        context().setViewports({&camera_->viewport, 1});
        bindCameraOutputs(*camera_);
    }

    // The pixel at column x, row y as 0xAARRGGBB, read once after drawing.
    U pixel(U x, U y) {
        if (pixels_.empty()) pixels_ = context().readTexture(*camera_->targetImages[0]->texture());
        U v;
        std::memcpy(&v, &pixels_[(std::size_t(y) * size + x) * 4], 4);
        return v;
    }
    // Normalised device coordinates of the centre of a row or column, where a segment
    // lights exactly that row or column.
    static float rowY(U row) { return 1.0f - (float(row) + 0.5f) * 2.0f / float(size); }
    static float columnX(U column) { return (float(column) + 0.5f) * 2.0f / float(size) - 1.0f; }

    Camera& camera() { return *camera_; }

  private:
    std::shared_ptr<Camera> camera_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace tavro::testing
