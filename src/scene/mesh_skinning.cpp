// CPU skinning: bone matrices of a mesh gathered once per pose, then every vertex written
// through the mesh's lock. The scratch lists grow to the largest mesh and object seen and
// are reused, so posing allocates nothing from frame to frame.
#include "scene/mesh_skinning.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/engine_state.hpp"
#include "gpu/vertex_layout.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/mesh_skin.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

std::vector<math::Float4x4>& boneMatrices() {
    static auto& matrices = *new std::vector<math::Float4x4>();
    return matrices;
}

struct NotedMesh {
    Mesh* mesh;
    Limb* limb;
};

std::vector<NotedMesh>& notedMeshes() {
    static auto& noted = *new std::vector<NotedMesh>();
    return noted;
}

bool finiteBox(const math::Float3& min, const math::Float3& max) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(min[axis]) || !std::isfinite(max[axis])) return false;
    }
    return true;
}

void widen(math::Float3& min, math::Float3& max, const math::Float3& byMin, const math::Float3& byMax) {
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] = std::min(min[axis], byMin[axis]);
        max[axis] = std::max(max[axis], byMax[axis]);
    }
}

}  // namespace

bool skinMesh(Mesh& mesh, const Object& object, std::uint32_t t, const Limb* meshLimb) {
    if (!mesh.skinned || !mesh.skin || mesh.isNull) return false;
    MeshSkin& skin = *mesh.skin;
    if (skin.skinnedOnce && skin.lastSkinned == t) return false;
    // A lock the host holds stays the host's: the pose waits for the next frame.
    if (mesh.vertexDataLocked()) return false;
    const std::uint32_t positionOffset = mesh.semanticOffset("POSITION", 0);
    if (positionOffset == VertexLayout::noSuchElement) return false;

    // A bone naming a limb the object no longer has, or lacking an offset for this mesh,
    // counts as not moved from where the bind pose put it.
    std::vector<math::Float4x4>& bones = boneMatrices();
    bones.resize(skin.boneLimbs.size());
    for (std::size_t b = 0; b < skin.boneLimbs.size(); ++b) {
        const std::uint32_t flat = skin.boneLimbs[b];
        if (flat >= object.flatLimbs.size()) {
            bones[b] = math::identityMatrix();
            continue;
        }
        const Limb& bone = *object.flatLimbs[flat];
        bones[b] = skin.boneTableSlot < bone.boneOffsets().size()
                       ? bone.boneOffsets()[skin.boneTableSlot] * bone.accumulatedMatrix
                       : bone.accumulatedMatrix;
    }

    if (meshLimb && !math::isIdentity(meshLimb->accumulatedMatrix)) {
        const math::Float4x4 toMeshSpace = math::inverse(meshLimb->accumulatedMatrix);
        for (math::Float4x4& bone : bones) bone = bone * toMeshSpace;
    }
    if (!mesh.lockVertexData()) return false;
    const std::size_t vertices =
        std::min({std::size_t(mesh.vertexCount()), skin.bindPositions.size(), skin.influences.size()});
    for (std::size_t v = 0; v < vertices; ++v) {
        const math::Float3& bind = skin.bindPositions[v];
        const BoneInfluence& influence = skin.influences[v];
        // A vertex no bone holds stays where it was bound.
        math::Float3 posed = influence.count == 0 ? bind : math::Float3{};
        const std::uint32_t count = std::min<std::uint32_t>(influence.count, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t bone = influence.bones[i];
            if (bone >= bones.size()) continue;
            const math::Float4x4& m = bones[bone];
            const float w = influence.weights[i];
            posed.x += w * (bind.x * m(0, 0) + bind.y * m(1, 0) + bind.z * m(2, 0) + m(3, 0));
            posed.y += w * (bind.x * m(0, 1) + bind.y * m(1, 1) + bind.z * m(2, 1) + m(3, 1));
            posed.z += w * (bind.x * m(0, 2) + bind.y * m(1, 2) + bind.z * m(2, 2) + m(3, 2));
        }
        mesh.setVertexData(static_cast<std::uint32_t>(v), positionOffset, &posed, sizeof posed);
    }
    mesh.unlockVertexData();
    skin.lastSkinned = t;
    skin.skinnedOnce = true;
    return true;
}

void noteSkinnedMesh(Mesh& mesh, Limb& limb) { notedMeshes().push_back({&mesh, &limb}); }

void skinNotedMeshes(const Object& object, LimbTraversal& pass) {
    std::vector<NotedMesh>& noted = notedMeshes();
    const std::uint32_t t = engineState().currentTick;
    for (const NotedMesh& entry : noted) {
        Limb& limb = *entry.limb;
        // Only limbs of this object: its bones are the ones that pose the mesh.
        const auto flat = static_cast<std::size_t>(limb.flatIndex);
        if (limb.flatIndex < 0 || flat >= object.flatLimbs.size() || object.flatLimbs[flat] != &limb) continue;
        skinMesh(*entry.mesh, object, t, &limb);
        const MeshBounds& bounds = entry.mesh->bounds;
        math::Float3 min, max;
        math::transformBox(bounds.min, bounds.max, limb.accumulatedMatrix, min, max);
        if (finiteBox(min, max)) widen(pass.objectBoxMin, pass.objectBoxMax, min, max);
        math::transformBox(bounds.min, bounds.max, limb.worldMatrix, min, max);
        if (!finiteBox(min, max)) continue;
        widen(limb.boundingBoxMin, limb.boundingBoxMax, min, max);
        if (pass.boxMin && pass.boxMax) widen(*pass.boxMin, *pass.boxMax, min, max);
    }
    noted.clear();
}

}  // namespace tavro
