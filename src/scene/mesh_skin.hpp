#pragma once
// What a skinned mesh keeps to pose its vertices on the CPU: the bind-pose positions, up
// to four bone influences per vertex, and its bones as limbs of its object. A bone's
// offset matrix for this mesh is the limb's boneOffsets[boneTableSlot].
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.hpp"

namespace tavro {

struct BoneInfluence {
    std::array<float, 4> weights{};
    std::array<std::uint32_t, 4> bones{};  // indices into MeshSkin::boneLimbs
    std::uint32_t count = 0;
};
static_assert(sizeof(BoneInfluence) == 36);

struct MeshSkin {
    std::vector<math::Float3> bindPositions;
    std::vector<BoneInfluence> influences;  // one per vertex
    // Flat indices, in the mesh's object, of the limbs its bones name.
    std::vector<std::uint32_t> boneLimbs;
    std::vector<std::string> boneNames;
    // Which of a limb's boneOffsets belongs to this mesh (the model's mesh index).
    std::uint32_t boneTableSlot = 0;
    // The engine time of the last skinning; 0 before the first.
    std::uint32_t lastSkinned = 0;
    bool skinnedOnce = false;
};

}  // namespace tavro
