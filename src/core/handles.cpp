/*
 * Gives out and takes back the 32-bit handles that engine objects carry, and reports handle and
 * address arguments below 0x10000 as fatal. Each slot stores its generation with a high in-use
 * bit. allocate reuses the oldest freed slot before growing, and release moves the generation on
 * so older handles stop matching in isLive.
 */
#include "core/handles.hpp"

#include <string>

#include "core/fatal_error.hpp"

namespace tavro::core {
namespace {
constexpr std::uint32_t inUseBit = 0x80000000u;
}

std::uint32_t HandleAllocator::allocate() {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.front();
        freeSlots_.pop_front();
    } else {
        // Growing is refused once all 2^20 slots exist, retired ones included, with exit code 2.
        if (generations_.size() > indexMask) {
            reportFatalError("Out of handles: " + std::to_string(liveCount_) + " engine objects are alive and " +
                                 std::to_string(retiredCount_) + " handle slots are used up.",
                             2);
        }
        slot = static_cast<std::uint32_t>(generations_.size());
        generations_.push_back(1);
    }
    generations_[slot] |= inUseBit;
    ++liveCount_;
    // Example: slot 5 at generation 3 gives 3 << 20 | 5 = 3145733. New slots start at generation
    // 1, so every handle is at least 1 << 20, above 0xFFFF.
    return ((generations_[slot] & ~inUseBit) << indexBits) | slot;
}

void HandleAllocator::release(std::uint32_t handle) {
    // Releasing a stale or unknown handle, or the same handle twice, does nothing.
    if (!isLive(handle)) return;
    std::uint32_t slot = handle & indexMask;
    std::uint32_t generation = generations_[slot] & ~inUseBit;
    --liveCount_;
    if (generation == maxGeneration) {
        // Wrapping would hand out this slot's first handle again, which a program may still
        // hold for an object it deleted long ago.
        generations_[slot] = generation;
        ++retiredCount_;
        return;
    }
    generations_[slot] = generation + 1;
    freeSlots_.push_back(slot);
}

bool HandleAllocator::isLive(std::uint32_t handle) const {
    std::uint32_t slot = handle & indexMask;
    if (slot >= generations_.size()) return false;
    std::uint32_t g = generations_[slot];
    return (g & inUseBit) && (g & ~inUseBit) == (handle >> indexBits);
}

HandleAllocator& handleAllocator() {
    static auto& allocator = *new HandleAllocator();  // outlives every object that holds a handle
    return allocator;
}

void reportInvalidHandle(std::uint32_t value, const char* functionName) {
    reportFatalError("Invalid resource pointer (" + std::to_string(value) + ") sent to " +
                         findCommandName(functionName) + ".\r\nDid you make a typo for this function call?",
                     2);
}

void checkAddress(std::int64_t value, const char* functionName) {
    // Any value above 0xFFFF passes, even one wider than 32 bits; zero and negative values fail.
    if (value > 0xFFFF) return;
    reportFatalError("Invalid memory address (" + std::to_string(value) + ") sent to " + findCommandName(functionName) +
                         ".\r\nDid you make a typo for this function call?",
                     2);
}

}  // namespace tavro::core
