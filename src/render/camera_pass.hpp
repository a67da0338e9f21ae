#pragma once
// One camera's pass: bring its matrices up to date, clear its targets to its backdrop
// colours, draw what it sees through the per-frame buffer at b0, add its overlays,
// present. TAVRO SYNC runs it for the cameras of its mask, TAVRO RENDER CAMERA on demand.
#include <cstdint>
#include <span>

#include "math/matrix.hpp"
#include "platform/gfx/serial_id.hpp"
#include "render/camera.hpp"

namespace tavro {

// The pass with the camera's own overlay switches.
void renderCamera(Camera& camera);

// Binds the camera's outputs for drawing: its render targets and depth buffer, then its
// writable images and buffers in the unordered-access slots that follow the render
// targets (a pixel shader's u registers continue after its SV_TARGETs), empty slots
// closed up. Append/consume buffers are given their pending initial counts here.
void bindCameraOutputs(Camera& camera);

// The textures of the images the pass renders into; what draws during the pass binds
// none of them for reading. Empty outside a pass's lifetime until the first one.
std::span<const gfx::SerialId> outputImageTextures();

// Pixels to clip space for 2D overlays on a target of that size: x right, y up, depth
// 1..3000 to 0..1.
math::Float4x4 overlayProjection(float width, float height);

// 2D passes the overlay subsystems install when they start; each draws into the bound
// outputs with `projection` for a target `targetHeight` pixels high.
struct OverlayPasses {
    void (*sprites)(const math::Float4x4& projection, std::uint32_t cameraBit, float targetHeight) = nullptr;
    void (*drawables)(const math::Float4x4& projection, float targetHeight) = nullptr;
};
void setOverlayPasses(OverlayPasses passes);

}  // namespace tavro
