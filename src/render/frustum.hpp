#pragma once
// The six planes of a camera's view volume and the box test the sector walk and the
// culling command use.
#include "math/vector.hpp"

namespace tavro {

class Camera;

// The planes of view x projection, normalised, facing into the volume. Called by each
// render of the camera, after its matrices are up to date.
void updateFrustum(Camera& camera);

// False only when all eight corners of the box are behind one plane; a box touching the
// volume is not rejected. A camera that never rendered has all-zero planes: nothing is.
bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax);

}  // namespace tavro
