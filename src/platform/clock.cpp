/*
 * Gives the process its time sources from the standard steady clock. The millisecond clock counts
 * from a start point taken at static initialisation, and the performance counter is that clock in
 * nanoseconds, which is why the frequency is 10^9.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace tavro::platform {
namespace {
using Steady = std::chrono::steady_clock;
const Steady::time_point processStart = Steady::now();
}  // namespace

std::uint32_t millisecondClock() {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - processStart);
    // Truncating to 32 bits makes this wrap after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(elapsed.count());
}

std::int64_t performanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

std::int64_t performanceFrequency() { return 1'000'000'000; }

}  // namespace tavro::platform
