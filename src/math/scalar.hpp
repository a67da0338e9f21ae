#pragma once
// Scalar helpers shared by the math commands and the transform code.
#include <cmath>

namespace tavro::math {

inline constexpr float pi = 3.14159265358979323846f;

// Degrees to radians in single precision, the factor commands and cameras use.
inline constexpr float degreesToRadians(float degrees) { return degrees * 0.017453292519943295f; }
inline constexpr float radiansToDegrees(float radians) { return radians * 57.29577951308232f; }

// Wraps a non-negative value into [0, high - low); any negative value gives -1. The low end
// only sets the width of the range, it is not added back.
inline float wrap(float value, float low, float high) {
    if (value < 0.0f) return -1.0f;
    float range = high - low;
    return value - range * std::floor(value / range);
}

}  // namespace tavro::math
