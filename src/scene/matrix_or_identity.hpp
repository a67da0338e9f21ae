#pragma once
// A matrix that stays the identity, and takes no storage, until another is assigned: most
// limbs never get an animation matrix and most objects never a root matrix. Each
// assignment is remembered as a change until the traversal takes it, so a still limb's
// matrices can be kept from the frame before.
#include <memory>
#include <utility>

#include "math/matrix.hpp"

namespace tavro {

// The same bits as math::identityMatrix(), without a call.
inline constexpr math::Float4x4 identityConstant{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class MatrixOrIdentity {
  public:
    MatrixOrIdentity() = default;
    MatrixOrIdentity(const MatrixOrIdentity& other) { *this = other; }
    MatrixOrIdentity& operator=(const MatrixOrIdentity& other) {
        if (this == &other) return *this;
        if (other.stored_) *this = other.stored_->matrix;
        else if (stored_) *this = identityConstant;  // keeps its storage, and reports the change
        return *this;
    }
    MatrixOrIdentity& operator=(const math::Float4x4& matrix) {
        if (!stored_) stored_ = std::make_unique<Stored>();
        stored_->matrix = matrix;
        stored_->changed = true;
        return *this;
    }

    const math::Float4x4& value() const { return stored_ ? stored_->matrix : identityConstant; }
    operator const math::Float4x4&() const { return value(); }
    // Whether a matrix was ever assigned (it may still be the identity).
    bool assigned() const { return stored_ != nullptr; }
    // Whether it was assigned since the last call.
    bool takeChange() { return stored_ && std::exchange(stored_->changed, false); }

  private:
    struct Stored {
        math::Float4x4 matrix;
        bool changed = true;
    };
    std::unique_ptr<Stored> stored_;
};

}  // namespace tavro
