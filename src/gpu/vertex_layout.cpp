/*
 * Builds VertexLayout objects: elements are appended with their byte offsets packed end to end,
 * and finalise then fixes the vertex size and locks the layout. Two factories produce ready-made
 * layouts. fromFVF translates a legacy flexible-vertex-format code into elements and shares one
 * finalised layout per code through a process-wide cache. createInstanceLayout returns a fresh
 * per-instance matrix layout on every call. The cache lives until clearFVFCache empties it.
 */
#include "gpu/vertex_layout.hpp"

#include "gpu/dxgi_format_size.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {

const char* const fvfWarningText =
    "Could not process all members of the provided FVF value.\r\n"
    "Supported flags are:\r\n"
    "\t- FVF_XYZ\r\n\t- FVF_NORMAL\r\n\t- FVF_DIFFUSE\r\n"
    "\t- FVF_TEX0\r\n\t- FVF_TEX1\r\n\t- FVF_TEX2\r\n\t- FVF_TEX3\r\n"
    "\t- FVF_TEX4\r\n\t- FVF_TEX5\r\n\t- FVF_TEX6\r\n\t- FVF_TEX7\r\n\r\n"
    "The vertex layout has been created to use the discernable flags but the end result may not be as expected.";

namespace {

constexpr auto float3 = static_cast<std::uint32_t>(gfx::dxgi::R32G32B32_Float);
constexpr auto float2 = static_cast<std::uint32_t>(gfx::dxgi::R32G32_Float);
constexpr auto float4 = static_cast<std::uint32_t>(gfx::dxgi::R32G32B32A32_Float);
constexpr auto colourBytes = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);

std::map<std::uint16_t, std::shared_ptr<VertexLayout>>& fvfCache() {
    static std::map<std::uint16_t, std::shared_ptr<VertexLayout>> cache;
    return cache;
}

}  // namespace

void VertexLayout::addElement(std::string_view semanticName, std::uint32_t semanticIndex, std::uint32_t format) {
    addElement(semanticName, semanticIndex, format, 0, InputClassification::PerVertexData, 0);
}

void VertexLayout::addElement(std::string_view semanticName, std::uint32_t semanticIndex, std::uint32_t format,
                              std::uint32_t inputSlot, InputClassification classification, std::uint32_t stepRate) {
    if (isFinal()) return;
    // Out-of-range slots are clamped rather than rejected, so a slot of 20 becomes slot 15.
    if (inputSlot >= inputSlotCount) inputSlot = inputSlotCount - 1;

    const std::string& name = names_.emplace_back(semanticName);
    const std::uint32_t size = util::SizeofDXFormat(format) / 8;

    // Only the first element of each slot gets byte offset 0; later elements of that slot ask the
    // GPU to append after the previous one. This works because slotUsed_ is set only after the
    // description is built.
    elements_.push_back(InputElementDesc{name.c_str(), semanticIndex, format, inputSlot,
                                         slotUsed_[inputSlot] ? appendAlignedElement : 0u, classification,
                                         stepRate});

    // Offsets run through all elements in order regardless of slot. For example, elements of 12
    // and 4 bytes get offsets 0 and 12, and finalise then gives 16.
    const std::uint32_t offset = elementInfo_.empty() ? 0 : elementInfo_.back().offset + elementInfo_.back().size;
    elementInfo_.push_back(ElementInfo{offset, size});

    // A repeated (name, index) keeps the offset of its first element.
    semanticOffsets_.try_emplace(SemanticKey{name, semanticIndex}, offset);
    slotUsed_[inputSlot] = true;
}

void VertexLayout::finalise() {
    vertexSize_ = elementInfo_.empty() ? 0 : elementInfo_.back().offset + elementInfo_.back().size;
    // Non-null even for an empty layout: its presence is what marks the layout final.
    finalBuffer_ = std::make_unique<std::uint8_t[]>(vertexSize_ == 0 ? 1 : vertexSize_);
}

std::uint32_t VertexLayout::findOffset(std::string_view semanticName, std::uint32_t semanticIndex) const {
    auto it = semanticOffsets_.find(SemanticLess::View{semanticName, semanticIndex});
    return it == semanticOffsets_.end() ? noSuchElement : it->second;
}

std::shared_ptr<VertexLayout> VertexLayout::fromFVF(std::uint32_t fvfCode) {
    // Only the low 16 bits are kept, so codes that differ only above them share one cached layout.
    const auto code = static_cast<std::uint16_t>(fvfCode);
    auto& cache = fvfCache();
    // A cached layout comes back unchanged, so the warning box appears only on the call that
    // builds it.
    if (auto it = cache.find(code); it != cache.end()) return it->second;

    auto layout = std::make_shared<VertexLayout>();
    // fvf::defaultLayout (0x152) yields POSITION, NORMAL, COLOR and TEXCOORD0. Its TEX bits 0x100
    // match only mask 0x100, since 0x152 & 0x300 is 0x100. It shares no bit with fvf::unsupported,
    // so no warning is shown.
    if (code & fvf::xyz) layout->addElement("POSITION", 0, float3);
    if (code & fvf::normal) layout->addElement("NORMAL", 0, float3);
    if (code & fvf::diffuse) layout->addElement("COLOR", 0, colourBytes);
    // Texture-coordinate sets are tested as bit masks of the count field, not as a count:
    // a field of 2 gives TEXCOORD1 alone, 3 gives sets 0..2. Existing programs pick their
    // codes by this rule, so it stays.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t mask = (i + 1) * 0x100;
        if ((code & mask) == mask) layout->addElement("TEXCOORD", i, float2);
    }
    layout->finalise();

    if (code & fvf::unsupported) {
        platform::showMessageBox(fvfWarningText, fvfWarningCaption, platform::DialogIcon::Warning);
    }
    cache.emplace(code, layout);
    return layout;
}

// Layouts already handed out stay alive through their shared pointers. The next fromFVF builds a
// new one and may warn again.
void VertexLayout::clearFVFCache() { fvfCache().clear(); }

std::shared_ptr<VertexLayout> VertexLayout::createInstanceLayout() {
    auto layout = std::make_shared<VertexLayout>();
    // The order is INSTANCEWORLD rows 0..3, then INSTANCEWVP rows 0..3, at packed offsets. Only
    // the first of them gets byte offset 0 in slot 1.
    for (const char* name : {"INSTANCEWORLD", "INSTANCEWVP"}) {
        for (std::uint32_t row = 0; row < 4; ++row) {
            layout->addElement(name, row, float4, 1, InputClassification::PerInstanceData, 1);
        }
    }
    layout->finalise();
    return layout;
}

}  // namespace tavro
