/*
 * Keeps the engine's list of screen sizes and carries out the switch between them.
 * scanDisplayModes fills the list from the render window's display, and isValidDisplayMode and
 * setDisplayMode check a request against it. changeDisplayMode then rebuilds the outputs in a
 * fixed order: unbind, resize the target, drop the old views, resize the buffers, recreate and
 * rebind the views, and record the new size. A size that is not listed only produces a warning
 * dialog.
 */
#include "engine/display_modes.hpp"

#include "render/camera.hpp"

#include <algorithm>
#include <array>

#include "engine/engine.hpp"
#include "engine/engine_lifecycle.hpp"
#include "engine/render_window.hpp"
#include "core/fatal_error.hpp"
#include "core/source_lines.hpp"
#include "platform/dialog.hpp"
#include "platform/window.hpp"

namespace tavro {
namespace {


// Output slots cleared before the buffers change; fixed by the level of the first change.
std::size_t unboundOutputSlots() {
    // The function-local static is fixed at the first call. The mode read then decides, for the
    // rest of the process, whether all eight output slots or only the first are cleared.
    static const std::size_t slots = engine().tavroMode() ? 8 : 1;
    return slots;
}

}  // namespace


void appendDisplayModes(std::vector<platform::DisplayModeDesc>& list,
                        std::span<const platform::DisplayModeDesc> fetched) {
    for (const platform::DisplayModeDesc& mode : fetched) {
        // Only width and height are compared; every other field of a mode plays no part in whether
        // it counts as listed.
        bool listed = std::any_of(list.begin(), list.end(), [&](const platform::DisplayModeDesc& m) {
            return m.width == mode.width && m.height == mode.height;
        });
        if (!listed) list.push_back(mode);
    }
}

void scanDisplayModes() {
    Engine& e = engine();
    // The list is created even when nothing can be fetched below, so after the first scan
    // displayModeList is no longer fatal, even with an empty list.
    if (!e.displayModes) e.displayModes.emplace();
    RenderWindow* window = findWindow(e.windowHandle);
    if (!window || !e.swapChain) return;
    std::vector<platform::DisplayModeDesc> fetched = platform::displayModesOf(window->native());
    appendDisplayModes(*e.displayModes, fetched);
}

const std::vector<platform::DisplayModeDesc>& displayModeList() {
    const Engine& e = engine();
    if (!e.displayModes) {
        core::reportFatalError("GetDisplayModes() cannot be called until the Vorrin engine has been initialized!",
                               "Vorrin engine not yet initialized", 1);
    }
    return *e.displayModes;
}

bool isValidDisplayMode(std::uint32_t width, std::uint32_t height) {
    const auto& list = displayModeList();
    return std::any_of(list.begin(), list.end(), [&](const platform::DisplayModeDesc& m) {
        return m.width == width && m.height == height;
    });
}

std::string unsupportedDisplayModeText(std::uint32_t width, std::uint32_t height) {
    auto file = core::sourceLines().sourceFiles.find(core::sourceLines().currentSourceFile);
    // Unlike fatal errors this always names a line and a file, registered or not.
    std::string fileName = file != core::sourceLines().sourceFiles.end() ? file->second : "<unknown source>";
    return "Display mode " + std::to_string(width) + "x" + std::to_string(height) + " is not supported at line " +
           std::to_string(core::sourceLines().currentSourceLine) + " of '" + fileName +
           "'.\r\nThe previous display mode will be retained.";
}

void setDisplayMode(std::uint32_t width, std::uint32_t height, bool fullscreen) {
    if (!isValidDisplayMode(width, height)) {
        platform::showMessageBox(unsupportedDisplayModeText(width, height), "Attempt to set non-supported display mode",
                                 platform::DialogIcon::Warning);
        return;
    }
    changeDisplayMode(width, height, findWindow(engine().windowHandle), fullscreen);
}

void changeDisplayMode(std::uint32_t width, std::uint32_t height, RenderWindow* window, bool fullscreen) {
    Engine& e = engine();
    // Before the device and context exist there is nothing to resize. A zero side is ignored
    // silently rather than reported.
    if (!e.swapChain || !e.context || width == 0 || height == 0) return;
    const bool wasFullscreen = e.swapChain->getFullscreenState();
    if (width == e.screenWidth && height == e.screenHeight && fullscreen == wasFullscreen) return;

    // The array is value-initialised, so every pointer passed is null. Only the first
    // unboundOutputSlots() of the eight are handed to the context.
    std::array<gfx::RenderTargetView*, 8> noTargets{};
    e.context->setRenderTargets(std::span(noTargets.data(), unboundOutputSlots()), nullptr);

    // In fullscreen this picks the display mode closest to the size.
    e.swapChain->resizeTarget(width, height);

    // Every reference to the old back-buffer and depth resources is dropped between the two
    // resizes. New views are made only after resizeBuffers.
    releaseMainCameraOutputs();
    e.depthStencilView.reset();
    e.depthStencilTexture.reset();
    e.backBufferView.reset();

    // The buffers take the requested size even when the display's closest mode differs:
    // the depth buffer has that size, and both must match to be bound together.
    e.swapChain->resizeBuffers(width, height);
    e.swapChain->setFullscreenState(fullscreen);

    createMainOutputViews(width, height);
    bindMainOutputs();
    mainCameraOutputsResized(width, height);

    e.screenWidth = width;
    e.screenHeight = height;
    e.fullscreenMode = fullscreen;

    // Only the change from fullscreen to windowed moves the window, centring it at the new client
    // size. Other transitions leave its placement to the code above.
    if (wasFullscreen && !fullscreen && window) window->placeCentredWithClientSize(width, height);
}

}  // namespace tavro
