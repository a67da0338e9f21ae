#pragma once
// Plain single-precision vectors with the layout the host sees: 2, 3 or 4 consecutive floats.
// The operations follow DirectXMath's conventions (left-handed, row vectors) so that values
// computed here match what shaders and the rest of the engine expect.
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace tavro::math {

struct Float2 {
    float x = 0, y = 0;
    static constexpr int size = 2;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct Float3 {
    float x = 0, y = 0, z = 0;
    static constexpr int size = 3;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
    static constexpr int size = 4;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

static_assert(sizeof(Float2) == 8 && sizeof(Float3) == 12 && sizeof(Float4) == 16,
              "other commands copy these values byte for byte");

template <class V>
concept FloatVector = std::is_same_v<V, Float2> || std::is_same_v<V, Float3> || std::is_same_v<V, Float4>;

template <FloatVector V, class Op>
V componentWise(const V& a, const V& b, Op op) {
    V r;
    for (int i = 0; i < V::size; ++i) r[i] = op(a[i], b[i]);
    return r;
}

template <FloatVector V> V operator+(const V& a, const V& b) { return componentWise(a, b, [](float p, float q) { return p + q; }); }
template <FloatVector V> V operator-(const V& a, const V& b) { return componentWise(a, b, [](float p, float q) { return p - q; }); }
template <FloatVector V> V operator*(const V& a, const V& b) { return componentWise(a, b, [](float p, float q) { return p * q; }); }
template <FloatVector V> V operator/(const V& a, const V& b) { return componentWise(a, b, [](float p, float q) { return p / q; }); }

template <FloatVector V> V operator*(const V& a, float s) {
    V r;
    for (int i = 0; i < V::size; ++i) r[i] = a[i] * s;
    return r;
}

template <FloatVector V> V operator-(const V& a) {
    V r;
    for (int i = 0; i < V::size; ++i) r[i] = -a[i];
    return r;
}

// Exact comparison of every component (no tolerance; NaN is never equal).
template <FloatVector V> bool operator==(const V& a, const V& b) {
    for (int i = 0; i < V::size; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

template <FloatVector V> float dot(const V& a, const V& b) {
    float sum = a[0] * b[0];
    for (int i = 1; i < V::size; ++i) sum += a[i] * b[i];
    return sum;
}

template <FloatVector V> float lengthSquared(const V& v) { return dot(v, v); }
template <FloatVector V> float length(const V& v) { return std::sqrt(dot(v, v)); }

// v / |v|; a zero vector stays zero and an infinite squared length gives NaN everywhere,
// as DirectXMath's normalisation does.
template <FloatVector V> V normalize(const V& v) {
    float squared = lengthSquared(v);
    V r;
    if (std::isinf(squared)) {
        for (int i = 0; i < V::size; ++i) r[i] = std::numeric_limits<float>::quiet_NaN();
        return r;
    }
    float len = std::sqrt(squared);
    if (len == 0.0f) return r;
    for (int i = 0; i < V::size; ++i) r[i] = v[i] / len;
    return r;
}

inline Float3 cross(const Float3& a, const Float3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Float3 xyz(const Float4& v) { return {v.x, v.y, v.z}; }

}  // namespace tavro::math
