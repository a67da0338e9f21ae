/*
 * Creates shader objects and vertex input layouts on the GL side. createInputLayout first works
 * out each element's byte offset within its vertex buffer slot. It then creates a vertex array
 * and, for each input in the vertex shader's reflection, finds the element with the same semantic
 * and describes that attribute location through setUpAttribute. The attributes it set up are kept
 * on the layout so their locations can be described again later, and the used-slot bits record
 * which vertex buffer slots the layout reads.
 */
#include "platform/gfx/shader_objects.hpp"

#include <epoxy/gl.h>

#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/gfx/program_cache.hpp"

namespace tavro::gfx {

Shader::Shader(std::shared_ptr<const ShaderBytecode> bytecode) : bytecode_(std::move(bytecode)) {}

// The serial goes to the program cache when the shader dies; since serials are never reused, it
// can never name another shader.
Shader::~Shader() { ProgramCache::forgetShader(serial_); }

InputLayout::~InputLayout() {
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

void setUpAttribute(unsigned vertexArray, const InputLayout::Attribute& a) {
    glEnableVertexArrayAttrib(vertexArray, a.location);
    if (a.integer) {
        glVertexArrayAttribIFormat(vertexArray, a.location, a.size, a.type, a.offset);
    } else {
        glVertexArrayAttribFormat(vertexArray, a.location, a.size, a.type, a.normalised, a.offset);
    }
    glVertexArrayAttribBinding(vertexArray, a.location, a.slot);
}

std::shared_ptr<InputLayout> createInputLayout(const std::vector<InputElementDesc>& elements,
                                               const ShaderBytecode& vertexShader, std::string& error) {
    struct Resolved {
        const InputElementDesc* element;
        std::uint32_t offset;
    };
    std::vector<Resolved> resolved;
    std::uint32_t slotEnd[vertexBufferSlots] = {};
    for (const InputElementDesc& e : elements) {
        const FormatInfo* info = formatInfo(e.format);
        // This check runs before any GL object exists, so nothing needs deleting on this return.
        if (e.inputSlot >= vertexBufferSlots || !info || info->compressed()) {
            error = "input element " + e.semanticName + " has an unusable format or slot";
            return nullptr;
        }
        // Appended elements start where the previous element of the same slot ended: two appended
        // 12-byte elements in slot 0 get offsets 0 and 12. An explicit offset also moves the
        // slot's end, so the next appended element follows it.
        std::uint32_t offset = e.alignedByteOffset == appendAlignedElement ? slotEnd[e.inputSlot] : e.alignedByteOffset;
        slotEnd[e.inputSlot] = offset + info->bytesPerElement();
        resolved.push_back({&e, offset});
    }
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    std::uint32_t usedSlots = 0;
    std::vector<InputLayout::Attribute> attributes;
    // Elements the shader does not read never reach the array; a shader input with no element
    // fails the whole call.
    for (const SignatureElement& input : vertexShader.reflection.inputs) {
        const Resolved* match = nullptr;
        for (const Resolved& r : resolved) {
            // Name and index are joined before normalising, so "texcoord" with index 1 compares as
            // "TEXCOORD1".
            if (normaliseSemantic(r.element->semanticName + std::to_string(r.element->semanticIndex)) == input.semantic) {
                match = &r;
                break;
            }
        }
        if (!match) {
            glDeleteVertexArrays(1, &vao);
            error = "the vertex shader's input " + input.semantic + " is not in the layout";
            return nullptr;
        }
        const InputElementDesc& e = *match->element;
        const FormatInfo* info = formatInfo(e.format);
        InputLayout::Attribute attribute;
        attribute.location = input.location;
        attribute.slot = e.inputSlot;
        attribute.offset = match->offset;
        // A format that reports no components is read as four. A BGRA transfer format passes
        // GL_BGRA as the size, which GL accepts for four-component BGRA attributes.
        attribute.size = info->components ? info->components : 4;
        if (info->gl.transferFormat == GL_BGRA) attribute.size = GL_BGRA;
        attribute.type = info->gl.transferType;
        attribute.integer = info->kind() == FormatKind::UInt || info->kind() == FormatKind::SInt;
        attribute.normalised = info->kind() == FormatKind::UNorm || info->kind() == FormatKind::SNorm;
        setUpAttribute(vao, attribute);
        attributes.push_back(attribute);
        // The divisor belongs to the slot, so each attribute in a slot sets it again to its
        // element's rate; per-vertex elements use 0.
        glVertexArrayBindingDivisor(
            vao, e.inputSlot, e.inputSlotClass == InputClassification::PerInstance ? e.instanceDataStepRate : 0);
        // Slot 2 sets bit value 4.
        usedSlots |= 1u << e.inputSlot;
    }
    TAVRO_GL_CHECK("CreateInputLayout");
    return std::make_shared<InputLayout>(vao, usedSlots, std::move(attributes));
}

}  // namespace tavro::gfx
