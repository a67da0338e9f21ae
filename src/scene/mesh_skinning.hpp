#pragma once
// Skinned meshes posed on the CPU. Each vertex moves to the weighted sum of its bind
// position carried by each of its bones: bind × the bone limb's offset for this mesh ×
// the bone limb's accumulated matrix. Normals keep their bind values.
#include <cstdint>

namespace tavro {

class Mesh;
class Limb;
class Object;
struct LimbTraversal;

// Poses `mesh` from its skin with the bones of `object`, once per engine time `t`: the
// positions go through the mesh's vertex lock, whose unlock sends them to the GPU and
// recomputes the mesh's box. False when nothing was written (no skin, posed at `t`
// already, or the host holds the vertices locked).
bool skinMesh(Mesh& mesh, const Object& object, std::uint32_t t);

// The traversal met a skinned mesh, shown by `limb`, for the first time in the frame.
void noteSkinnedMesh(Mesh& mesh, Limb& limb);
// After `object`'s tree is traversed: the noted meshes posed at the engine's current time
// and the traversal's boxes (the object's own, its world box, the limb's) widened with the
// boxes they have now. The list is emptied, its memory kept for the next object.
void skinNotedMeshes(const Object& object, LimbTraversal& pass);

}  // namespace tavro
