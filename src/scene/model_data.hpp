#pragma once
// What the engine takes from a model file, and nothing more: the meshes' vertex streams and
// triangles, their bones, the node tree as a flat list (each node after its parent), each
// material's diffuse texture path and the node animations. The model reader (in its own
// process) fills it from what Assimp read; the engine builds the object from it. It holds no
// pointers into Assimp's scene and never needs recursion to walk, so a deep tree or a damaged
// file cannot reach the engine's process through it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.hpp"

namespace tavro {

inline constexpr std::uint32_t modelTexcoordSets = 8;  // AI_MAX_NUMBER_OF_TEXTURECOORDS
inline constexpr std::uint32_t modelColourSets = 8;    // AI_MAX_NUMBER_OF_COLOR_SETS
inline constexpr std::uint32_t noParentNode = 0xFFFFFFFFu;

struct ModelBoneData {
    std::string name;
    std::array<float, 16> offset{};  // Assimp's order: row by row, acting on column vectors
    std::vector<std::uint32_t> vertices;  // one per weight, each below the mesh's vertex count
    std::vector<float> weights;
};

struct ModelMeshData {
    std::uint32_t vertexCount = 0;
    std::uint32_t material = 0;
    // Each stream is empty or holds vertexCount values.
    std::vector<math::Float3> positions, normals, tangents, bitangents;
    std::array<std::vector<math::Float2>, modelTexcoordSets> texcoords;
    std::array<std::vector<math::Float4>, modelColourSets> colours;
    // Three per triangle, each below vertexCount.
    std::vector<std::uint32_t> indices;
    std::vector<ModelBoneData> bones;
};

struct ModelNodeData {
    std::string name;
    std::array<float, 16> transform{};  // Assimp's order, as the bone offsets
    std::uint32_t parent = noParentNode;  // below this node's index; only the first node has none
    std::vector<std::uint32_t> meshes;    // each below the model's mesh count
};

struct ModelKeyData {
    float time = 0;
    math::Float4 value;  // x, y, z (and w for a rotation)
};

struct ModelChannelData {
    std::string nodeName;
    std::array<std::vector<ModelKeyData>, 3> keys;  // position, rotation, scale
};

struct ModelAnimationData {
    std::string name;
    double duration = 0;
    double ticksPerSecond = 0;
    std::vector<ModelChannelData> channels;
};

struct ModelData {
    std::vector<ModelMeshData> meshes;
    std::vector<ModelNodeData> nodes;  // depth first, the root first
    std::vector<std::string> diffuseTextures;  // per material; empty when it names none
    std::vector<ModelAnimationData> animations;
    bool firstAnimationMovesMeshes = false;  // the first animation has mesh channels
};

}  // namespace tavro
