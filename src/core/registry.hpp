#pragma once
// Per-kind registries: tables from handle to one shared owner of each object the host can
// name. Every command resolves handles through them, so an unknown handle is a clear fatal
// error instead of a stray pointer. The table is indexed by the handle's slot (slots are
// unique across kinds while their objects live) and an entry matches only its whole
// handle, so a lookup is one indexed compare and a stale generation stays unknown.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fatal_error.hpp"
#include "core/handles.hpp"

namespace tavro::core {

template <class T>
class Registry {
  public:
    // missingText: the kind's lookup failure text; null for kinds the host never names.
    explicit Registry(const char* missingText) : missingText_(missingText) {}

    std::uint32_t add(std::shared_ptr<T> object) {
        const std::uint32_t handle = object->handle();
        Entry& entry = slotOf(handle);
        if (!entry.object) ++size_;
        entry = {handle, std::move(object)};
        return handle;
    }
    // The handle of an object the engine holds, entered again if the host deleted its
    // entry so the handle works in later commands; 0 for none.
    std::uint32_t reRegistered(const std::shared_ptr<T>& object) {
        if (!object) return 0;
        if (!find(object->handle())) add(object);
        return object->handle();
    }
    void remove(std::uint32_t handle) {
        const std::uint32_t slot = handle & HandleAllocator::indexMask;
        if (slot >= entries_.size() || entries_[slot].handle != handle || !entries_[slot].object) return;
        // Moved out first: the object's destructor may come back to this registry.
        std::shared_ptr<T> leaving = std::move(entries_[slot].object);
        entries_[slot].handle = 0;
        --size_;
    }
    bool contains(std::uint32_t handle) const { return find(handle) != nullptr; }

    // A handle of another kind given to this kind's DELETE command (exit code 2).
    [[noreturn]] void refuseOtherKind(std::uint32_t handle, const char* functionName) const {
        reportFatalError(std::string(missingText_ ? missingText_ : "No such resource exists!") + "\r\n" +
                             findCommandName(functionName) + " was given the handle " + std::to_string(handle) +
                             ", which names another kind of resource.",
                         2);
    }

    // A new shared owner; an unknown handle is fatal (exit code 2).
    std::shared_ptr<T> get(std::uint32_t handle) const {
        const std::shared_ptr<T>* found = find(handle);
        if (!found) missing();
        return *found;
    }

    // The usual path of a command: range check naming the command, then lookup.
    T& resolve(std::uint32_t handle, const char* functionName) const {
        checkHandle(handle, functionName);
        const std::shared_ptr<T>* found = find(handle);
        if (!found) missing();
        return **found;
    }
    std::shared_ptr<T> resolveShared(std::uint32_t handle, const char* functionName) const {
        checkHandle(handle, functionName);
        return get(handle);
    }

    void clear() {
        std::vector<Entry> leaving;
        leaving.swap(entries_);
        size_ = 0;
    }
    std::size_t size() const { return size_; }

  private:
    struct Entry {
        std::uint32_t handle = 0;
        std::shared_ptr<T> object;
    };

    const std::shared_ptr<T>* find(std::uint32_t handle) const {
        const std::uint32_t slot = handle & HandleAllocator::indexMask;
        if (slot >= entries_.size()) return nullptr;
        const Entry& entry = entries_[slot];
        return entry.handle == handle && entry.object ? &entry.object : nullptr;
    }
    Entry& slotOf(std::uint32_t handle) {
        const std::uint32_t slot = handle & HandleAllocator::indexMask;
        if (slot >= entries_.size()) entries_.resize(std::max<std::size_t>(slot + 1, entries_.size() * 3 / 2));
        return entries_[slot];
    }

    [[noreturn]] void missing() const {
        reportFatalError(missingText_ ? missingText_ : "No such resource exists!", 2);
    }

    const char* missingText_;
    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

}  // namespace tavro::core
