#pragma once
// Handles given to the host: 32-bit values above 0xFFFF, unique across all kinds. A handle
// is `generation << indexBits | slot`; a slot's generation moves on when it is freed, so a
// stale handle never names the object that reuses it. A slot whose generations are used up
// is retired rather than wrapped: its old handles then stay unknown for ever.
#include <cstdint>
#include <deque>
#include <vector>

namespace tavro::core {

class HandleAllocator {
  public:
    // About a million slots, each used for 4095 generations before it is retired.
    static constexpr unsigned indexBits = 20;
    static constexpr std::uint32_t indexMask = (1u << indexBits) - 1;
    static constexpr std::uint32_t maxGeneration = (1u << (32 - indexBits)) - 1;

    std::uint32_t allocate();
    void release(std::uint32_t handle);
    bool isLive(std::uint32_t handle) const;
    std::uint32_t liveCount() const { return liveCount_; }
    std::uint32_t retiredCount() const { return retiredCount_; }

  private:
    std::vector<std::uint32_t> generations_;  // current generation of each slot; high bit: in use
    // First in, first out: a freed slot waits behind every other free slot, so a stale
    // handle stays recognisable as long as possible.
    std::deque<std::uint32_t> freeSlots_;
    std::uint32_t liveCount_ = 0;
    std::uint32_t retiredCount_ = 0;
};

// The one allocator all kinds share.
HandleAllocator& handleAllocator();

// Base of every object the host can name: it holds its handle for its whole life.
class HandleOwner {
  public:
    HandleOwner() : handle_(handleAllocator().allocate()) {}
    HandleOwner(const HandleOwner&) : handle_(handleAllocator().allocate()) {}
    HandleOwner& operator=(const HandleOwner&) { return *this; }
    ~HandleOwner() { handleAllocator().release(handle_); }
    std::uint32_t handle() const { return handle_; }

  private:
    std::uint32_t handle_;
};

// Range check of a handle argument: 0..0xFFFF ends the program (exit code 2) naming the
// command whose function is `functionName`.
[[noreturn]] void reportInvalidHandle(std::uint32_t value, const char* functionName);
// Inline: every command with a handle argument passes here, and the check is one compare.
inline void checkHandle(std::uint32_t value, const char* functionName) {
    if (value <= 0xFFFF) [[unlikely]] reportInvalidHandle(value, functionName);
}

// Range check of a raw memory address from the host: nothing is ever mapped in the first
// 64 KiB, and negative values are no user-space address, so such a value is a caller's
// mistake and ends the program as a bad handle does (exit code 2).
void checkAddress(std::int64_t value, const char* functionName);

}  // namespace tavro::core
