#pragma once
// The input object joined to the engine: made with the render window at TAVRO INIT, given
// what the window procedure forwards, read once per TAVRO SYNC, and let go at shutdown.
#include <cstdint>

namespace tavro {

class RenderWindow;

// Makes the process's input object (once) reading the devices for `window`.
void createEngineInput(RenderWindow& window);
// The frame's read with the frame's tick.
void updateEngineInput(std::uint32_t tick);
// Whether Escape went down in the frame's read.
bool escapeKeyHit();
// Before the render window goes: the devices refer to it.
void releaseEngineInput();

}  // namespace tavro
