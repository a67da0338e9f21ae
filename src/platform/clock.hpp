#pragma once
// Clocks: a millisecond clock starting near 0 at process start, and a 64-bit
// high-resolution counter with its frequency.
#include <cstdint>

namespace tavro::platform {

std::uint32_t millisecondClock();
std::int64_t performanceCounter();
std::int64_t performanceFrequency();
// Counter ticks since `start`, an earlier performanceCounter reading; the counter is steady,
// so never fewer than 0.
inline std::uint64_t ticksSince(std::int64_t start) {
    const std::int64_t ticks = performanceCounter() - start;
    return static_cast<std::uint64_t>(ticks > 0 ? ticks : 0);
}

}  // namespace tavro::platform
