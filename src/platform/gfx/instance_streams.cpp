/*
 * Turns a storage buffer that a GLSL vertex shader reads only at gl_InstanceID into per-instance
 * vertex attributes, and describes them in an InstanceStream. rewriteAsInstanceStream finds the
 * declaration and reads by regular expression, rejects any other use, and collects the record
 * members that are read. memberAttributes turns each such member into attributes plus an
 * expression that rebuilds it. Source and stream are assigned only after every check passes.
 */
#include "platform/gfx/instance_streams.hpp"

#include <optional>
#include <regex>

namespace tavro::gfx {
namespace {

// One member of the record as attributes: its GLSL expression over attribute names, and
// the attributes (with locations still to give).
struct MemberAttributes {
    std::string expression;
    std::vector<InstanceAttribute> attributes;
};

// A count of 1 gives the scalar type; 3 floats give vec3, and 2 ints give ivec2.
std::string vectorType(AttributeKind kind, unsigned components) {
    const char* scalar = kind == AttributeKind::Float ? "float" : kind == AttributeKind::Int ? "int" : "uint";
    const char* prefix = kind == AttributeKind::Float ? "vec" : kind == AttributeKind::Int ? "ivec" : "uvec";
    return components == 1 ? scalar : prefix + std::to_string(components);
}

// Handles only non-array, 32-bit float, int or uint members. Each attribute's offset is the
// member's record offset, plus k times the matrix stride for a matrix's k-th major vector.
std::optional<MemberAttributes> memberAttributes(spvc_compiler c, spvc_type record, spvc_type_id recordId,
                                                 unsigned index, const std::string& attributePrefix) {
    spvc_type_id typeId = spvc_type_get_member_type(record, index);
    spvc_type t = spvc_compiler_get_type_handle(c, typeId);
    if (spvc_type_get_num_array_dimensions(t) != 0 || spvc_type_get_bit_width(t) != 32) return std::nullopt;
    AttributeKind kind;
    switch (spvc_type_get_basetype(t)) {
        case SPVC_BASETYPE_FP32: kind = AttributeKind::Float; break;
        case SPVC_BASETYPE_INT32: kind = AttributeKind::Int; break;
        case SPVC_BASETYPE_UINT32: kind = AttributeKind::UInt; break;
        default: return std::nullopt;
    }
    unsigned offset = 0;
    if (spvc_compiler_type_struct_member_offset(c, record, index, &offset) != SPVC_SUCCESS) return std::nullopt;
    const unsigned vectorSize = spvc_type_get_vector_size(t), columns = spvc_type_get_columns(t);
    MemberAttributes m;
    // Names an attribute by its index within the member, so prefix Inst_m2_ and a second attribute
    // give Inst_m2_1, which matches the declarations written later.
    auto add = [&](unsigned components, unsigned at) {
        m.attributes.push_back({0, static_cast<std::uint8_t>(components), kind, static_cast<std::uint16_t>(at)});
        return attributePrefix + std::to_string(m.attributes.size() - 1);
    };
    if (columns <= 1) {
        m.expression = add(vectorSize, offset);
        return m;
    }
    // Only float matrices are modelled, since GLSL mat constructors build float matrices.
    if (kind != AttributeKind::Float) return std::nullopt;
    unsigned stride = 0;
    if (spvc_compiler_type_struct_member_matrix_stride(c, record, index, &stride) != SPVC_SUCCESS) return std::nullopt;
    // A matrix is stored as its major vectors: columns, or rows when it is row-major. GLSL
    // builds matrices from columns, so rows build the transpose.
    const bool rowMajor = spvc_compiler_get_member_decoration(c, recordId, index, SpvDecorationRowMajor) != 0;
    const unsigned major = rowMajor ? vectorSize : columns, minor = rowMajor ? columns : vectorSize;
    std::string parts;
    // A column-major four-by-four matrix at offset 16 with stride 16 yields attributes at 16, 32,
    // 48 and 64, combined as mat4x4(...).
    for (unsigned k = 0; k < major; ++k) parts += (k ? ", " : "") + add(minor, offset + k * stride);
    const std::string built = "mat" + std::to_string(major) + "x" + std::to_string(minor) + "(" + parts + ")";
    m.expression = rowMajor ? "transpose(" + built + ")" : built;
    return m;
}

// Backslash-escapes ECMAScript metacharacters, since $& is the whole match; "a.b" becomes a\.b.
std::string escapeForRegex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

bool rewriteAsInstanceStream(spvc_compiler c, const InstanceStreamCandidate& candidate, std::string& source,
                             std::uint32_t lowestLocation, InstanceStream& stream) {
    spvc_type block = spvc_compiler_get_type_handle(c, candidate.block);
    if (spvc_type_get_num_member_types(block) != 1) return false;
    const char* arrayMember = spvc_compiler_get_member_name(c, candidate.block, 0);
    spvc_type_id recordId = spvc_type_get_base_type_id(spvc_compiler_get_type_handle(c, spvc_type_get_member_type(block, 0)));
    spvc_type record = spvc_compiler_get_type_handle(c, recordId);
    if (!arrayMember || !*arrayMember || spvc_type_get_basetype(record) != SPVC_BASETYPE_STRUCT) return false;
    const unsigned memberCount = spvc_type_get_num_member_types(record);

    const std::string instance = candidate.name + "_v";
    const std::regex declaration("layout\\(binding = \\d+, std430\\) [a-z ]*buffer " + escapeForRegex(candidate.name) +
                                 "\\s*\\{[^}]*\\}\\s*" + escapeForRegex(instance) + ";\\n?");
    // Matches instance.array[gl_InstanceID] or [uint(gl_InstanceID)], with an optional .field
    // captured as group 1.
    const std::regex read("\\b" + escapeForRegex(instance) + "\\." + escapeForRegex(arrayMember) +
                          R"(\[(?:uint\(gl_InstanceID\)|gl_InstanceID)\](?:\.([A-Za-z_][A-Za-z0-9_]*))?)");
    const std::regex anyUse("\\b" + escapeForRegex(instance) + "\\b");

    std::smatch declared;
    if (!std::regex_search(source, declared, declaration)) return false;
    // Every use but the declaration must be a read at the instance's own index.
    const auto uses = std::distance(std::sregex_iterator(source.begin(), source.end(), anyUse), std::sregex_iterator());
    const auto reads = std::distance(std::sregex_iterator(source.begin(), source.end(), read), std::sregex_iterator());
    // The one extra use is the declaration itself. Any other use, such as a different index,
    // rejects the rewrite, and so does a buffer that is never read.
    if (uses != reads + 1 || reads == 0) return false;

    // The members read, by name; a read of the whole record needs them all.
    std::vector<bool> wanted(memberCount, false);
    for (auto it = std::sregex_iterator(source.begin(), source.end(), read); it != std::sregex_iterator(); ++it) {
        const std::string member = (*it)[1].str();
        bool found = false;
        for (unsigned i = 0; i < memberCount; ++i) {
            const char* name = spvc_compiler_get_member_name(c, recordId, i);
            // An empty group 1 is a read of the whole record and marks every member; a field that
            // names no member rejects the rewrite.
            if (member.empty() || (name && member == name)) wanted[i] = true, found = true;
        }
        if (!found) return false;
    }

    std::vector<std::optional<MemberAttributes>> members(memberCount);
    InstanceStream made{candidate.slot, candidate.stride, {}};
    std::string declarations;
    // Locations are assigned downward from just below instanceStreamLocationLimit and may reach
    // lowestLocation but not go below it. With limit 16 and lowest 10, six attributes get
    // locations 15 to 10, and a seventh fails.
    std::uint32_t location = instanceStreamLocationLimit;
    for (unsigned i = 0; i < memberCount; ++i) {
        if (!wanted[i]) continue;
        const std::string prefix = candidate.name + "_m" + std::to_string(i) + "_";
        members[i] = memberAttributes(c, record, recordId, i, prefix);
        if (!members[i]) return false;
        for (std::size_t k = 0; k < members[i]->attributes.size(); ++k) {
            if (location <= lowestLocation) return false;
            InstanceAttribute attribute = members[i]->attributes[k];
            attribute.location = static_cast<std::uint8_t>(--location);
            made.attributes.push_back(attribute);
            declarations += "layout(location = " + std::to_string(attribute.location) + ") in " +
                            vectorType(attribute.kind, attribute.components) + " " + prefix + std::to_string(k) + ";\n";
        }
    }

    std::string rewritten;
    rewritten.reserve(source.size());
    auto last = source.cbegin();
    for (auto it = std::sregex_iterator(source.begin(), source.end(), read); it != std::sregex_iterator(); ++it) {
        rewritten.append(last, (*it)[0].first);
        const std::string member = (*it)[1].str();
        if (member.empty()) {
            std::string parts;
            // A whole-record read marked every member, so each members[i] is set; the record is
            // rebuilt with its type's constructor.
            for (unsigned i = 0; i < memberCount; ++i) parts += (i ? ", " : "") + members[i]->expression;
            const char* typeName = spvc_compiler_get_name(c, recordId);
            rewritten += std::string(typeName ? typeName : "") + "(" + parts + ")";
        } else {
            for (unsigned i = 0; i < memberCount; ++i) {
                const char* name = spvc_compiler_get_member_name(c, recordId, i);
                // Parenthesised so a matrix or transpose expression stays one operand before any
                // following index or operator.
                if (name && member == name) rewritten += "(" + members[i]->expression + ")";
            }
        }
        last = (*it)[0].second;
    }
    rewritten.append(last, source.cend());
    source = std::regex_replace(rewritten, declaration, declarations, std::regex_constants::format_first_only);
    stream = std::move(made);
    return true;
}

}  // namespace tavro::gfx
