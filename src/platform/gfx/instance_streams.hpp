#pragma once
// Structured buffers that a vertex shader reads only at its own instance's index, fed to it
// as per-instance vertex attributes instead. The shader reads the same bytes either way, but
// a software rasterizer fetches vertex attributes in bulk, once per instance, while it checks
// and gathers a storage-buffer read lane by lane for every vertex: with the engine's
// per-instance matrices that read was most of the vertex work.
//
// A program whose vertex shader was rewritten so is only right for draws that start at
// instance 0 and whose instances all lie within the bound view; the context falls back to
// the program linked without the rewrite for every other draw.
#include <spirv_cross/spirv_cross_c.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::gfx {

enum class AttributeKind : std::uint8_t { Float, Int, UInt };

struct InstanceAttribute {
    std::uint8_t location = 0;
    std::uint8_t components = 0;
    AttributeKind kind = AttributeKind::Float;
    std::uint16_t offset = 0;  // within one record
};

// One structured buffer of the vertex stage's t slot `slot`, read through attributes.
struct InstanceStream {
    std::uint16_t slot = 0;
    std::uint32_t stride = 0;
    std::vector<InstanceAttribute> attributes;
};

// The GL vertex buffer binding that carries the stream: the last of the 16 every GL 4.5
// driver has, so a program has at most one stream. A layout using that input slot itself
// draws without it.
constexpr std::uint32_t instanceStreamBinding = 15;
constexpr std::uint32_t instanceStreamLocationLimit = 16;

struct InstanceStreamCandidate {
    spvc_type_id block = 0;
    std::string name;  // the block's GLSL name; its instance is called name + "_v"
    std::uint16_t slot = 0;
    std::uint32_t stride = 0;
};

// Rewrites `source` (the generated GLSL) so that the candidate's reads become attribute
// reads, and describes the attributes. Locations are taken downward from the last one and
// must stay at or above `lowestLocation`, the first one the shader's own inputs leave free.
// False, with `source` unchanged, when any read has another form or the record holds a
// type attributes cannot carry.
bool rewriteAsInstanceStream(spvc_compiler compiler, const InstanceStreamCandidate& candidate, std::string& source,
                             std::uint32_t lowestLocation, InstanceStream& stream);

}  // namespace tavro::gfx
