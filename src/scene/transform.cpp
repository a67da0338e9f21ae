#include "scene/transform.hpp"

#include <cmath>

#include "core/fatal_error.hpp"
#include "math/scalar.hpp"
#include "scene/entity3d.hpp"

namespace tavro {
namespace {

using math::Float3;
using math::Float4;
using math::Float4x4;

constexpr double fullTurn = 6.283185307179586;
constexpr double radiansToDegrees = 57.29577951308232;

// Angles in degrees as the Euler rotation: about X first, then Y, then Z.
Float4x4 eulerRotation(const Float3& degrees) {
    return axisRotation(LocalAxis::X, math::degreesToRadians(degrees.x)) *
           axisRotation(LocalAxis::Y, math::degreesToRadians(degrees.y)) *
           axisRotation(LocalAxis::Z, math::degreesToRadians(degrees.z));
}

double wrapTurn(double radians) {
    if (radians < 0) radians += fullTurn;
    if (radians >= fullTurn) radians -= fullTurn;
    return radians;
}

float degreesModulo360(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return static_cast<float>(d);
}

}  // namespace

Float4x4 axisRotation(LocalAxis axis, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Float4x4 m = math::identityMatrix();
    switch (axis) {
        case LocalAxis::X:
            m.setRow(1, {0, c, s, 0});
            m.setRow(2, {0, -s, c, 0});
            break;
        case LocalAxis::Y:
            m.setRow(0, {c, 0, -s, 0});
            m.setRow(2, {s, 0, c, 0});
            break;
        case LocalAxis::Z:
            m.setRow(0, {c, s, 0, 0});
            m.setRow(1, {-s, c, 0, 0});
            break;
    }
    return m;
}

Transform::Transform(const Float3& position, const Float3& angle, const Float3& scale, Entity3D* owner)
    : position_(position), angle_(angle), scale_(scale), owner_(owner) {
    rotationMatrix_ = eulerRotation(angle_);
    freeRotationMatrix_ = math::identityMatrix();
    recomputeDirections();
    pivotMatrix_ = math::identityMatrix();
    worldMatrix_ = math::identityMatrix();
    localMatrix_ = scaleMatrix_ = translationMatrix_ = localPivotMatrix_ = math::identityMatrix();
}

Transform& Transform::operator=(const Transform& other) {
    if (this == &other) return *this;
    Entity3D* keptOwner = owner_;
    localMatrix_ = other.localMatrix_;
    scaleMatrix_ = other.scaleMatrix_;
    rotationMatrix_ = other.rotationMatrix_;
    freeRotationMatrix_ = other.freeRotationMatrix_;
    translationMatrix_ = other.translationMatrix_;
    pivotMatrix_ = other.pivotMatrix_;
    localPivotMatrix_ = other.localPivotMatrix_;
    worldMatrix_ = other.worldMatrix_;
    forward_ = other.forward_;
    up_ = other.up_;
    right_ = other.right_;
    lookatPoint_ = other.lookatPoint_;
    position_ = other.position_;
    angle_ = other.angle_;
    scale_ = other.scale_;
    parent_ = other.parent_;
    scaleDirty_ = other.scaleDirty_;
    rotationDirty_ = other.rotationDirty_;
    translationDirty_ = other.translationDirty_;
    localDirty_ = other.localDirty_;
    freeRotation_ = other.freeRotation_;
    rebuildCallback_ = other.rebuildCallback_;
    rebuildContext_ = other.rebuildContext_;
    owner_ = keptOwner;
    return *this;
}

void Transform::recomputeDirections() {
    // Directions are the basis rows of the rotation (a point transform of a pure rotation).
    right_ = rotationMatrix_.row(0);
    up_ = rotationMatrix_.row(1);
    forward_ = rotationMatrix_.row(2);
    right_.w = up_.w = forward_.w = 1.0f;
    lookatPoint_ = {position_.x + forward_.x, position_.y + forward_.y, position_.z + forward_.z, forward_.w};
}

void Transform::refreshRotation() {
    if (!rotationDirty_) return;
    rotationMatrix_ = freeRotation_ ? freeRotationMatrix_ : eulerRotation(angle_);
    recomputeDirections();
    rotationDirty_ = false;
}

void Transform::refreshScale() {
    if (!scaleDirty_) return;
    scaleMatrix_ = math::scaling(scale_.x, scale_.y, scale_.z);
    scaleDirty_ = false;
}

void Transform::refreshTranslation() {
    if (!translationDirty_) return;
    translationMatrix_ = math::translation(position_.x, position_.y, position_.z);
    lookatPoint_ = {position_.x + forward_.x, position_.y + forward_.y, position_.z + forward_.z, forward_.w};
    translationDirty_ = false;
}

void Transform::rebuildLocal() {
    if (!localDirty_) return;
    refreshScale();
    refreshRotation();
    refreshTranslation();
    localMatrix_ = scaleMatrix_ * rotationMatrix_ * translationMatrix_;
    localPivotMatrix_ = localMatrix_ * pivotMatrix_;
    localDirty_ = false;
    if (rebuildCallback_) rebuildCallback_(rebuildContext_, this);
}

void Transform::setPosition(float x, float y, float z) {
    if (position_.x == x && position_.y == y && position_.z == z) return;
    position_ = {x, y, z};
    translationDirty_ = localDirty_ = true;
}

void Transform::setRotation(float x, float y, float z) {
    if (angle_.x == x && angle_.y == y && angle_.z == z) return;
    angle_ = {x, y, z};
    freeRotation_ = false;
    rotationDirty_ = localDirty_ = true;
}

void Transform::setScale(float x, float y, float z) {
    if (scale_.x == x && scale_.y == y && scale_.z == z) return;
    scale_ = {x, y, z};
    scaleDirty_ = localDirty_ = true;
}

void Transform::applyRotation(float dx, float dy, float dz) {
    angle_ = {angle_.x + dx, angle_.y + dy, angle_.z + dz};
    for (int i = 0; i < 3; ++i) {
        if (angle_[i] >= 360.0f) angle_[i] = std::fmod(angle_[i], 360.0f);  // negative angles stay negative
    }
    freeRotation_ = false;
    rotationDirty_ = localDirty_ = true;
}

void Transform::moveAlong(Direction which, float amount) {
    if (amount == 0.0f) return;
    refreshRotation();
    refreshTranslation();
    const Float4& d = which == Direction::Forward ? forward_ : which == Direction::Up ? up_ : right_;
    position_ = {position_.x + amount * d.x, position_.y + amount * d.y, position_.z + amount * d.z};
    translationDirty_ = localDirty_ = true;
}

void Transform::rotateLocal(LocalAxis axis, float degrees) {
    if (degrees == 0.0f) return;
    if (!freeRotation_) {
        refreshRotation();
        freeRotationMatrix_ = rotationMatrix_;
    }
    freeRotationMatrix_ = axisRotation(axis, math::degreesToRadians(degrees)) * freeRotationMatrix_;

    // The Euler angles that describe the free rotation, recovered in double precision.
    const Float4x4& m = freeRotationMatrix_;
    auto at = [&m](int r, int c) { return static_cast<double>(m(r, c)); };
    double x = std::atan2(at(1, 2), at(2, 2));
    double y = std::atan2(-at(0, 2), std::sqrt(at(0, 0) * at(0, 0) + at(0, 1) * at(0, 1)));
    double z = std::atan2(std::sin(x) * at(2, 0) - std::cos(x) * at(1, 0),
                          std::cos(x) * at(1, 1) - std::sin(x) * at(2, 1));
    angle_ = {static_cast<float>(x * radiansToDegrees), static_cast<float>(y * radiansToDegrees),
              static_cast<float>(z * radiansToDegrees)};

    rotationMatrix_ = freeRotationMatrix_;
    freeRotation_ = true;
    recomputeDirections();
    rotationDirty_ = false;
    localDirty_ = true;
}

void Transform::copyOrientation(Transform& source) {
    source.refreshRotation();
    rotationMatrix_ = source.rotationMatrix_;
    freeRotationMatrix_ = source.freeRotationMatrix_;
    freeRotation_ = source.freeRotation_;
    angle_ = source.angle_;
    recomputeDirections();
    rotationDirty_ = false;
    localDirty_ = true;
}

void Transform::lookAt(float tx, float ty, float tz) {
    double dx = double(tx) - position_.x, dy = double(ty) - position_.y, dz = double(tz) - position_.z;
    double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    double nx = 0, ny = 0, nz = 0;
    if (len > 0) {
        nx = dx / len;
        ny = dy / len;
        nz = dz / len;
    }
    double yaw = wrapTurn(std::atan2(nx, nz));
    // Turn the direction back by the yaw; what remains is the pitch in the Y-Z plane.
    double c = std::cos(-yaw), s = std::sin(-yaw);
    double ey = ny;
    double ez = nx * -s + nz * c;
    double pitch = wrapTurn(-std::atan2(ey, ez));
    setRotation(degreesModulo360(pitch * radiansToDegrees), degreesModulo360(yaw * radiansToDegrees), 0.0f);
}

void Transform::fixPivot(std::uint32_t parts) {
    rebuildLocal();
    Float4x4 baked = math::identityMatrix();
    if (parts & pivotPart::Scale) {
        refreshScale();
        baked = scaleMatrix_;
        setScale(1, 1, 1);
    }
    if (parts & pivotPart::Rotation) {
        refreshRotation();
        baked = baked * rotationMatrix_;
        setRotation(0, 0, 0);
        // Baking the rotation also ends free mode, even when the angles were already 0.
        if (freeRotation_) {
            freeRotation_ = false;
            rotationDirty_ = localDirty_ = true;
        }
    }
    if (parts & pivotPart::Position) {
        refreshTranslation();
        baked = baked * translationMatrix_;
        setPosition(0, 0, 0);
    }
    pivotMatrix_ = baked * pivotMatrix_;
    localDirty_ = true;  // the pivot changed even when no part was reset
}

void Transform::setParent(std::shared_ptr<Entity3D> parent, const char* functionName) {
    for (Entity3D* p = parent.get(); p; p = p->transform().parent().get()) {
        if (p == owner_) {
            core::reportFatalError(core::findCommandName(functionName) +
                                       ": gluing here would form a cycle. An entity cannot be glued to itself "
                                       "or to anything glued to it.",
                                   1);
        }
    }
    const bool wasGlued = parent_ != nullptr;
    parent_ = std::move(parent);
    const bool glued = parent_ != nullptr;
    if (wasGlued != glued && owner_) owner_->glueChanged(glued);
}

const Float4x4& Transform::getRotationMatrix() {
    refreshRotation();
    return rotationMatrix_;
}

const Float4x4& Transform::getWorldMatrix() {
    rebuildLocal();
    if (!parent_) return localPivotMatrix_;
    worldMatrix_ = localPivotMatrix_ * parent_->transform().getWorldMatrix();
    return worldMatrix_;
}

math::Float3 Transform::direction(Direction which) {
    refreshRotation();
    refreshTranslation();
    const Float4& d = which == Direction::Forward ? forward_ : which == Direction::Up ? up_ : right_;
    return {d.x, d.y, d.z};
}

}  // namespace tavro
