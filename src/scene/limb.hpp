#pragma once
// One node of an object's tree: its own placement, the meshes it shows and the technique
// passes they are drawn with. A limb's world matrix is its transform, times its animation
// matrix, times its parent limb's accumulated matrix, times the object's world matrix; the
// render traversal (limb_traversal.cpp) computes it again when one of those changed, and
// queues the meshes every frame.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/matrix.hpp"
#include "math/vector.hpp"
#include "scene/entity3d.hpp"
#include "scene/matrix_or_identity.hpp"

namespace tavro {

class Mesh;
class Image;
class ShaderTechnique;
class Limb;

// What the animation system attaches to a limb. The traversal only asks whether the limb
// needs evaluating this frame.
struct AnimationState {
    bool playing = false;
    bool refreshOnce = false;
};
// Evaluates a limb's animation into its animation matrix (and bone offsets). None is
// installed until the animation system exists.
using AnimationEvaluator = void (*)(Limb& limb, AnimationState& state);
void setAnimationEvaluator(AnimationEvaluator evaluator);
AnimationEvaluator animationEvaluator();

// A mesh a traversal met first in the frame, with the sort key of the limb that showed it.
struct DrawListEntry {
    std::uint64_t key = 0;
    Mesh* mesh = nullptr;
    bool operator==(const DrawListEntry&) const = default;
};
using DrawList = std::vector<DrawListEntry>;

// Whether a world-space box may be seen; null means everything is.
using FrustumTest = bool (*)(const void* context, const math::Float3& min, const math::Float3& max);

// What one camera's traversal of an object gives every limb. The draw lists are the
// camera's, kept between frames so that filling them allocates nothing once they have
// grown: each mesh enters one of them (sort mode 0 the first, 1 and 2 the second) the
// first time a limb shows it in the frame.
struct LimbTraversal {
    std::uint32_t cameraId = 0;  // selects bit cameraId % 32 of the camera masks
    math::Float4x4 objectWorld;
    math::Float4x4 viewProjection;
    bool alternateVisibility = false;  // limbs' alternateVisible decides instead of the masks
    DrawList* firstList = nullptr;
    DrawList* secondList = nullptr;
    math::Float3* boxMin = nullptr;  // the object's world box, widened by each drawn limb
    math::Float3* boxMax = nullptr;
    // The box in the object's own space around every limb with meshes, drawn or not.
    math::Float3 objectBoxMin, objectBoxMax;
    FrustumTest frustum = nullptr;
    const void* frustumContext = nullptr;
};

// After the listed meshes are drawn: their flags cleared for the next frame and the list
// emptied (its capacity kept).
void finishDrawList(DrawList& list);

// One mesh of a limb. Its queued instances point at the limb's world matrix, which only
// the traversal writes, so it stays put until the mesh is drawn in the same camera pass.
struct MeshSlot {
    explicit MeshSlot(std::shared_ptr<Mesh> shown) : mesh(std::move(shown)) {}
    std::shared_ptr<Mesh> mesh;
};

// A value the host gives a limb for its shaders, with what it refers to kept alive.
struct LimbRenderParameter {
    float value = 0;
    std::shared_ptr<void> reference;
};

constexpr std::size_t limbRenderParameterCount = 2;

// What few limbs have, in one block made at first use: every object has a limb, most have
// no other, and most of those never get any of this.
struct LimbExtras {
    // Per mesh of the limb's model, the offset matrix of this limb as a bone of it.
    std::vector<math::Float4x4> boneOffsets;
    std::array<LimbRenderParameter, limbRenderParameterCount> renderParameters;
    // The name the object finds the limb by, once a renaming made it differ from the shown one.
    std::string nameFoundBy;
    bool renamed = false;
};

// Draw orders of a limb's meshes: 0 opaque, 1 back to front, 2 as queued with the second
// list.
constexpr std::uint32_t maxSortMode = 2;
constexpr std::uint32_t allCameras = 0xFFFFFFFF;

class Limb : public Entity3D, public std::enable_shared_from_this<Limb> {
    // Only copyTree makes a limb without a slot; it fills in every member.
    struct CopyTag {};

  public:
    // Identity matrices, one slot showing `mesh`, the mesh's box, `technique` as pass 0.
    Limb(std::shared_ptr<Mesh> mesh, std::shared_ptr<ShaderTechnique> technique, std::string limbName);
    // A limb without mesh slots (a node of an imported model); its box is (0,0,0)-(0,0,0).
    Limb(std::shared_ptr<ShaderTechnique> technique, std::string limbName);
    // Another slot showing `mesh`; the limb's box grows by the mesh's.
    void addMeshSlot(std::shared_ptr<Mesh> mesh);
    explicit Limb(CopyTag);
    ~Limb() override;

    // The limb above, or for the root the object whose tree holds it; none once detached.
    Entity3D* movedBy() const override;
    // Whether anything is glued to one of the limbs below.
    bool followedThroughMovedParts() const override;

    // A copy of this limb and its descendants. With `copyMeshes`, each slot gets a clone of
    // its mesh (with the source mesh's textures, buffers and passes, `defaultTexture` for
    // what the clone starts with); otherwise the meshes are shared.
    std::shared_ptr<Limb> copyTree(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const;

    // Takes this limb and its descendants apart: children lists and parent links cleared.
    void detachTree();

    // The union of the slots' mesh boxes in mesh space; without meshes an empty box
    // (min FLT_MAX, max -FLT_MAX). False when there are no meshes.
    bool meshBox(math::Float3& min, math::Float3& max) const;

    // Pass 0 replaced and the rest dropped, on the limb and each of its meshes.
    void setTechnique(const std::shared_ptr<ShaderTechnique>& technique);
    // Pass `pass` replaced, or appended when it is the next one (fatal beyond that), on
    // the limb and each of its meshes. The same technique already there changes nothing.
    void setTechniquePass(std::uint32_t pass, const std::shared_ptr<ShaderTechnique>& technique);

    // u and v of every texture coordinate of every vertex multiplied by (u, v).
    void scaleTexcoords(float u, float v);

    // Children first, then the limb's own meshes.
    void calculateSmoothNormals();

    // A new name to show; the object goes on finding the limb by the name it had when it
    // was added.
    void rename(std::string newName);

    // Empty until offsets are set.
    const std::vector<math::Float4x4>& boneOffsets() const;
    std::vector<math::Float4x4>& editBoneOffsets() { return extras().boneOffsets; }
    // Unset (0, no reference) until written.
    const LimbRenderParameter& renderParameter(std::size_t index) const;
    LimbRenderParameter& renderParameter(std::size_t index) { return extras().renderParameters[index]; }

    // First what the traversal reads of every limb in every frame, then what it writes, so
    // that a still limb costs few cache lines.
    AnimationState* animationState = nullptr;
    std::vector<std::shared_ptr<Limb>> children;
    std::vector<MeshSlot> meshSlots;
    std::vector<std::shared_ptr<ShaderTechnique>> techniques;
    std::uint32_t sortMode = 0;
    std::uint32_t cameraMask = allCameras;
    std::int32_t excluded = 0;
    std::int32_t alternateVisible = 1;
    MatrixOrIdentity animationMatrix;

  private:
    // Whether accumulatedMatrix and worldMatrix hold what the inputs give: false until the
    // first traversal, and again whenever the tree changes shape (Object::rebuildFlatLimbs).
    bool matricesCurrent_ = false;
    // Whether accumulatedMatrix is the identity, found when it is computed.
    bool accumulatedIsIdentity_ = true;
    // Whether Object::findLimb finds this limb by its name: the first limb the object got
    // with that name, while it stays in the tree.
    bool holdsName_ = false;

  public:
    std::int32_t flatIndex = -1;
    // The object whose tree holds the limb (set with flatIndex), none while detached.
    Entity3D* ownerObject = nullptr;
    math::Float4x4 worldMatrix;
    math::Float3 boundingBoxMin, boundingBoxMax;
    float boundingRadius = 0;
    math::Float4x4 accumulatedMatrix;
    std::shared_ptr<Limb> parentLimb;
    std::string name = "Unnamed Limb";

  private:
    std::unique_ptr<LimbExtras> extras_;
    // This limb alone, without children, as copyTree copies each.
    std::shared_ptr<Limb> copyOne(bool copyMeshes, const std::shared_ptr<Image>& defaultTexture) const;
    LimbExtras& extras();
    const std::string& nameFoundBy() const { return extras_ && extras_->renamed ? extras_->nameFoundBy : name; }

    friend class Object;
    // The two halves of one camera's render traversal of this limb, from Object::traverse
    // (limb_traversal.cpp), which walks the tree with a stack of its own so that no depth
    // of tree can exhaust the call stack. First, before the children: the matrices.
    // `parentAccumulated` is the parent limb's accumulated matrix, identity for the root;
    // `parentMoved`: it or the object's world matrix may differ from the last traversal's,
    // so this limb's matrices are computed again. Returns whether they were, which the
    // children take as their `parentMoved`.
    bool placeForTraversal(LimbTraversal& pass, const math::Float4x4& parentAccumulated, bool parentMoved);
    // Then, after the children: the boxes, visibility and the queued meshes.
    void queueForTraversal(LimbTraversal& pass);
};

// Visits `from` and every limb below it, each before its children and the children in
// their order, with a stack of its own rather than the call stack: trees may be tens of
// thousands of limbs deep.
template <class Visit>
void forEachLimbBelow(Limb& from, Visit visit) {
    std::vector<Limb*> pending{&from};
    while (!pending.empty()) {
        Limb* limb = pending.back();
        pending.pop_back();
        visit(*limb);
        for (auto it = limb->children.rbegin(); it != limb->children.rend(); ++it) pending.push_back(it->get());
    }
}

// Radius of the sphere around a box's centre that holds the box.
float boxRadius(const math::Float3& min, const math::Float3& max);

}  // namespace tavro
