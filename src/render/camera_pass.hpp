#pragma once
// One camera's pass: bring its matrices up to date, clear its targets to its backdrop
// colours, draw what it sees, present.
#include "render/camera.hpp"

namespace tavro {

void renderCamera(Camera& camera);

// Binds the camera's outputs for drawing: its render targets and depth buffer, then its
// writable images and buffers in the unordered-access slots that follow the render
// targets (a pixel shader's u registers continue after its SV_TARGETs), empty slots
// closed up. Append/consume buffers are given their pending initial counts here.
void bindCameraOutputs(Camera& camera);

}  // namespace tavro
