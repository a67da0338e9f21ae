#pragma once
// The scene part of a camera pass: the objects in the sectors the camera sees, tested by
// their boxes, their limb trees traversed into two draw lists, and the lists drawn in key
// order, each mesh with all its instances.
#include <span>
#include <vector>

#include "math/matrix.hpp"
#include "platform/gfx/serial_id.hpp"
#include "scene/limb.hpp"

namespace tavro {

class Camera;
struct Sector;

// Kept from pass to pass so that refilling them allocates nothing once they have grown.
struct RenderLists {
    std::vector<Sector*> visibleSectors;
    DrawList first;   // meshes of limbs in sort mode 0
    DrawList second;  // sort modes 1 and 2, drawn after the first
};
RenderLists& renderLists();

// Gathers the visible sectors, tests each object there that the camera may see (camera
// mask, exclusion) by its box through its world matrix, and traverses the limb trees of
// those inside the view. Counts tested and culled objects in the engine's statistics.
void submitVisibleObjects(const Camera& camera, const math::Float4x4& viewProjection, RenderLists& lists);

// Sorts both lists by key, draws them in order (one statistic draw call per listed mesh)
// and empties them. `targetTextures` are the camera's outputs, which no mesh may sample.
void drawRenderLists(RenderLists& lists, const math::Float4x4& viewProjection,
                     std::span<const gfx::SerialId> targetTextures);

}  // namespace tavro
