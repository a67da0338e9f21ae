// Engine start, frame loop and timing commands.
#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "engine/frame_loop.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "platform/clock.hpp"

namespace tavro::host {

void tavroInit(std::uint32_t width, std::uint32_t height, std::int32_t fullscreen, const char* caption,
               std::uint32_t featureLevel, std::uint32_t windowStyle) {
    initialiseEngine(width, height, fullscreen != 0, textOrEmpty(caption), featureLevel, windowStyle,
                     HostPlacement{hostFolder(), hostInstance()});
}
void tavroInit(std::uint32_t width, std::uint32_t height, std::int32_t fullscreen, const char* caption,
               std::uint32_t featureLevel) {
    tavroInit(width, height, fullscreen, caption, featureLevel, 0);
}
void tavroInit(std::uint32_t width, std::uint32_t height, std::int32_t fullscreen, const char* caption) {
    tavroInit(width, height, fullscreen, caption, 0xB000, 0);
}

std::uint32_t tavroGetHardwareVersion() { return engine().featureLevel; }

void tavroSync(std::uint32_t mask) { syncFrame(mask); }
void tavroSync() { syncFrame(engine().syncMask); }
void tavroSetSyncMask(std::uint32_t mask) { engine().syncMask = mask; }
std::int32_t tavroQuit() { return engine().quitFlag ? 1 : 0; }
void tavroSetEscapeKey(std::int32_t enable) { engine().escapeQuits = enable != 0; }
std::uint32_t tavroGetScreenFPS() { return engine().screenFPS; }
std::uint32_t tavroGetEngineTick() { return engine().engineTick; }
std::uint32_t tavroGetSystemTime() { return platform::millisecondClock(); }
std::int64_t tavroGetHighResolutionTick() {
    return platform::performanceCounter() - engine().performanceCounterAtLoad;
}
double tavroGetHighResolutionDeltaTime(std::int64_t first, std::int64_t second) {
    return static_cast<double>(second - first) / engine().performanceFrequencySeconds;
}
std::uint32_t tavroGetDrawCallCount() { return engine().drawCallCount; }
std::uint32_t tavroGetDrawnInstanceCount() { return engine().drawnInstanceCount; }

using InitFull = void(std::uint32_t, std::uint32_t, std::int32_t, const char*, std::uint32_t, std::uint32_t);
using InitWithLevel = void(std::uint32_t, std::uint32_t, std::int32_t, const char*, std::uint32_t);
using InitBasic = void(std::uint32_t, std::uint32_t, std::int32_t, const char*);

std::span<const CommandEntry> engineCommands() {
    static const CommandEntry entries[] = {
        TAVRO_COMMAND_OVERLOAD("TAVRO INIT", "DDDSDD", tavroInit, InitFull),
        TAVRO_COMMAND_OVERLOAD("TAVRO INIT", "DDDSD", tavroInit, InitWithLevel),
        TAVRO_COMMAND_OVERLOAD("TAVRO INIT", "DDDS", tavroInit, InitBasic),
        TAVRO_COMMAND("TAVRO GET HARDWARE VERSION[", "D", tavroGetHardwareVersion),
        TAVRO_COMMAND_OVERLOAD("TAVRO SYNC", "D", tavroSync, void(std::uint32_t)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SYNC", "0", tavroSync, void()),
        TAVRO_COMMAND("TAVRO SET SYNC MASK", "D", tavroSetSyncMask),
        TAVRO_COMMAND("TAVRO QUIT[", "D", tavroQuit),
        TAVRO_COMMAND("TAVRO SET ESCAPEKEY", "D", tavroSetEscapeKey),
        TAVRO_COMMAND("TAVRO GET SCREEN FPS[", "D", tavroGetScreenFPS),
        TAVRO_COMMAND("TAVRO GET ENGINE TICK[", "D", tavroGetEngineTick),
        TAVRO_COMMAND("TAVRO GET SYSTEM TIME[", "D", tavroGetSystemTime),
        TAVRO_COMMAND("TAVRO GET HIGH RESOLUTION TICK[", "R", tavroGetHighResolutionTick),
        TAVRO_COMMAND("TAVRO GET HIGH RESOLUTION DELTA TIME[", "ORR", tavroGetHighResolutionDeltaTime),
        TAVRO_COMMAND("TAVRO GET DRAW CALL COUNT[", "D", tavroGetDrawCallCount),
        TAVRO_COMMAND("TAVRO GET DRAWN INSTANCE COUNT[", "D", tavroGetDrawnInstanceCount),
    };
    return entries;
}

}  // namespace tavro::host
