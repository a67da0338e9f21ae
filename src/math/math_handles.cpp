/*
 * Keeps named vectors and matrices alive for the host: it ends temporaries at each frame end and
 * every value at shutdown, reports counts, and raises the fatal error for a handle that resolves
 * to nothing. Ending a value nulls its slot's value pointer but keeps the handle, kind and
 * temporary flag, and only then gives the handle back to the allocator. That lets unresolved tell
 * a temporary from an ended frame apart from an unknown handle. The process instance is created
 * lazily, and that first creation hooks endFrame to the end of every frame.
 */
#include "math/math_handles.hpp"

#include <string>

#include "core/frame_hooks.hpp"
#include "core/fatal_error.hpp"

namespace tavro::math {

const char* valueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Vector2: return "Vector2";
        case ValueKind::Vector3: return "Vector3";
        case ValueKind::Vector4: return "Vector4";
        case ValueKind::Matrix: return "Matrix";
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to ValueKind.
    return "value";
}

MathHandles::MathHandles()
    : stores_(Store<Float2>(reservedVector2), Store<Float3>(reservedVector3), Store<Float4>(reservedVector4),
              Store<Float4x4>(reservedMatrices)) {
    // Capacity for 65536 slots is set aside up front, so growSlots resizes up to that many without
    // moving the vector.
    slots_.reserve(1u << 16);
}

void MathHandles::growSlots(std::uint32_t slot) {
    // Geometric growth: slot indices rise by one as the allocator hands out new slots.
    std::size_t size = slots_.empty() ? 1 : slots_.size();
    while (size <= slot) size *= 2;
    // Example: with 4 slots and slot 9, size goes 4, 8, 16. The new slots are default HandleSlots
    // with a null value, which resolve always refuses.
    slots_.resize(size);
}

template <class T>
void MathHandles::endTemporaries() {
    TemporaryPool<T>& pool = store<T>().temporaries;
    core::HandleAllocator& allocator = core::handleAllocator();
    // Each slot is left before its handle is released, so a later use of the handle still reports
    // an ended temporary until the allocator reuses that slot index.
    for (std::uint32_t handle : pool.handles()) {
        leave(handle);
        allocator.release(handle);
    }
    // The pool is reset only after every slot pointing into it has been nulled, so no slot keeps a
    // pointer into the reused storage.
    pool.reset();
}

template <class T>
void MathHandles::endPersistents() {
    auto& values = store<T>().persistent;
    for (const auto& [handle, value] : values) {
        leave(handle);
        core::handleAllocator().release(handle);
    }
    // Cleared after the loop, because erasing inside the range-for would invalidate its iterator.
    values.clear();
}

void MathHandles::endFrame() {
    endTemporaries<Float2>();
    endTemporaries<Float3>();
    endTemporaries<Float4>();
    endTemporaries<Float4x4>();
}

void MathHandles::clear() {
    // Temporaries are ended first, then the persistent values of each kind.
    endFrame();
    endPersistents<Float2>();
    endPersistents<Float3>();
    endPersistents<Float4>();
    endPersistents<Float4x4>();
}

std::size_t MathHandles::temporaryCount(ValueKind kind) const {
    switch (kind) {
        case ValueKind::Vector2: return store<Float2>().temporaries.size();
        case ValueKind::Vector3: return store<Float3>().temporaries.size();
        case ValueKind::Vector4: return store<Float4>().temporaries.size();
        case ValueKind::Matrix: return store<Float4x4>().temporaries.size();
    }
    return 0;
}

std::size_t MathHandles::temporaryCapacity(ValueKind kind) const {
    switch (kind) {
        case ValueKind::Vector2: return store<Float2>().temporaries.capacity();
        case ValueKind::Vector3: return store<Float3>().temporaries.capacity();
        case ValueKind::Vector4: return store<Float4>().temporaries.capacity();
        case ValueKind::Matrix: return store<Float4x4>().temporaries.capacity();
    }
    return 0;
}

std::size_t MathHandles::persistentCount(ValueKind kind) const {
    switch (kind) {
        case ValueKind::Vector2: return store<Float2>().persistent.size();
        case ValueKind::Vector3: return store<Float3>().persistent.size();
        case ValueKind::Vector4: return store<Float4>().persistent.size();
        case ValueKind::Matrix: return store<Float4x4>().persistent.size();
    }
    return 0;
}

void MathHandles::unresolved(std::uint32_t handle, ValueKind kind, const char* functionName) const {
    core::checkHandle(handle, functionName);
    // The slot index is the masked low bits, but the full handle is compared below, so a slot
    // reused by a newer handle does not match.
    const std::uint32_t slot = handle & core::HandleAllocator::indexMask;
    if (slot < slots_.size()) {
        const HandleSlot& s = slots_[slot];
        // The specific message needs this exact handle still in the slot, its value gone, the
        // temporary flag set and the requested kind.
        if (s.handle == handle && !s.value && s.temporary && s.kind == kind) {
            core::reportFatalError("The temporary " + std::string(valueKindName(kind)) + " " + std::to_string(handle) +
                                       " sent to " + core::findCommandName(functionName) +
                                       " no longer exists: temporary values last only until the end of the "
                                       "TAVRO SYNC of the frame that made them.",
                                   2);
        }
    }
    // Covers every other case: out of range, slot reused, a live value of another kind, or a
    // deleted persistent.
    core::reportFatalError("No such " + std::string(valueKindName(kind)) + " exists!", 2);
}

namespace detail {

MathHandles* mathHandlesInstance = nullptr;

MathHandles& createMathHandles() {
    // The allocator is made first so that it outlives the values holding its handles.
    core::handleAllocator();
    // A function-local static, so it is constructed once, on the first call, after the allocator
    // above.
    static MathHandles handles;
    // The instance pointer is set once, so the frame hook is registered only once; later calls of
    // mathHandles take the inline fast path.
    if (!mathHandlesInstance) {
        mathHandlesInstance = &handles;
        addFrameEndHook([] { mathHandles().endFrame(); });
    }
    return handles;
}

}  // namespace detail

}  // namespace tavro::math
