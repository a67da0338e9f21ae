// The vector and matrix commands. Each validates its handles, computes with the math
// library and writes into the result handle given, or into a new temporary value.
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"
#include "math/math_handles.hpp"
#include "math/scalar.hpp"

namespace tavro::host {
namespace {

using math::Float2;
using math::Float3;
using math::Float4;
using math::Float4x4;
using Handle = std::uint32_t;

// Resolves a handle to a live value of type T by reference, passing fn so that a bad handle is
// reported under the calling command's name. Writes made through the returned reference change the
// stored value in place.
template <class T> T& value(Handle handle, const char* fn) { return math::resolveValue<T>(handle, fn); }
// Two-argument-free form used by every command without a result handle: the computed value goes
// into a new temporary from math::createTemporary, and that temporary's handle is returned.
template <class T> Handle result(const T& v) { return math::createTemporary(v); }
// Form used by every overload that takes a trailing result handle r: the value goes to
// math::storeResult with r and fn, and its return value becomes the command's result.
template <class T> Handle result(const T& v, Handle r, const char* fn) { return math::storeResult(v, r, fn); }
// Commands report truth as 1 or 0 in a signed 32-bit integer rather than as bool, matching the "D"
// return code of the EXISTS and IS ... EQUAL entries.
inline std::int32_t boolean(bool b) { return b ? 1 : 0; }

// Operations shared by the three vector sizes; fn names the command in error messages.
template <class V> Handle copyTo(Handle src, Handle dst, const char* fn) {
    // src is read into a local copy before dst is resolved, so src is checked first and the
    // assignment does not rely on the src reference while dst is being looked up; copying a handle
    // onto itself just rewrites the same value.
    const V v = value<V>(src, fn);
    // The destination must already resolve to a value of type V; nothing is created here, and dst
    // itself is returned so the "[" form of COPY can yield it.
    value<V>(dst, fn) = v;
    return dst;
}
// The length is computed by the math library and handed back through floatResult, as for every
// float-returning command in this file whose entry code starts with "F".
template <class V> std::uint32_t lengthOf(Handle v, const char* fn) { return floatResult(math::length(value<V>(v, fn))); }
// The dot product takes both operands by value through value<V>, so both handles are validated
// under the same command name before math::dot runs.
template <class V> std::uint32_t dotOf(Handle a, Handle b, const char* fn) {
    return floatResult(math::dot(value<V>(a, fn), value<V>(b, fn)));
}
// Equality is whatever operator== on the vector type does, turned into 1 or 0.
template <class V> std::int32_t equal(Handle a, Handle b, const char* fn) { return boolean(value<V>(a, fn) == value<V>(b, fn)); }
// normalized, sum, difference, product and quotient return plain values; the caller decides
// through result() whether they land in a temporary or in a given result handle.
template <class V> V normalized(Handle v, const char* fn) { return math::normalize(value<V>(v, fn)); }
// Addition uses the vector type's own operator+; product and quotient below likewise use the
// type's operator* and operator/ on two vectors.
template <class V> V sum(Handle a, Handle b, const char* fn) { return value<V>(a, fn) + value<V>(b, fn); }
template <class V> V difference(Handle a, Handle b, const char* fn) { return value<V>(a, fn) - value<V>(b, fn); }
template <class V> V product(Handle a, Handle b, const char* fn) { return value<V>(a, fn) * value<V>(b, fn); }
// Division goes through the vector type's own operator/ on two vectors; nothing here checks b for
// zero components.
template <class V> V quotient(Handle a, Handle b, const char* fn) { return value<V>(a, fn) / value<V>(b, fn); }
// The vector is combined with a 4x4 matrix handle by math::transform; the matrix handle is
// resolved as Float4x4, so passing a vector handle there fails resolution.
template <class V> V transformed(Handle v, Handle m, const char* fn) {
    return math::transform(value<V>(v, fn), value<Float4x4>(m, fn));
}
// Uses math::transformCoord instead of math::transform; only the 2- and 3-component forms are
// exposed as commands, defined further down.
template <class V> V transformedCoord(Handle v, Handle m, const char* fn) {
    return math::transformCoord(value<V>(v, fn), value<Float4x4>(m, fn));
}

// The commands every vector size has. N is 2, 3 or 4.
#define TAVRO_VECTOR_OPERATIONS(N)                                                                                     \
    void tavroDeleteVector##N(Handle v) { math::mathHandles().deletePersistent<Float##N>(v); }                          \
    std::int32_t tavroVector##N##Exists(Handle v) { return boolean(math::mathHandles().isPersistent<Float##N>(v)); }    \
    Handle tavroCopyVector##N(Handle src, Handle dst) { return copyTo<Float##N>(src, dst, __func__); }                 \
    void tavroCopyVector##N##_NoReturn(Handle src, Handle dst) { copyTo<Float##N>(src, dst, __func__); }               \
    std::uint32_t tavroGetVector##N##X(Handle v) { return floatResult(value<Float##N>(v, __func__).x); }               \
    std::uint32_t tavroGetVector##N##Y(Handle v) { return floatResult(value<Float##N>(v, __func__).y); }               \
    std::int32_t tavroIsVector##N##Equal(Handle a, Handle b) { return equal<Float##N>(a, b, __func__); }               \
    std::uint32_t tavroGetVector##N##Length(Handle v) { return lengthOf<Float##N>(v, __func__); }                      \
    Handle tavroNormalizeVector##N(Handle v) { return result(normalized<Float##N>(v, __func__)); }                     \
    Handle tavroNormalizeVector##N(Handle v, Handle r) { return result(normalized<Float##N>(v, __func__), r, __func__); } \
    Handle tavroAddVector##N(Handle a, Handle b) { return result(sum<Float##N>(a, b, __func__)); }                     \
    Handle tavroAddVector##N(Handle a, Handle b, Handle r) { return result(sum<Float##N>(a, b, __func__), r, __func__); } \
    Handle tavroSubtractVector##N(Handle a, Handle b) { return result(difference<Float##N>(a, b, __func__)); }          \
    Handle tavroSubtractVector##N(Handle a, Handle b, Handle r) {                                                      \
        return result(difference<Float##N>(a, b, __func__), r, __func__);                                              \
    }                                                                                                                  \
    Handle tavroMultiplyVector##N(Handle a, Handle b) { return result(product<Float##N>(a, b, __func__)); }             \
    Handle tavroMultiplyVector##N(Handle a, Handle b, Handle r) {                                                      \
        return result(product<Float##N>(a, b, __func__), r, __func__);                                                 \
    }                                                                                                                  \
    Handle tavroDivideVector##N(Handle a, Handle b) { return result(quotient<Float##N>(a, b, __func__)); }              \
    Handle tavroDivideVector##N(Handle a, Handle b, Handle r) {                                                        \
        return result(quotient<Float##N>(a, b, __func__), r, __func__);                                                \
    }                                                                                                                  \
    std::uint32_t tavroGetVector##N##DotProduct(Handle a, Handle b) { return dotOf<Float##N>(a, b, __func__); }        \
    Handle tavroTransformVector##N(Handle v, Handle m) { return result(transformed<Float##N>(v, m, __func__)); }       \
    Handle tavroTransformVector##N(Handle v, Handle m, Handle r) {                                                     \
        return result(transformed<Float##N>(v, m, __func__), r, __func__);                                             \
    }

// Each expansion generates the shared commands for one vector size, so tavroAddVector3 and its
// siblings exist for 2, 3 and 4. __func__ inside the macro body gives each generated function its
// own name, e.g. "tavroAddVector3", for error messages.
TAVRO_VECTOR_OPERATIONS(2)
TAVRO_VECTOR_OPERATIONS(3)
TAVRO_VECTOR_OPERATIONS(4)
#undef TAVRO_VECTOR_OPERATIONS

// Creation and the components, which differ by size.
Handle tavroCreateVector2(float x, float y) { return math::mathHandles().createPersistent(Float2{x, y}); }
// Temporary vectors come from result(), not from createPersistent, so tavroVector2Exists and
// tavroDeleteVector2, which query and delete persistent handles only, are not aimed at them.
Handle tavroCreateTempVector2(float x, float y) { return result(Float2{x, y}); }
// Set writes both components in place through value<>, so v must already resolve to a Float2;
// nothing is created.
void tavroSetVector2(Handle v, float x, float y) { value<Float2>(v, __func__) = {x, y}; }

// A persistent vector is stored through mathHandles().createPersistent and stays until
// tavroDeleteVector3 is called on its handle.
Handle tavroCreateVector3(float x, float y, float z) { return math::mathHandles().createPersistent(Float3{x, y, z}); }
// Same components as tavroCreateVector3, but held as a temporary through result().
Handle tavroCreateTempVector3(float x, float y, float z) { return result(Float3{x, y, z}); }
// Assigns all three components at once through the resolved reference.
void tavroSetVector3(Handle v, float x, float y, float z) { value<Float3>(v, __func__) = {x, y, z}; }
// Z and W getters are defined per size because the shared macro only supplies X and Y, the
// components every size has.
std::uint32_t tavroGetVector3Z(Handle v) { return floatResult(value<Float3>(v, __func__).z); }

// Four-component persistent vector; the vector4 entries give x, y, z and w defaults of 0.0f.
Handle tavroCreateVector4(float x, float y, float z, float w) {
    return math::mathHandles().createPersistent(Float4{x, y, z, w});
}
// Temporary counterpart of tavroCreateVector4, built through result().
Handle tavroCreateTempVector4(float x, float y, float z, float w) { return result(Float4{x, y, z, w}); }
// Assigns all four components in place; v must already resolve to a Float4.
void tavroSetVector4(Handle v, float x, float y, float z, float w) { value<Float4>(v, __func__) = {x, y, z, w}; }
// Reads z as a float result; Float2 has no such getter.
std::uint32_t tavroGetVector4Z(Handle v) { return floatResult(value<Float4>(v, __func__).z); }
// Only Float4 has a w getter.
std::uint32_t tavroGetVector4W(Handle v) { return floatResult(value<Float4>(v, __func__).w); }

// Cross product exists only for 3-component vectors; both operands are resolved as Float3.
Handle tavroGetVector3CrossProduct(Handle a, Handle b) {
    return result(math::cross(value<Float3>(a, __func__), value<Float3>(b, __func__)));
}
// Result-handle overload of the cross product, stored through storeResult.
Handle tavroGetVector3CrossProduct(Handle a, Handle b, Handle r) {
    return result(math::cross(value<Float3>(a, __func__), value<Float3>(b, __func__)), r, __func__);
}
// The Coord transforms use math::transformCoord rather than math::transform and are given only for
// sizes 2 and 3.
Handle tavroTransformVector2Coord(Handle v, Handle m) { return result(transformedCoord<Float2>(v, m, __func__)); }
// Same as tavroTransformVector2Coord, with the result stored into r.
Handle tavroTransformVector2Coord(Handle v, Handle m, Handle r) {
    return result(transformedCoord<Float2>(v, m, __func__), r, __func__);
}
// 3-component Coord transform into a new temporary.
Handle tavroTransformVector3Coord(Handle v, Handle m) { return result(transformedCoord<Float3>(v, m, __func__)); }
// 3-component Coord transform stored into r.
Handle tavroTransformVector3Coord(Handle v, Handle m, Handle r) {
    return result(transformedCoord<Float3>(v, m, __func__), r, __func__);
}

// Matrices.
Float4x4 matrixOf(const float (&e)[16]) {
    // Builds the matrix by plain element copy. The first float lands in data()[0] and the
    // sixteenth in data()[15], so argument order follows Float4x4's own storage order.
    Float4x4 m;
    // Exactly 16 elements are copied; the array reference parameter forces the caller to supply 16
    // floats at compile time.
    for (int i = 0; i < 16; ++i) m.data()[i] = e[i];
    return m;
}

// The sixteen floats a..p become data()[0]..data()[15] of a persistent matrix. With no arguments
// the entry defaults give an all-zero matrix.
Handle tavroCreateMatrix(float a, float b, float c, float d, float e, float f, float g, float h, float i, float j, float k,
                         float l, float m, float n, float o, float p) {
    // The braced list binds to matrixOf's float[16] reference as a temporary array that lives
    // until the call ends.
    return math::mathHandles().createPersistent(matrixOf({a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p}));
}
// Temporary matrix with the same element order as tavroCreateMatrix.
Handle tavroCreateTempMatrix(float a, float b, float c, float d, float e, float f, float g, float h, float i, float j,
                             float k, float l, float m, float n, float o, float p) {
    return result(matrixOf({a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p}));
}
// Deletes a persistent matrix only; a temporary matrix is not a persistent entry.
void tavroDeleteMatrix(Handle m) { math::mathHandles().deletePersistent<Float4x4>(m); }
// Reports 1 only for a live persistent matrix handle.
std::int32_t tavroMatrixExists(Handle m) { return boolean(math::mathHandles().isPersistent<Float4x4>(m)); }
// The "[" form returns dst; the _NoReturn form below performs the same copy and discards it.
Handle tavroCopyMatrix(Handle src, Handle dst) { return copyTo<Float4x4>(src, dst, __func__); }
// The entry without "[" takes two handles and returns nothing.
void tavroCopyMatrix_NoReturn(Handle src, Handle dst) { copyTo<Float4x4>(src, dst, __func__); }

// Row and column are unsigned, so only 0..3 pass the check. A row of 4, or a caller's -1 arriving
// as 4294967295, leaves the matrix untouched without any error.
void tavroSetMatrixElement(Handle m, std::uint32_t row, std::uint32_t column, float v) {
    // The matrix handle is resolved before the range check, so a bad handle is reported even when
    // the indices are out of range.
    Float4x4& matrix = value<Float4x4>(m, __func__);
    // The casts are made only after the check, so they always see values 0..3.
    if (row <= 3 && column <= 3) matrix(static_cast<int>(row), static_cast<int>(column)) = v;
}
// Out-of-range row or column reads as 0.0f instead of failing; for example, row 2 and column 7
// returns 0.0f.
std::uint32_t tavroGetMatrixElement(Handle m, std::uint32_t row, std::uint32_t column) {
    const Float4x4& matrix = value<Float4x4>(m, __func__);
    // The result is returned as a float through floatResult.
    return floatResult(row <= 3 && column <= 3 ? matrix(static_cast<int>(row), static_cast<int>(column)) : 0.0f);
}

// The product is the order a * b of Float4x4's operator*; swapping the handles generally gives a
// different matrix.
Handle tavroMultiplyMatrix(Handle a, Handle b) {
    return result(value<Float4x4>(a, __func__) * value<Float4x4>(b, __func__));
}
// Matrix product stored into r.
Handle tavroMultiplyMatrix(Handle a, Handle b, Handle r) {
    return result(value<Float4x4>(a, __func__) * value<Float4x4>(b, __func__), r, __func__);
}
// Element-wise equality as defined by Float4x4's operator==, returned as 1 or 0.
std::int32_t tavroIsMatrixEqual(Handle a, Handle b) {
    return boolean(value<Float4x4>(a, __func__) == value<Float4x4>(b, __func__));
}
// Identity check via math::isIdentity, returned as 1 or 0.
std::int32_t tavroIsMatrixIdentity(Handle m) { return boolean(math::isIdentity(value<Float4x4>(m, __func__))); }
// Needs no input handle: the identity goes into a new temporary.
Handle tavroGetIdentityMatrix() { return result(math::identityMatrix()); }
// Writes the identity into r through storeResult.
Handle tavroGetIdentityMatrix(Handle r) { return result(math::identityMatrix(), r, __func__); }

// Returns the determinant as a float and delivers the inverse through r. Unlike the other r
// overloads it writes through value<Float4x4>, so r must already resolve to an existing matrix.
std::uint32_t tavroGetMatrixInverse(Handle m, Handle r) {
    // det starts at 0 and is filled by math::inverse through the pointer; its value is the
    // command's float result.
    float det = 0;
    // The inverse is computed into a local before r is resolved, so m and r may be the same
    // handle.
    const Float4x4 inverse = math::inverse(value<Float4x4>(m, __func__), &det);
    value<Float4x4>(r, __func__) = inverse;
    return floatResult(det);
}
// Same inverse without the determinant out-parameter; the result goes to a temporary.
Handle tavroGetMatrixInverseWithoutDeterminant(Handle m) { return result(math::inverse(value<Float4x4>(m, __func__))); }
// Inverse stored into r through storeResult.
Handle tavroGetMatrixInverseWithoutDeterminant(Handle m, Handle r) {
    return result(math::inverse(value<Float4x4>(m, __func__)), r, __func__);
}
// Transpose into a new temporary.
Handle tavroGetMatrixTranspose(Handle m) { return result(math::transpose(value<Float4x4>(m, __func__))); }
// Transpose stored into r.
Handle tavroGetMatrixTranspose(Handle m, Handle r) {
    return result(math::transpose(value<Float4x4>(m, __func__)), r, __func__);
}
// Determinant only, returned as a float with no matrix output.
std::uint32_t tavroGetMatrixDeterminant(Handle m) { return floatResult(math::determinant(value<Float4x4>(m, __func__))); }

// Shared by both handedness variants: eye, focus and up are all resolved as Float3 under the
// caller's name before leftHanded chooses math::lookAtLH or math::lookAtRH.
Float4x4 lookAt(bool leftHanded, Handle eye, Handle focus, Handle up, const char* fn) {
    // All three vectors are copied out before the matrix is built.
    const Float3 e = value<Float3>(eye, fn), f = value<Float3>(focus, fn), u = value<Float3>(up, fn);
    return leftHanded ? math::lookAtLH(e, f, u) : math::lookAtRH(e, f, u);
}
// Left-handed look-at into a temporary; the entry code "DDDD" is one handle returned from three.
Handle tavroBuildLookatLHMatrix(Handle eye, Handle focus, Handle up) { return result(lookAt(true, eye, focus, up, __func__)); }
// Left-handed look-at stored into r.
Handle tavroBuildLookatLHMatrix(Handle eye, Handle focus, Handle up, Handle r) {
    return result(lookAt(true, eye, focus, up, __func__), r, __func__);
}
// Right-handed look-at into a temporary.
Handle tavroBuildLookatRHMatrix(Handle eye, Handle focus, Handle up) { return result(lookAt(false, eye, focus, up, __func__)); }
// Right-handed look-at stored into r.
Handle tavroBuildLookatRHMatrix(Handle eye, Handle focus, Handle up, Handle r) {
    return result(lookAt(false, eye, focus, up, __func__), r, __func__);
}

// fov is taken in degrees and converted before use; 90 becomes about 1.5708 radians. aspect, n and
// f pass through unchanged.
Handle tavroBuildPerspectiveLHMatrix(float fov, float aspect, float n, float f) {
    return result(math::perspectiveFovLH(math::degreesToRadians(fov), aspect, n, f));
}
// Same degree conversion, result stored into r.
Handle tavroBuildPerspectiveLHMatrix(float fov, float aspect, float n, float f, Handle r) {
    return result(math::perspectiveFovLH(math::degreesToRadians(fov), aspect, n, f), r, __func__);
}
// Right-handed perspective, fov in degrees.
Handle tavroBuildPerspectiveRHMatrix(float fov, float aspect, float n, float f) {
    return result(math::perspectiveFovRH(math::degreesToRadians(fov), aspect, n, f));
}
// Right-handed perspective stored into r.
Handle tavroBuildPerspectiveRHMatrix(float fov, float aspect, float n, float f, Handle r) {
    return result(math::perspectiveFovRH(math::degreesToRadians(fov), aspect, n, f), r, __func__);
}
// The right edge is named rt because r is the result handle in the overload below; the bounds go
// straight to the off-center builder.
Handle tavroBuildOrthographicLHMatrix(float l, float rt, float b, float t, float n, float f) {
    return result(math::orthographicOffCenterLH(l, rt, b, t, n, f));
}
// Left-handed orthographic stored into r.
Handle tavroBuildOrthographicLHMatrix(float l, float rt, float b, float t, float n, float f, Handle r) {
    return result(math::orthographicOffCenterLH(l, rt, b, t, n, f), r, __func__);
}
// Right-handed orthographic with the same bound order l, rt, b, t, n, f.
Handle tavroBuildOrthographicRHMatrix(float l, float rt, float b, float t, float n, float f) {
    return result(math::orthographicOffCenterRH(l, rt, b, t, n, f));
}
// Right-handed orthographic stored into r.
Handle tavroBuildOrthographicRHMatrix(float l, float rt, float b, float t, float n, float f, Handle r) {
    return result(math::orthographicOffCenterRH(l, rt, b, t, n, f), r, __func__);
}

// The plane is a Float4 handle, not four floats.
Handle tavroBuildReflectionMatrix(Handle plane) { return result(math::reflection(value<Float4>(plane, __func__))); }
// Reflection matrix stored into r.
Handle tavroBuildReflectionMatrix(Handle plane, Handle r) {
    return result(math::reflection(value<Float4>(plane, __func__)), r, __func__);
}
// Both plane and light are read as Float4 handles.
Handle tavroBuildShadowMatrix(Handle plane, Handle light) {
    return result(math::shadow(value<Float4>(plane, __func__), value<Float4>(light, __func__)));
}
// Shadow matrix stored into r.
Handle tavroBuildShadowMatrix(Handle plane, Handle light, Handle r) {
    return result(math::shadow(value<Float4>(plane, __func__), value<Float4>(light, __func__)), r, __func__);
}

// Unlike the perspective builders, these angles reach the math library without degreesToRadians;
// the same holds for the X, Y and Z rotations below.
Handle tavroBuildEulerRotationMatrix(float x, float y, float z) { return result(math::rotationRollPitchYaw(x, y, z)); }
// Euler rotation stored into r, angles unconverted.
Handle tavroBuildEulerRotationMatrix(float x, float y, float z, Handle r) {
    return result(math::rotationRollPitchYaw(x, y, z), r, __func__);
}
// Rotation about X; the angle is passed as given.
Handle tavroBuildRotationMatrixX(float angle) { return result(math::rotationX(angle)); }
// X rotation stored into r.
Handle tavroBuildRotationMatrixX(float angle, Handle r) { return result(math::rotationX(angle), r, __func__); }
// Rotation about Y; the angle is passed as given.
Handle tavroBuildRotationMatrixY(float angle) { return result(math::rotationY(angle)); }
// Y rotation stored into r.
Handle tavroBuildRotationMatrixY(float angle, Handle r) { return result(math::rotationY(angle), r, __func__); }
// Rotation about Z; the angle is passed as given.
Handle tavroBuildRotationMatrixZ(float angle) { return result(math::rotationZ(angle)); }
// Z rotation stored into r.
Handle tavroBuildRotationMatrixZ(float angle, Handle r) { return result(math::rotationZ(angle), r, __func__); }
// Translation into a new temporary.
Handle tavroBuildTranslationMatrix(float x, float y, float z) { return result(math::translation(x, y, z)); }
// Translation stored into r.
Handle tavroBuildTranslationMatrix(float x, float y, float z, Handle r) {
    return result(math::translation(x, y, z), r, __func__);
}
// Scaling into a new temporary; the next overload stores into r.
Handle tavroBuildScalingMatrix(float x, float y, float z) { return result(math::scaling(x, y, z)); }
// Scaling stored into r.
Handle tavroBuildScalingMatrix(float x, float y, float z, Handle r) { return result(math::scaling(x, y, z), r, __func__); }

// Works on plain floats and returns a float; it touches no handles.
std::uint32_t tavroWrap(float v, float low, float high) { return floatResult(math::wrap(v, low, high)); }

// Signatures of the overloads, by parameter list.
using H0 = Handle();
using H1 = Handle(Handle);
using H2 = Handle(Handle, Handle);
using H3 = Handle(Handle, Handle, Handle);
using H4 = Handle(Handle, Handle, Handle, Handle);
using F3 = Handle(float, float, float);
using F4 = Handle(float, float, float, float);
using F1H = Handle(float, Handle);
using F3H = Handle(float, float, float, Handle);
using F4H = Handle(float, float, float, float, Handle);
using F6 = Handle(float, float, float, float, float, float);
using F6H = Handle(float, float, float, float, float, float, Handle);
using F1 = Handle(float);

// In each entry string, a name ending in "[" returns a value whose type is the first code letter;
// the remaining letters are the parameters. Names without "[" return nothing, so every letter is a
// parameter. For example, COPY VECTOR2[ "DDD" returns a handle from two, while COPY VECTOR2 "DD"
// takes two and returns nothing. Entries sharing a name differ by parameter count, and the
// H1/H2/H3 type picks the matching C++ overload.
#define TAVRO_VECTOR_ENTRIES(N)                                                                                        \
    TAVRO_COMMAND("TAVRO DELETE VECTOR" #N, "D", tavroDeleteVector##N),                                                \
        TAVRO_COMMAND("TAVRO VECTOR" #N " EXISTS[", "DD", tavroVector##N##Exists),                                      \
        TAVRO_COMMAND("TAVRO COPY VECTOR" #N "[", "DDD", tavroCopyVector##N),                                           \
        TAVRO_COMMAND("TAVRO COPY VECTOR" #N, "DD", tavroCopyVector##N##_NoReturn),                                    \
        TAVRO_COMMAND("TAVRO GET VECTOR" #N " X[", "FD", tavroGetVector##N##X),                                         \
        TAVRO_COMMAND("TAVRO GET VECTOR" #N " Y[", "FD", tavroGetVector##N##Y),                                         \
        TAVRO_COMMAND("TAVRO IS VECTOR" #N " EQUAL[", "DDD", tavroIsVector##N##Equal),                                  \
        TAVRO_COMMAND("TAVRO GET VECTOR" #N " LENGTH[", "FD", tavroGetVector##N##Length),                               \
        TAVRO_COMMAND_OVERLOAD("TAVRO NORMALIZE VECTOR" #N "[", "DD", tavroNormalizeVector##N, H1),                     \
        TAVRO_COMMAND_OVERLOAD("TAVRO NORMALIZE VECTOR" #N "[", "DDD", tavroNormalizeVector##N, H2),                    \
        TAVRO_COMMAND_OVERLOAD("TAVRO ADD VECTOR" #N "[", "DDD", tavroAddVector##N, H2),                                \
        TAVRO_COMMAND_OVERLOAD("TAVRO ADD VECTOR" #N "[", "DDDD", tavroAddVector##N, H3),                               \
        TAVRO_COMMAND_OVERLOAD("TAVRO SUBTRACT VECTOR" #N "[", "DDD", tavroSubtractVector##N, H2),                      \
        TAVRO_COMMAND_OVERLOAD("TAVRO SUBTRACT VECTOR" #N "[", "DDDD", tavroSubtractVector##N, H3),                     \
        TAVRO_COMMAND_OVERLOAD("TAVRO MULTIPLY VECTOR" #N "[", "DDD", tavroMultiplyVector##N, H2),                      \
        TAVRO_COMMAND_OVERLOAD("TAVRO MULTIPLY VECTOR" #N "[", "DDDD", tavroMultiplyVector##N, H3),                     \
        TAVRO_COMMAND_OVERLOAD("TAVRO DIVIDE VECTOR" #N "[", "DDD", tavroDivideVector##N, H2),                          \
        TAVRO_COMMAND_OVERLOAD("TAVRO DIVIDE VECTOR" #N "[", "DDDD", tavroDivideVector##N, H3),                         \
        TAVRO_COMMAND("TAVRO GET VECTOR" #N " DOT PRODUCT[", "FDD", tavroGetVector##N##DotProduct),                     \
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR" #N "[", "DDD", tavroTransformVector##N, H2),                    \
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR" #N "[", "DDDD", tavroTransformVector##N, H3)

}  // namespace

// The table is built once, on the first call, into a function-local static; the returned span
// stays valid for the rest of the program.
std::span<const CommandEntry> mathCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE VECTOR2[", "DFF", tavroCreateVector2, (0, 2), 0.0f, 0.0f),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEMP VECTOR2[", "DFF", tavroCreateTempVector2, (0, 2), 0.0f, 0.0f),
        TAVRO_COMMAND("TAVRO SET VECTOR2", "DFF", tavroSetVector2),
        TAVRO_VECTOR_ENTRIES(2),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR2 COORD[", "DDD", tavroTransformVector2Coord, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR2 COORD[", "DDDD", tavroTransformVector2Coord, H3),

        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE VECTOR3[", "DFFF", tavroCreateVector3, (0, 3), 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEMP VECTOR3[", "DFFF", tavroCreateTempVector3, (0, 3), 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND("TAVRO SET VECTOR3", "DFFF", tavroSetVector3),
        TAVRO_COMMAND("TAVRO GET VECTOR3 Z[", "FD", tavroGetVector3Z),
        TAVRO_VECTOR_ENTRIES(3),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET VECTOR3 CROSS PRODUCT[", "DDD", tavroGetVector3CrossProduct, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET VECTOR3 CROSS PRODUC[", "DDDD", tavroGetVector3CrossProduct, H3),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR3 COORD[", "DDD", tavroTransformVector3Coord, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO TRANSFORM VECTOR3 COORD[", "DDDD", tavroTransformVector3Coord, H3),

        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE VECTOR4[", "DFFFF", tavroCreateVector4, (0, 4), 0.0f, 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEMP VECTOR4[", "DFFFF", tavroCreateTempVector4, (0, 4), 0.0f, 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND("TAVRO SET VECTOR4", "DFFFF", tavroSetVector4),
        TAVRO_COMMAND("TAVRO GET VECTOR4 Z[", "FD", tavroGetVector4Z),
        TAVRO_COMMAND("TAVRO GET VECTOR4 W[", "FD", tavroGetVector4W),
        TAVRO_VECTOR_ENTRIES(4),

        // Without elements a matrix starts as all zeros, not as the identity.
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE MATRIX[", "DFFFFFFFFFFFFFFFF", tavroCreateMatrix, (0, 16), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE TEMP MATRIX[", "DFFFFFFFFFFFFFFFF", tavroCreateTempMatrix, (0, 16),
                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
        TAVRO_COMMAND("TAVRO DELETE MATRIX", "D", tavroDeleteMatrix),
        TAVRO_COMMAND("TAVRO MATRIX EXISTS[", "DD", tavroMatrixExists),
        TAVRO_COMMAND("TAVRO COPY MATRIX[", "DDD", tavroCopyMatrix),
        TAVRO_COMMAND("TAVRO COPY MATRIX", "DD", tavroCopyMatrix_NoReturn),
        TAVRO_COMMAND("TAVRO SET MATRIX ELEMENT", "DDDF", tavroSetMatrixElement),
        TAVRO_COMMAND("TAVRO GET MATRIX ELEMENT[", "FDDD", tavroGetMatrixElement),
        TAVRO_COMMAND_OVERLOAD("TAVRO MULTIPLY MATRIX[", "DDD", tavroMultiplyMatrix, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO MULTIPLY MATRIX[", "DDDD", tavroMultiplyMatrix, H3),
        TAVRO_COMMAND("TAVRO IS MATRIX EQUAL[", "DDD", tavroIsMatrixEqual),
        TAVRO_COMMAND("TAVRO IS MATRIX IDENTITY[", "DD", tavroIsMatrixIdentity),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IDENTITY MATRIX[", "D", tavroGetIdentityMatrix, H0),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET IDENTITY MATRIX[", "DD", tavroGetIdentityMatrix, H1),
        TAVRO_COMMAND("TAVRO GET MATRIX INVERSE[", "FDD", tavroGetMatrixInverse),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT[", "DD",
                               tavroGetMatrixInverseWithoutDeterminant, H1),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT[", "DDD",
                               tavroGetMatrixInverseWithoutDeterminant, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET MATRIX TRANSPOSE[", "DD", tavroGetMatrixTranspose, H1),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET MATRIX TRANSPOSE[", "DDD", tavroGetMatrixTranspose, H2),
        TAVRO_COMMAND("TAVRO GET MATRIX DETERMINANT[", "FD", tavroGetMatrixDeterminant),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD LOOKAT LHMATRIX[", "DDDD", tavroBuildLookatLHMatrix, H3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD LOOKAT LHMATRIX[", "DDDDD", tavroBuildLookatLHMatrix, H4),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD LOOKAT RHMATRIX[", "DDDD", tavroBuildLookatRHMatrix, H3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD LOOKAT RHMATRIX[", "DDDDD", tavroBuildLookatRHMatrix, H4),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD PERSPECTIVE LHMATRIX[", "DFFFF", tavroBuildPerspectiveLHMatrix, F4),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD PERSPECTIVE LHMATRIX[", "DFFFFD", tavroBuildPerspectiveLHMatrix, F4H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD PERSPECTIVE RHMATRIX[", "DFFFF", tavroBuildPerspectiveRHMatrix, F4),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD PERSPECTIVE RHMATRIX[", "DFFFFD", tavroBuildPerspectiveRHMatrix, F4H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ORTHOGRAPHIC LHMATRIX[", "DFFFFFF", tavroBuildOrthographicLHMatrix, F6),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ORTHOGRAPHIC LHMATRIX[", "DFFFFFFD", tavroBuildOrthographicLHMatrix, F6H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ORTHOGRAPHIC RHMATRIX[", "DFFFFFF", tavroBuildOrthographicRHMatrix, F6),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ORTHOGRAPHIC RHMATRIX[", "DFFFFFFD", tavroBuildOrthographicRHMatrix, F6H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD REFLECTION MATRIX[", "DD", tavroBuildReflectionMatrix, H1),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD REFLECTION MATRIX[", "DDD", tavroBuildReflectionMatrix, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD SHADOW MATRIX[", "DDD", tavroBuildShadowMatrix, H2),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD SHADOW MATRIX[", "DDDD", tavroBuildShadowMatrix, H3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD EULER ROTATION MATRIX[", "DFFF", tavroBuildEulerRotationMatrix, F3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD EULER ROTATION MATRIX[", "DFFFD", tavroBuildEulerRotationMatrix, F3H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX X[", "DF", tavroBuildRotationMatrixX, F1),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX X[", "DFD", tavroBuildRotationMatrixX, F1H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX Y[", "DF", tavroBuildRotationMatrixY, F1),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX Y[", "DFD", tavroBuildRotationMatrixY, F1H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX Z[", "DF", tavroBuildRotationMatrixZ, F1),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD ROTATION MATRIX Z[", "DFD", tavroBuildRotationMatrixZ, F1H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD TRANSLATION MATRIX[", "DFFF", tavroBuildTranslationMatrix, F3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD TRANSLATION MATRIX[", "DFFFD", tavroBuildTranslationMatrix, F3H),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD SCALING MATRIX[", "DFFF", tavroBuildScalingMatrix, F3),
        TAVRO_COMMAND_OVERLOAD("TAVRO BUILD SCALING MATRIX[", "DFFFD", tavroBuildScalingMatrix, F3H),
        TAVRO_COMMAND("TAVRO WRAP[", "FFFF", tavroWrap));
    // Returns a span over the static vector; callers must not expect a fresh copy per call.
    return entries;
}

}  // namespace tavro::host
