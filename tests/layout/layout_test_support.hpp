#pragma once
// Calls commands the way the host does: found in the command table by name and type
// string, called through the table's function pointer.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "host/command_table.hpp"

namespace tavro::testing {

template <class Sig>
Sig* tableCommand(std::string_view name, std::string_view types) {
    for (const host::CommandEntry& entry : host::commandTable()) {
        if (name == entry.name && types == entry.types) return reinterpret_cast<Sig*>(entry.function);
    }
    ADD_FAILURE() << "no table entry " << name << " %" << types << "%";
    return nullptr;
}

}  // namespace tavro::testing
