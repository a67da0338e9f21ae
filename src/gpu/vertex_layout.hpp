#pragma once
// How the bytes of one vertex are laid out: an ordered list of elements (semantic name,
// semantic index, DXGI format) packed one after another without padding. Meshes size and
// address vertex data through it; techniques turn its element list into GPU input layouts.
// A layout accepts elements until it is finalised, then stays fixed for good.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/handles.hpp"

namespace tavro {

class VertexLayoutVertex;

// AlignedByteOffset of an element placed right after the previous one of its slot.
inline constexpr std::uint32_t appendAlignedElement = 0xFFFFFFFF;
inline constexpr std::uint32_t inputSlotCount = 16;

enum class InputClassification : std::uint32_t { PerVertexData = 0, PerInstanceData = 1 };

// One element as the GPU layer's input-layout creation takes it.
struct InputElementDesc {
    const char* semanticName;  // owned by the layout
    std::uint32_t semanticIndex;
    std::uint32_t format;  // DXGI number
    std::uint32_t inputSlot;
    std::uint32_t alignedByteOffset;  // 0 for the first element of a slot, else appendAlignedElement
    InputClassification inputSlotClass;
    std::uint32_t instanceDataStepRate;
};

// Where an element sits inside one vertex.
struct ElementInfo {
    std::uint32_t offset;
    std::uint32_t size;
};

class VertexLayout : public core::HandleOwner {
  public:
    using Vertex = VertexLayoutVertex;

    // Offset answer for a semantic the layout lacks.
    static constexpr std::uint32_t noSuchElement = 0xFFFFFFFF;

    VertexLayout() = default;
    // Element descriptions point into the layout's own name storage.
    VertexLayout(const VertexLayout&) = delete;
    VertexLayout& operator=(const VertexLayout&) = delete;

    // Appends a per-vertex element in slot 0; ignored once the layout is final. An unknown
    // format is fatal (util::SizeofDXFormat).
    void addElement(std::string_view semanticName, std::uint32_t semanticIndex, std::uint32_t format);
    // Appends an element of any input slot (0..15), per vertex or per instance.
    void addElement(std::string_view semanticName, std::uint32_t semanticIndex, std::uint32_t format,
                    std::uint32_t inputSlot, InputClassification classification, std::uint32_t stepRate);

    // Fixes the size; the layout accepts no more elements afterwards. Finalising again
    // recomputes the same size.
    void finalise();
    bool isFinal() const { return finalBuffer_ != nullptr; }

    // Bytes per vertex; 0 until finalised.
    std::uint32_t vertexSize() const { return vertexSize_; }
    std::span<const InputElementDesc> elements() const { return elements_; }
    std::span<const ElementInfo> elementInfo() const { return elementInfo_; }
    std::uint32_t elementCount() const { return static_cast<std::uint32_t>(elements_.size()); }
    bool slotUsed(std::uint32_t slot) const { return slot < inputSlotCount && slotUsed_[slot]; }

    // Offset of the first element added with (name, index), or noSuchElement.
    std::uint32_t findOffset(std::string_view semanticName, std::uint32_t semanticIndex) const;

    // The shared layout for a legacy flexible-vertex-format code (taken as 16 bits), built
    // and finalised on first use and kept until clearFVFCache. Unsupported bits show a
    // warning box once, when the layout is built.
    static std::shared_ptr<VertexLayout> fromFVF(std::uint32_t fvf);
    static void clearFVFCache();

    // The engine's per-instance layout: INSTANCEWORLD 0..3 then INSTANCEWVP 0..3, each four
    // floats, per-instance data in slot 1 with step rate 1; finalised.
    static std::shared_ptr<VertexLayout> createInstanceLayout();

  private:
    struct SemanticKey {
        std::string name;
        std::uint32_t index;
    };
    // Lets lookups by a borrowed name avoid building a string.
    struct SemanticLess {
        using is_transparent = void;
        using View = std::pair<std::string_view, std::uint32_t>;
        static View view(const SemanticKey& k) { return {k.name, k.index}; }
        static View view(const View& v) { return v; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return view(a) < view(b); }
    };

    std::uint32_t vertexSize_ = 0;
    std::unique_ptr<std::uint8_t[]> finalBuffer_;
    std::vector<InputElementDesc> elements_;
    std::vector<ElementInfo> elementInfo_;
    std::map<SemanticKey, std::uint32_t, SemanticLess> semanticOffsets_;
    bool slotUsed_[inputSlotCount] = {};
    std::deque<std::string> names_;  // deque: growth never moves the strings elements point at
};

// Legacy flexible-vertex-format bits the layout builder understands.
namespace fvf {
inline constexpr std::uint32_t xyz = 0x002;
inline constexpr std::uint32_t normal = 0x010;
inline constexpr std::uint32_t diffuse = 0x040;
inline constexpr std::uint32_t unsupported = 0xF0AD;
inline constexpr std::uint32_t defaultLayout = 0x152;  // XYZ | NORMAL | DIFFUSE | TEX1
}  // namespace fvf

inline constexpr const char* fvfWarningCaption = "VertexLayout::CreateFromFVF";
extern const char* const fvfWarningText;

}  // namespace tavro
