#pragma once
// The plug-in's command table: one entry per exported command overload, ids from 99 with
// no gaps. Each subsystem lists its commands once with TAVRO_COMMAND; the string table the
// host reads and the symbol table it resolves functions by are both built from those lists.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/boundary_guard.hpp"
#include "host/command_signature.hpp"

namespace tavro::host {

// Commands resolve handles and report errors through the core below them.
using namespace ::tavro::core;

struct CommandEntry {
    const char* name;          // as the host writes it, with '[' when a value is returned
    const char* types;         // type letters, result first when there is one
    const char* functionName;  // the exported function's own name
    std::string symbol;        // MSVC-style decorated name the host resolves
    void* function;            // callable with the C calling convention
};

template <class Sig, auto Function>
CommandEntry makeCommandEntry(const char* name, const char* types, const char* functionName) {
    BoundaryGuard<Sig, Function>::functionName = functionName;
    return CommandEntry{name, types, functionName,
                        signature::Decorator<Sig>::symbol(functionName),
                        reinterpret_cast<void*>(&BoundaryGuard<Sig, Function>::call)};
}

// One command overload with the signature given explicitly.
#define TAVRO_COMMAND_OVERLOAD(NAME, TYPES, FUNCTION, SIGNATURE)                                \
    [] {                                                                                      \
        static_assert(::tavro::host::signature::Checker<SIGNATURE>::matches(NAME, TYPES),       \
                      "type string of " NAME " does not match " #FUNCTION);                     \
        return ::tavro::host::makeCommandEntry<SIGNATURE, static_cast<std::add_pointer_t<SIGNATURE>>(&FUNCTION)>( \
            NAME, TYPES, #FUNCTION);                                                          \
    }()

// One command whose function is not overloaded.
#define TAVRO_COMMAND(NAME, TYPES, FUNCTION) \
    TAVRO_COMMAND_OVERLOAD(NAME, TYPES, FUNCTION, std::remove_pointer_t<decltype(&FUNCTION)>)

constexpr std::uint32_t firstCommandId = 99;

// Every entry in id order (the entry with id firstCommandId + i is commandTable()[i]).
std::span<const CommandEntry> commandTable();

// The table line of an entry: NAME[%TYPES%?symbol-rest.
std::string commandTableText(const CommandEntry& entry);

// String resource with the given id (null when there is none); the text stays valid.
const char* loadStringResource(std::uint32_t id);

// Function behind a decorated symbol, or null.
void* resolveCommandSymbol(std::string_view decoratedName);

}  // namespace tavro::host
