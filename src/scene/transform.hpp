#pragma once
// Placement of everything in 3D (cameras, objects, limbs): position, Euler angles in
// degrees or an accumulated free rotation, scale, a baked pivot and an optional glue
// parent. Derived matrices are rebuilt lazily through dirty flags. Every object and limb
// has one, so only what a still, unpivoted, unglued transform needs is kept inline; the
// pivot and the glue live in a block made when first fixed or glued.
// Row vectors (v x M), left-handed, translation in row 3.
#include <cstdint>
#include <memory>

#include "math/matrix.hpp"
#include "math/vector.hpp"

namespace tavro {

class Entity3D;

enum class LocalAxis { X, Y, Z };
enum class Direction { Forward, Up, Right };

// Bits of FixPivot.
namespace pivotPart {
constexpr std::uint32_t Scale = 1, Rotation = 2, Position = 4;
}

class Transform {
  public:
    // Told the entity whose transform changed.
    using ChangeCallback = void (*)(Entity3D& owner);

    Transform(const math::Float3& position, const math::Float3& angle, const math::Float3& scale, Entity3D* owner);
    ~Transform();
    // Copies every member but the owner (clones keep their own owner).
    Transform& operator=(const Transform& other);
    Transform(const Transform&) = delete;

    void setPosition(float x, float y, float z);
    void setRotation(float x, float y, float z);
    void setScale(float x, float y, float z);
    void applyRotation(float dx, float dy, float dz);
    void moveAlong(Direction direction, float amount);
    void rotateLocal(LocalAxis axis, float degrees);
    void copyOrientation(Transform& source);
    void lookAt(float x, float y, float z);
    void fixPivot(std::uint32_t parts);
    // Glue to a parent entity, or unglue with null. Gluing into a cycle is fatal, also one
    // that closes through the limbs of an object (an object glued to a limb that moves with
    // it).
    void setParent(std::shared_ptr<Entity3D> parent, const char* functionName);
    // How many entities are glued to this one.
    std::uint32_t gluedChildren() const { return attachments_ ? attachments_->gluedChildren : 0; }

    const math::Float4x4& getRotationMatrix();
    // The local matrix with pivot, times the parent's world matrix while glued. A glued
    // transform keeps the product until any transform changes, and works it out up its
    // chain without recursion: each link of a chain is multiplied once after a change, so
    // a whole glued chain costs its length, not its length squared.
    const math::Float4x4& getWorldMatrix();
    // A direction of the entity's own orientation after refreshing the caches.
    math::Float3 direction(Direction which);
    // Whether the world matrix may differ from what it was when this was last asked: after
    // a rebuild of the local matrix, a glue change or a copy, and always while glued (the
    // parent may have moved). Lets the limb traversal keep the matrices of still limbs.
    bool takeWorldChange();

    const math::Float3& position() const { return position_; }
    const math::Float3& angle() const { return angle_; }
    const math::Float3& scale() const { return scale_; }
    const std::shared_ptr<Entity3D>& parent() const { return attachments_ ? attachments_->parent : noParent_; }
    Entity3D* owner() const { return owner_; }
    bool freeRotation() const { return freeRotation_; }
    bool localDirty() const { return localDirty_; }
    // A dirty rotation always leaves the local matrix dirty too, so this flag alone tells.
    bool anyDirty() const { return localDirty_; }

    void setChangeCallback(ChangeCallback callback) { changeCallback_ = callback; }

  private:
    // What only a pivoted or glued transform needs.
    struct Attachments {
        math::Float4x4 pivot;  // applied after scale, rotation and translation
        math::Float4x4 world;  // the local matrix times the parent's world, while glued
        std::shared_ptr<Entity3D> parent;
        // The placement change count `world` was worked out at (0: never).
        std::uint64_t worldCount = 0;
        // Entities glued to this one: while there are none, gluing this entity cannot close a
        // cycle, and no chain needs walking.
        std::uint32_t gluedChildren = 0;
    };
    Attachments& attachments();
    // One entity fewer glued to `parent`.
    static void releaseChild(Entity3D& parent);

    // The world matrix of a transform whose chain above is current: glued, the product
    // with the parent's; otherwise the local matrix.
    const math::Float4x4& currentWorld() const;
    void refreshRotation();
    void rebuildLocal();
    // `positionOnly`: the change moved the entity without turning, scaling or re-pivoting it,
    // so the next rebuild may keep the rotation rows of the local matrix.
    void markLocalDirty(bool positionOnly = false);
    // Whether rows 0 to 2 of the local matrix come out the same for `position` as for the
    // position of the last full rebuild.
    bool rotationRowsHoldFor(const math::Float3& position) const;

    static const std::shared_ptr<Entity3D> noParent_;

    // Of the Euler angles, or in free mode the accumulated rotation itself. Its rows are the
    // entity's right, up and forward directions.
    math::Float4x4 rotationMatrix_;
    math::Float3 position_, angle_, scale_;
    // Bits, in the room the floats leave before the pointers: every object and limb has a
    // transform, and these bytes kept whole would cost eight more.
    bool rotationDirty_ : 1 = true;
    bool localDirty_ : 1 = true;
    bool worldChanged_ : 1 = true;
    bool freeRotation_ : 1 = false;
    // Set while every change since the last rebuild was a move.
    bool onlyPositionDirty_ : 1 = false;
    // Rows 0 to 2 of the local matrix take the position only through products of zeros with
    // it, which depend on nothing but its signs while it is finite: the signs of the last
    // full rebuild's position (bits 0 to 2), and bit 3 when that position was finite.
    std::uint8_t rebuiltPositionSigns_ = 0;
    Entity3D* owner_;
    ChangeCallback changeCallback_ = nullptr;
    // Last, next to the members of the entity that holds the transform, what reading a still
    // transform's world matrix touches. The local matrix is scale, rotation, translation and
    // pivot: the world matrix while unglued.
    math::Float4x4 localMatrix_;
    std::unique_ptr<Attachments> attachments_;
};

// Rotation about one axis by an angle in radians, in the engine's row-vector form.
math::Float4x4 axisRotation(LocalAxis axis, float radians);

}  // namespace tavro
