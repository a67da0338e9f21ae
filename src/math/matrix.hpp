#pragma once
// 4 x 4 single-precision matrices, row-major, used with row vectors (v x M): rows are the
// basis vectors and row 3 holds the translation. Left-handed unless a name says RH. The
// builders mirror DirectXMath's so that matrices made here and in shaders agree.
#include "math/vector.hpp"

namespace tavro::math {

struct Float4x4 {
    float m[4][4]{};  // m[row][column]

    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }
    Float4 row(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    void setRow(int r, const Float4& v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = v.w;
    }
    const float* data() const { return &m[0][0]; }
    float* data() { return &m[0][0]; }
};

static_assert(sizeof(Float4x4) == 64, "other commands copy matrices byte for byte");

Float4x4 identityMatrix();
Float4x4 multiply(const Float4x4& a, const Float4x4& b);  // a applied first to row vectors
inline Float4x4 operator*(const Float4x4& a, const Float4x4& b) { return multiply(a, b); }
bool operator==(const Float4x4& a, const Float4x4& b);  // exact, element by element
bool isIdentity(const Float4x4& m);
Float4x4 transpose(const Float4x4& m);
float determinant(const Float4x4& m);
// The inverse through cofactors; the determinant is stored when asked for. A singular matrix
// gives determinant 0 and non-finite elements.
Float4x4 inverse(const Float4x4& m, float* determinantOut = nullptr);

// World and World x ViewProjection as the shaders read float4x4 records: each transposed
// (column after column). Column c of the product is the sum of World's columns k scaled by
// vp[k][c]: four-wide throughout, with the products added in the same order as the scalar
// sum, so every value is rounded the same. World is read into locals first, so that writes
// of the caller's records cannot be taken to change it.
using Lanes4 = float __attribute__((vector_size(16)));
struct TransposedRecord {
    Lanes4 world[4];
    Lanes4 product[4];
};
inline TransposedRecord transposedRecord(const Float4x4& world, const Float4x4& viewProjection) {
    const auto& w = world.m;
    const auto& vp = viewProjection.m;
    TransposedRecord record;
    for (int c = 0; c < 4; ++c) record.world[c] = Lanes4{w[0][c], w[1][c], w[2][c], w[3][c]};
    for (int c = 0; c < 4; ++c) {
        Lanes4 sum = record.world[0] * vp[0][c];
        sum += record.world[1] * vp[1][c];
        sum += record.world[2] * vp[2][c];
        sum += record.world[3] * vp[3][c];
        record.product[c] = sum;
    }
    return record;
}

// Row vector times matrix. Float2 and Float3 are padded with a final 1 (points).
Float2 transform(const Float2& v, const Float4x4& m);
Float3 transform(const Float3& v, const Float4x4& m);
Float4 transform(const Float4& v, const Float4x4& m);
// As transform, then divided by the w of the product (projective points).
Float2 transformCoord(const Float2& v, const Float4x4& m);
Float3 transformCoord(const Float3& v, const Float4x4& m);
// Directions: the translation row is ignored.
Float3 transformNormal(const Float3& v, const Float4x4& m);
// The axis-aligned box around the box [min, max] transformed by `m` (points, row vectors).
void transformBox(const Float3& min, const Float3& max, const Float4x4& m, Float3& outMin, Float3& outMax);

// View matrices.
Float4x4 lookToLH(const Float3& eye, const Float3& direction, const Float3& up);
Float4x4 lookAtLH(const Float3& eye, const Float3& focus, const Float3& up);
Float4x4 lookAtRH(const Float3& eye, const Float3& focus, const Float3& up);

// Projections; the field of view is vertical, in radians.
Float4x4 perspectiveFovLH(float fovRadians, float aspect, float nearZ, float farZ);
Float4x4 perspectiveFovRH(float fovRadians, float aspect, float nearZ, float farZ);
Float4x4 orthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ);
Float4x4 orthographicOffCenterRH(float left, float right, float bottom, float top, float nearZ, float farZ);

// Plane (a, b, c, d) divided by the length of (a, b, c); all zeros when that squared
// length is infinite.
Float4 planeNormalize(const Float4& plane);
Float4x4 reflection(const Float4& plane);
// Flattens onto the plane as seen from light (w = 0: a direction, w = 1: a point).
Float4x4 shadow(const Float4& plane, const Float4& light);

// Rotations in radians.
Float4x4 rotationX(float angle);
Float4x4 rotationY(float angle);
Float4x4 rotationZ(float angle);
// Unit quaternion (x, y, z, w) of roll about Z, then pitch about X, then yaw about Y.
Float4 quaternionRollPitchYaw(float pitch, float yaw, float roll);
Float4x4 rotationQuaternion(const Float4& q);
// The unit quaternion a fraction `t` of the way from `a` to `b` along the shorter arc;
// nearly equal rotations are interpolated linearly.
Float4 quaternionSlerp(const Float4& a, const Float4& b, float t);
// a + (b - a) * t, each component.
Float4 lerp(const Float4& a, const Float4& b, float t);
// scaling(scale) * rotationQuaternion(rotation) * translation(position), built directly.
Float4x4 scaleRotationTranslation(const Float3& scale, const Float4& rotation, const Float3& position);
// rotationZ(roll) * rotationX(pitch) * rotationY(yaw), computed through the quaternion.
Float4x4 rotationRollPitchYaw(float pitch, float yaw, float roll);

Float4x4 translation(float x, float y, float z);
Float4x4 scaling(float x, float y, float z);

}  // namespace tavro::math
