/*
 * Brings the engine up for TAVRO INIT and takes it down at shutdown. initialiseEngine first
 * validates the size, opens the render window, checks the feature level and creates the device,
 * context and swap chain. It then builds the defaults in a fixed order and marks the engine
 * initialised last. shutdownEngine releases subsystems first and ends with the main views, swap
 * chain, device and window, in that order. The back-buffer and depth helpers are shared with
 * changeDisplayMode.
 */
#include "engine/engine_lifecycle.hpp"

#include <memory>

#include "engine/display_modes.hpp"
#include "engine/engine.hpp"
#include "engine/engine_input.hpp"
#include "engine/engine_parameters.hpp"
#include "core/file_paths.hpp"
#include "engine/render_window.hpp"
#include "gpu/vertex_layout.hpp"
#include "core/fatal_error.hpp"
#include "core/source_lines.hpp"
#include "core/registries.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/default_shaders.hpp"
#include "image/image.hpp"
#include "render/camera.hpp"
#include "render/light_manager.hpp"
#include "render/line_batch.hpp"
#include "render/world_sectors.hpp"
#include "scene/animation.hpp"
#include "scene/model_reader.hpp"
#include "scene/model_textures.hpp"
#include "math/math_handles.hpp"
#include "platform/clock.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/window.hpp"
#include "overlay/default_font.hpp"
#include "overlay/drawable.hpp"
#include "overlay/sprite_pass.hpp"

namespace tavro {
namespace {

// Never destroyed at exit: shutdown releases it, whenever the host calls Destructor.
std::unique_ptr<RenderWindow>& renderWindow = *new std::unique_ptr<RenderWindow>();

// Only these three requested levels pass. Any other is fatal, and it is checked only after the
// render window is already open.
bool validFeatureLevel(std::uint32_t level) {
    return level == gfx::featureLevel::Level10_0 || level == gfx::featureLevel::Level10_1 ||
           level == gfx::featureLevel::Level11_0;
}

}  // namespace

void createMainOutputViews(std::uint32_t width, std::uint32_t height) {
    Engine& e = engine();
    // The view is made from the swap chain's current back buffer, which is why changeDisplayMode
    // calls this again after each resizeBuffers.
    e.backBufferView = e.device->createRenderTargetView(e.swapChain->backBuffer());

    // The depth texture takes the given size, not the swap chain's. Callers pass the size they
    // gave the swap chain, since the two must match to be bound together.
    gfx::Texture2DDesc depth;
    depth.width = width;
    depth.height = height;
    depth.format = static_cast<std::uint32_t>(gfx::dxgi::D24_UNorm_S8_UInt);
    depth.bindFlags = gfx::bind::DepthStencil;
    e.depthStencilTexture = e.device->createTexture2D(depth);
    e.depthStencilView = e.device->createDepthStencilView(e.depthStencilTexture);
    e.context->setWindowDepthBuffer(e.depthStencilTexture);
}

void bindMainOutputs() {
    Engine& e = engine();
    gfx::RenderTargetView* targets[] = {e.backBufferView.get()};
    e.context->setRenderTargets(targets, e.depthStencilView.get());
}

const char* featureLevelName(std::uint32_t level) {
    switch (level) {
        case 0xB000: return "11.0";
        case 0xA100: return "10.1";
        case 0xA000: return "10.0";
        case 0x9300: return "9.3";
        case 0x9200: return "9.2";
        case 0x9100: return "9.1";
        // Any code not in the table yields "Unknown?", which the downgrade warning prints as is.
        default: return "Unknown?";
    }
}

namespace {
// Only initialiseEngine reads this, so setting it after TAVRO INIT changes nothing.
bool techniqueWarmUp = true;
}  // namespace

void setTechniqueWarmUp(bool enabled) { techniqueWarmUp = enabled; }

void initialiseEngine(std::uint32_t width, std::uint32_t height, bool fullscreen, const std::string& caption,
                      std::uint32_t featureLevel, std::uint32_t style, const HostPlacement& host) {
    Engine& e = engine();
    // A second call, a zero side or a side above gfx::maxTextureDimension is fatal (exit code 1)
    // before any window or device is created.
    if (e.initialised) core::reportFatalError("TAVRO INIT has already been called.", 1);
    if (width == 0 || height == 0) core::reportFatalError("TAVRO INIT needs a width and height above 0.", 1);
    if (width > gfx::maxTextureDimension || height > gfx::maxTextureDimension) {
        core::reportFatalError("TAVRO INIT was given a screen of " + std::to_string(width) + " x " +
                                   std::to_string(height) + ": no side can be larger than " +
                                   std::to_string(gfx::maxTextureDimension) + ".",
                               1);
    }

    // The render window.
    renderWindow = RenderWindow::create(style ? style : windowStyle::Default, width, height, caption, fullscreen);
    // A style of 0 was replaced by windowStyle::Default above. A null window means no display,
    // which is fatal.
    if (!renderWindow) {
        core::reportFatalError("The render window could not be opened: no display is available.", 1);
    }
    e.window = renderWindow.get();
    e.windowHandle = renderWindow->handle();

    if (!validFeatureLevel(featureLevel)) {
        core::reportFatalError(
            "Invalid feature level provided to TAVRO INIT.\r\nUse the DXVERSION_ constants found in TavroConstants.dba.",
            1);
    }

    // Engine values.
    e.hostInstance = host.instance;
    e.screenWidth = width;
    e.screenHeight = height;
    e.desktopWidth = platform::desktopWidth();
    e.desktopHeight = platform::desktopHeight();
    e.fullscreenMode = fullscreen;
    e.defaultBackdropColour = 0xFF82CAFF;

    // Device, immediate context and swap chain.
    std::uint32_t obtained = 0;
    // The handler is installed before Device::create, so GPU faults from creation on end in a
    // fatal error titled "GPU error".
    gfx::installGpuFaultHandler([](const std::string& text) { core::reportFatalError(text, "GPU error", 1); });
    e.device = gfx::Device::create(renderWindow->native(), featureLevel, obtained);
    if (!e.device) core::reportFatalError("No graphics device with OpenGL " + std::to_string(gfx::requiredGlMajor) + "." +
                                               std::to_string(gfx::requiredGlMinor) + " (core profile) is available.",
                                           1);
    e.context = &e.device->immediateContext();
    e.featureLevel = obtained;
    // When the obtained level differs from the request, a warning names both and the engine runs
    // on at the obtained one. For example, asking for 11.0 and obtaining 10.1 warns and then
    // continues with 10.1.
    if (obtained != featureLevel) {
        platform::showMessageBox(std::string("The system does not seem to support DX ") + featureLevelName(featureLevel) +
                                     ".\r\nUsing feature level " + featureLevelName(obtained) + " instead.\r\n" +
                                     "Note that if any functionality in your program requires DX " +
                                     featureLevelName(featureLevel) + ", it will not be able to run on this computer.",
                                 "Feature level not supported", platform::DialogIcon::Warning);
    }
    e.swapChain = e.device->createSwapChain(e.screenWidth, e.screenHeight);
    if (!e.swapChain) core::reportFatalError("The graphics device could not create the back buffer.", 1);
    e.swapChain->setFullscreenState(fullscreen);
    // This must come after the swap chain exists, because scanDisplayModes returns without
    // fetching any modes until there is one.
    scanDisplayModes();

    // Include handler and depth-stencil states are set up here as their subsystems arrive.
    createEngineInput(*renderWindow);
    createWorldSectors(defaultSectorSize, defaultSectorSize, defaultSectorSize);

    // The depth-stencil states come first. The main views are bound before the default states, the
    // per-frame buffer and everything that follows.
    createDefaultDepthStencilStates();
    createMainOutputViews(e.screenWidth, e.screenHeight);
    bindMainOutputs();
    createDefaultStates();
    createPerFrameBuffer();

    // Default states, constant buffers, instance layout, cameras, shaders, layouts,
    // techniques, line batch, default image, fonts, drawables and light manager follow
    // in this order as their subsystems arrive.
    defaultPipeline().instanceLayout = VertexLayout::createInstanceLayout();
    defaultPipeline().defaultVertexLayout = VertexLayout::fromFVF(fvf::defaultLayout);
    engineCameras().mainCamera = createMainCamera();
    engineCameras().overlayCamera = createOverlayCamera(e.screenWidth, e.screenHeight);
    engineCameras().lightCamera = createLightCamera();
    compileDefaultShaders();
    createEngineTechniques();
    if (techniqueWarmUp) warmEngineTechniques();
    startSprites();
    createLineBatch();
    installAnimationEvaluator();
    const float lightGrey[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    // An 8 x 8 image with 0.9 in every colour channel and 1 in alpha, so the B8G8R8A8 channel
    // order does not change the colour.
    e.defaultImage = Image::createFilled(8, 8, gfx::dxgi::B8G8R8A8_UNorm, false, lightGrey, ImageAccess::GpuReadOnly);
    createDefaultFonts();
    startDrawables(engineFont());
    LightManagerSettings lights;
    // The light manager's limits are read from engine parameters 3, 4 and 5 as they stand at TAVRO
    // INIT. It also needs the light camera created above.
    lights.maxLights = engineParameters().dword(3);
    lights.initialInstances = engineParameters().dword(4);
    lights.maxLightsPerInstance = engineParameters().dword(5);
    createLightManager(lights, engineCameras().lightCamera);

    // The host program's folders are searched once the engine itself is set up.
    addHostFolderPaths(host.folder);
    // Only the main camera is entered in the camera registry, so the host can name it. The overlay
    // and light cameras are not registered.
    core::registries().cameras.add(engineCameras().mainCamera);

    e.currentTick = platform::millisecondClock();
    // Set last, so the "already been called" check trips only after the whole sequence has
    // completed.
    e.initialised = true;
}

void shutdownEngine() {
    Engine& e = engine();
    // The flag is set before anything is released, so a repeated or re-entrant call returns at
    // once.
    if (e.shutDown) return;
    e.shutDown = true;

    // While the device is there to take them; a texture that cannot be loaded is still reported.
    finishPendingModelTextures();
    // The model reader is a process of ours: it leaves with the engine, not with the host.
    stopModelReader();
    // Registries are cleared while the world sectors, input, pipeline and device still exist. All
    // of these are torn down later in this function.
    core::registries().clearAll();
    // Objects still alive somewhere keep no references into the grid.
    destroyWorldSectors();
    math::mathHandles().clear();
    destroyFilePaths();
    defaultPipeline().instanceLayout.reset();
    defaultPipeline().defaultVertexLayout.reset();
    VertexLayout::clearFVFCache();
    // Forwarding is turned off and the input devices are released while the render window still
    // exists, since the devices refer to it.
    if (renderWindow) setInputForwardingOff();
    releaseEngineInput();
    destroyLightManager();
    engineCameras().lightCamera.reset();
    engineCameras().mainCamera.reset();
    engineCameras().overlayCamera.reset();
    e.defaultImage.reset();
    stopDrawables();
    releaseDefaultFonts();
    stopSprites();
    destroyLineBatch();
    releaseDefaultPipeline();
    releaseDefaultShaders();

    e.depthStencilView.reset();
    e.depthStencilTexture.reset();
    e.backBufferView.reset();
    core::sourceLines().clear();
    e.displayModes.reset();
    if (e.fullscreenMode && e.swapChain) e.swapChain->setFullscreenState(false);
    e.fullscreenMode = false;
    e.swapChain.reset();
    // The context pointer points into the device, so the context's state is cleared and the
    // pointer dropped before the device is reset.
    if (e.context) e.context->clearState();
    e.context = nullptr;
    e.device.reset();
    e.window = nullptr;
    e.windowHandle = 0;
    // The window goes last, after the device and swap chain that were created for its native
    // handle.
    renderWindow.reset();
}

}  // namespace tavro
