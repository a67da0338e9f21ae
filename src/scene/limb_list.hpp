#pragma once
// A list of limbs that holds one without an allocation of its own: most objects are a
// single limb, and every object keeps its limbs in this flat order.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavro {

class Limb;

class LimbList {
  public:
    LimbList() = default;
    LimbList(const LimbList&) = delete;
    LimbList& operator=(const LimbList&) = delete;
    ~LimbList() {
        if (onHeap()) delete[] many_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Limb* operator[](std::size_t index) const { return data()[index]; }
    Limb* const* begin() const { return data(); }
    Limb* const* end() const { return data() + size_; }

    // Keeps the room already made.
    void clear() { size_ = 0; }
    void push_back(Limb* limb) {
        if (size_ == capacity_) grow();
        data()[size_++] = limb;
    }

  private:
    bool onHeap() const { return capacity_ > 1; }
    Limb** data() { return onHeap() ? many_ : &one_; }
    Limb* const* data() const { return onHeap() ? many_ : &one_; }
    void grow() {
        const std::uint32_t capacity = capacity_ * 2;
        Limb** moved = new Limb*[capacity];
        std::copy(begin(), end(), moved);
        if (onHeap()) delete[] many_;
        many_ = moved;
        capacity_ = capacity;
    }

    union {
        Limb* one_ = nullptr;
        Limb** many_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
};

}  // namespace tavro
