#include "render/frustum.hpp"

#include <cmath>

#include "render/camera.hpp"

namespace tavro {

void updateFrustum(Camera& camera) {
    const math::Float4x4 m = camera.view * camera.projection;
    math::Float4 column[4];
    for (int j = 0; j < 4; ++j) column[j] = {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]};
    auto add = [](const math::Float4& a, const math::Float4& b, float sign) {
        return math::Float4{a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w};
    };
    math::Float4 planes[6] = {
        add(column[3], column[0], 1),   // left
        add(column[3], column[0], -1),  // right
        add(column[3], column[1], -1),  // top
        add(column[3], column[1], 1),   // bottom
        column[2],                      // near: depth runs from 0
        add(column[3], column[2], -1),  // far
    };
    for (int i = 0; i < 6; ++i) {
        const math::Float4& p = planes[i];
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        camera.frustumPlanes[i] = {p.x / length, p.y / length, p.z / length, p.w / length};
    }
}

namespace {

// A plane's distance to a box corner is the sum of one product per axis, each with the
// box's low or high end. The corner with the larger product on every axis is the farthest
// in front, and rounding keeps it so: a rounded product or sum never falls when an operand
// rises. Its distance below zero puts all eight behind. A NaN product leaves some corner's
// distance NaN, which is never behind, so it decides.
float largerProduct(float normal, float low, float high) {
    const float a = normal * low, b = normal * high;
    return a != a ? a : (a > b ? a : b);
}

// The other way round: the corner farthest behind. A NaN product is passed over here, as
// the corners it belongs to are not behind, and the others still may be.
float smallerProduct(float normal, float low, float high) {
    const float a = normal * low, b = normal * high;
    return a != a ? b : (b != b || a < b ? a : b);
}

// The signed distance of the box's corner farthest in front of the plane, and of the one
// farthest behind it.
float farthestInFront(const math::Float4& plane, const math::Float3& boxMin, const math::Float3& boxMax) {
    return largerProduct(plane.x, boxMin.x, boxMax.x) + largerProduct(plane.y, boxMin.y, boxMax.y) +
           largerProduct(plane.z, boxMin.z, boxMax.z) + plane.w;
}

float farthestBehind(const math::Float4& plane, const math::Float3& boxMin, const math::Float3& boxMax) {
    return smallerProduct(plane.x, boxMin.x, boxMax.x) + smallerProduct(plane.y, boxMin.y, boxMax.y) +
           smallerProduct(plane.z, boxMin.z, boxMax.z) + plane.w;
}

}  // namespace

bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax) {
    // Corner by corner: most boxes tested are in view, and for those one of the first
    // corners tried is mostly in front of each plane, which settles it.
    for (const math::Float4& plane : camera.frustumPlanes) {
        bool allBehind = true;
        for (int corner = 0; corner < 8 && allBehind; ++corner) {
            const float x = (corner & 1) ? boxMax.x : boxMin.x;
            const float y = (corner & 2) ? boxMax.y : boxMin.y;
            const float z = (corner & 4) ? boxMax.z : boxMin.z;
            allBehind = plane.x * x + plane.y * y + plane.z * z + plane.w < 0.0f;
        }
        if (allBehind) return false;
    }
    return true;
}

bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax, PlaneMask planes) {
    for (int i = 0; i < 6; ++i) {
        if (!(planes & (1u << i))) continue;
        if (farthestInFront(camera.frustumPlanes[i], boxMin, boxMax) < 0.0f) return false;
    }
    return true;
}

BoxPlacement placeBox(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax,
                      PlaneMask& planes) {
    PlaneMask crossed = 0;
    for (int i = 0; i < 6; ++i) {
        if (!(planes & (1u << i))) continue;
        const math::Float4& plane = camera.frustumPlanes[i];
        if (farthestInFront(plane, boxMin, boxMax) < 0.0f) return BoxPlacement::Outside;
        if (farthestBehind(plane, boxMin, boxMax) < 0.0f) crossed |= PlaneMask(1u << i);
    }
    planes = crossed;
    return crossed ? BoxPlacement::Crossing : BoxPlacement::Inside;
}

}  // namespace tavro
