#pragma once
// Calls commands the way a host does: found in the command table by name and type string,
// called through the entry's function pointer with the boundary's value types.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>

#include "host/command_table.hpp"

namespace tavro::testing {

inline const host::CommandEntry* findEntry(std::string_view name, std::string_view types) {
    for (const host::CommandEntry& e : host::commandTable()) {
        if (name == e.name && types == e.types) return &e;
    }
    return nullptr;
}

// R and A... are the boundary types of the entry (std::uint32_t for D and F results).
template <class R, class... A>
R call(std::string_view name, std::string_view types, A... args) {
    const host::CommandEntry* entry = findEntry(name, types);
    if (!entry) {
        ADD_FAILURE() << "no command " << name << " %" << types << "%";
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    return reinterpret_cast<R (*)(A...)>(entry->function)(args...);
}

inline float asFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace tavro::testing
