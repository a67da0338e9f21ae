/*
 * Runs the scene part of a camera pass. `submitVisibleObjects` gathers the sectors in view and
 * tests each object there by camera mask, exclusion and world box. It then traverses each
 * remaining object's limb tree with one reused `LimbTraversal` that fills the first and second
 * draw lists. `drawRenderLists` sorts each list by key, draws every entry and finishes the list.
 * Both add their timings and counts to the engine state, and the lists themselves persist in a
 * function-static `RenderLists`.
 */
#include "render/scene_submission.hpp"

#include <algorithm>

#include "core/engine_state.hpp"
#include "core/prefetch.hpp"
#include "math/matrix.hpp"
#include "platform/clock.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/world_sectors.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

// The traversal's frustum callback takes an untyped context, which here is the `Camera` set as
// `frustumContext`.
bool limbInFrustum(const void* camera, const math::Float3& min, const math::Float3& max) {
    return boxInFrustum(*static_cast<const Camera*>(camera), min, max);
}

}  // namespace

RenderLists& renderLists() {
    static RenderLists lists;
    return lists;
}

void submitVisibleObjects(const Camera& camera, const math::Float4x4& viewProjection, RenderLists& lists) {
    EngineState& e = engineState();
    const std::int64_t start = platform::performanceCounter();
    gatherVisibleSectors(camera, lists.visibleSectors);

    LimbTraversal pass;
    pass.cameraId = camera.id;
    pass.viewProjection = viewProjection;
    pass.firstList = &lists.first;
    pass.secondList = &lists.second;
    // Camera ids share 32 bits: ids 1 and 33 both test bit 1.
    const std::uint32_t cameraBit = 1u << (camera.id % 32);
    for (Sector* sector : lists.visibleSectors) {
        const std::vector<Object*>& objects = sector->objects;
        const std::size_t count = objects.size();
        for (std::size_t i = 0; i < count; ++i) {
            Object* object = objects[i];
            // Objects lie wherever they were allocated: asked for ahead, in two steps (an
            // object's limb is found through the object), the misses of the next ones
            // overlap this one's work.
            if (i + 4 < count) core::prefetchWhole(*objects[i + 4]);
            if (i + 2 < count && objects[i + 2]->rootLimb) core::prefetchWhole(*objects[i + 2]->rootLimb);
            // Excluded or masked objects are skipped before they count as tested.
            if (object->excluded || !(object->cameraMask & cameraBit)) continue;
            const math::Float4x4& world = object->transform().getWorldMatrix();
            math::Float3 worldMin, worldMax;
            // The local box is turned into a world box through the object's world matrix.
            math::transformBox(object->boundingBoxMin, object->boundingBoxMax, world, worldMin, worldMax);
            ++e.objectsTested;
            if (!boxInFrustum(camera, worldMin, worldMax)) {
                ++e.objectsCulled;
                continue;
            }
            // An object without a root limb counts as tested and passed but submits nothing.
            if (!object->rootLimb) continue;
            // A single limb's box is the object's box, which has just passed the same test.
            const bool manyLimbs = object->flatLimbs.size() > 1;
            // Both fields are set for every object because `pass` is reused across objects.
            pass.frustum = manyLimbs ? limbInFrustum : nullptr;
            pass.frustumContext = manyLimbs ? &camera : nullptr;
            object->traverse(pass);
        }
    }
    e.submissionTicks += platform::ticksSince(start);
}

void drawRenderLists(RenderLists& lists, const math::Float4x4& viewProjection,
                     std::span<const gfx::SerialId> targetTextures) {
    EngineState& e = engineState();
    const auto byKey = [](const DrawListEntry& a, const DrawListEntry& b) { return a.key < b.key; };
    for (DrawList* list : {&lists.first, &lists.second}) {
        const std::int64_t start = platform::performanceCounter();
        // Sorting time is counted apart from drawing, in `drawListTicks`.
        std::sort(list->begin(), list->end(), byKey);
        e.drawListTicks += platform::ticksSince(start);
        for (const DrawListEntry& entry : *list) {
            ++e.drawCallCount;
            // A mesh's draw returns how many instances it drew.
            e.drawnInstanceCount += entry.mesh->draw(viewProjection, targetTextures);
        }
        finishDrawList(*list);
    }
}

}  // namespace tavro
