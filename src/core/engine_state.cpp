#include "core/engine_state.hpp"

#include "core/fatal_error.hpp"

namespace tavro {
namespace {
EngineState* installedState = nullptr;
}

void installEngineState(EngineState& state) { installedState = &state; }

EngineState& engineState() {
    if (!installedState) core::reportFatalError("The engine state was used before the plug-in finished loading.", 1);
    return *installedState;
}

gfx::Device& requireDevice(const char* functionName) {
    EngineState& state = engineState();
    if (!state.device) {
        core::reportFatalError("TAVRO INIT has not been called. (" + core::findCommandName(functionName) + ")", 1);
    }
    return *state.device;
}

}  // namespace tavro
