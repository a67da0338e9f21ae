#pragma once
// A placed tree of limbs. The object's transform places the whole tree; every change of
// its local matrix queues the object once in the engine-wide moved list (the sector system
// re-files moved objects), and objects glued to a parent are listed while they are glued,
// since their world matrix changes whenever the parent's does.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "math/matrix.hpp"
#include "math/vector.hpp"
#include "scene/entity3d.hpp"
#include "scene/limb.hpp"
#include "scene/limb_list.hpp"

namespace tavro {

class Animation;
class Image;
class Mesh;
class ShaderTechnique;
struct Sector;
class Object;

// Filing in the world's sector grid, installed by the grid when it is built: an object is
// filed when it is made and leaves its sector when it is destroyed.
struct ObjectFiling {
    void (*place)(Object&) = nullptr;
    void (*remove)(Object&) = nullptr;
};
void setObjectFiling(ObjectFiling filing);

class Object;

struct ObjectLists {
    // Objects whose placement changed since the list was last taken; each once.
    std::vector<Object*> movedObjects;
    // Objects with a glue parent; each once, in no set order: an object leaving the list
    // gives its place to the last one, so that leaving costs the same however long it is.
    std::vector<Object*> gluedObjects;
};
ObjectLists& objectLists();
// Empties the moved list and clears its objects' flags.
void clearMovedObjects();

constexpr int objectErrorExitCode = 4;

// What an object keeps of animation. Most objects never get one, so this is made with the
// first.
struct ObjectAnimations {
    std::vector<std::shared_ptr<Animation>> animations;
    std::shared_ptr<Animation> currentAnimation;
    // Every animation whose channel states the limbs point at, kept alive while they do.
    std::vector<std::shared_ptr<Animation>> animationsInUse;
};

class Object : public Entity3D {
  public:
    // A root limb "Root" with one slot showing `mesh`, drawn with the engine's default
    // technique; the object's box is the mesh's. Not registered: the caller does that.
    // A null mesh is fatal.
    static std::shared_ptr<Object> create(std::shared_ptr<Mesh> mesh);

    Object();
    ~Object() override;

    // An object around a limb tree built elsewhere (a model file's nodes): names and the
    // flat list made, the box the union of the limbs' boxes placed by their animation
    // matrices, filed. Not registered.
    static std::shared_ptr<Object> createWithTree(std::shared_ptr<Limb> root);

    // A copy whose limbs show the same meshes.
    std::shared_ptr<Object> instance() const;
    // A copy whose limbs show clones of the meshes (with their textures, buffers and passes).
    std::shared_ptr<Object> clone(const std::shared_ptr<Image>& defaultTexture) const;

    void glueChanged(bool glued) override;
    // Whether anything is glued to one of the object's limbs.
    bool followedThroughMovedParts() const override;

    // Whether `limb` is in this object's tree.
    bool owns(const Limb* limb) const;
    // The limb of that name (the first added with it, by the name it was added with), or
    // null.
    std::shared_ptr<Limb> findLimb(const std::string& name) const;
    // A new limb under `parent` (null: the root). A parent of another tree is fatal.
    std::shared_ptr<Limb> addLimb(const std::shared_ptr<Limb>& parent, std::shared_ptr<Mesh> mesh,
                                  std::shared_ptr<ShaderTechnique> technique, std::string name);
    // Takes `limb` and its descendants out of the tree; the root leaves an empty object.
    // Returns the handles of the limbs taken out.
    std::vector<std::uint32_t> removeLimb(Limb& limb);
    // Takes the whole tree apart (deletion): links, names and the flat list cleared.
    // Returns the handles of the limbs that were in it.
    std::vector<std::uint32_t> detachTree();

    // flatLimbs: the tree depth first, each limb before its children; flatIndex set. Called
    // after every change of the tree's shape, so it also has the limbs' matrices computed
    // afresh by the next traversal.
    void rebuildFlatLimbs();

    // One camera's traversal of the tree; `pass.objectWorld` and the box pointers are
    // filled in here. The visible world box of the frame ends up in worldBox*.
    void traverse(LimbTraversal& pass);

    // Made when first asked for.
    ObjectAnimations& animation();
    // The object's, or while it has none an empty one shared by every such object.
    const ObjectAnimations& animationOrNone() const;

    // First what the traversal reads and writes of every object in every frame.
    std::shared_ptr<Limb> rootLimb;
    // Applied before the transform's world matrix; the identity unless one is assigned.
    MatrixOrIdentity rootMatrix;
    std::uint32_t cameraMask = allCameras;
    std::int32_t excluded = 0;
    math::Float3 worldBoxMin, worldBoxMax;
    bool inMovedObjects = false;
    bool catchAllSector = false;
    // Where the object stands in the moved list (while inMovedObjects), the glued list
    // (notListed while it has no glue parent) and its sector's list, so that it leaves each
    // without a search.
    static constexpr std::uint32_t notListed = ~0u;
    std::uint32_t placeInMoved = notListed;
    std::uint32_t placeInGlued = notListed;
    std::uint32_t placeInSector = notListed;
    math::Float3 boundingBoxMin, boundingBoxMax;
    float boundingRadius = 0;
    // The sector whose list holds the object, and the one it moves to at its next update.
    // The grid owns both.
    Sector* sector = nullptr;
    Sector* pendingSector = nullptr;
    LimbList flatLimbs;

  private:
    std::unique_ptr<ObjectAnimations> animation_;
    // Past this many limbs, names are found through an index rather than a walk: a tree
    // built limb by limb would otherwise cost the square of its size.
    static constexpr std::size_t limbsFoundByWalk = 32;
    // Each name to the limb that holds it, made at the first search of a large tree and
    // dropped whenever limbs lose their names.
    mutable std::unique_ptr<std::unordered_map<std::string, Limb*>> limbsByName_;

    Limb* findNameHolder(const std::string& name) const;
    std::shared_ptr<Object> copy(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const;
    static void transformChanged(Entity3D& owner);
};

}  // namespace tavro
