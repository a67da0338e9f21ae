#include "scene/transform.hpp"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/fatal_error.hpp"
#include "math/scalar.hpp"
#include "scene/entity3d.hpp"
#include "scene/matrix_or_identity.hpp"

namespace tavro {
namespace {

using math::Float3;
using math::Float4;
using math::Float4x4;

// Counts every change of any transform's placement (local matrix, pivot, glue): a glued
// world matrix worked out at the current count still holds, since nothing it comes from
// changed since.
std::uint64_t placementChanges = 1;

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

// math::scaling and math::translation to the bit, made in place: a moved entity's matrix is
// rebuilt every frame.
Float4x4 scalingOf(const Float3& s) {
    Float4x4 m;
    m.m[0][0] = s.x;
    m.m[1][1] = s.y;
    m.m[2][2] = s.z;
    m.m[3][3] = 1.0f;
    return m;
}

Float4x4 translationOf(const Float3& p) {
    Float4x4 m = identityConstant;
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

// Row `row` of a * b with the very operations of math::multiply, so that a matrix rebuilt a
// row at a time has the bits of the full product.
math::Float4 rowOfProduct(const float (&row)[4], const Float4x4& b) {
    math::Float4 r;
    for (int j = 0; j < 4; ++j) r[j] = row[0] * b.m[0][j] + row[1] * b.m[1][j] + row[2] * b.m[2][j] + row[3] * b.m[3][j];
    return r;
}

constexpr std::uint8_t finitePositionBit = 8;

std::uint8_t positionSigns(const Float3& p) {
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    return static_cast<std::uint8_t>((std::signbit(p.x) ? 1 : 0) | (std::signbit(p.y) ? 2 : 0) |
                                     (std::signbit(p.z) ? 4 : 0) | (finite ? finitePositionBit : 0));
}

float degreesModulo360(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return static_cast<float>(d);
}

}  // namespace

Float4x4 axisRotation(LocalAxis axis, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Float4x4 m = identityConstant;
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

const std::shared_ptr<Entity3D> Transform::noParent_;

Transform::Transform(const Float3& position, const Float3& angle, const Float3& scale, Entity3D* owner)
    : position_(position), angle_(angle), scale_(scale), owner_(owner) {
    // Both matrices start dirty: nothing reads them before they are rebuilt.
    localMatrix_ = rotationMatrix_ = math::identityMatrix();
}

Transform::~Transform() {
    if (!attachments_ || !attachments_->parent) return;
    // A parent this transform held last goes with it, and that parent's own parent may go
    // with it in turn: each is let go of here, one at a time, so that the end of a long glue
    // chain does not recurse through the destructors of all its links.
    std::shared_ptr<Entity3D> parent = std::move(attachments_->parent);
    releaseChild(*parent);
    while (parent.use_count() == 1) {
        const std::unique_ptr<Attachments>& above = parent->transform().attachments_;
        if (!above || !above->parent) break;
        std::shared_ptr<Entity3D> next = std::move(above->parent);
        releaseChild(*next);
        parent = std::move(next);  // the last holder's parent goes, with nothing left to release
    }
}

void Transform::releaseChild(Entity3D& parent) {
    std::unique_ptr<Attachments>& glue = parent.transform().attachments_;
    if (glue && glue->gluedChildren > 0) --glue->gluedChildren;
}

Transform& Transform::operator=(const Transform& other) {
    if (this == &other) return *this;
    localMatrix_ = other.localMatrix_;
    rotationMatrix_ = other.rotationMatrix_;
    position_ = other.position_;
    angle_ = other.angle_;
    scale_ = other.scale_;
    if (attachments_ && attachments_->parent) releaseChild(*attachments_->parent);
    const std::uint32_t children = gluedChildren();  // what is glued to this entity stays glued
    if (other.attachments_) attachments_ = std::make_unique<Attachments>(*other.attachments_);
    else attachments_.reset();
    if (attachments_) {
        attachments_->gluedChildren = children;
        if (attachments_->parent) ++attachments_->parent->transform().attachments().gluedChildren;
    } else if (children) {
        attachments().gluedChildren = children;
    }
    rotationDirty_ = other.rotationDirty_;
    localDirty_ = other.localDirty_;
    onlyPositionDirty_ = other.onlyPositionDirty_;
    rebuiltPositionSigns_ = other.rebuiltPositionSigns_;
    worldChanged_ = true;
    ++placementChanges;
    freeRotation_ = other.freeRotation_;
    changeCallback_ = other.changeCallback_;
    return *this;
}

Transform::Attachments& Transform::attachments() {
    if (!attachments_) {
        attachments_ = std::make_unique<Attachments>();
        attachments_->pivot = math::identityMatrix();
        attachments_->world = math::identityMatrix();
    }
    return *attachments_;
}

void Transform::markLocalDirty(bool positionOnly) {
    onlyPositionDirty_ = positionOnly && (onlyPositionDirty_ || !localDirty_);
    localDirty_ = true;
    ++placementChanges;
    // Told at every change, not at the rebuild: a moved object must be re-filed in its
    // sector before anything asks for its matrix, which only the cameras seeing it do.
    if (changeCallback_ && owner_) changeCallback_(*owner_);
}

void Transform::refreshRotation() {
    if (!rotationDirty_) return;
    // A free rotation is its own matrix; only Euler angles need it rebuilt.
    if (!freeRotation_) rotationMatrix_ = eulerRotation(angle_);
    rotationDirty_ = false;
}

bool Transform::rotationRowsHoldFor(const Float3& position) const {
    // The position enters those rows times column 3 of scale x rotation, which is a zero
    // (or a NaN from an infinite scale) while the rotation's column 3 is zero there: checked
    // rather than assumed, since a free rotation is whatever was accumulated.
    return rebuiltPositionSigns_ == positionSigns(position) && (rebuiltPositionSigns_ & finitePositionBit) &&
           rotationMatrix_.m[0][3] == 0.0f && rotationMatrix_.m[1][3] == 0.0f && rotationMatrix_.m[2][3] == 0.0f;
}

void Transform::rebuildLocal() {
    if (!localDirty_) return;
    // Multiplied by the identity when no pivot is fixed too, so that the matrix does not
    // change by a bit when a block is made for gluing.
    const Float4x4& pivot = attachments_ ? attachments_->pivot : identityConstant;
    if (onlyPositionDirty_ && !rotationDirty_ && rotationRowsHoldFor(position_)) {
        // A move: only row 3 of scale x rotation x translation x pivot changes, and row 3 of
        // a product is row 3 of its left factor times the right one.
        constexpr float scaleRow3[4] = {0, 0, 0, 1};
        const math::Float4 scaledRotation = rowOfProduct(scaleRow3, rotationMatrix_);
        const float scaledRow[4] = {scaledRotation.x, scaledRotation.y, scaledRotation.z, scaledRotation.w};
        const math::Float4 translated = rowOfProduct(scaledRow, translationOf(position_));
        const float translatedRow[4] = {translated.x, translated.y, translated.z, translated.w};
        localMatrix_.setRow(3, rowOfProduct(translatedRow, pivot));
    } else {
        refreshRotation();
        const Float4x4 local = scalingOf(scale_) * rotationMatrix_ * translationOf(position_);
        localMatrix_ = local * pivot;
        rebuiltPositionSigns_ = positionSigns(position_);
    }
    onlyPositionDirty_ = false;
    localDirty_ = false;
    worldChanged_ = true;
}

void Transform::setPosition(float x, float y, float z) {
    if (position_.x == x && position_.y == y && position_.z == z) return;
    position_ = {x, y, z};
    markLocalDirty(true);
}

void Transform::setRotation(float x, float y, float z) {
    if (angle_.x == x && angle_.y == y && angle_.z == z) return;
    angle_ = {x, y, z};
    freeRotation_ = false;
    rotationDirty_ = true;
    markLocalDirty();
}

void Transform::setScale(float x, float y, float z) {
    if (scale_.x == x && scale_.y == y && scale_.z == z) return;
    scale_ = {x, y, z};
    markLocalDirty();
}

void Transform::applyRotation(float dx, float dy, float dz) {
    angle_ = {angle_.x + dx, angle_.y + dy, angle_.z + dz};
    for (int i = 0; i < 3; ++i) {
        if (angle_[i] >= 360.0f) angle_[i] = std::fmod(angle_[i], 360.0f);  // negative angles stay negative
    }
    freeRotation_ = false;
    rotationDirty_ = true;
    markLocalDirty();
}

void Transform::moveAlong(Direction which, float amount) {
    if (amount == 0.0f) return;
    const Float3 d = direction(which);
    position_ = {position_.x + amount * d.x, position_.y + amount * d.y, position_.z + amount * d.z};
    markLocalDirty(true);
}

void Transform::rotateLocal(LocalAxis axis, float degrees) {
    if (degrees == 0.0f) return;
    refreshRotation();  // the Euler rotation a free one starts from
    rotationMatrix_ = axisRotation(axis, math::degreesToRadians(degrees)) * rotationMatrix_;

    // The Euler angles that describe the free rotation, recovered in double precision.
    const Float4x4& m = rotationMatrix_;
    auto at = [&m](int r, int c) { return static_cast<double>(m(r, c)); };
    double x = std::atan2(at(1, 2), at(2, 2));
    double y = std::atan2(-at(0, 2), std::sqrt(at(0, 0) * at(0, 0) + at(0, 1) * at(0, 1)));
    double z = std::atan2(std::sin(x) * at(2, 0) - std::cos(x) * at(1, 0),
                          std::cos(x) * at(1, 1) - std::sin(x) * at(2, 1));
    angle_ = {static_cast<float>(x * radiansToDegrees), static_cast<float>(y * radiansToDegrees),
              static_cast<float>(z * radiansToDegrees)};

    freeRotation_ = true;
    rotationDirty_ = false;
    markLocalDirty();
}

void Transform::copyOrientation(Transform& source) {
    source.refreshRotation();
    rotationMatrix_ = source.rotationMatrix_;
    freeRotation_ = source.freeRotation_;
    angle_ = source.angle_;
    rotationDirty_ = false;
    markLocalDirty();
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
        baked = scalingOf(scale_);
        setScale(1, 1, 1);
    }
    if (parts & pivotPart::Rotation) {
        refreshRotation();
        baked = baked * rotationMatrix_;
        setRotation(0, 0, 0);
        // Baking the rotation also ends free mode, even when the angles were already 0.
        if (freeRotation_) {
            freeRotation_ = false;
            rotationDirty_ = true;
            markLocalDirty();
        }
    }
    if (parts & pivotPart::Position) {
        baked = baked * translationOf(position_);
        setPosition(0, 0, 0);
    }
    Float4x4& pivot = attachments().pivot;
    pivot = baked * pivot;
    markLocalDirty();  // the pivot changed even when no part was reset
}

namespace {

// Whether `target` is `from` or anything `from` follows, through glue parents and the limbs
// and objects that move limbs; `throughLimb` tells whether the way there passed a limb.
bool follows(Entity3D& from, const Entity3D& target, bool& throughLimb) {
    std::vector<std::pair<Entity3D*, bool>> pending{{&from, false}};
    std::unordered_set<const Entity3D*> seen;
    while (!pending.empty()) {
        const auto [entity, viaLimb] = pending.back();
        pending.pop_back();
        if (entity == &target) {
            throughLimb = viaLimb;
            return true;
        }
        if (!seen.insert(entity).second) continue;
        if (const auto& parent = entity->transform().parent()) pending.emplace_back(parent.get(), viaLimb);
        if (Entity3D* mover = entity->movedBy()) pending.emplace_back(mover, true);
    }
    return false;
}

}  // namespace

void Transform::setParent(std::shared_ptr<Entity3D> parent, const char* functionName) {
    // Nothing can lead back to an entity that nothing follows: the chain is walked only when
    // something is glued to this one or to the parts that move with it, or the parent is one
    // of those parts, so that gluing link after link onto a chain's end costs nothing.
    const bool mayCloseCycle = parent && owner_ &&
                               (gluedChildren() > 0 || owner_->followedThroughMovedParts() || parent->movedBy() ||
                                parent.get() == owner_);
    bool throughLimb = false;
    if (mayCloseCycle && follows(*parent, *owner_, throughLimb)) {
        core::reportFatalError(core::findCommandName(functionName) +
                                   (throughLimb ? ": gluing here would form a cycle through the limbs of an object. An "
                                                  "entity cannot be glued to a limb that moves with it."
                                                : ": gluing here would form a cycle. An entity cannot be glued to "
                                                  "itself or to anything glued to it."),
                               1);
    }
    const bool wasGlued = this->parent() != nullptr;
    if (!parent && !wasGlued) return;
    if (wasGlued) releaseChild(*attachments_->parent);
    if (parent) ++parent->transform().attachments().gluedChildren;
    attachments().parent = std::move(parent);
    const bool glued = attachments_->parent != nullptr;
    worldChanged_ = true;
    ++placementChanges;
    if (wasGlued != glued && owner_) owner_->glueChanged(glued);
    // Glued or let go, the world origin moved with the parent it now follows or left.
    if (changeCallback_ && owner_) changeCallback_(*owner_);
}

const Float4x4& Transform::getRotationMatrix() {
    refreshRotation();
    return rotationMatrix_;
}

const Float4x4& Transform::currentWorld() const {
    return attachments_ && attachments_->parent ? attachments_->world : localMatrix_;
}

const Float4x4& Transform::getWorldMatrix() {
    rebuildLocal();
    if (!attachments_ || !attachments_->parent) return localMatrix_;
    if (attachments_->worldCount == placementChanges) return attachments_->world;
    // Up the chain to the first link whose world matrix still holds (or that is not glued),
    // then down again, each product once. The list keeps its room from call to call.
    static auto& stale = *new std::vector<Transform*>();
    stale.clear();
    for (Transform* link = this;;) {
        stale.push_back(link);
        Transform& parent = link->attachments_->parent->transform();
        parent.rebuildLocal();
        if (!parent.attachments_ || !parent.attachments_->parent || parent.attachments_->worldCount == placementChanges) {
            break;
        }
        link = &parent;
    }
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        Transform& link = **it;
        Attachments& glue = *link.attachments_;
        glue.world = link.localMatrix_ * glue.parent->transform().currentWorld();
        glue.worldCount = placementChanges;
    }
    return attachments_->world;
}

bool Transform::takeWorldChange() {
    rebuildLocal();
    const bool changed = worldChanged_ || parent() != nullptr;
    worldChanged_ = false;
    return changed;
}

math::Float3 Transform::direction(Direction which) {
    refreshRotation();
    const int row = which == Direction::Right ? 0 : which == Direction::Up ? 1 : 2;
    return {rotationMatrix_(row, 0), rotationMatrix_(row, 1), rotationMatrix_(row, 2)};
}

}  // namespace tavro
