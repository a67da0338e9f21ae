// The render traversal of a limb tree for one camera: world matrices from the transforms
// (kept from the frame before while nothing they come from changed), visibility by
// exclusion, camera mask and frustum, a sort key per limb, and each visible mesh's instance
// queued with the matrix it is drawn at.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/fatal_error.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/shader_technique.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/mesh_skinning.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

constexpr std::uint64_t maxDepth = 16777215;  // 24 bits
constexpr int missingTechniqueExitCode = 4;

bool finite(const math::Float3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Depth of the limb's origin in 24 bits: 0 at the near plane, 16777215 at the far one.
std::uint64_t depthKey(const math::Float4x4& world, const math::Float4x4& viewProjection) {
    const float x = world(3, 0), y = world(3, 1), z = world(3, 2);
    const float clipZ = x * viewProjection(0, 2) + y * viewProjection(1, 2) + z * viewProjection(2, 2) + viewProjection(3, 2);
    const float clipW = x * viewProjection(0, 3) + y * viewProjection(1, 3) + z * viewProjection(2, 3) + viewProjection(3, 3);
    float depth = clipZ / clipW;
    if (!(depth > 0.0f)) depth = 0.0f;  // also a NaN from a point on the eye plane
    if (depth > 1.0f) depth = 1.0f;
    return static_cast<std::uint64_t>(depth * static_cast<float>(maxDepth));
}

// Technique id above the rasterizer state's id: instances of one technique sort together,
// and within it those sharing a rasterizer state.
std::uint64_t stateKey(const ShaderTechnique* technique) {
    if (!technique) return 0;
    const std::uint32_t rasterizer = technique->rasterizerState ? technique->rasterizerState->id : 0;
    return (std::uint64_t{technique->id} << 16) | rasterizer;
}

// A limb of the walk whose children are being traversed.
struct TraversalFrame {
    Limb* limb;
    std::size_t nextChild;
    bool moved;
};

}  // namespace

void finishDrawList(DrawList& list) {
    for (const DrawListEntry& entry : list) entry.mesh->drawnThisFrame = false;
    list.clear();
}

bool Limb::placeForTraversal(LimbTraversal& pass, const math::Float4x4& parentAccumulated, bool parentMoved) {
    // The lists and slots are allocations of their own: asked for at once, their misses overlap.
    __builtin_prefetch(children.data());
    __builtin_prefetch(techniques.data());
    __builtin_prefetch(meshSlots.data());
    bool moved = parentMoved || !matricesCurrent_;
    if (animationState && (animationState->playing || animationState->refreshOnce)) {
        if (AnimationEvaluator evaluate = animationEvaluator()) {
            evaluate(*this, *animationState);
            moved = true;
        }
    }
    // Both changes are taken every time, so that none is left over for a later frame.
    moved |= transform().takeWorldChange();
    moved |= animationMatrix.takeChange();
    if (moved) {
        const math::Float4x4& local = transform().getWorldMatrix();
        // Most roots sit where their object is: the products would only copy the object's
        // matrix (turning its negative zeros positive).
        if (&parentAccumulated == &identityConstant && !animationMatrix.assigned() && math::isIdentity(local)) {
            accumulatedMatrix = identityConstant;
            worldMatrix = pass.objectWorld;
            accumulatedIsIdentity_ = true;
        } else {
            accumulatedMatrix = local * animationMatrix.value() * parentAccumulated;
            worldMatrix = accumulatedMatrix * pass.objectWorld;
            accumulatedIsIdentity_ = math::isIdentity(accumulatedMatrix);
        }
        matricesCurrent_ = true;
    }
    for (const auto& child : children) __builtin_prefetch(&child->animationState);
    return moved;
}

void Limb::queueForTraversal(LimbTraversal& pass) {
    math::Float3 localMin, localMax;
    const bool hasMeshes = meshBox(localMin, localMax);
    // The object's own box covers every limb that has meshes, drawn now or not, so that a
    // limb hidden or outside the view this frame is still found when it comes into view.
    if (hasMeshes) {
        math::Float3 objectMin = localMin, objectMax = localMax;
        if (!accumulatedIsIdentity_) math::transformBox(localMin, localMax, accumulatedMatrix, objectMin, objectMax);
        if (finite(objectMin) && finite(objectMax)) {
            for (int axis = 0; axis < 3; ++axis) {
                pass.objectBoxMin[axis] = std::min(pass.objectBoxMin[axis], objectMin[axis]);
                pass.objectBoxMax[axis] = std::max(pass.objectBoxMax[axis], objectMax[axis]);
            }
        }
    }

    if (excluded) return;
    const bool visible = pass.alternateVisibility ? alternateVisible != 0 : ((cameraMask >> (pass.cameraId % 32)) & 1u) != 0;
    if (!visible || !hasMeshes) return;

    math::Float3 worldMin, worldMax;
    math::transformBox(localMin, localMax, worldMatrix, worldMin, worldMax);
    if (pass.frustum && !pass.frustum(pass.frustumContext, worldMin, worldMax)) return;

    if (techniques.empty()) {
        core::reportFatalError("The limb '" + name +
                                   "' does not have any shader technique set.\r\nThis is a necessity in order to "
                                   "render the limb.",
                               missingTechniqueExitCode);
    }

    const std::uint64_t depth = depthKey(worldMatrix, pass.viewProjection);
    const std::uint64_t state = stateKey(techniques.front().get());
    const std::uint64_t key = sortMode == 1 ? ((maxDepth - depth) << 32) | state : (state << 32) | depth;

    DrawList* list = sortMode == 0 ? pass.firstList : pass.secondList;
    for (const auto& slot : meshSlots) {
        Mesh* mesh = slot.mesh.get();
        if (!mesh) continue;
        mesh->queueInstance(key, &worldMatrix);
        if (mesh->drawnThisFrame) continue;
        if (mesh->skinned) noteSkinnedMesh(*mesh, *this);
        if (list) list->push_back({key, mesh});
        for (std::uint32_t p = 0; p < techniques.size(); ++p) {
            if (p == 0) mesh->setTechnique(techniques[0]);
            else mesh->setTechniquePass(p, techniques[p]);
        }
        mesh->drawnThisFrame = true;
    }

    if (finite(worldMin) && finite(worldMax)) {
        boundingBoxMin = worldMin;
        boundingBoxMax = worldMax;
        if (pass.boxMin && pass.boxMax) {
            for (int axis = 0; axis < 3; ++axis) {
                (*pass.boxMin)[axis] = std::min((*pass.boxMin)[axis], worldMin[axis]);
                (*pass.boxMax)[axis] = std::max((*pass.boxMax)[axis], worldMax[axis]);
            }
        }
    }
}

void Object::traverse(LimbTraversal& pass) {
    worldBoxMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    worldBoxMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (!rootLimb || excluded) return;
    if (!pass.alternateVisibility && ((cameraMask >> (pass.cameraId % 32)) & 1u) == 0) return;
    __builtin_prefetch(&rootLimb->animationState);
    bool moved = transform().takeWorldChange();
    moved |= rootMatrix.takeChange();
    const math::Float4x4& world = transform().getWorldMatrix();
    pass.objectWorld = !rootMatrix.assigned() || math::isIdentity(rootMatrix) ? world : rootMatrix.value() * world;
    pass.boxMin = &worldBoxMin;
    pass.boxMax = &worldBoxMax;
    pass.objectBoxMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    pass.objectBoxMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    Limb& root = *rootLimb;
    const bool rootMoved = root.placeForTraversal(pass, identityConstant, moved);
    if (root.children.empty()) {
        root.queueForTraversal(pass);
    } else {
        // Depth first as a recursion would go: each limb placed before its children, its
        // meshes queued after theirs. The stack keeps its room from object to object.
        static auto& stack = *new std::vector<TraversalFrame>();
        stack.clear();
        stack.push_back({&root, 0, rootMoved});
        while (!stack.empty()) {
            TraversalFrame& top = stack.back();
            if (top.nextChild < top.limb->children.size()) {
                Limb& child = *top.limb->children[top.nextChild++];
                const bool childMoved = child.placeForTraversal(pass, top.limb->accumulatedMatrix, top.moved);
                stack.push_back({&child, 0, childMoved});  // `top` is not used past this
            } else {
                top.limb->queueForTraversal(pass);
                stack.pop_back();
            }
        }
    }
    // Bones may come after the limb showing their mesh, so skinning waits for the whole tree.
    skinNotedMeshes(*this, pass);
    // The next frame's culling tests the box of the limbs as they are now (animated, moved).
    if (pass.objectBoxMin.x <= pass.objectBoxMax.x) {
        boundingBoxMin = pass.objectBoxMin;
        boundingBoxMax = pass.objectBoxMax;
    }
}

}  // namespace tavro
