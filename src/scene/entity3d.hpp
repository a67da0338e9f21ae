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

  private:
    Transform transform_;
};

}  // namespace tavro
