#pragma once
// What every subsystem may read of the running engine: the device and its context, the
// feature level, the screen size and the temporary folder. The engine owns and fills it
// (engine/engine.hpp); subsystems below the engine read it here and never reach up.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/device.hpp"

namespace tavro {

struct EngineState {
    // Device and outputs (TAVRO INIT).
    std::unique_ptr<gfx::Device> device;
    gfx::DeviceContext* context = nullptr;
    std::unique_ptr<gfx::SwapChain> swapChain;
    std::shared_ptr<gfx::RenderTargetView> backBufferView;
    std::shared_ptr<gfx::Texture2D> depthStencilTexture;
    std::shared_ptr<gfx::DepthStencilView> depthStencilView;
    std::uint32_t featureLevel = 0;

    std::uint32_t screenWidth = 0, screenHeight = 0;
    // The engine time of the frame in milliseconds, taken at each sync: animations play and
    // skinned meshes are posed by it, so everything drawn in a frame shows the same moment.
    std::uint32_t currentTick = 0;
    std::string tempFolder;  // ends with '/'
    std::uint32_t defaultBackdropColour = 0;

    // Draw statistics of the last camera pass: draw-list entries drawn, instances drawn,
    // objects tested against the frustum and culled by it, and clock ticks (nanoseconds)
    // spent gathering, testing and traversing objects, and then sorting the draw lists and
    // each mesh's instances and writing the instance records.
    std::uint32_t drawCallCount = 0;
    std::uint32_t drawnInstanceCount = 0;
    std::uint32_t objectsTested = 0;
    std::uint32_t objectsCulled = 0;
    std::uint64_t submissionTicks = 0;
    std::uint64_t drawListTicks = 0;

    bool initialised = false;

    bool tavroMode() const { return featureLevel == gfx::featureLevel::Level11_0; }
};

// The running engine's state; the engine installs it when the plug-in loads.
EngineState& engineState();
void installEngineState(EngineState& state);

// The device, or the fatal error "TAVRO INIT has not been called. (TAVRO CREATE IMAGE)"
// naming the command whose exported function is `functionName` (exit code 1). Without a
// name: the command the host is running, when there is one. Every engine class that makes
// GPU objects asks here first, so no command reaches a device that does not exist.
gfx::Device& requireDevice(const char* functionName);
gfx::Device& requireDevice();

}  // namespace tavro
