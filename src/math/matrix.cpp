/*
 * Implements the 4 x 4 matrix algebra and builders for row vectors (v x M): product, exact
 * comparison, transpose, determinant and inverse, point, coordinate and direction transforms, view
 * and projection builders, plane reflection and shadow, rotations and quaternions, and box
 * transforms. The determinant and inverse share one set of 2 x 2 minors. Most builders pass four
 * braced rows to fromRows, so each call reads as the matrix from top row to bottom. The transforms
 * add scaled rows in a fixed order, starting from row 3, so every result is rounded the same way
 * each time.
 */
#include "math/matrix.hpp"

#include <cmath>
#include <cstring>

namespace tavro::math {
namespace {

// Each argument fills one row, top to bottom.
Float4x4 fromRows(const Float4& r0, const Float4& r1, const Float4& r2, const Float4& r3) {
    Float4x4 m;
    m.setRow(0, r0);
    m.setRow(1, r1);
    m.setRow(2, r2);
    m.setRow(3, r3);
    return m;
}

Float4 add(const Float4& a, const Float4& b) { return a + b; }

}  // namespace

// Scaling by ones writes a diagonal of 1 over the zero-initialised elements, which gives the
// identity.
Float4x4 identityMatrix() { return scaling(1.0f, 1.0f, 1.0f); }

Float4x4 multiply(const Float4x4& a, const Float4x4& b) {
    // Row i of the product is the rows of b scaled by a's row i and summed: four lanes at a
    // time, the products added in the order of the scalar sum a[i][0] b[0][j] + ... +
    // a[i][3] b[3][j], so every element is rounded as it would be one by one.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes rows[4];
    // Copies b's 64 bytes into four 16-byte lanes, so rows[k] holds row k of b.
    std::memcpy(rows, b.m, sizeof rows);
    Float4x4 r;
    for (int i = 0; i < 4; ++i) {
        // A scalar times a lane vector scales all four lanes. Example: if a's row i is (1, 0, 0,
        // 0), then row i of r is row 0 of b.
        Lanes sum = a.m[i][0] * rows[0];
        sum += a.m[i][1] * rows[1];
        sum += a.m[i][2] * rows[2];
        sum += a.m[i][3] * rows[3];
        std::memcpy(r.m[i], &sum, sizeof sum);
    }
    return r;
}

bool operator==(const Float4x4& a, const Float4x4& b) {
    for (int i = 0; i < 16; ++i) {
        // Written as !(x == y), so an element that is NaN makes the matrices unequal, even against
        // themselves, while +0 and -0 count as equal.
        if (!(a.data()[i] == b.data()[i])) return false;
    }
    return true;
}

bool isIdentity(const Float4x4& m) {
    static constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Every element compared, without stopping early, so that the compiler can compare
    // them four at a time.
    bool same = true;
    // Example: a matrix with one element off still scans all 16 elements and returns false.
    for (int i = 0; i < 16; ++i) same &= m.data()[i] == identity[i];
    return same;
}

Float4x4 transpose(const Float4x4& m) {
    Float4x4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    }
    return r;
}

namespace {

// 2 x 2 minors of the top two rows (s) and the bottom two rows (c), shared by the
// determinant and the inverse.
struct Minors {
    // s[k] is the minor of rows 0 and 1 on the column pairs (0,1), (0,2), (0,3), (1,2), (1,3),
    // (2,3) for k = 0 to 5.
    float s[6];
    // c[k] uses the same column pairs as s[k], taken from rows 2 and 3.
    float c[6];
};

Minors minorsOf(const Float4x4& a) {
    const auto& m = a.m;
    Minors r;
    r.s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    r.s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    r.s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    r.s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    r.s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    r.s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    r.c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    r.c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    r.c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    r.c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    r.c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    r.c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return r;
}

float determinantOf(const Minors& k) {
    const float* s = k.s;
    const float* c = k.c;
    // Expands along the top two rows: each top minor is multiplied by the bottom minor on the
    // other two columns, with alternating sign. For the identity only s[0] and c[5] are 1, which
    // gives 1.
    return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
}

}  // namespace

float determinant(const Float4x4& m) { return determinantOf(minorsOf(m)); }

Float4x4 inverse(const Float4x4& a, float* determinantOut) {
    const Minors k = minorsOf(a);
    const float* s = k.s;
    const float* c = k.c;
    const auto& m = a.m;
    const float det = determinantOf(k);
    // Stored before the division, so the caller can test for 0 even when the result is non-finite.
    if (determinantOut) *determinantOut = det;
    // A determinant of 0 makes inv infinite, so every element becomes infinite or NaN.
    const float inv = 1.0f / det;

    Float4x4 r;
    // Each element is the cofactor of the transposed position, a 3 x 3 determinant expanded with
    // minors from the other row pair, scaled by 1/det.
    r.m[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]) * inv;
    r.m[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]) * inv;
    r.m[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]) * inv;
    r.m[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]) * inv;
    r.m[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]) * inv;
    r.m[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]) * inv;
    r.m[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]) * inv;
    r.m[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]) * inv;
    r.m[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]) * inv;
    r.m[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]) * inv;
    r.m[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]) * inv;
    r.m[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]) * inv;
    r.m[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]) * inv;
    r.m[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]) * inv;
    r.m[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]) * inv;
    r.m[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]) * inv;
    return r;
}

Float2 transform(const Float2& v, const Float4x4& m) {
    // The vector is taken as (x, y, 0, 1): the z row is skipped and row 3 is added once, as w = 1.
    // The sum starts at row 3 and ends with x.
    Float4 r = add(m.row(1) * v.y, m.row(3));
    r = add(m.row(0) * v.x, r);
    return {r.x, r.y};
}

Float3 transform(const Float3& v, const Float4x4& m) {
    Float4 r = add(m.row(2) * v.z, m.row(3));
    r = add(m.row(1) * v.y, r);
    r = add(m.row(0) * v.x, r);
    return {r.x, r.y, r.z};
}

Float4 transform(const Float4& v, const Float4x4& m) {
    // The four products are summed pairwise, as (x + y) + (z + w).
    return add(add(m.row(0) * v.x, m.row(1) * v.y), add(m.row(2) * v.z, m.row(3) * v.w));
}

Float2 transformCoord(const Float2& v, const Float4x4& m) {
    Float4 r = add(m.row(1) * v.y, m.row(3));
    r = add(m.row(0) * v.x, r);
    return {r.x / r.w, r.y / r.w};
}

Float3 transformCoord(const Float3& v, const Float4x4& m) {
    Float4 r = add(m.row(2) * v.z, m.row(3));
    r = add(m.row(1) * v.y, r);
    r = add(m.row(0) * v.x, r);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Float3 transformNormal(const Float3& v, const Float4x4& m) {
    // Row 3 is never added, so the vector is taken with w = 0.
    Float4 r = m.row(2) * v.z;
    r = add(m.row(1) * v.y, r);
    r = add(m.row(0) * v.x, r);
    return {r.x, r.y, r.z};
}

Float4x4 lookToLH(const Float3& eye, const Float3& direction, const Float3& up) {
    const Float3 z = normalize(direction);
    const Float3 x = normalize(cross(up, z));
    const Float3 y = cross(z, x);
    const Float3 negEye = -eye;
    // The basis vectors become columns, and row 3 projects -eye onto each axis, so the eye maps to
    // the origin. Example: eye (0,0,-5), direction (0,0,1), up (0,1,0) gives x (1,0,0), y (0,1,0)
    // and row 3 (0,0,5,1).
    return fromRows({x.x, y.x, z.x, 0.0f}, {x.y, y.y, z.y, 0.0f}, {x.z, y.z, z.z, 0.0f},
                    {dot(x, negEye), dot(y, negEye), dot(z, negEye), 1.0f});
}

Float4x4 lookAtLH(const Float3& eye, const Float3& focus, const Float3& up) { return lookToLH(eye, focus - eye, up); }
// The right-handed view reuses the left-handed builder with the direction reversed.
Float4x4 lookAtRH(const Float3& eye, const Float3& focus, const Float3& up) { return lookToLH(eye, eye - focus, up); }

Float4x4 perspectiveFovLH(float fovRadians, float aspect, float nearZ, float farZ) {
    const float half = 0.5f * fovRadians;
    // The cotangent of half the field of view. Example: a field of view of pi/2 gives 1.
    const float height = std::cos(half) / std::sin(half);
    const float range = farZ / (farZ - nearZ);
    // Depth z maps to (z - near) range / z, with w' = z. Example: near 1, far 101 gives range
    // 1.01, so z = 1 maps to 0 and z = 101 maps to 1.
    return fromRows({height / aspect, 0, 0, 0}, {0, height, 0, 0}, {0, 0, range, 1.0f}, {0, 0, -range * nearZ, 0});
}

Float4x4 perspectiveFovRH(float fovRadians, float aspect, float nearZ, float farZ) {
    const float half = 0.5f * fovRadians;
    const float height = std::cos(half) / std::sin(half);
    const float range = farZ / (nearZ - farZ);
    // Here range is negative and w' = -z, so z = -near maps to 0 and z = -far maps to 1.
    return fromRows({height / aspect, 0, 0, 0}, {0, height, 0, 0}, {0, 0, range, -1.0f}, {0, 0, range * nearZ, 0});
}

Float4x4 orthographicOffCenterLH(float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float w = 1.0f / (right - left);
    const float h = 1.0f / (top - bottom);
    const float range = 1.0f / (farZ - nearZ);
    // Example: left 0, right 800 gives a scale of 2/800 and an offset of -1, so x = 0 maps to -1
    // and x = 800 maps to 1. Depth maps linearly from near to 0 and from far to 1.
    return fromRows({w + w, 0, 0, 0}, {0, h + h, 0, 0}, {0, 0, range, 0},
                    {-(left + right) * w, -(top + bottom) * h, -range * nearZ, 1.0f});
}

Float4x4 orthographicOffCenterRH(float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float w = 1.0f / (right - left);
    const float h = 1.0f / (top - bottom);
    const float range = 1.0f / (nearZ - farZ);
    // Range is negative here, so z = -near maps to 0 and z = -far maps to 1.
    return fromRows({w + w, 0, 0, 0}, {0, h + h, 0, 0}, {0, 0, range, 0},
                    {-(left + right) * w, -(top + bottom) * h, range * nearZ, 1.0f});
}

Float4 planeNormalize(const Float4& plane) {
    const float squared = plane.x * plane.x + plane.y * plane.y + plane.z * plane.z;
    if (std::isinf(squared)) return {};
    const float len = std::sqrt(squared);
    return {plane.x / len, plane.y / len, plane.z / len, plane.w / len};
}

Float4x4 reflection(const Float4& plane) {
    const Float4 p = planeNormalize(plane);
    const Float4 s{-2.0f * p.x, -2.0f * p.y, -2.0f * p.z, 0.0f};
    // Row i is s times p_i plus the unit row, which gives the element 1 - 2 p_i p_j in the 3 x 3
    // part and -2 d n in row 3. Example: plane (0,1,0,0) makes row 1 (0,-1,0,0).
    return fromRows(add(s * p.x, {1, 0, 0, 0}), add(s * p.y, {0, 1, 0, 0}), add(s * p.z, {0, 0, 1, 0}),
                    add(s * p.w, {0, 0, 0, 1}));
}

Float4x4 shadow(const Float4& plane, const Float4& light) {
    const Float4 p = planeNormalize(plane);
    // k is the dot product of the normalised plane and the light. Each element is k on the
    // diagonal minus p_i light_j.
    const float k = p.x * light.x + p.y * light.y + p.z * light.z + p.w * light.w;
    Float4x4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[i][j] = (i == j ? k : 0.0f) - p[i] * light[j];
    }
    return r;
}

Float4x4 rotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // With row vectors, y' = y c - z s and z' = y s + z c. Example: pi/2 turns (0,1,0) into
    // (0,0,1).
    return fromRows({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}

Float4x4 rotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return fromRows({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
}

Float4x4 rotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return fromRows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

Float4 quaternionRollPitchYaw(float pitch, float yaw, float roll) {
    const float sp = std::sin(0.5f * pitch), cp = std::cos(0.5f * pitch);
    const float sy = std::sin(0.5f * yaw), cy = std::cos(0.5f * yaw);
    const float sr = std::sin(0.5f * roll), cr = std::cos(0.5f * roll);
    // Products of the half-angle sines and cosines of each axis. All three angles at zero give
    // (0,0,0,1).
    return {sp * cy * cr + cp * sy * sr, cp * sy * cr - sp * cy * sr, cp * cy * sr - sp * sy * cr,
            cp * cy * cr + sp * sy * sr};
}

Float4x4 rotationQuaternion(const Float4& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // The formula gives a pure rotation only for a unit q; any other length also distorts the
    // result.
    return fromRows({1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0},
                    {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0},
                    {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0}, {0, 0, 0, 1});
}

// As DirectXMath's slerp: the arc through the sign of the dot product, so that q and -q
// (the same rotation) take the short way, and a straight blend where sin(omega) vanishes.
Float4 quaternionSlerp(const Float4& a, const Float4& b, float t) {
    // At a cosine of 0.99999 or more, the weights stay at 1 - t and t.
    constexpr float nearlyParallel = 1.0f - 0.00001f;
    float cosOmega = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float sign = cosOmega < 0 ? -1.0f : 1.0f;
    // Only b's weight is flipped later, which is the same as interpolating towards -b.
    cosOmega *= sign;
    float fromA = 1.0f - t, toB = t;
    if (cosOmega < nearlyParallel) {
        const float sinOmega = std::sqrt(1.0f - cosOmega * cosOmega);
        const float omega = std::atan2(sinOmega, cosOmega);
        fromA = std::sin((1.0f - t) * omega) / sinOmega;
        toB = std::sin(t * omega) / sinOmega;
    }
    toB *= sign;
    return {a.x * fromA + b.x * toB, a.y * fromA + b.y * toB, a.z * fromA + b.z * toB, a.w * fromA + b.w * toB};
}

Float4 lerp(const Float4& a, const Float4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Float4x4 scaleRotationTranslation(const Float3& scale, const Float4& rotation, const Float3& position) {
    Float4x4 m = rotationQuaternion(rotation);
    for (int row = 0; row < 3; ++row) {
        // Scaling row r by scale[r] applies the scale before the rotation for row vectors.
        for (int column = 0; column < 3; ++column) m.m[row][column] *= scale[row];
    }
    // Row 3 of the quaternion matrix, (0,0,0,1), is replaced by the position.
    m.setRow(3, {position.x, position.y, position.z, 1.0f});
    return m;
}

Float4x4 rotationRollPitchYaw(float pitch, float yaw, float roll) {
    return rotationQuaternion(quaternionRollPitchYaw(pitch, yaw, roll));
}

Float4x4 translation(float x, float y, float z) {
    Float4x4 m = identityMatrix();
    m.setRow(3, {x, y, z, 1.0f});
    return m;
}

Float4x4 scaling(float x, float y, float z) {
    // Starts from the zero-initialised matrix, so every off-diagonal element is 0.
    Float4x4 m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

// Its centre moves as a point and each half-extent becomes the sum of the absolute basis
// rows it scales.
void transformBox(const Float3& min, const Float3& max, const Float4x4& m, Float3& outMin, Float3& outMax) {
    const Float3 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    const Float3 half{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    for (int c = 0; c < 3; ++c) {
        // m(k, c) walks column c. Example: box [0,2] in x with a scale of -1 gives centre -1 and
        // extent 1, so the result is [-2, 0]; fabs keeps min at or below max.
        const float moved = centre.x * m(0, c) + centre.y * m(1, c) + centre.z * m(2, c) + m(3, c);
        const float extent = half.x * std::fabs(m(0, c)) + half.y * std::fabs(m(1, c)) + half.z * std::fabs(m(2, c));
        outMin[c] = moved - extent;
        outMax[c] = moved + extent;
    }
}

}  // namespace tavro::math
