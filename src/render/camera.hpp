#pragma once
// A placed, oriented viewpoint with a projection, a viewport and its own outputs.
#include <array>
#include <cstdint>
#include <memory>

#include "math/matrix.hpp"
#include "platform/gfx/device.hpp"
#include "scene/entity3d.hpp"

namespace tavro {

constexpr std::uint32_t noCameraId = 0xFFFFFFFF;
constexpr int maxCameraTargets = 8;

class Camera : public Entity3D {
  public:
    // Placed at (0, 0, -0.5) looking at the origin.
    static std::shared_ptr<Camera> createPerspective(float fovDegrees, float aspect, float nearRange, float farRange,
                                                     std::uint32_t screenWidth, std::uint32_t screenHeight);

    math::Float4x4 view;
    math::Float4x4 projection;
    std::array<std::shared_ptr<gfx::RenderTargetView>, maxCameraTargets> renderTargetViews;
    std::shared_ptr<gfx::DepthStencilView> depthStencilView;
    gfx::Viewport viewport;
    std::array<std::uint32_t, maxCameraTargets> backdrop{};
    int renderTargetCount = 0;
    float fov = 0, aspect = 0, nearRange = 0, farRange = 0;
    std::uint32_t id = noCameraId;
    bool projectionDirty = true;
    bool projectionFixed = false;
    bool engineOwnedTargets = false;
    bool spritesEnabled = false, drawablesEnabled = false, lines3DEnabled = false;
    bool viewFixed = false;
};

// The main camera of TAVRO INIT: draws into the engine's back buffer and depth buffer,
// camera id 0, with sprites, drawables and 3D lines enabled.
std::shared_ptr<Camera> createMainCamera();

}  // namespace tavro
