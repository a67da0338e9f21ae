#pragma once
// The six planes of a camera's view volume and the box test the sector walk and the
// culling command use.
#include <cstdint>

#include "math/vector.hpp"

namespace tavro {

class Camera;

// The planes of view x projection, normalised, facing into the volume. Called by each
// render of the camera, after its matrices are up to date.
void updateFrustum(Camera& camera);

// False only when all eight corners of the box are behind one plane; a box touching the
// volume is not rejected. A camera that never rendered has all-zero planes: nothing is.
bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax);

// Outside: what boxInFrustum rejects. Inside: no corner is behind any plane, so every box
// within this one passes boxInFrustum too. Crossing: neither. A corner whose distance to a
// plane is not a number counts as in front of it.
enum class BoxPlacement { Outside, Crossing, Inside };
// One bit per plane, in the order of Camera::frustumPlanes.
using PlaneMask = std::uint8_t;
constexpr PlaneMask allFrustumPlanes = 0x3f;
// Tests only the planes in `planes`, as a box within one wholly in front of the others is
// too; leaves there the planes the box has corners behind (none when it is inside).
BoxPlacement placeBox(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax,
                      PlaneMask& planes);
// boxInFrustum, testing only the planes in `planes`.
bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax, PlaneMask planes);

}  // namespace tavro
