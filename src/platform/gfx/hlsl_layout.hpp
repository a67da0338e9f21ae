#pragma once
// HLSL memory layouts of buffer types, computed from SPIR-V types, for where GLSL lays the
// same declarations out differently (arrays and small matrices in constant buffers; the
// tight packing of structured buffers).
#include <spirv_cross/spirv_cross_c.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavro::gfx {

// HLSL constant-buffer offsets of the members of a block type; nullopt when a member
// has a type this does not model (the compiler's own offsets are then kept).
std::optional<std::vector<std::uint32_t>> hlslConstantBufferOffsets(spvc_compiler compiler, spvc_type_id block);

struct StructuredRepack {
    std::uint32_t hlslStride = 0;  // bytes of one record as HLSL packs it
    std::uint32_t glStride = 0;    // bytes of one record as the GLSL block lays it out
    std::vector<std::uint32_t> glWordOfHlslWord;  // one entry per 32-bit word of an HLSL record
    // Both records are the same bytes: the buffer binds as it is.
    bool sameBytes() const;
};

// Lays a storage block `struct { T data[]; }` out by GLSL's std430 rules (glslang keeps
// HLSL's relaxed vector placement, which GLSL cannot express). False when not modelled.
bool applyStd430Layout(spvc_compiler compiler, spvc_type_id block);

// For a storage block `struct { T data[]; }`: how one HLSL record maps into the GL record,
// or nullopt when the type is not modelled.
std::optional<StructuredRepack> structuredRecordLayout(spvc_compiler compiler, spvc_type_id block);

}  // namespace tavro::gfx
