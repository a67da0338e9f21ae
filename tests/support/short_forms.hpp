/*
 * Gives tests C++ overloads for the shorter forms of host commands, each forwarding its arguments
 * to testing::call with the command's table name and a type descriptor. In every entry here the
 * descriptor has one letter per argument, in order: D for the 32-bit integers, S for strings, F
 * for floats and H for the pointer-sized value. Names ending in '[' put one extra letter first for
 * the result, which the template type returns. Overloads of one command share its name and differ
 * only in descriptor length.
 */
#pragma once
// The shorter forms of commands declared with trailing defaults exist only as entries of the
// command table, as the host sees them. Tests that use a shorter form call it the same way,
// through the table, so its defaults are the ones the host gets.
#include <cstdint>

#include "math/command_calls.hpp"

namespace tavro::host {

using ShortFormU = std::uint32_t;
using ShortFormI = std::int32_t;

// DDDS matches width, height, fullscreen and caption, with no result letter because the name has
// no '['.
inline void tavroInit(ShortFormU width, ShortFormU height, ShortFormI fullscreen, const char* caption) {
    testing::call<void>("TAVRO INIT", "DDDS", width, height, fullscreen, caption);
}
// Adds the feature level as a fifth D under the same name, so only the longer descriptor separates
// the two forms.
inline void tavroInit(ShortFormU width, ShortFormU height, ShortFormI fullscreen, const char* caption,
                      ShortFormU featureLevel) {
    testing::call<void>("TAVRO INIT", "DDDSD", width, height, fullscreen, caption, featureLevel);
}
// "0" is the descriptor of the form taking no arguments and returning nothing.
inline void tavroSync() { testing::call<void>("TAVRO SYNC", "0"); }

// The lone D is the result letter: this form takes no arguments and answers a number.
inline ShortFormU tavroCreateCamera() { return testing::call<ShortFormU>("TAVRO CREATE CAMERA[", "D"); }
inline ShortFormU tavroGetProjectionMatrix(ShortFormU camera) {
    return testing::call<ShortFormU>("TAVRO GET PROJECTION MATRIX[", "DD", camera);
}
inline void tavroSetCameraBackdrop(ShortFormU camera, ShortFormU colour) {
    testing::call<void>("TAVRO SET CAMERA BACKDROP", "DD", camera, colour);
}
inline void tavroSetCameraRenderTarget(ShortFormU camera, ShortFormU image) {
    testing::call<void>("TAVRO SET CAMERA RENDER TARGET", "DD", camera, image);
}
// Four letters for three arguments: the first D is the result, and the overload below adds the
// slot as a fifth.
inline ShortFormU tavroSetNewCameraRenderTarget(ShortFormU camera, ShortFormU width, ShortFormU height) {
    return testing::call<ShortFormU>("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDD", camera, width, height);
}
inline ShortFormU tavroSetNewCameraRenderTarget(ShortFormU camera, ShortFormU width, ShortFormU height, ShortFormU slot) {
    return testing::call<ShortFormU>("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDDD", camera, width, height, slot);
}
inline ShortFormU tavroGetCameraRenderTarget(ShortFormU camera) {
    return testing::call<ShortFormU>("TAVRO GET CAMERA RENDER TARGET[", "DD", camera);
}
inline void tavroSetCameraDepthStencilBuffer(ShortFormU camera, ShortFormU image) {
    testing::call<void>("TAVRO SET CAMERA DEPTH STENCIL BUFFER", "DD", camera, image);
}

// DS is the result and then the file name; the three-argument overload spells mips and convert out
// as DSDD.
inline ShortFormU tavroLoadImage(const char* file) { return testing::call<ShortFormU>("TAVRO LOAD IMAGE[", "DS", file); }
inline ShortFormU tavroLoadImage(const char* file, ShortFormI mips, ShortFormI convert) {
    return testing::call<ShortFormU>("TAVRO LOAD IMAGE[", "DSDD", file, mips, convert);
}
inline ShortFormU tavroCreateImage(ShortFormU width, ShortFormU height) {
    return testing::call<ShortFormU>("TAVRO CREATE IMAGE[", "DDD", width, height);
}
inline ShortFormU tavroCreateImage(ShortFormU width, ShortFormU height, ShortFormU format, ShortFormI mips) {
    return testing::call<ShortFormU>("TAVRO CREATE IMAGE[", "DDDDD", width, height, format, mips);
}
// After the result and four integers come four F letters for c1 to c4, so nine letters carry eight
// arguments.
inline ShortFormU tavroCreateImage(ShortFormU width, ShortFormU height, ShortFormU format, ShortFormI mips, float c1,
                                   float c2, float c3, float c4) {
    return testing::call<ShortFormU>("TAVRO CREATE IMAGE[", "DDDDDFFFF", width, height, format, mips, c1, c2, c3, c4);
}
inline ShortFormU tavroCreateTextureArray(ShortFormU width, ShortFormU height, ShortFormU count) {
    return testing::call<ShortFormU>("TAVRO CREATE TEXTURE ARRAY[", "DDDD", width, height, count);
}
// H carries the pointer-sized array value; the overload below adds first and count as two more D
// letters.
inline ShortFormU tavroCreateTextureArrayFromArray(std::uintptr_t array) {
    return testing::call<ShortFormU>("TAVRO CREATE TEXTURE ARRAY FROM ARRAY[", "DH", array);
}
inline ShortFormU tavroCreateTextureArrayFromArray(std::uintptr_t array, ShortFormU first, ShortFormU count) {
    return testing::call<ShortFormU>("TAVRO CREATE TEXTURE ARRAY FROM ARRAY[", "DHDD", array, first, count);
}
inline ShortFormU tavroCreateCubemapArrayFromArray(std::uintptr_t array) {
    return testing::call<ShortFormU>("TAVRO CREATE CUBEMAP ARRAY FROM ARRAY[", "DH", array);
}
inline ShortFormU tavroCreateCubemap(ShortFormU px, ShortFormU nx, ShortFormU py, ShortFormU ny, ShortFormU pz,
                                     ShortFormU nz) {
    return testing::call<ShortFormU>("TAVRO CREATE CUBEMAP[", "DDDDDDD", px, nx, py, ny, pz, nz);
}
inline ShortFormU tavroCreateImageFromPixelMap(ShortFormU map, ShortFormI mips) {
    return testing::call<ShortFormU>("TAVRO CREATE IMAGE FROM PIXELMAP[", "DDD", map, mips);
}
// The lock forms return the signed ShortFormI, and their descriptors grow from DD to DDDD as slice
// and then mip are given.
inline ShortFormI tavroLockImage(ShortFormU image) { return testing::call<ShortFormI>("TAVRO LOCK IMAGE[", "DD", image); }
inline ShortFormI tavroLockImage(ShortFormU image, ShortFormU slice) {
    return testing::call<ShortFormI>("TAVRO LOCK IMAGE[", "DDD", image, slice);
}
inline ShortFormI tavroLockImage(ShortFormU image, ShortFormU slice, ShortFormU mip) {
    return testing::call<ShortFormI>("TAVRO LOCK IMAGE[", "DDDD", image, slice, mip);
}

// No '[' in the name, so there is no result letter: four D letters for target, source, x and y,
// and the overload below adds mask and the signed keyed value.
inline void tavroSetPixelMapRect(ShortFormU target, ShortFormU source, ShortFormU x, ShortFormU y) {
    testing::call<void>("TAVRO SET PIXELMAP RECT", "DDDD", target, source, x, y);
}
inline void tavroSetPixelMapRect(ShortFormU target, ShortFormU source, ShortFormU x, ShortFormU y, ShortFormU mask,
                                 ShortFormI keyed) {
    testing::call<void>("TAVRO SET PIXELMAP RECT", "DDDDDD", target, source, x, y, mask, keyed);
}

inline ShortFormU tavroCreateCbuffer(ShortFormU size) { return testing::call<ShortFormU>("TAVRO CREATE CBUFFER[", "DD", size); }
inline ShortFormU tavroCreateShaderTechnique(ShortFormU layout, ShortFormU vs, ShortFormU ps) {
    return testing::call<ShortFormU>("TAVRO CREATE SHADER TECHNIQUE[", "DDDD", layout, vs, ps);
}
// These last commands have no '[' and return nothing, so their descriptors count only the
// arguments.
inline void tavroSetSamplerStateTextureAddressMode(ShortFormU sampler, ShortFormU u, ShortFormU v) {
    testing::call<void>("TAVRO SET SAMPLER STATE TEXTURE ADDRESS MODE", "DDD", sampler, u, v);
}
inline void tavroSetSourceBlend(ShortFormU blend, ShortFormU value) {
    testing::call<void>("TAVRO SET SOURCE BLEND", "DD", blend, value);
}
inline void tavroSetBlendStateColourWriteMask(ShortFormU blend, ShortFormU mask) {
    testing::call<void>("TAVRO SET BLEND STATE COLOUR WRITE MASK", "DD", blend, mask);
}

}  // namespace tavro::host
