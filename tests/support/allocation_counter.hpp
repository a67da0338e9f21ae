#pragma once
// Counts every allocation of a test program, for tests that a frame allocates nothing.
// It replaces the program's global operator new, so include it in exactly one file of a
// test program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tavro::testing {
inline std::atomic<std::uint64_t> allocationCount{0};

// Allocations made so far by the whole program.
inline std::uint64_t allocationsSoFar() { return allocationCount.load(std::memory_order_relaxed); }
}  // namespace tavro::testing

void* operator new(std::size_t size) {
    tavro::testing::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
