#pragma once
// Placement of everything in 3D (cameras, objects, limbs): position, Euler angles in
// degrees or an accumulated free rotation, scale, a baked pivot and an optional glue
// parent. Derived matrices and directions are rebuilt lazily through dirty flags.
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
    using RebuildCallback = void (*)(void* context, Transform* transform);

    Transform(const math::Float3& position, const math::Float3& angle, const math::Float3& scale, Entity3D* owner);
    virtual ~Transform() = default;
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
    // Glue to a parent entity, or unglue with null. Gluing into a cycle is fatal.
    void setParent(std::shared_ptr<Entity3D> parent, const char* functionName);

    const math::Float4x4& getRotationMatrix();
    // The local matrix with pivot, times the parent's world matrix while glued.
    const math::Float4x4& getWorldMatrix();
    // A direction of the entity's own orientation after refreshing the caches.
    math::Float3 direction(Direction which);

    const math::Float3& position() const { return position_; }
    const math::Float3& angle() const { return angle_; }
    const math::Float3& scale() const { return scale_; }
    const std::shared_ptr<Entity3D>& parent() const { return parent_; }
    Entity3D* owner() const { return owner_; }
    bool freeRotation() const { return freeRotation_; }
    bool localDirty() const { return localDirty_; }
    bool anyDirty() const { return scaleDirty_ || rotationDirty_ || translationDirty_ || localDirty_; }

    void setRebuildCallback(RebuildCallback callback, void* context) {
        rebuildCallback_ = callback;
        rebuildContext_ = context;
    }
    void* rebuildContext() const { return rebuildContext_; }

  private:
    void refreshRotation();
    void refreshScale();
    void refreshTranslation();
    void rebuildLocal();
    void recomputeDirections();

    math::Float4x4 localMatrix_;
    math::Float4x4 scaleMatrix_;
    math::Float4x4 rotationMatrix_;
    math::Float4x4 freeRotationMatrix_;
    math::Float4x4 translationMatrix_;
    math::Float4x4 pivotMatrix_;
    math::Float4x4 localPivotMatrix_;
    math::Float4x4 worldMatrix_;
    math::Float4 forward_, up_, right_, lookatPoint_;
    math::Float3 position_, angle_, scale_;
    Entity3D* owner_;
    std::shared_ptr<Entity3D> parent_;
    bool scaleDirty_ = true, rotationDirty_ = true, translationDirty_ = true, localDirty_ = true;
    bool freeRotation_ = false;
    RebuildCallback rebuildCallback_ = nullptr;
    void* rebuildContext_ = nullptr;
};

// Rotation about one axis by an angle in radians, in the engine's row-vector form.
math::Float4x4 axisRotation(LocalAxis axis, float radians);

}  // namespace tavro
