#pragma once
// Work that subsystems ask to run at the end of every frame (temporary math values), run by
// the engine's frame loop above them.
namespace tavro {

using FrameEndHook = void (*)();
void addFrameEndHook(FrameEndHook hook);
void runFrameEndHooks();

}  // namespace tavro
