#pragma once
// Clocks: a millisecond clock starting near 0 at process start, and a 64-bit
// high-resolution counter with its frequency.
#include <cstdint>

namespace tavro::platform {

std::uint32_t millisecondClock();
std::int64_t performanceCounter();
std::int64_t performanceFrequency();

}  // namespace tavro::platform
