#pragma once
// One frame of the host program's loop (TAVRO SYNC) and the engine's clocks.
#include <cstdint>

namespace tavro {

constexpr int maxMessagesPerSync = 20;

void syncFrame(std::uint32_t cameraMask);

}  // namespace tavro
