#pragma once
// Per-kind registries: ordered maps from handle to one shared owner of each object the
// host can name. Every command resolves handles through them, so an unknown handle is a
// clear fatal error instead of a stray pointer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/fatal_error.hpp"
#include "core/handles.hpp"

namespace tavro::core {

template <class T>
class Registry {
  public:
    // missingText: the kind's lookup failure text; null for kinds the host never names.
    explicit Registry(const char* missingText) : missingText_(missingText) {}

    std::uint32_t add(std::shared_ptr<T> object) {
        std::uint32_t handle = object->handle();
        entries_.insert_or_assign(handle, std::move(object));
        return handle;
    }
    // The handle of an object the engine holds, entered again if the host deleted its
    // entry so the handle works in later commands; 0 for none.
    std::uint32_t reRegistered(const std::shared_ptr<T>& object) {
        if (!object) return 0;
        entries_.try_emplace(object->handle(), object);
        return object->handle();
    }
    void remove(std::uint32_t handle) { entries_.erase(handle); }
    bool contains(std::uint32_t handle) const { return entries_.count(handle) != 0; }

    // A new shared owner; an unknown handle is fatal (exit code 2).
    std::shared_ptr<T> get(std::uint32_t handle) const {
        auto it = entries_.find(handle);
        if (it == entries_.end()) missing();
        return it->second;
    }

    // The usual path of a command: range check naming the command, then lookup.
    T& resolve(std::uint32_t handle, const char* functionName) const {
        checkHandle(handle, functionName);
        auto it = entries_.find(handle);
        if (it == entries_.end()) missing();
        return *it->second;
    }
    std::shared_ptr<T> resolveShared(std::uint32_t handle, const char* functionName) const {
        checkHandle(handle, functionName);
        return get(handle);
    }

    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    [[noreturn]] void missing() const {
        reportFatalError(missingText_ ? missingText_ : "No such resource exists!", 2);
    }

    const char* missingText_;
    std::map<std::uint32_t, std::shared_ptr<T>> entries_;
};

}  // namespace tavro::core
