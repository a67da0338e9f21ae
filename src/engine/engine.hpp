#pragma once
// The engine singleton: device, swap chain, screen size, defaults, frame-loop values and the
// source-line table. Created zero-initialised with its defaults when the plug-in loads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/gfx/device.hpp"

namespace tavro {

class RenderWindow;
class Camera;
class VertexShader;
class PixelShader;
class BlendState;
class DepthStencilState;
class SamplerState;
class RenderState;
class ShaderTechnique;
class Image;
class VertexLayout;

struct Engine {
    // Device and outputs (TAVRO INIT).
    std::unique_ptr<gfx::Device> device;
    gfx::DeviceContext* context = nullptr;
    std::unique_ptr<gfx::SwapChain> swapChain;
    std::shared_ptr<gfx::RenderTargetView> backBufferView;
    std::shared_ptr<gfx::Texture2D> depthStencilTexture;
    std::shared_ptr<gfx::DepthStencilView> depthStencilView;
    std::uint32_t featureLevel = 0;
    RenderWindow* window = nullptr;
    std::shared_ptr<Camera> mainCamera, overlayCamera, lightCamera;
    // Shaders compiled from the embedded sources at start.
    std::shared_ptr<VertexShader> defaultVertexShader, depthOnlyVertexShader, spriteVertexShader;
    std::shared_ptr<PixelShader> defaultPixelShader, depthOnlyPixelShader, spritePixelShader;
    // Default states of the pipeline.
    std::shared_ptr<DepthStencilState> defaultDepthStencilState, overlayDepthStencilState;
    std::shared_ptr<BlendState> defaultBlendState;
    std::shared_ptr<RenderState> wireframeRasterizerState;
    std::shared_ptr<SamplerState> clampSamplerState;
    std::shared_ptr<gfx::SamplerState> wrapSampler;
    // Techniques of the engine's own drawing.
    std::shared_ptr<VertexLayout> spriteVertexLayout;
    std::shared_ptr<ShaderTechnique> defaultTechnique, depthOnlyTechnique, spriteTechnique;
    // Light grey, 8 x 8: what meshes without a texture show.
    std::shared_ptr<Image> defaultImage;
    std::uint32_t windowHandle = 0;  // the render window's key in windowTable
    std::uintptr_t hostInstance = 0;

    std::uint32_t screenWidth = 0, screenHeight = 0;
    int desktopWidth = 0, desktopHeight = 0;
    bool fullscreenMode = false;
    std::uint32_t defaultBackdropColour = 0;
    std::string tempFolder;

    // Vertex layouts built by TAVRO INIT.
    std::shared_ptr<VertexLayout> instanceLayout;
    std::shared_ptr<VertexLayout> defaultVertexLayout;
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
    std::uint32_t currentTick = 0;
    std::int64_t performanceFrequency = 0;
    double performanceFrequencySeconds = 0;
    std::int64_t performanceCounterAtLoad = 0;
    std::uint32_t drawCallCount = 0;
    std::uint32_t drawnInstanceCount = 0;

    // Source-line table the host program fills for error messages.
    std::map<std::uint32_t, std::string> sourceFiles;
    std::uint32_t currentSourceFile = 0;
    std::uint32_t currentSourceLine = 0;

    bool initialised = false;
    bool shutDown = false;

    bool tavroMode() const { return featureLevel == gfx::featureLevel::Level11_0; }
};

Engine& engine();

}  // namespace tavro
