// The vertex layout and vertex commands. The per-value-kind access commands live in
// vertex_access_commands.cpp; this list holds both, layouts first.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/vertex.hpp"
#include "gpu/vertex_layout.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/vertex_access_commands.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"

namespace tavro::host {

// The registry holds the new empty layout under shared ownership, and the handle it returns is
// what every other layout command resolves; elements are then added with ADD VERTEX LAYOUT
// ELEMENT.
std::uint32_t tavroCreateVertexLayout() { return registries().vertexLayouts.add(std::make_shared<VertexLayout>()); }

// The command's own name is passed along so that a bad handle is reported under this command.
void tavroDeleteVertexLayout(std::uint32_t layout) { core::deleteEntry(registries().vertexLayouts, layout, __func__); }

// Returns 1 or 0 because the table declares an integer result ("DD"), not a bool.
std::int32_t tavroVertexLayoutExists(std::uint32_t layout) { return registries().vertexLayouts.contains(layout) ? 1 : 0; }

void tavroAddVertexLayoutElement(std::uint32_t layout, const char* semanticName, std::uint32_t semanticIndex,
                                 std::uint32_t format) {
    registries().vertexLayouts.resolve(layout, __func__).addElement(textOrEmpty(semanticName), semanticIndex, format);
}
// The three-parameter overload fixes semantic index 0, so a name given alone means index 0 of that
// semantic.
void tavroAddVertexLayoutElement(std::uint32_t layout, const char* semanticName, std::uint32_t format) {
    registries().vertexLayouts.resolve(layout, __func__).addElement(textOrEmpty(semanticName), 0, format);
}

void tavroFinalizeVertexLayout(std::uint32_t layout) { registries().vertexLayouts.resolve(layout, __func__).finalise(); }

std::uint32_t tavroGetVertexLayoutSize(std::uint32_t layout) {
    return registries().vertexLayouts.resolve(layout, __func__).vertexSize();
}

std::uint32_t tavroGetVertexLayoutNumElements(std::uint32_t layout) {
    return registries().vertexLayouts.resolve(layout, __func__).elementCount();
}

std::uint32_t tavroGetVertexLayoutElementOffset(std::uint32_t layout, const char* semanticName,
                                                std::uint32_t semanticIndex) {
    return registries().vertexLayouts.resolve(layout, __func__).findOffset(textOrEmpty(semanticName), semanticIndex);
}

// The cached layout is entered again each time: the host may have deleted its handle.
std::uint32_t tavroGetVertexLayoutByFVF(std::uint32_t fvfCode) {
    return registries().vertexLayouts.add(VertexLayout::fromFVF(fvfCode));
}

// Entered in the registry so that the handle resolves in later commands; 0 before TAVRO INIT.
std::uint32_t tavroGetDefaultVertexLayout() {
    const auto& layout = defaultPipeline().defaultVertexLayout;
    return registries().vertexLayouts.reRegistered(layout);
}

std::uint32_t tavroCreateVertex(std::uint32_t layout) {
    // The vertex is built from the layout's shared pointer rather than its handle, so deleting the
    // layout handle afterwards does not take the layout away from the vertex.
    auto owner = registries().vertexLayouts.resolveShared(layout, __func__);
    return registries().vertices.add(std::make_shared<VertexLayoutVertex>(std::move(owner)));
}

void tavroDeleteVertex(std::uint32_t vertex) { core::deleteEntry(registries().vertices, vertex, __func__); }

std::uint32_t tavroGetVertexSize(std::uint32_t vertex) { return registries().vertices.resolve(vertex, __func__).size(); }

// Writes the vertex's raw bytes to a host address passed as a 64-bit integer; the caller must
// provide at least GET VERTEX SIZE bytes there.
void tavroCopyVertexBufferData(std::uint32_t vertex, std::int64_t destination) {
    const VertexLayoutVertex& v = registries().vertices.resolve(vertex, __func__);
    // The address is checked before the empty-vertex return, so a bad address is reported even
    // when there is nothing to copy.
    checkAddress(destination, __func__);
    // Returning early on an empty vertex keeps memcpy from being handed a data pointer that an
    // empty buffer may leave null.
    if (v.size() == 0) return;
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(destination)), v.data(), v.size());
}

using AddElementIndexed = void(std::uint32_t, const char*, std::uint32_t, std::uint32_t);
using AddElement = void(std::uint32_t, const char*, std::uint32_t);

// The list is built once, by a lambda, into a function-local static, so the span returned stays
// valid for the life of the program. A name ending in "[" marks a command with a result, whose
// kind is the first letter of the signature. Both ADD VERTEX LAYOUT ELEMENT entries share one name
// and differ in their signatures ("DSDD" and "DSD"); the function type alias picks which C++
// overload each entry binds.
std::span<const CommandEntry> vertexLayoutCommands() {
    static const std::vector<CommandEntry> entries = [] {
        std::vector<CommandEntry> list = commandList(
            TAVRO_COMMAND("TAVRO CREATE VERTEX LAYOUT[", "D", tavroCreateVertexLayout),
            TAVRO_COMMAND("TAVRO DELETE VERTEX LAYOUT", "D", tavroDeleteVertexLayout),
            TAVRO_COMMAND("TAVRO VERTEX LAYOUT EXISTS[", "DD", tavroVertexLayoutExists),
            TAVRO_COMMAND_OVERLOAD("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSDD", tavroAddVertexLayoutElement,
                                   AddElementIndexed),
            TAVRO_COMMAND_OVERLOAD("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSD", tavroAddVertexLayoutElement, AddElement),
            TAVRO_COMMAND("TAVRO FINALIZE VERTEX LAYOUT", "D", tavroFinalizeVertexLayout),
            TAVRO_COMMAND("TAVRO GET VERTEX LAYOUT SIZE[", "DD", tavroGetVertexLayoutSize),
            TAVRO_COMMAND("TAVRO GET VERTEX LAYOUT NUM ELEMENTS[", "DD", tavroGetVertexLayoutNumElements),
            TAVRO_COMMAND_DEFAULTS("TAVRO GET VERTEX LAYOUT ELEMENT OFFSET[", "DDSD", tavroGetVertexLayoutElementOffset,
                                   (3, 2), 0u),
            TAVRO_COMMAND("TAVRO GET VERTEX LAYOUT BY FVF[", "DD", tavroGetVertexLayoutByFVF),
            TAVRO_COMMAND("TAVRO GET DEFAULT VERTEX LAYOUT[", "D", tavroGetDefaultVertexLayout),
            TAVRO_COMMAND("TAVRO CREATE VERTEX[", "DD", tavroCreateVertex),
            TAVRO_COMMAND("TAVRO DELETE VERTEX", "D", tavroDeleteVertex),
            TAVRO_COMMAND("TAVRO GET VERTEX SIZE[", "DD", tavroGetVertexSize),
            TAVRO_COMMAND("TAVRO COPY VERTEX BUFFER DATA", "DR", tavroCopyVertexBufferData));
        auto access = vertexAccessCommands();
        // The access entries are copied into this vector, so the returned span points only at this
        // static's own storage.
        list.insert(list.end(), access.begin(), access.end());
        return list;
    }();
    return entries;
}

}  // namespace tavro::host
