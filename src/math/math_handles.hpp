#pragma once
// Vectors and matrices the host can name. Persistent values live from CREATE to DELETE;
// temporary values live until the end of the current TAVRO SYNC. Both kinds get real
// handles from the engine's handle allocator, so a handle used after its value is gone is
// refused (fatal, exit code 2) instead of reading freed memory.
//
// Other commands that take a vector or matrix handle read and write the value through
// resolveValue; commands with an optional result use storeResult / createTemporary.
#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/handles.hpp"
#include "math/matrix.hpp"
#include "math/temporary_pool.hpp"
#include "math/vector.hpp"

namespace tavro::math {

enum class ValueKind : std::uint8_t { Vector2, Vector3, Vector4, Matrix };

template <class T> struct ValueKindOf;
template <> struct ValueKindOf<Float2> { static constexpr ValueKind kind = ValueKind::Vector2; };
template <> struct ValueKindOf<Float3> { static constexpr ValueKind kind = ValueKind::Vector3; };
template <> struct ValueKindOf<Float4> { static constexpr ValueKind kind = ValueKind::Vector4; };
template <> struct ValueKindOf<Float4x4> { static constexpr ValueKind kind = ValueKind::Matrix; };

template <class T>
concept MathValue = requires { ValueKindOf<T>::kind; };

// "Vector2", "Vector3", "Vector4", "Matrix".
const char* valueKindName(ValueKind kind);

class MathHandles {
  public:
    // Values each temporary pool holds before it needs another chunk.
    static constexpr std::size_t reservedVector2 = 8192;
    static constexpr std::size_t reservedVector3 = 16384;
    static constexpr std::size_t reservedVector4 = 8192;
    static constexpr std::size_t reservedMatrices = 2048;

    MathHandles();
    MathHandles(const MathHandles&) = delete;
    MathHandles& operator=(const MathHandles&) = delete;

    // The value behind a handle of kind T, persistent or temporary. A handle out of range,
    // unknown, of another kind or from an ended frame is fatal (exit code 2) and names the
    // command whose function is functionName.
    template <MathValue T>
    T& resolve(std::uint32_t handle, const char* functionName) {
        const std::uint32_t slot = handle & core::HandleAllocator::indexMask;
        if (slot < slots_.size()) {
            const HandleSlot& s = slots_[slot];
            if (s.handle == handle && s.value && s.kind == ValueKindOf<T>::kind) return *static_cast<T*>(s.value);
        }
        unresolved(handle, ValueKindOf<T>::kind, functionName);
    }

    template <MathValue T>
    std::uint32_t createPersistent(const T& value) {
        auto owned = std::make_unique<T>(value);
        const std::uint32_t handle = core::handleAllocator().allocate();
        enter(handle, owned.get(), ValueKindOf<T>::kind, false);
        store<T>().persistent.emplace(handle, std::move(owned));
        return handle;
    }

    // Frees a persistent value; any other handle is ignored.
    template <MathValue T>
    void deletePersistent(std::uint32_t handle) {
        auto& values = store<T>().persistent;
        auto it = values.find(handle);
        if (it == values.end()) return;
        leave(handle);
        core::handleAllocator().release(handle);
        values.erase(it);
    }

    template <MathValue T>
    bool isPersistent(std::uint32_t handle) const {
        return store<T>().persistent.count(handle) != 0;
    }

    // A value that lives until the end of the current frame.
    template <MathValue T>
    std::uint32_t createTemporary(const T& value) {
        const std::uint32_t handle = core::handleAllocator().allocate();
        T* place = store<T>().temporaries.append(handle);
        *place = value;
        enter(handle, place, ValueKindOf<T>::kind, true);
        return handle;
    }

    // Ends every temporary value (TAVRO SYNC, at the end of the frame).
    void endFrame();
    // Ends every value (shutdown).
    void clear();

    std::size_t temporaryCount(ValueKind kind) const;
    std::size_t temporaryCapacity(ValueKind kind) const;
    std::size_t persistentCount(ValueKind kind) const;

  private:
    struct HandleSlot {
        void* value = nullptr;  // null once the value is gone; the handle stays for messages
        std::uint32_t handle = 0;
        ValueKind kind = ValueKind::Vector2;
        bool temporary = false;
    };

    template <class T>
    struct Store {
        explicit Store(std::size_t reserved) : temporaries(reserved) {}
        std::unordered_map<std::uint32_t, std::unique_ptr<T>> persistent;
        TemporaryPool<T> temporaries;
    };

    template <class T> Store<T>& store() { return std::get<Store<T>>(stores_); }
    template <class T> const Store<T>& store() const { return std::get<Store<T>>(stores_); }

    void enter(std::uint32_t handle, void* value, ValueKind kind, bool temporary) {
        const std::uint32_t slot = handle & core::HandleAllocator::indexMask;
        if (slot >= slots_.size()) growSlots(slot);
        slots_[slot] = HandleSlot{value, handle, kind, temporary};
    }
    void leave(std::uint32_t handle) { slots_[handle & core::HandleAllocator::indexMask].value = nullptr; }
    void growSlots(std::uint32_t slot);
    template <class T> void endTemporaries();
    template <class T> void endPersistents();
    [[noreturn]] void unresolved(std::uint32_t handle, ValueKind kind, const char* functionName) const;

    std::tuple<Store<Float2>, Store<Float3>, Store<Float4>, Store<Float4x4>> stores_;
    std::vector<HandleSlot> slots_;  // indexed by the handle's slot index
};

namespace detail {
extern MathHandles* mathHandlesInstance;
MathHandles& createMathHandles();
}  // namespace detail

// The process's math values; the first use also hooks the pools to the end of every frame.
// Inline because every vector command asks for it several times.
inline MathHandles& mathHandles() {
    MathHandles* instance = detail::mathHandlesInstance;
    return instance ? *instance : detail::createMathHandles();
}

template <MathValue T>
T& resolveValue(std::uint32_t handle, const char* functionName) {
    return mathHandles().resolve<T>(handle, functionName);
}

template <MathValue T>
std::uint32_t createTemporary(const T& value) {
    return mathHandles().createTemporary(value);
}

// Writes value into the result handle (checked like any operand) and returns that handle.
template <MathValue T>
std::uint32_t storeResult(const T& value, std::uint32_t result, const char* functionName) {
    resolveValue<T>(result, functionName) = value;
    return result;
}

// For commands whose result handle may be 0: then the value goes into a new temporary.
template <MathValue T>
std::uint32_t storeOptionalResult(const T& value, std::uint32_t resultOrZero, const char* functionName) {
    return resultOrZero == 0 ? createTemporary(value) : storeResult(value, resultOrZero, functionName);
}

}  // namespace tavro::math
