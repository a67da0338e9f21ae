// The vector and matrix commands as a host calls them: through the command table, with
// handles, float results as bits and the optional result handle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "math/command_calls.hpp"

namespace tavro::testing {
namespace {

using D = std::uint32_t;

// Names ending in "[" return a value, and the first letter of their type string is that result, so
// "DFF" takes two floats and returns a handle. Names without "[" return nothing and every letter
// is an argument, as with "TAVRO SET VECTOR4" and its five arguments. Each helper looks its entry
// up again on every call.
D vector2(float x, float y) { return call<D>("TAVRO CREATE VECTOR2[", "DFF", x, y); }
D vector3(float x, float y, float z) { return call<D>("TAVRO CREATE VECTOR3[", "DFFF", x, y, z); }
D vector4(float x, float y, float z, float w) { return call<D>("TAVRO CREATE VECTOR4[", "DFFFF", x, y, z, w); }
// F results travel as std::uint32_t, and asFloat reinterprets those bits, so a getter's value is
// compared as a float only after the bit cast.
float x2(D v) { return asFloat(call<D>("TAVRO GET VECTOR2 X[", "FD", v)); }
float y2(D v) { return asFloat(call<D>("TAVRO GET VECTOR2 Y[", "FD", v)); }
float x3(D v) { return asFloat(call<D>("TAVRO GET VECTOR3 X[", "FD", v)); }
float y3(D v) { return asFloat(call<D>("TAVRO GET VECTOR3 Y[", "FD", v)); }
float z3(D v) { return asFloat(call<D>("TAVRO GET VECTOR3 Z[", "FD", v)); }
float element(D m, D row, D column) { return asFloat(call<D>("TAVRO GET MATRIX ELEMENT[", "FDDD", m, row, column)); }

// findEntry needs both the name and the type string to match. So "TAVRO COPY VECTOR2[" with "DDD"
// and "TAVRO COPY VECTOR2" with "DD" are separate entries bound to separate symbols, and "CROSS
// PRODUC[" with four handles is an entry apart from "CROSS PRODUCT[" with three.
TEST(MathCommandTable, ExportsKeepTheirNames) {
    struct Case {
        const char* name;
        const char* types;
        const char* symbol;
    };
    for (const Case& c : {
             Case{"TAVRO COPY VECTOR2[", "DDD", "?tavroCopyVector2@@YAKKK@Z"},
             Case{"TAVRO COPY VECTOR2", "DD", "?tavroCopyVector2_NoReturn@@YAXKK@Z"},
             Case{"TAVRO COPY MATRIX", "DD", "?tavroCopyMatrix_NoReturn@@YAXKK@Z"},
             Case{"TAVRO GET VECTOR3 CROSS PRODUCT[", "DDD", "?tavroGetVector3CrossProduct@@YAKKK@Z"},
             Case{"TAVRO GET VECTOR3 CROSS PRODUC[", "DDDD", "?tavroGetVector3CrossProduct@@YAKKKK@Z"},
             Case{"TAVRO TRANSFORM VECTOR3 COORD[", "DDDD", "?tavroTransformVector3Coord@@YAKKKK@Z"},
             Case{"TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT[", "DDD",
                  "?tavroGetMatrixInverseWithoutDeterminant@@YAKKK@Z"},
             Case{"TAVRO BUILD LOOKAT LHMATRIX[", "DDDD", "?tavroBuildLookatLHMatrix@@YAKKKK@Z"},
             Case{"TAVRO WRAP[", "FFFF", "?tavroWrap@@YAKMMM@Z"},
         }) {
        const host::CommandEntry* entry = findEntry(c.name, c.types);
        // ASSERT_NE ends the test on a missing entry, so entry->symbol is never read through a
        // null pointer.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->symbol, c.symbol);
    }
}

TEST(VectorCommands, CreateReadSetAndFloatBits) {
    // With the type string "D" alone the create command takes no arguments. Each component then
    // reads back as the bits 0, which only a positive zero has.
    D v = call<D>("TAVRO CREATE VECTOR4[", "D");
    for (const char* getter : {"TAVRO GET VECTOR4 X[", "TAVRO GET VECTOR4 Y[", "TAVRO GET VECTOR4 Z[", "TAVRO GET VECTOR4 W["}) {
        EXPECT_EQ(call<D>(getter, "FD", v), 0u) << getter;
    }
    call<void>("TAVRO SET VECTOR4", "DFFFF", v, 1.0f, 2.0f, 3.0f, 45.0f);
    // Compared as integers, the results must be exactly the IEEE bit patterns of the 1.0f and
    // 45.0f just written.
    EXPECT_EQ(call<D>("TAVRO GET VECTOR4 X[", "FD", v), 0x3F800000u);
    EXPECT_EQ(call<D>("TAVRO GET VECTOR4 W[", "FD", v), 0x42340000u);
}

TEST(VectorCommands, NormalizeZeroAndThreeFour) {
    // Normalizing a zero-length vector yields (0, 0), not a division result. The "DD" form takes
    // no result handle and returns a new one.
    D zero = call<D>("TAVRO NORMALIZE VECTOR2[", "DD", vector2(0, 0));
    EXPECT_EQ(x2(zero), 0.0f);
    EXPECT_EQ(y2(zero), 0.0f);
    D r = vector2(9, 9);
    // r starts as (9, 9) so the checks show it overwritten. (3, 4) has length 5, giving 3/5 = 0.6
    // and 4/5 = 0.8.
    EXPECT_EQ(call<D>("TAVRO NORMALIZE VECTOR2[", "DDD", vector2(3, 4), r), r) << "the result handle is returned";
    EXPECT_FLOAT_EQ(x2(r), 0.6f);
    EXPECT_FLOAT_EQ(y2(r), 0.8f);
}

TEST(VectorCommands, ArithmeticWithAndWithoutResult) {
    D a = vector3(1, 2, 3), b = vector3(4, 5, 6);
    struct Case {
        const char* name;
        float x, y, z;
    };
    // Expected values are componentwise on a = (1, 2, 3) and b = (4, 5, 6): division gives 1/4,
    // 2/5 and 3/6, and multiplication gives 4, 10 and 18.
    for (const Case& c : {Case{"TAVRO ADD VECTOR3[", 5, 7, 9}, Case{"TAVRO SUBTRACT VECTOR3[", -3, -3, -3},
                          Case{"TAVRO MULTIPLY VECTOR3[", 4, 10, 18}, Case{"TAVRO DIVIDE VECTOR3[", 0.25f, 0.4f, 0.5f}}) {
        D t = call<D>(c.name, "DDD", a, b);
        EXPECT_FLOAT_EQ(x3(t), c.x) << c.name;
        EXPECT_FLOAT_EQ(y3(t), c.y) << c.name;
        EXPECT_FLOAT_EQ(z3(t), c.z) << c.name;
        // A fresh result vector per case, so the z check comes from this case's "DDDD" call and
        // not from an earlier one.
        D r = vector3(0, 0, 0);
        EXPECT_EQ(call<D>(c.name, "DDDD", a, b, r), r);
        EXPECT_FLOAT_EQ(z3(r), c.z) << c.name;
    }
    // The result may be one of the operands.
    call<D>("TAVRO ADD VECTOR3[", "DDDD", a, a, a);
    // After a + a is written back into a, a is (2, 4, 6).
    EXPECT_EQ(x3(a), 2.0f);
    EXPECT_EQ(z3(a), 6.0f);
    // The dot product uses the doubled a: 2·4 + 4·5 + 6·6 = 64.
    EXPECT_FLOAT_EQ(asFloat(call<D>("TAVRO GET VECTOR3 DOT PRODUCT[", "FDD", a, b)), 2 * 4 + 4 * 5 + 6 * 6);
    EXPECT_FLOAT_EQ(asFloat(call<D>("TAVRO GET VECTOR2 LENGTH[", "FD", vector2(3, 4))), 5.0f);
}

TEST(VectorCommands, CrossProductUnderBothNames) {
    D a = vector3(1, 2, 3), b = vector3(4, 5, 6);
    // (1, 2, 3) × (4, 5, 6) = (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3). The three-handle
    // name returns a new vector; the four-handle name writes into r and returns it.
    D t = call<D>("TAVRO GET VECTOR3 CROSS PRODUCT[", "DDD", a, b);
    D r = vector3(0, 0, 0);
    EXPECT_EQ(call<D>("TAVRO GET VECTOR3 CROSS PRODUC[", "DDDD", a, b, r), r);
    for (D v : {t, r}) {
        EXPECT_EQ(x3(v), -3.0f);
        EXPECT_EQ(y3(v), 6.0f);
        EXPECT_EQ(z3(v), -3.0f);
    }
}

TEST(VectorCommands, EqualityIsExact) {
    // Comparison is exact: a y differing only in the seventh decimal place gives 0, and identical
    // components give 1, returned as a signed 32-bit value.
    EXPECT_EQ(call<std::int32_t>("TAVRO IS VECTOR2 EQUAL[", "DDD", vector2(0.1f, 0.2f), vector2(0.1f, 0.2000001f)), 0);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS VECTOR2 EQUAL[", "DDD", vector2(0.1f, 0.2f), vector2(0.1f, 0.2f)), 1);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS VECTOR4 EQUAL[", "DDD", vector4(1, 2, 3, 4), vector4(1, 2, 3, 5)), 0);
}

TEST(VectorCommands, CopyWithAndWithoutResult) {
    D src = vector3(1, 2, 3), dst = vector3(0, 0, 0);
    // The void form copies the first handle into the second. The "[" form below does the same and
    // returns the destination.
    call<void>("TAVRO COPY VECTOR3", "DD", src, dst);
    EXPECT_EQ(z3(dst), 3.0f);
    D other = vector3(0, 0, 0);
    EXPECT_EQ(call<D>("TAVRO COPY VECTOR3[", "DDD", src, other), other);
    EXPECT_EQ(y3(other), 2.0f);
}

TEST(VectorCommands, TransformByTranslationAndCoordDivide) {
    D t = call<D>("TAVRO BUILD TRANSLATION MATRIX[", "DFFF", 5.0f, 6.0f, 7.0f);
    // Translation (5, 6, 7) moves the point (1, 0, 0) to (6, 6, 7).
    D p = call<D>("TAVRO TRANSFORM VECTOR3[", "DDD", vector3(1, 0, 0), t);
    EXPECT_EQ(x3(p), 6.0f);
    EXPECT_EQ(y3(p), 6.0f);
    EXPECT_EQ(z3(p), 7.0f);

    // With a 90 degree field, aspect 1, near 1 and far 11, the point (2, 1, 4) maps to x 2, y 1, z
    // 4·1.1 − 1.1 = 3.3 and w 4. The coord form divides by w to give (0.5, 0.25, 0.825), while the
    // plain transform keeps x at 2.
    D projection = call<D>("TAVRO BUILD PERSPECTIVE LHMATRIX[", "DFFFF", 90.0f, 1.0f, 1.0f, 11.0f);
    D q = call<D>("TAVRO TRANSFORM VECTOR3 COORD[", "DDD", vector3(2, 1, 4), projection);
    EXPECT_NEAR(x3(q), 0.5f, 1e-5f);
    EXPECT_NEAR(y3(q), 0.25f, 1e-5f);
    EXPECT_NEAR(z3(q), 0.825f, 1e-5f);
    D plain = call<D>("TAVRO TRANSFORM VECTOR3[", "DDD", vector3(2, 1, 4), projection);
    EXPECT_NEAR(x3(plain), 2.0f, 1e-5f);

    // A Vector2 is moved by the x and y of the translation: (1, 2) becomes (6, 8).
    D p2 = call<D>("TAVRO TRANSFORM VECTOR2[", "DDD", vector2(1, 2), t);
    EXPECT_EQ(x2(p2), 6.0f);
    EXPECT_EQ(y2(p2), 8.0f);
    D v4 = call<D>("TAVRO TRANSFORM VECTOR4[", "DDD", vector4(1, 0, 0, 0), t);
    EXPECT_EQ(asFloat(call<D>("TAVRO GET VECTOR4 X[", "FD", v4)), 1.0f) << "w = 0 ignores the translation";
}

// Reads outside the 4×4 range return 0.0, and writes outside it change nothing. The copy into
// before lets IS MATRIX EQUAL prove that both out-of-range writes, one per index, were dropped.
TEST(MatrixCommands, ElementAccessOutsideTheMatrixDoesNothing) {
    D m = call<D>("TAVRO GET IDENTITY MATRIX[", "D");
    EXPECT_EQ(element(m, 4, 0), 0.0f);
    EXPECT_EQ(element(m, 0, 0xFFFFFFFF), 0.0f);
    D before = call<D>("TAVRO CREATE MATRIX[", "D");
    // COPY MATRIX[ copies its first handle into its second.
    call<D>("TAVRO COPY MATRIX[", "DDD", m, before);
    call<void>("TAVRO SET MATRIX ELEMENT", "DDDF", m, D{0}, D{4}, 1.0f);
    call<void>("TAVRO SET MATRIX ELEMENT", "DDDF", m, D{4}, D{0}, 1.0f);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS MATRIX EQUAL[", "DDD", m, before), 1);
    // A valid write off the diagonal makes m no longer the identity, while before, copied earlier,
    // still is.
    call<void>("TAVRO SET MATRIX ELEMENT", "DDDF", m, D{3}, D{1}, 2.5f);
    EXPECT_EQ(element(m, 3, 1), 2.5f);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS MATRIX IDENTITY[", "DD", m), 0);
    EXPECT_EQ(call<std::int32_t>("TAVRO IS MATRIX IDENTITY[", "DD", before), 1);
}

TEST(MatrixCommands, CreateWithSixteenValuesIsRowByRow) {
    // The sixteen floats fill the matrix a row at a time, so (0, 1) is the second value and (1, 0)
    // the fifth; the transpose swaps them.
    D m = call<D>("TAVRO CREATE MATRIX[", "DFFFFFFFFFFFFFFFF", 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f,
                  12.f, 13.f, 14.f, 15.f, 16.f);
    EXPECT_EQ(element(m, 0, 1), 2.0f);
    EXPECT_EQ(element(m, 1, 0), 5.0f);
    EXPECT_EQ(element(m, 3, 3), 16.0f);
    D t = call<D>("TAVRO GET MATRIX TRANSPOSE[", "DD", m);
    EXPECT_EQ(element(t, 0, 1), 5.0f);
}

TEST(MatrixCommands, InverseReturnsTheDeterminant) {
    // The second row is twice the first, so the determinant is 0, and the inverse command returns
    // that 0 as float bits.
    D singular = call<D>("TAVRO CREATE MATRIX[", "DFFFFFFFFFFFFFFFF", 1.f, 2.f, 3.f, 4.f, 2.f, 4.f, 6.f, 8.f, 0.f, 0.f,
                         1.f, 0.f, 0.f, 0.f, 0.f, 1.f);
    D r = call<D>("TAVRO CREATE MATRIX[", "D");
    EXPECT_EQ(asFloat(call<D>("TAVRO GET MATRIX INVERSE[", "FDD", singular, r)), 0.0f);

    // A scaling of 2, 4 and 8 has determinant 2·4·8 = 64 and inverse diagonal 1/2, 1/4, 1/8. All
    // are exact in float, so EXPECT_EQ is used.
    D s = call<D>("TAVRO BUILD SCALING MATRIX[", "DFFF", 2.0f, 4.0f, 8.0f);
    EXPECT_EQ(asFloat(call<D>("TAVRO GET MATRIX INVERSE[", "FDD", s, r)), 64.0f);
    EXPECT_EQ(element(r, 1, 1), 0.25f);
    EXPECT_EQ(asFloat(call<D>("TAVRO GET MATRIX DETERMINANT[", "FD", s)), 64.0f);
    // The inverse without determinant, multiplied back onto s, must give an exact identity.
    D product = call<D>("TAVRO MULTIPLY MATRIX[", "DDD", s,
                        call<D>("TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT[", "DD", s));
    EXPECT_EQ(call<std::int32_t>("TAVRO IS MATRIX IDENTITY[", "DD", product), 1);
}

TEST(MatrixCommands, BuildersTakeDegreesOnlyForPerspective) {
    // Perspective takes its field of view in degrees, 90 here. With aspect 2 the x scale is 0.5
    // and the z scale 11/(11 − 1) = 1.1, and (2, 3) is 1 for left-handed and −1 for right-handed.
    D lh = call<D>("TAVRO BUILD PERSPECTIVE LHMATRIX[", "DFFFF", 90.0f, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(element(lh, 0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(element(lh, 2, 2), 1.1f, 1e-6f);
    EXPECT_EQ(element(lh, 2, 3), 1.0f);
    D rh = call<D>("TAVRO BUILD PERSPECTIVE RHMATRIX[", "DFFFF", 90.0f, 2.0f, 1.0f, 11.0f);
    EXPECT_EQ(element(rh, 2, 3), -1.0f);
    // Rotation builders take radians: element (1, 2) of an X rotation by 0.5 is sin 0.5.
    D rx = call<D>("TAVRO BUILD ROTATION MATRIX X[", "DF", 0.5f);
    EXPECT_FLOAT_EQ(element(rx, 1, 2), std::sin(0.5f));
    // A second angle of about π/2 radians gives the same matrix as a Y rotation by π/2, with (0,
    // 2) = −1 and (2, 0) = 1.
    D euler = call<D>("TAVRO BUILD EULER ROTATION MATRIX[", "DFFF", 0.0f, 1.5707964f, 0.0f);
    EXPECT_NEAR(element(euler, 0, 2), -1.0f, 1e-6f);
    EXPECT_NEAR(element(euler, 2, 0), 1.0f, 1e-6f);
}

TEST(MatrixCommands, ViewAndPlaneMatricesThroughHandles) {
    D eye = vector3(1, 2, 3), focus = vector3(1, 2, 4), up = vector3(0, 1, 0);
    // Eye (1, 2, 3) looking along +Z with Y up leaves the basis as the identity, so row 3 is the
    // negated eye: (3, 0) = −1 and (3, 2) = −3. The right-handed view flips z, making (2, 2) = −1.
    D view = call<D>("TAVRO BUILD LOOKAT LHMATRIX[", "DDDD", eye, focus, up);
    EXPECT_FLOAT_EQ(element(view, 3, 0), -1.0f);
    EXPECT_FLOAT_EQ(element(view, 3, 2), -3.0f);
    D rhView = call<D>("TAVRO BUILD LOOKAT RHMATRIX[", "DDDD", eye, focus, up);
    EXPECT_FLOAT_EQ(element(rhView, 2, 2), -1.0f);

    // The plane (0, 2, 0, −4) is y = 2 once normalised to (0, 1, 0, −2). y is mirrored, so (1, 1)
    // = −1, and it is offset by −2·(−2) = 4 in row 3.
    D reflect = call<D>("TAVRO BUILD REFLECTION MATRIX[", "DD", vector4(0, 2, 0, -4));
    EXPECT_FLOAT_EQ(element(reflect, 1, 1), -1.0f);
    EXPECT_FLOAT_EQ(element(reflect, 3, 1), 4.0f);
    // For the ground plane y = 0 and a point light at (0, 10, 0), plane·light is 10, which fills
    // the diagonal apart from (1, 1). (1, 3) is −1, the plane's y times the light's w, negated.
    D shadow = call<D>("TAVRO BUILD SHADOW MATRIX[", "DDD", vector4(0, 1, 0, 0), vector4(0, 10, 0, 1));
    EXPECT_FLOAT_EQ(element(shadow, 1, 3), -1.0f);
    EXPECT_FLOAT_EQ(element(shadow, 0, 0), 10.0f);
    // Left −2, right 2, bottom −1, top 3, near 1, far 5 give (3, 1) = (3 + −1)/(−1 − 3) = −0.5 and
    // (3, 2) = 1/(1 − 5) = −0.25.
    D ortho = call<D>("TAVRO BUILD ORTHOGRAPHIC LHMATRIX[", "DFFFFFF", -2.0f, 2.0f, -1.0f, 3.0f, 1.0f, 5.0f);
    EXPECT_FLOAT_EQ(element(ortho, 3, 1), -0.5f);
    EXPECT_FLOAT_EQ(element(ortho, 3, 2), -0.25f);
}

// The same first three cases as the library's wrap test, passed as floats and read back as float
// bits.
TEST(MathCommands, Wrap) {
    struct Case {
        float value, low, high, expected;
    };
    for (const Case& c : {Case{370, 0, 360, 10}, Case{-10, 0, 360, -1}, Case{25, 10, 20, 5}}) {
        EXPECT_FLOAT_EQ(asFloat(call<D>("TAVRO WRAP[", "FFFF", c.value, c.low, c.high)), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace tavro::testing
