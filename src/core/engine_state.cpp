/*
 * Holds the pointer to the state the engine installs when the plug-in loads, and hands subsystems
 * that state and its device. Asking for the state before it is installed, or for the device before
 * TAVRO INIT, ends the process with exit code 1.
 */
#include "core/engine_state.hpp"

#include "core/boundary_guard.hpp"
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
        std::string text = "TAVRO INIT has not been called.";
        if (functionName) text += " (" + core::findCommandNameAsWritten(functionName) + ")";
        core::reportFatalError(text, 1);
    }
    return *state.device;
}

gfx::Device& requireDevice() { return requireDevice(core::runningCommandFunction()); }

}  // namespace tavro
