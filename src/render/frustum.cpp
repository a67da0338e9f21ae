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

bool boxInFrustum(const Camera& camera, const math::Float3& boxMin, const math::Float3& boxMax) {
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

}  // namespace tavro
