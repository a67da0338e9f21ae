#pragma once
// The base of everything placed in 3D: cameras, objects and limbs. Each owns one Transform.
#include "core/handles.hpp"
#include "scene/transform.hpp"

namespace tavro {

class Entity3D : public core::HandleOwner {
  public:
    Entity3D() : transform_({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, this) {}
    Entity3D(const Entity3D& other) : core::HandleOwner(other), transform_({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, this) {
        transform_ = other.transform_;
    }
    Entity3D& operator=(const Entity3D&) = delete;
    virtual ~Entity3D() = default;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Called when the entity gains (true) or loses (false) its glue parent; objects keep the
    // list of glued objects with it.
    virtual void glueChanged(bool /*glued*/) {}

    // Besides its glue parent, the entity whose motion moves this one: for a limb the limb
    // above it, or for a root limb its object; none for the rest.
    virtual Entity3D* movedBy() const { return nullptr; }
    // Whether entities that move with this one (its limbs, the limbs below a limb) have
    // anything glued to them: only then can a glue reach this entity through them.
    virtual bool followedThroughMovedParts() const { return false; }

  private:
    Transform transform_;
};

}  // namespace tavro
