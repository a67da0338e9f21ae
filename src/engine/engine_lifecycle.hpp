#pragma once
// TAVRO INIT and the plug-in's shutdown.
#include <cstdint>
#include <string>

namespace tavro {

// What the engine keeps of the host program that starts it.
struct HostPlacement {
    std::string folder;  // the program's folder: its media are searched there
    std::uintptr_t instance = 0;
};

// Opens the render window and the device and builds the engine's defaults.
void initialiseEngine(std::uint32_t width, std::uint32_t height, bool fullscreen, const std::string& caption,
                      std::uint32_t featureLevel, std::uint32_t windowStyle, const HostPlacement& host);

// Whether TAVRO INIT draws once with the engine's techniques so their programs are ready
// for the first frame (on by default; benchmarks compare both).
void setTechniqueWarmUp(bool enabled);

// Takes everything down in shutdown order; safe to call more than once.
void shutdownEngine();

// A view on the swap chain's back buffer and a D24S8 depth buffer of the given size with its
// view, stored in the engine: at initialisation and when the display mode changes.
void createMainOutputViews(std::uint32_t width, std::uint32_t height);
// Binds the back-buffer and depth views as the one output.
void bindMainOutputs();

// "11.0", "10.1", ... as the downgrade warning names levels.
const char* featureLevelName(std::uint32_t level);

}  // namespace tavro
