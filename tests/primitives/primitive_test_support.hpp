/*
 * Builds primitive shapes into registered meshes and reads them back the way the host's commands
 * see them. A shape becomes a handle through the mesh registry, and a layout handle becomes
 * PrimitiveOptions that carry the resolved layout. Each reader looks up its element offsets by
 * semantic name first, then locks the vertex or index data once, reads element by element, and
 * unlocks before returning.
 */
#pragma once
// Shapes registered as meshes and read back through the host's lock commands, whole
// vertices at a time.
#include "meshes/mesh_test_support.hpp"

#include <cmath>
#include <functional>

#include "scene/primitive_shapes.hpp"

namespace tavro::testing {

// The handle returned here is what every host command below takes, so a mesh must be registered
// before it can be read back.
inline U registered(std::shared_ptr<Mesh> mesh) { return core::registries().meshes.add(std::move(mesh)); }

inline PrimitiveOptions withLayout(U layout) {
    PrimitiveOptions options;
    options.layout = core::registries().vertexLayouts.resolveShared(layout, "test");
    return options;
}

// These are format codes for makeLayout: COLOR as four bytes and OVERLAPSTATE as one 32-bit
// unsigned integer.
constexpr U colourBytes = gfx::dxgi::R8G8B8A8_UNorm, uint1 = gfx::dxgi::R32_UInt;

// Every element a shape fills, and OVERLAPSTATE.
inline U fullLayout() {
    // With this layout, readVertices finds an offset for each of its seven semantics.
    return makeLayout({{"POSITION", float3},
                       {"COLOR", colourBytes},
                       {"TEXCOORD", float2},
                       {"NORMAL", float3},
                       {"TANGENT", float3},
                       {"BINORMAL", float3},
                       {"OVERLAPSTATE", uint1}});
}

// colour and overlap start at zero, and the vector members start as their own types construct
// them.
struct ReadVertex {
    math::Float3 position;
    U colour = 0;
    math::Float2 uv;
    math::Float3 normal, tangent, binormal;
    U overlap = 0;
};

// The second float lies 4 bytes after the first. It is read without locking, so it must be called
// between a vertex lock and its unlock.
inline math::Float2 readFloat2(U mesh, U vertex, U offset) {
    return {asFloat(host::tavroGetMeshVertexDataFloat(mesh, vertex, offset)),
            asFloat(host::tavroGetMeshVertexDataFloat(mesh, vertex, offset + 4))};
}

// Every vertex of a mesh in the full layout, through one vertex lock.
inline std::vector<ReadVertex> readVertices(U mesh) {
    // All offsets are found before the lock, so no semantic lookup runs while the data is locked.
    const auto offset = [&](const char* name) { return semanticOffset(mesh, name); };
    const U position = offset("POSITION"), colour = offset("COLOR"), uv = offset("TEXCOORD"), normal = offset("NORMAL"),
            tangent = offset("TANGENT"), binormal = offset("BINORMAL"), overlap = offset("OVERLAPSTATE");
    std::vector<ReadVertex> vertices(host::tavroGetMeshVertexCount(mesh));
    host::tavroLockMeshVertexData(mesh);
    for (U v = 0; v < vertices.size(); ++v) {
        ReadVertex& r = vertices[v];
        r.position = readFloat3(mesh, v, position);
        r.colour = host::tavroGetMeshVertexDataDword(mesh, v, colour);
        r.uv = readFloat2(mesh, v, uv);
        r.normal = readFloat3(mesh, v, normal);
        r.tangent = readFloat3(mesh, v, tangent);
        r.binormal = readFloat3(mesh, v, binormal);
        r.overlap = host::tavroGetMeshVertexDataDword(mesh, v, overlap);
    }
    host::tavroUnlockMeshVertexData(mesh);
    return vertices;
}

inline std::vector<U> readIndices(U mesh) {
    std::vector<U> indices(host::tavroGetMeshIndexCount(mesh));
    host::tavroLockMeshIndexData(mesh);
    // Indices are read one command at a time within a single index lock.
    for (U i = 0; i < indices.size(); ++i) indices[i] = host::tavroGetMeshIndexData(mesh, i);
    host::tavroUnlockMeshIndexData(mesh);
    return indices;
}

// The overlap marks alone, for layouts of POSITION and OVERLAPSTATE.
inline std::vector<U> readOverlapStates(U mesh) {
    const U overlap = semanticOffset(mesh, "OVERLAPSTATE");
    std::vector<U> states(host::tavroGetMeshVertexCount(mesh));
    host::tavroLockMeshVertexData(mesh);
    for (U v = 0; v < states.size(); ++v) states[v] = host::tavroGetMeshVertexDataDword(mesh, v, overlap);
    host::tavroUnlockMeshVertexData(mesh);
    return states;
}

using ShapeMaker = std::function<std::shared_ptr<Mesh>(const PrimitiveOptions&)>;

}  // namespace tavro::testing

// Vectors print as (x, y, z) in failure messages.
namespace tavro::math {
// Google Test finds these PrintTo overloads through argument-dependent lookup in the vectors' own
// namespace.
inline void PrintTo(const Float3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Float2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace tavro::math
