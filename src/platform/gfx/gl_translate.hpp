#pragma once
// D3D11 enumeration values to their OpenGL counterparts.
#include <cstdint>

#include "platform/gfx/gfx_enums.hpp"

namespace tavro::gfx {

unsigned glMinFilter(std::uint32_t d3dFilter);
unsigned glMagFilter(std::uint32_t d3dFilter);
unsigned glAddressMode(TextureAddressMode mode);
unsigned glCompareFunc(ComparisonFunc func);
unsigned glBlendFactor(Blend blend);
unsigned glBlendEquation(BlendOp op);
unsigned glStencilOp(StencilOp op);
// GL primitive mode; patches for the control-point lists (see patchControlPoints).
unsigned glPrimitiveMode(PrimitiveTopology topology);
// Control points of a patch-list topology, 0 for every other topology.
unsigned patchControlPoints(PrimitiveTopology topology);

}  // namespace tavro::gfx
