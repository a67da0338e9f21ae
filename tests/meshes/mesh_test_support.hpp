#pragma once
// Meshes built and read through the host's commands, the layouts the tests use, and
// the helpers to read dialogs and fatal errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_array.hpp"
#include "support/fatal_pattern.hpp"
#include "core/registries.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/vertex_layout.hpp"
#include "host/commands/mesh_commands.hpp"
#include "math/command_calls.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/format.hpp"
#include "scene/mesh.hpp"
#include "support/engine_session.hpp"

// Dialog records compare and print as a whole (found by argument-dependent lookup).
namespace tavro::platform {
inline bool operator==(const DialogRecord& a, const DialogRecord& b) {
    return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}
inline void PrintTo(const DialogRecord& r, std::ostream* os) {
    *os << "[" << dialogIconName(r.icon) << "] " << r.caption << ": " << r.text;
}
}  // namespace tavro::platform

namespace tavro::testing {

using U = std::uint32_t;

inline Mesh& meshOf(U handle) { return core::registries().meshes.resolve(handle, "test"); }

// The shorter forms, through the table as the host calls them.
inline U createMesh(U vertices, U indices) { return call<U>("TAVRO CREATE MESH[", "DDD", vertices, indices); }
inline U createMesh(U vertices, U indices, U layout) {
    return call<U>("TAVRO CREATE MESH[", "DDDD", vertices, indices, layout);
}
inline U semanticOffset(U mesh, const char* name) {
    return call<U>("TAVRO GET MESH VERTEXDATA SEMANTIC OFFSET[", "DDS", mesh, name);
}

// A finalised layout of (semantic, format) elements, index 0 each, registered for the host.
struct Element {
    const char* semantic;
    std::uint32_t format;
};
inline U makeLayout(std::initializer_list<Element> elements) {
    auto layout = std::make_shared<VertexLayout>();
    for (const Element& e : elements) layout->addElement(e.semantic, 0, e.format);
    layout->finalise();
    return core::registries().vertexLayouts.add(std::move(layout));
}
constexpr U float2 = gfx::dxgi::R32G32_Float, float3 = gfx::dxgi::R32G32B32_Float;

// Through the SET and GET FLOAT commands of a locked mesh.
inline void writeFloats(U mesh, U vertex, U offset, std::initializer_list<float> values) {
    for (float v : values) {
        host::tavroSetMeshVertexDataFloat(mesh, vertex, offset, v);
        offset += 4;
    }
}
inline math::Float3 readFloat3(U mesh, U vertex, U offset) {
    return {asFloat(host::tavroGetMeshVertexDataFloat(mesh, vertex, offset)),
            asFloat(host::tavroGetMeshVertexDataFloat(mesh, vertex, offset + 4)),
            asFloat(host::tavroGetMeshVertexDataFloat(mesh, vertex, offset + 8))};
}
inline void writeIndices(U mesh, const std::vector<U>& indices) {
    for (U i = 0; i < indices.size(); ++i) host::tavroSetMeshIndexData(mesh, i, indices[i]);
}

inline std::vector<platform::DialogRecord> dialogsSince(std::size_t first) {
    const auto& all = platform::shownDialogs();
    return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}




}  // namespace tavro::testing
