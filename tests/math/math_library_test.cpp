// The math library's formulas against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <tuple>

#include "math/matrix.hpp"
#include "math/scalar.hpp"
#include "math/vector.hpp"

namespace tavro::math {
namespace {

// Absolute tolerance used by both matrix comparisons.
constexpr float tolerance = 1e-5f;

// Compares row r, column c against the nested lists in order. A list shorter than four leaves the
// rest of the matrix unchecked.
void expectMatrixNear(const Float4x4& actual, std::initializer_list<std::initializer_list<float>> rows) {
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float expected : row) {
            EXPECT_NEAR(actual(r, c), expected, tolerance) << "element (" << r << ", " << c << ")";
            ++c;
        }
        ++r;
    }
}

void expectMatrixNear(const Float4x4& actual, const Float4x4& expected) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "(" << r << ", " << c << ")";
    }
}

TEST(VectorMath, NormalizeHandlesZeroAndInfiniteLengths) {
    Float2 zero = normalize(Float2{0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    Float2 unit = normalize(Float2{3, 4});
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    Float3 huge = normalize(Float3{1e30f, 1e30f, 0});  // the squared length overflows
    // The squared length 2e60 overflows float, and every component comes out NaN. This is not the
    // zero result a zero length gives.
    EXPECT_TRUE(std::isnan(huge.x) && std::isnan(huge.y) && std::isnan(huge.z));
    Float4 down = normalize(Float4{0, -2, 0, 0});
    EXPECT_EQ(down.y, -1.0f);
}

TEST(VectorMath, CrossProductIsLeftHandedBasisPreserving) {
    // x × y = +z, and (1, 2, 3) × (4, 5, 6) = (−3, 6, −3), as in the command test.
    Float3 z = cross(Float3{1, 0, 0}, Float3{0, 1, 0});
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 1.0f);
    Float3 c = cross(Float3{1, 2, 3}, Float3{4, 5, 6});
    EXPECT_EQ(c.x, -3.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_EQ(c.z, -3.0f);
}

TEST(VectorMath, EqualityIsExact) {
    EXPECT_TRUE((Float2{0.1f, 0.2f} == Float2{0.1f, 0.2f}));
    EXPECT_FALSE((Float2{0.1f, 0.2f} == Float2{0.1f, 0.2000001f}));
    // NaN never equals itself and −0 equals +0, as IEEE comparison gives, so == compares
    // components as numbers, not bits.
    EXPECT_FALSE((Float3{NAN, 0, 0} == Float3{NAN, 0, 0}));
    EXPECT_TRUE((Float4{-0.0f, 0, 0, 0} == Float4{0.0f, 0, 0, 0}));
}

TEST(Transform, PointsTakeTheTranslationAndDirectionsDoNot) {
    Float4x4 t = translation(5, 6, 7);
    // Float3 and Float2 are treated as points and take the translation. A Float4 with w = 0, and
    // transformNormal, do not.
    Float3 p = transform(Float3{1, 0, 0}, t);
    EXPECT_EQ(p.x, 6.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 7.0f);
    Float2 q = transform(Float2{1, 2}, t);
    EXPECT_EQ(q.x, 6.0f);
    EXPECT_EQ(q.y, 8.0f);
    Float4 direction = transform(Float4{1, 0, 0, 0}, t);
    EXPECT_EQ(direction.x, 1.0f);
    EXPECT_EQ(direction.w, 0.0f);
    Float3 normal = transformNormal(Float3{1, 0, 0}, t);
    EXPECT_EQ(normal.x, 1.0f);
    EXPECT_EQ(normal.y, 0.0f);
}

TEST(Transform, CoordDividesByTheProductsW) {
    Float4x4 projection = perspectiveFovLH(pi / 2, 1.0f, 1.0f, 11.0f);
    // Left-handed, 90 degrees, aspect 1, near 1, far 11: (2, 1, 4) becomes (2, 1, 3.3, 4), and
    // dividing by w = 4 gives (0.5, 0.25, 0.825).
    Float3 p = transformCoord(Float3{2, 1, 4}, projection);
    EXPECT_NEAR(p.x, 0.5f, tolerance);
    EXPECT_NEAR(p.y, 0.25f, tolerance);
    EXPECT_NEAR(p.z, 0.825f, tolerance);
    Float3 plain = transform(Float3{2, 1, 4}, projection);
    EXPECT_NEAR(plain.x, 2.0f, tolerance) << "without the divide";
    // The only non-identity element puts 2 in w, so (4, 2) is halved to (2, 1).
    Float2 q = transformCoord(Float2{4, 2}, Float4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}}});
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.y, 1.0f);
}

TEST(Projection, PerspectiveLeftAndRightHanded) {
    // With aspect 2 the x scale is 1/(2·tan 45°) = 0.5, the z scale 11/10 = 1.1 and the z offset
    // −1·11/(11 − 1) = −1.1. The right-handed form negates (2, 2) and (2, 3).
    expectMatrixNear(perspectiveFovLH(pi / 2, 2.0f, 1.0f, 11.0f),
                     {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}});
    expectMatrixNear(perspectiveFovRH(pi / 2, 2.0f, 1.0f, 11.0f),
                     {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.1f, -1}, {0, 0, -1.1f, 0}});
}

TEST(Projection, OrthographicOffCentre) {
    // Width r − l = 4 and height t − b = 4 give scales of 0.5, and depth 5 − 1 = 4 gives 1/4. The
    // centre terms are (t + b)/(b − t) = −0.5 and −n/(f − n) = −0.25, and only (2, 2) changes sign
    // for right-handed.
    expectMatrixNear(orthographicOffCenterLH(-2, 2, -1, 3, 1, 5),
                     {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.25f, 0}, {0, -0.5f, -0.25f, 1}});
    expectMatrixNear(orthographicOffCenterRH(-2, 2, -1, 3, 1, 5),
                     {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -0.25f, 0}, {0, -0.5f, -0.25f, 1}});
    // The near plane maps to depth 0 and the far plane to 1.
    Float4x4 lh = orthographicOffCenterLH(0, 640, 480, 0, 1, 5);
    // Bottom is 480 and top is 0, so y = 0 and x = 640 map to +1, while z runs from 0 at near 1 to
    // 1 at far 5.
    EXPECT_NEAR(transform(Float3{0, 0, 1}, lh).z, 0.0f, tolerance);
    EXPECT_NEAR(transform(Float3{640, 0, 5}, lh).z, 1.0f, tolerance);
    EXPECT_NEAR(transform(Float3{640, 0, 5}, lh).x, 1.0f, tolerance);
    EXPECT_NEAR(transform(Float3{640, 0, 5}, lh).y, 1.0f, tolerance) << "top = 0 is up";
}

TEST(View, LookAtBuildsTheViewBasis) {
    // Looking from (1, 2, 3) along +Z keeps the identity basis, and the last row, −eye, moves the
    // eye to the origin.
    expectMatrixNear(lookAtLH({1, 2, 3}, {1, 2, 4}, {0, 1, 0}),
                     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}});
    // Looking along +X: the focus ends up straight ahead.
    Float4x4 alongX = lookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Forward +X becomes the third column, so x feeds the view's z and the point (5, 0, 0) lands
    // at depth 5.
    expectMatrixNear(alongX, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}});
    Float3 ahead = transform(Float3{5, 0, 0}, alongX);
    EXPECT_NEAR(ahead.z, 5.0f, tolerance);
    // Right-handed, looking along +Z gives a view with x and z negated.
    expectMatrixNear(lookAtRH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                     {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}});
}

TEST(Planes, ReflectionMirrorsAcrossTheNormalisedPlane) {
    // y = 2, given unnormalised.
    Float4x4 m = reflection({0, 2, 0, -4});
    // Normalised to (0, 1, 0, −2), the plane gives y′ = −y + 4. So (3, 5, 7) at height 5 lands at
    // −1, as far below y = 2 as it was above.
    expectMatrixNear(m, {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 4, 0, 1}});
    Float3 mirrored = transform(Float3{3, 5, 7}, m);
    EXPECT_NEAR(mirrored.y, -1.0f, tolerance);
    // A normal that does not normalise to finite values yields the identity.
    Float4x4 infinite = reflection({INFINITY, 0, 0, 1});
    expectMatrixNear(infinite, identityMatrix());
}

TEST(Planes, ShadowFlattensThroughThePointLight) {
    Float4x4 m = shadow({0, 1, 0, 0}, {0, 10, 0, 1});
    // Plane·light = 10 fills the diagonal, less the plane-times-light terms: (1, 1) = 10 − 1·10 =
    // 0 and (1, 3) = −1·1. For (1, 5, 0), x′ = 10 and w′ = −5 + 10 = 5, so the coord divide gives
    // x = 2 on the ground.
    expectMatrixNear(m, {{10, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, 10, 0}, {0, 0, 0, 10}});
    Float3 onGround = transformCoord(Float3{1, 5, 0}, m);
    EXPECT_NEAR(onGround.x, 2.0f, tolerance);
    EXPECT_NEAR(onGround.y, 0.0f, tolerance);
    // A directional light (w = 0) straight down drops x and z unchanged.
    Float3 below = transformCoord(Float3{1, 5, 3}, shadow({0, 1, 0, 0}, {0, 1, 0, 0}));
    // With the light direction (0, 1, 0, 0), plane·light is 1, y is zeroed and w stays 1, so x and
    // z pass through.
    EXPECT_NEAR(below.x, 1.0f, tolerance);
    EXPECT_NEAR(below.y, 0.0f, tolerance);
    EXPECT_NEAR(below.z, 3.0f, tolerance);
}

TEST(Rotation, AxisMatricesFollowTheLeftHandedRule) {
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // +sin sits at (1, 2) for X, at (2, 0) for Y and at (0, 1) for Z, in row-vector form.
    expectMatrixNear(rotationX(0.3f), {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}});
    expectMatrixNear(rotationY(0.3f), {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
    expectMatrixNear(rotationZ(0.3f), {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(Rotation, EulerIsRollThenPitchThenYaw) {
    // Pitch π/2 alone equals rotationY(π/2): (0, 2) = −1 and (2, 0) = 1.
    expectMatrixNear(rotationRollPitchYaw(0, pi / 2, 0), {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});
    for (auto [x, y, z] : {std::tuple{0.3f, -1.2f, 2.0f}, {1.0f, 0.5f, 0.0f}, {-2.5f, 3.0f, 0.7f}}) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y << ", " << z);
        // Products apply the left matrix first, so this order turns about Z by z, then about X by
        // x, then about Y by y.
        expectMatrixNear(rotationRollPitchYaw(x, y, z), rotationZ(z) * rotationX(x) * rotationY(y));
    }
}

TEST(MatrixAlgebra, MultiplyAppliesTheLeftMatrixFirst) {
    // (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 2, 2).
    Float4x4 m = scaling(2, 2, 2) * translation(1, 0, 0);
    Float3 p = transform(Float3{1, 1, 1}, m);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 2.0f);
}

TEST(MatrixAlgebra, EveryProductElementIsRoundedAsTheSumInOrder) {
    // Values whose sums round differently in another order, signed zeros, a denormal and
    // the non-finite ones: each element must be the bits of the sum written out.
    const float inf = INFINITY, nan = std::nanf("");
    const Float4x4 a{{{1e8f, 1.0f, -1e8f, 3.0f}, {-0.0f, 0.0f, -0.0f, -0.0f}, {1e-40f, 2.5f, inf, 1.0f}, {0.1f, 0.2f, 0.3f, nan}}};
    const Float4x4 b{{{1.0f, -0.0f, 7.0f, 0.1f}, {1e8f, 3.0f, -0.0f, 0.7f}, {1.0f, -1e8f, 0.0f, 1.1f}, {-1e8f, 0.5f, 2.0f, 1e-38f}}};
    const Float4x4 r = multiply(a, b);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Added left to right in exactly this order; with the 1e8 values, another order of
            // adding the four products can round differently.
            const float sum = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
            std::uint32_t expected, actual;
            std::memcpy(&expected, &sum, 4);
            // Comparing bits through memcpy lets NaN match NaN and keeps −0 apart from +0, which
            // EXPECT_EQ on floats would not.
            std::memcpy(&actual, &r.m[i][j], 4);
            EXPECT_EQ(actual, expected) << "row " << i << ", column " << j;
        }
    }
}

TEST(MatrixAlgebra, InverseAndDeterminant) {
    // Scaling has determinant 2·3·4 = 24, and the rotation and translation have 1, so m's is 24.
    // Both products with the inverse must give the identity.
    Float4x4 m = scaling(2, 3, 4) * rotationY(0.5f) * translation(1, 2, 3);
    float det = 0;
    Float4x4 inv = inverse(m, &det);
    EXPECT_NEAR(det, 24.0f, 1e-4f);
    EXPECT_NEAR(determinant(m), 24.0f, 1e-4f);
    expectMatrixNear(m * inv, identityMatrix());
    expectMatrixNear(inv * m, identityMatrix());

    // Row 1 is twice row 0, so both the reported and the computed determinant are exactly 0.
    Float4x4 singular{{{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    inverse(singular, &det);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(determinant(singular), 0.0f);
}

TEST(MatrixAlgebra, TransposeAndIdentity) {
    Float4x4 m = translation(1, 2, 3);
    Float4x4 t = transpose(m);
    // Transposing moves the translation from row 3 into column 3.
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t(2, 3), 3.0f);
    EXPECT_EQ(t(3, 0), 0.0f);
    EXPECT_TRUE(isIdentity(identityMatrix()));
    EXPECT_FALSE(isIdentity(m));
    // The all-zero matrix is not the identity.
    EXPECT_FALSE(isIdentity(Float4x4{}));
    Float4x4 signedZeros = identityMatrix();
    signedZeros(1, 0) = -0.0f;
    EXPECT_TRUE(isIdentity(signedZeros)) << "elements compare as numbers";
    // A NaN in any of the 16 elements, reached through data(), fails the numeric comparison.
    for (int element = 0; element < 16; ++element) {
        Float4x4 changed = identityMatrix();
        changed.data()[element] = std::nanf("");
        EXPECT_FALSE(isIdentity(changed)) << "NaN at " << element;
    }
}

TEST(Scalar, Wrap) {
    struct Case {
        float value, low, high, expected;
    };
    // The extra cases show that a value equal to high wraps to low, while a value equal to low
    // stays.
    for (const Case& c : {Case{370, 0, 360, 10}, Case{-10, 0, 360, -1}, Case{25, 10, 20, 5}, Case{360, 0, 360, 0},
                          Case{0, 0, 360, 0}, Case{-0.001f, 0, 1, -1}}) {
        EXPECT_FLOAT_EQ(wrap(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
    }
}

}  // namespace
}  // namespace tavro::math
