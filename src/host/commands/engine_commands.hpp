#pragma once
// Engine start, frame loop and timing commands, for callers inside the engine and tests.
#include <cstdint>

namespace tavro::host {

void tavroInit(std::uint32_t width, std::uint32_t height, std::int32_t fullscreen, const char* caption,
               std::uint32_t featureLevel, std::uint32_t windowStyle);
std::uint32_t tavroGetHardwareVersion();
void tavroSync(std::uint32_t mask);
void tavroSetSyncMask(std::uint32_t mask);
std::int32_t tavroQuit();
void tavroSetEscapeKey(std::int32_t enable);
std::uint32_t tavroGetScreenFPS();
std::uint32_t tavroGetEngineTick();
std::uint32_t tavroGetSystemTime();
std::int64_t tavroGetHighResolutionTick();
double tavroGetHighResolutionDeltaTime(std::int64_t first, std::int64_t second);
std::uint32_t tavroGetDrawCallCount();
std::uint32_t tavroGetDrawnInstanceCount();

}  // namespace tavro::host
