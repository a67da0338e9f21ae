#pragma once
// The engine singleton: the state subsystems read (core/engine_state.hpp), the window,
// defaults and frame-loop values. Created zero-initialised with its defaults when the plug-in loads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine_state.hpp"
#include "platform/display.hpp"
#include "platform/gfx/device.hpp"

namespace tavro {

class RenderWindow;
class Image;

struct Engine : EngineState {
    RenderWindow* window = nullptr;
    // Light grey, 8 x 8: what meshes without a texture show.
    std::shared_ptr<Image> defaultImage;
    std::uint32_t windowHandle = 0;  // the render window's key in windowTable
    std::uintptr_t hostInstance = 0;

    int desktopWidth = 0, desktopHeight = 0;
    bool fullscreenMode = false;

    // Absent until the first scan; a scan only ever appends.
    std::optional<std::vector<platform::DisplayModeDesc>> displayModes;

    // Frame loop and timing.
    std::uint32_t syncMask = 0xFFFFFFFF;
    bool quitFlag = false;
    bool escapeQuits = true;
    bool firstSyncDone = false;
    std::uint32_t frameCounter = 0;
    std::uint32_t screenFPS = 0;
    std::uint32_t nextFPSUpdate = 0;
    std::uint32_t engineTick = 0;
    std::int64_t performanceFrequency = 0;
    double performanceFrequencySeconds = 0;
    std::int64_t performanceCounterAtLoad = 0;

    bool shutDown = false;
};

Engine& engine();

}  // namespace tavro
