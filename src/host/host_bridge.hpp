#pragma once
// What the engine takes from the host runtime: its core data block (string allocator,
// the program's folder, the instance value) and four functions of its core module, found
// through the resolver the host stores in the block.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fatal_error.hpp"

namespace tavro::host {

// Commands resolve handles and report errors through the core below them.
using namespace ::tavro::core;

// Byte offsets of the members used in the host's core data block.
namespace coreData {
constexpr std::size_t stringAllocOffset = 0;
constexpr std::size_t resolverOffset = 8;
constexpr std::size_t folderOffset = 313;
constexpr std::size_t instanceOffset = 604;
}  // namespace coreData

using HostStringAlloc = void (*)(std::uintptr_t* string, std::uintptr_t size);
using HostResolver = void* (*)(const char* decoratedName);

void receiveCoreData(void* block);

// The host program's folder text (empty without core data).
std::string hostFolder();
std::uintptr_t hostInstance();

// Returns `text` to the host as a string result: releases `previous` through the host's
// allocator, allocates a new block and copies the text with its NUL into it.
std::uintptr_t returnString(std::uintptr_t previous, std::string_view text);

// The host's Quit; does nothing without a host.
void callHostQuit();

// Host arrays: a table of pointer-sized element pointers; the 32-bit element count is
// stored 16 bytes before the table.
std::uint32_t hostArrayCount(std::uintptr_t array);
std::uint32_t* hostArrayElement(std::uintptr_t array, std::uint32_t index);
void hostEmptyArray(std::uintptr_t array);
std::uintptr_t hostArrayInsertAtBottom(std::uintptr_t array);
std::uint32_t hostArrayUpperBound(std::uintptr_t array);

}  // namespace tavro::host
