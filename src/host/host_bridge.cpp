/*
 * Keeps a pointer to the host's core data block and reads members from it at fixed byte offsets,
 * giving zeroed values while no block has been received. receiveCoreData must run first: it stores
 * the block and installs callHostQuit as the core's quit hook. Host functions are looked up lazily
 * through the resolver stored in the block and cached in file-level pointers; a null lookup is not
 * cached, so it is tried again on the next call. Element count and element reads go straight to
 * the array memory, while emptying, appending and bound queries call host functions and report a
 * fatal error when the host lacks them.
 */
#include "host/host_bridge.hpp"

#include <cstring>

#include "core/fatal_error.hpp"

namespace tavro::host {
namespace {

unsigned char* coreBlock = nullptr;

template <class T>
T readMember(std::size_t offset) {
    // Value-initialised, so a missing block yields 0 or a null pointer.
    T value{};
    if (coreBlock) std::memcpy(&value, coreBlock + offset, sizeof value);  // may be unaligned
    return value;
}

// Looks a host function up on first use and keeps it.
void* hostFunction(const char* decoratedName, void*& cache) {
    if (!cache) {
        auto resolve = readMember<HostResolver>(coreData::resolverOffset);
        if (resolve) cache = resolve(decoratedName);
    }
    return cache;
}

void* quitFunction = nullptr;
void* emptyArrayFunction = nullptr;
void* insertAtBottomFunction = nullptr;
void* arrayCountFunction = nullptr;

[[noreturn]] void missingHostFunction(const char* name) {
    reportFatalError(std::string("The host runtime does not provide ") + name + ".", 1);
}

}  // namespace

void receiveCoreData(void* block) {
    coreBlock = static_cast<unsigned char*>(block);
    core::installHostQuit(&callHostQuit);
}
std::string hostFolder() {
    if (!coreBlock) return {};
    const char* text = reinterpret_cast<const char*>(coreBlock + coreData::folderOffset);
    // strnlen bounds the read to the 291 bytes between folderOffset (313) and instanceOffset
    // (604), so folder text with no NUL in that span is cut there instead of running into the
    // instance value.
    return std::string(text, strnlen(text, coreData::instanceOffset - coreData::folderOffset));
}

std::uintptr_t hostInstance() { return readMember<std::uintptr_t>(coreData::instanceOffset); }

std::uintptr_t returnString(std::uintptr_t previous, std::string_view text) {
    auto alloc = readMember<HostStringAlloc>(coreData::stringAllocOffset);
    if (!alloc) reportFatalError("The host runtime gave no string allocator.", 1);
    alloc(&previous, 0);
    std::uintptr_t result = 0;
    // result starts at 0, so the allocator has no earlier block to release; for "hello" it is
    // asked for 6 bytes, which leaves room for the NUL written below.
    alloc(&result, text.size() + 1);
    char* block = reinterpret_cast<char*>(result);
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return result;
}

void callHostQuit() {
    using Quit = std::uint32_t (*)();
    // Does nothing when there is no block, no resolver, or the name does not resolve.
    if (auto quit = reinterpret_cast<Quit>(hostFunction("?Quit@@YAKXZ", quitFunction))) quit();
}

std::uint32_t hostArrayCount(std::uintptr_t array) {
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(array) - 16, sizeof count);
    return count;
}

std::uint32_t* hostArrayElement(std::uintptr_t array, std::uint32_t index) {
    std::uintptr_t element;
    // Entries are pointer-sized, so on a 64-bit host index 3 reads bytes 24 to 31 of the table;
    // the address read there is returned as a pointer to the element's 32-bit value.
    std::memcpy(&element, reinterpret_cast<const unsigned char*>(array) + index * sizeof(std::uintptr_t),
                sizeof element);
    return reinterpret_cast<std::uint32_t*>(element);
}

void hostEmptyArray(std::uintptr_t array) {
    using EmptyArray = void (*)(std::uintptr_t);
    auto f = reinterpret_cast<EmptyArray>(hostFunction("?EmptyArray@@YAXK@Z", emptyArrayFunction));
    if (!f) missingHostFunction("?EmptyArray@@YAXK@Z");
    f(array);
}

std::uintptr_t hostArrayInsertAtBottom(std::uintptr_t array) {
    using Insert = std::uintptr_t (*)(std::uintptr_t);
    auto f = reinterpret_cast<Insert>(hostFunction("?ArrayInsertAtBottom@@YAKK@Z", insertAtBottomFunction));
    if (!f) missingHostFunction("?ArrayInsertAtBottom@@YAKK@Z");
    return f(array);
}

std::uint32_t hostArrayUpperBound(std::uintptr_t array) {
    using Count = std::uintptr_t (*)(std::uintptr_t);
    auto f = reinterpret_cast<Count>(hostFunction("?ArrayCount@@YAKK@Z", arrayCountFunction));
    if (!f) missingHostFunction("?ArrayCount@@YAKK@Z");
    // The host function returns a pointer-sized value, which is truncated to 32 bits here.
    return static_cast<std::uint32_t>(f(array));
}

}  // namespace tavro::host
