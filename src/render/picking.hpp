#pragma once
// Rays against the triangles of one object: from a screen position through a camera, or
// given by the host. The nearest hit sets engine-wide results that getter commands read.
// Each mesh keeps a CPU copy of its positions and indices for this, refreshed only after
// its geometry changed.
#include <array>
#include <cstdint>
#include <memory>

#include "math/vector.hpp"

namespace tavro {

class Camera;
class Mesh;
class Object;

struct PickResults {
    float distance = 0;         // of the last pick or intersect; 0 when it hit nothing
    math::Float3 point;         // where the last successful pick hit
    std::weak_ptr<Mesh> mesh;   // mesh and triangle of the last hit of either command
    std::array<std::uint32_t, 3> vertices{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};
PickResults& pickResults();

inline constexpr float noHit = 3.402823466e+38f;  // FLT_MAX

// The nearest hit along origin + t * direction with t > 0, in multiples of the direction's
// length, or noHit. Tests the object's box first, then each limb's box before its meshes,
// placed as they were last drawn. A hit records its mesh and triangle.
float intersectObject(Object& object, const math::Float3& origin, const math::Float3& direction);

// The ray under pixel (x, y) of a back buffer of that size through the camera: from the
// near plane, its direction normalised.
void pickRay(const Camera& camera, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
             math::Float3& origin, math::Float3& direction);

// Whether a ray can be tested: finite, with a direction of some length. Anything else can
// only come from a mistake, and would read as a plain miss.
bool usableRay(const math::Float3& origin, const math::Float3& direction);

// PICK OBJECT: the ray through the camera, then the hit point and distance recorded (a
// miss records distance 0 and keeps the last point). Returns the distance, 0 for a miss.
float pickObject(Object& object, const Camera& camera, std::int32_t x, std::int32_t y, std::uint32_t width,
                 std::uint32_t height);

}  // namespace tavro
