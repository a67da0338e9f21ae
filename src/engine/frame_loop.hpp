#pragma once
// One frame of the host program's loop (TAVRO SYNC) and the engine's clocks.
#include <cstdint>

namespace tavro {

constexpr int maxMessagesPerSync = 20;

void syncFrame(std::uint32_t cameraMask);

// Where each sync takes the engine tick from: the millisecond clock, or a clock of the
// caller's (a test that plays animations at ticks of its choosing); null restores the
// millisecond clock.
using FrameClock = std::uint32_t (*)();
void setFrameClock(FrameClock clock);

}  // namespace tavro
