#pragma once
// One frame of the host program's loop (TAVRO SYNC) and the engine's clocks.
#include <cstdint>

namespace tavro {

constexpr int maxMessagesPerSync = 20;

void syncFrame(std::uint32_t cameraMask);

// Hooks later subsystems add to the end of every frame (temporary math values).
using FrameEndHook = void (*)();
void addFrameEndHook(FrameEndHook hook);

}  // namespace tavro
