/*
 * Computes where HLSL would place the members of buffer types, reading SPIR-V types and
 * decorations through the spirv-cross C API. For constant buffers, cbufferSize and
 * cbufferElementSize measure members, and they call back into hlslConstantBufferOffsets for nested
 * structures. For structured-buffer records, appendWords and appendStructWords pair each tightly
 * packed HLSL word with the GL word its decorated offset gives. applyStd430Layout instead writes
 * new Offset, MatrixStride and ArrayStride decorations into the compiler, so it changes what later
 * reflection reads. Types outside 32-bit scalars, vectors, matrices, structures and
 * one-dimensional arrays give nullopt or false.
 */
#include "platform/gfx/hlsl_layout.hpp"

namespace tavro::gfx {
namespace {

// Rounds up to a 16-byte register boundary: 0 stays 0, 16 stays 16, 20 becomes 32.
constexpr std::uint32_t align16(std::uint32_t v) { return (v + 15) & ~15u; }

bool isScalarBase(spvc_basetype b) {
    return b == SPVC_BASETYPE_FP32 || b == SPVC_BASETYPE_INT32 || b == SPVC_BASETYPE_UINT32 ||
           b == SPVC_BASETYPE_BOOLEAN;
}

// A member's layout decorations; matrixStride defaults to one register, and an arrayStride of 0
// makes array paths give up.
struct MemberLayout {
    bool rowMajor = false;
    std::uint32_t matrixStride = 16;
    std::uint32_t arrayStride = 0;
};

MemberLayout memberLayout(spvc_compiler c, spvc_type parent, spvc_type_id parentId, unsigned index) {
    MemberLayout m;
    m.rowMajor = spvc_compiler_get_member_decoration(c, parentId, index, SpvDecorationRowMajor) != 0;
    unsigned v = 0;
    if (spvc_compiler_type_struct_member_matrix_stride(c, parent, index, &v) == SPVC_SUCCESS) m.matrixStride = v;
    if (spvc_compiler_type_struct_member_array_stride(c, parent, index, &v) == SPVC_SUCCESS) m.arrayStride = v;
    return m;
}

// Size in a constant buffer of a non-array member type; nullopt when not modelled.
std::optional<std::uint32_t> cbufferSize(spvc_compiler c, spvc_type_id id, const MemberLayout& layout);

// A structure ends where its last member ends, with no tail padding. A vector takes 4 bytes per
// component. A matrix fills whole registers except its last: two columns of three components, not
// row-major, give 16 * 1 + 4 * 3 = 28.
std::optional<std::uint32_t> cbufferElementSize(spvc_compiler c, spvc_type t, spvc_type_id id,
                                                const MemberLayout& layout) {
    spvc_basetype base = spvc_type_get_basetype(t);
    if (base == SPVC_BASETYPE_STRUCT) {
        auto offsets = hlslConstantBufferOffsets(c, id);
        if (!offsets || offsets->empty()) return std::nullopt;
        unsigned last = spvc_type_get_num_member_types(t) - 1;
        MemberLayout ml = memberLayout(c, t, id, last);
        auto lastSize = cbufferSize(c, spvc_type_get_member_type(t, last), ml);
        if (!lastSize) return std::nullopt;
        return offsets->back() + *lastSize;
    }
    if (!isScalarBase(base) || spvc_type_get_bit_width(t) != 32) return std::nullopt;
    unsigned vec = spvc_type_get_vector_size(t), cols = spvc_type_get_columns(t);
    if (cols <= 1) return 4 * vec;
    // Row-major storage keeps one row per register, so rows and columns swap roles.
    unsigned registers = layout.rowMajor ? vec : cols;
    unsigned perRegister = layout.rowMajor ? cols : vec;
    return 16 * (registers - 1) + 4 * perRegister;
}

// Only one-dimensional arrays of literal, nonzero length are modelled. Every element but the last
// is padded to a register, so four floats take 16 * 3 + 4 = 52 bytes.
std::optional<std::uint32_t> cbufferSize(spvc_compiler c, spvc_type_id id, const MemberLayout& layout) {
    spvc_type t = spvc_compiler_get_type_handle(c, id);
    unsigned dims = spvc_type_get_num_array_dimensions(t);
    if (dims > 1) return std::nullopt;
    auto element = cbufferElementSize(c, t, id, layout);
    if (!element || dims == 0) return element;
    if (!spvc_type_array_dimension_is_literal(t, 0)) return std::nullopt;
    std::uint32_t count = spvc_type_get_array_dimension(t, 0);
    if (count == 0) return std::nullopt;
    return align16(*element) * (count - 1) + *element;
}

// Types that always begin a fresh 16-byte register in a constant buffer.
bool startsRegister(spvc_type t) {
    return spvc_type_get_num_array_dimensions(t) > 0 || spvc_type_get_basetype(t) == SPVC_BASETYPE_STRUCT ||
           spvc_type_get_columns(t) > 1;
}

// Structured-buffer packing: 4-byte words, no padding. Appends, for every HLSL word in
// order, the GL word it lives in (relative to `glBase`).
bool appendWords(spvc_compiler c, spvc_type_id id, std::uint32_t glBase, const MemberLayout& layout,
                 std::vector<std::uint32_t>& out, bool ignoreArray);

// Members are visited in declaration order, so HLSL words come out contiguous while each member's
// GL word comes from its Offset decoration divided by 4.
bool appendStructWords(spvc_compiler c, spvc_type t, spvc_type_id id, std::uint32_t glBase,
                       std::vector<std::uint32_t>& out) {
    unsigned n = spvc_type_get_num_member_types(t);
    for (unsigned i = 0; i < n; ++i) {
        unsigned offset = 0;
        if (spvc_compiler_type_struct_member_offset(c, t, i, &offset) != SPVC_SUCCESS) return false;
        MemberLayout ml = memberLayout(c, t, id, i);
        if (!appendWords(c, spvc_type_get_member_type(t, i), glBase + offset / 4, ml, out, false)) return false;
    }
    return true;
}

bool appendWords(spvc_compiler c, spvc_type_id id, std::uint32_t glBase, const MemberLayout& layout,
                 std::vector<std::uint32_t>& out, bool ignoreArray) {
    spvc_type t = spvc_compiler_get_type_handle(c, id);
    unsigned dims = spvc_type_get_num_array_dimensions(t);
    if (dims > 1) return false;
    // Each element is placed at the next arrayStride in GL, while its HLSL words simply follow the
    // previous element's because they are pushed in order.
    if (dims == 1 && !ignoreArray) {
        if (!spvc_type_array_dimension_is_literal(t, 0) || layout.arrayStride == 0) return false;
        std::uint32_t count = spvc_type_get_array_dimension(t, 0);
        spvc_type_id element = spvc_type_get_base_type_id(t);
        // An array member's element type: for arrays of arrays this is the innermost type.
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!appendWords(c, element, glBase + k * layout.arrayStride / 4, layout, out, true)) return false;
        }
        return true;
    }
    spvc_basetype base = spvc_type_get_basetype(t);
    if (base == SPVC_BASETYPE_STRUCT) return appendStructWords(c, t, id, glBase, out);
    if (!isScalarBase(base) || spvc_type_get_bit_width(t) != 32) return false;
    unsigned vec = spvc_type_get_vector_size(t), cols = spvc_type_get_columns(t);
    if (cols <= 1) {
        for (unsigned k = 0; k < vec; ++k) out.push_back(glBase + k);
        return true;
    }
    // Major vectors sit matrixStride bytes apart in GL with their components in consecutive words;
    // in HLSL they all follow one another.
    unsigned major = layout.rowMajor ? vec : cols;
    unsigned minor = layout.rowMajor ? cols : vec;
    for (unsigned a = 0; a < major; ++a) {
        for (unsigned b = 0; b < minor; ++b) out.push_back(glBase + a * layout.matrixStride / 4 + b);
    }
    return true;
}

struct SizeAlign {
    std::uint32_t size, align;
};
constexpr std::uint32_t roundUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

std::optional<SizeAlign> std430Of(spvc_compiler c, spvc_type_id id, bool rowMajor, std::uint32_t* matrixStride);

// Computes the std430 layout and writes each member's Offset, plus MatrixStride for matrices, into
// the compiler as it goes. A structure's alignment is its largest member alignment, at least 4,
// and its size is rounded up to that alignment.
std::optional<SizeAlign> std430Element(spvc_compiler c, spvc_type t, spvc_type_id id, bool rowMajor,
                                       std::uint32_t* matrixStride) {
    spvc_basetype base = spvc_type_get_basetype(t);
    if (base == SPVC_BASETYPE_STRUCT) {
        unsigned n = spvc_type_get_num_member_types(t);
        std::uint32_t at = 0, align = 4;
        for (unsigned i = 0; i < n; ++i) {
            spvc_type_id member = spvc_type_get_member_type(t, i);
            bool memberRowMajor = spvc_compiler_get_member_decoration(c, id, i, SpvDecorationRowMajor) != 0;
            std::uint32_t stride = 0;
            auto sa = std430Of(c, member, memberRowMajor, &stride);
            if (!sa) return std::nullopt;
            at = roundUp(at, sa->align);
            spvc_compiler_set_member_decoration(c, id, i, SpvDecorationOffset, at);
            if (stride) spvc_compiler_set_member_decoration(c, id, i, SpvDecorationMatrixStride, stride);
            at += sa->size;
            align = std::max(align, sa->align);
        }
        return SizeAlign{roundUp(at, align), align};
    }
    if (!isScalarBase(base) || spvc_type_get_bit_width(t) != 32) return std::nullopt;
    unsigned vec = spvc_type_get_vector_size(t), cols = spvc_type_get_columns(t);
    // A three-component vector has size 12 but alignment 16, so a following float3 starts 16 bytes
    // later.
    auto vectorOf = [](unsigned n) { return SizeAlign{4 * n, n == 1 ? 4u : n == 2 ? 8u : 16u}; };
    if (cols <= 1) return vectorOf(vec);
    // A matrix is an array of its major vectors.
    unsigned major = rowMajor ? vec : cols, minor = rowMajor ? cols : vec;
    SizeAlign v = vectorOf(minor);
    // Three major vectors of three components: minor size 12 and alignment 16 give stride 16 and
    // size 48.
    std::uint32_t stride = roundUp(v.size, v.align);
    if (matrixStride) *matrixStride = stride;
    return SizeAlign{stride * major, v.align};
}

// For an array, writes ArrayStride (the element size rounded to its alignment) onto the array
// type; a runtime or non-literal length counts as one element.
std::optional<SizeAlign> std430Of(spvc_compiler c, spvc_type_id id, bool rowMajor, std::uint32_t* matrixStride) {
    spvc_type t = spvc_compiler_get_type_handle(c, id);
    unsigned dims = spvc_type_get_num_array_dimensions(t);
    if (dims > 1) return std::nullopt;
    spvc_type_id elementId = dims ? spvc_type_get_base_type_id(t) : id;
    spvc_type element = dims ? spvc_compiler_get_type_handle(c, elementId) : t;
    auto e = std430Element(c, element, elementId, rowMajor, matrixStride);
    if (!e || dims == 0) return e;
    std::uint32_t stride = roundUp(e->size, e->align);
    spvc_compiler_set_decoration(c, id, SpvDecorationArrayStride, stride);
    std::uint32_t count = spvc_type_array_dimension_is_literal(t, 0) ? spvc_type_get_array_dimension(t, 0) : 0;
    return SizeAlign{stride * std::max(count, 1u), e->align};
}

}  // namespace

// The block is taken as column-major with no stride out; true only when every member was modelled.
bool applyStd430Layout(spvc_compiler c, spvc_type_id block) {
    spvc_type t = spvc_compiler_get_type_handle(c, block);
    return std430Element(c, t, block, false, nullptr).has_value();
}

// Packs members into 16-byte registers in order. A float3 then a float get offsets 0 and 12, since
// 12 + 4 does not pass 16; a float2 then a float3 get 0 and 16, since 8 + 12 would straddle.
std::optional<std::vector<std::uint32_t>> hlslConstantBufferOffsets(spvc_compiler c, spvc_type_id block) {
    spvc_type t = spvc_compiler_get_type_handle(c, block);
    unsigned n = spvc_type_get_num_member_types(t);
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = 0;
    for (unsigned i = 0; i < n; ++i) {
        spvc_type_id memberId = spvc_type_get_member_type(t, i);
        spvc_type member = spvc_compiler_get_type_handle(c, memberId);
        auto size = cbufferSize(c, memberId, memberLayout(c, t, block, i));
        if (!size) return std::nullopt;
        // Arrays, structures and matrices start a register; other members may not straddle one.
        if (startsRegister(member) || (at % 16) + *size > 16) at = align16(at);
        offsets.push_back(at);
        at += *size;
    }
    return offsets;
}

// The block must have exactly one member, a one-dimensional array with an ArrayStride. For struct
// { float a; float3 b; } with GL offsets 0 and 16 and stride 32, the map is {0, 4, 5, 6},
// hlslStride is 16 and glStride is 32.
std::optional<StructuredRepack> structuredRecordLayout(spvc_compiler c, spvc_type_id block) {
    spvc_type t = spvc_compiler_get_type_handle(c, block);
    if (spvc_type_get_num_member_types(t) != 1) return std::nullopt;
    spvc_type_id arrayId = spvc_type_get_member_type(t, 0);
    spvc_type array = spvc_compiler_get_type_handle(c, arrayId);
    if (spvc_type_get_num_array_dimensions(array) != 1) return std::nullopt;
    MemberLayout layout = memberLayout(c, t, block, 0);
    if (layout.arrayStride == 0) return std::nullopt;
    StructuredRepack r;
    r.glStride = layout.arrayStride;
    // ignoreArray makes this map one record rather than walking the array's elements.
    if (!appendWords(c, arrayId, 0, layout, r.glWordOfHlslWord, true)) return std::nullopt;
    r.hlslStride = static_cast<std::uint32_t>(r.glWordOfHlslWord.size() * 4);
    return r;
}

// True only when the strides match and every HLSL word i lands in GL word i.
bool StructuredRepack::sameBytes() const {
    bool identity = hlslStride == glStride;
    for (std::size_t i = 0; identity && i < glWordOfHlslWord.size(); ++i) identity = glWordOfHlslWord[i] == i;
    return identity;
}

}  // namespace tavro::gfx
