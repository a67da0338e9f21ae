#pragma once
// One camera's pass: bring its matrices up to date, clear its targets to its backdrop
// colours, draw what it sees, present.
#include "render/camera.hpp"

namespace tavro {

void renderCamera(Camera& camera);

}  // namespace tavro
