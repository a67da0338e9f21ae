// Engine start, frame loop and timing commands.
#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "engine/frame_loop.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "platform/clock.hpp"

namespace tavro::host {

// fullscreen counts as on for any nonzero value. The caption goes through textOrEmpty, and the
// host's folder and instance travel with the call as a HostPlacement.
void tavroInit(std::uint32_t width, std::uint32_t height, std::int32_t fullscreen, const char* caption,
               std::uint32_t featureLevel, std::uint32_t windowStyle) {
    // Keep the argument order in step with initialiseEngine; the fullscreen flag is turned into a
    // bool here, before the call.
    initialiseEngine(width, height, fullscreen != 0, textOrEmpty(caption), featureLevel, windowStyle,
                     HostPlacement{hostFolder(), hostInstance()});
}

// The value reported is the feature level the engine stored, not the one the caller requested.
std::uint32_t tavroGetHardwareVersion() { return engine().featureLevel; }

// The mask comes from the caller or, when it is omitted, from the table default that reads
// engine().syncMask at call time.
void tavroSync(std::uint32_t mask) { syncFrame(mask); }
// Only stores the mask; it takes effect at the next TAVRO SYNC that omits its own mask.
void tavroSetSyncMask(std::uint32_t mask) { engine().syncMask = mask; }
// Turns the engine's quit flag into 1 or 0 for the host.
std::int32_t tavroQuit() { return engine().quitFlag ? 1 : 0; }
// Any nonzero value enables escape-to-quit.
void tavroSetEscapeKey(std::int32_t enable) { engine().escapeQuits = enable != 0; }
std::uint32_t tavroGetScreenFPS() { return engine().screenFPS; }
std::uint32_t tavroGetEngineTick() { return engine().engineTick; }
// Reads the platform millisecond clock directly; no engine offset is applied, unlike the
// high-resolution tick.
std::uint32_t tavroGetSystemTime() { return platform::millisecondClock(); }
// The counter is offset by its value at load, so ticks start near zero after loading and fit
// comfortably in the signed 64-bit result.
std::int64_t tavroGetHighResolutionTick() {
    return platform::performanceCounter() - engine().performanceCounterAtLoad;
}
// The tick difference is divided by performanceFrequencySeconds. For example, ticks 2,000,000 and
// 7,000,000 with a frequency value of 10,000,000 give 0.5. Passing the later tick first gives a
// negative result.
double tavroGetHighResolutionDeltaTime(std::int64_t first, std::int64_t second) {
    return static_cast<double>(second - first) / engine().performanceFrequencySeconds;
}
std::uint32_t tavroGetDrawCallCount() { return engine().drawCallCount; }
std::uint32_t tavroGetDrawnInstanceCount() { return engine().drawnInstanceCount; }

// The table is a function-local static, built once on first call, so the returned span stays valid
// for the rest of the program.
std::span<const CommandEntry> engineCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        // 0xB000: feature level 11.0; window style 0: the default frame.
        TAVRO_COMMAND_DEFAULTS("TAVRO INIT", "DDDSDD", tavroInit, (6, 5, 4), 0xB000u, 0u),
        TAVRO_COMMAND("TAVRO GET HARDWARE VERSION[", "D", tavroGetHardwareVersion),
        // Without a mask TAVRO SYNC uses the one TAVRO SET SYNC MASK set.
        TAVRO_COMMAND_DEFAULTS("TAVRO SYNC", "D", tavroSync, (1, 0), [] { return engine().syncMask; }),
        TAVRO_COMMAND("TAVRO SET SYNC MASK", "D", tavroSetSyncMask),
        TAVRO_COMMAND("TAVRO QUIT[", "D", tavroQuit),
        TAVRO_COMMAND("TAVRO SET ESCAPEKEY", "D", tavroSetEscapeKey),
        TAVRO_COMMAND("TAVRO GET SCREEN FPS[", "D", tavroGetScreenFPS),
        TAVRO_COMMAND("TAVRO GET ENGINE TICK[", "D", tavroGetEngineTick),
        TAVRO_COMMAND("TAVRO GET SYSTEM TIME[", "D", tavroGetSystemTime),
        TAVRO_COMMAND("TAVRO GET HIGH RESOLUTION TICK[", "R", tavroGetHighResolutionTick),
        TAVRO_COMMAND("TAVRO GET HIGH RESOLUTION DELTA TIME[", "ORR", tavroGetHighResolutionDeltaTime),
        TAVRO_COMMAND("TAVRO GET DRAW CALL COUNT[", "D", tavroGetDrawCallCount),
        TAVRO_COMMAND("TAVRO GET DRAWN INSTANCE COUNT[", "D", tavroGetDrawnInstanceCount));
    return entries;
}

}  // namespace tavro::host
