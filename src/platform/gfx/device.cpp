/*
 * Creates the OpenGL 4.5 core context through SDL, chooses a feature level and builds the Device,
 * which owns the program cache, the state caches and the immediate context. A SwapChain wraps one
 * back-buffer texture and registers it with the immediate context, together with the window's
 * drawable size, on construction and on every successful resize. The destructor unregisters it.
 * present() asks the context to prepare for the drawable size, swaps the window, then tells the
 * context the frame was shown and ends it. setFeatureLevelLimit must be called before
 * Device::create for its cap to apply.
 */
#include "platform/gfx/device.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/window.hpp"

namespace tavro::gfx {
namespace {

// Cap set by setFeatureLevelLimit; 0 means no cap, and only Device::create reads it.
std::uint32_t levelLimit = 0;
// Device::create always sets this to Level11_0, because a 4.5 context offers every 11_0 feature.
std::uint32_t driverLevel = 0;

// The layer needs OpenGL 4.5 core: clip control and direct state access have no
// equivalent below it. A 4.5 context gives every feature of level 11_0.
void* createContext(platform::NativeWindow& window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requiredGlMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, requiredGlMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#ifndef NDEBUG
    // The debug context is requested only when NDEBUG is undefined.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    // Null when SDL cannot create the context; Device::create checks for it.
    return SDL_GL_CreateContext(window.sdlWindow());
}

}  // namespace

void setFeatureLevelLimit(std::uint32_t limit) { levelLimit = limit; }

// ---- SwapChain ----

SwapChain::SwapChain(Device& device, platform::NativeWindow& window, std::shared_ptr<Texture2D> backBuffer)
    : device_(device), window_(window), backBuffer_(std::move(backBuffer)) {
    // The drawable size goes with the buffer because the two can differ, and the context needs
    // both.
    const Extent drawable = drawableSize();
    device_.immediateContext().setWindowBackBuffer(backBuffer_, drawable.width, drawable.height);
}

SwapChain::Extent SwapChain::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_.sdlWindow(), &w, &h);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

void SwapChain::resizeBuffers(std::uint32_t width, std::uint32_t height) {
    const Texture2DDesc& old = backBuffer_->desc();
    // Zero sizes and an unchanged size return early and keep the current buffer.
    if (width == 0 || height == 0 || (width == old.width && height == old.height)) return;
    Texture2DDesc desc = old;
    desc.width = width;
    desc.height = height;
    // The copy of the old description keeps the format and bind flags; if creation fails the old
    // buffer stays registered.
    auto buffer = device_.createTexture2D(desc);
    if (!buffer) return;
    backBuffer_ = std::move(buffer);
    const Extent drawable = drawableSize();
    // The context still points at the previous buffer, so the new one must be registered again.
    device_.immediateContext().setWindowBackBuffer(backBuffer_, drawable.width, drawable.height);
    TAVRO_GL_CHECK("ResizeBuffers");
}

namespace {

void setClosestDisplayMode(SDL_Window* window, std::uint32_t width, std::uint32_t height) {
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(width);
    wanted.h = static_cast<int>(height);
    SDL_DisplayMode closest;
    // A negative display index or no matching mode leaves the current mode untouched.
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, &closest)) SDL_SetWindowDisplayMode(window, &closest);
}

}  // namespace

void SwapChain::resizeTarget(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    SDL_Window* window = window_.sdlWindow();
    if (getFullscreenState()) {
        setClosestDisplayMode(window, width, height);  // applied at once while fullscreen
    } else {
        SDL_SetWindowSize(window, static_cast<int>(width), static_cast<int>(height));
    }
}

void SwapChain::setFullscreenState(bool fullscreen) {
    SDL_Window* window = window_.sdlWindow();
    // The mode is chosen before SDL_SetWindowFullscreen so that fullscreen starts in it; leaving
    // fullscreen changes no mode.
    if (fullscreen) setClosestDisplayMode(window, backBuffer_->desc().width, backBuffer_->desc().height);
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
}

bool SwapChain::getFullscreenState() const {
    return (SDL_GetWindowFlags(window_.sdlWindow()) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The context is left with no back buffer, so it never uses a buffer of a chain that is gone.
SwapChain::~SwapChain() { device_.immediateContext().setWindowBackBuffer(nullptr, 0, 0); }

void SwapChain::present() {
    const Extent drawable = drawableSize();
    DeviceContext& context = device_.immediateContext();
    // The steps run in order: preparation must happen before the swap, and the notification after
    // it.
    context.prepareWindowPresent(drawable.width, drawable.height);
    SDL_GL_SwapWindow(window_.sdlWindow());
    context.windowPresented();
    context.endFrame();
    ++presentCount_;
    TAVRO_GL_CHECK("Present");
}

// ---- Device ----

std::unique_ptr<Device> Device::create(platform::NativeWindow& window, std::uint32_t requestedLevel,
                                       std::uint32_t& obtainedLevel) {
    void* context = createContext(window);
    if (!context) return nullptr;
    driverLevel = featureLevel::Level11_0;
    // Example: limit Level10_0 gives available 0xA000, so a request for 11_0 obtains 10_0.
    std::uint32_t available = levelLimit ? std::min(levelLimit, driverLevel) : driverLevel;
    // The device gets the highest offered level the driver supports.
    static const std::array<std::uint32_t, 6> levels{featureLevel::Level11_0, featureLevel::Level10_1,
                                                     featureLevel::Level10_0, featureLevel::Level9_3,
                                                     featureLevel::Level9_2, featureLevel::Level9_1};
    std::uint32_t obtained = 0;
    // The table runs from highest to lowest, so the first level that satisfies both bounds is the
    // best one. A request such as 0x9250 falls between levels and obtains 9_2.
    for (std::uint32_t level : levels) {
        if (level <= requestedLevel && level <= available) {
            obtained = level;
            break;
        }
    }
    // No match means the request was below 9_1; the context is deleted so that it is not leaked.
    if (!obtained) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // A swap interval of 0 turns off the vsync wait.
    SDL_GL_SetSwapInterval(0);
    // Gives the top-left origin and the 0..1 depth range that the header promises.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    enableGlDebugOutput();
    obtainedLevel = obtained;
    return std::unique_ptr<Device>(new Device(window, context, obtained));
}

// The immediate context keeps a reference to programs_, so programs_ must outlive it.
Device::Device(platform::NativeWindow& window, void* glContext, std::uint32_t level)
    : window_(window), glContext_(glContext), featureLevel_(level), context_(std::make_unique<DeviceContext>(programs_)) {}

Device::~Device() {
    // The context goes first because it refers to programs_. Both are released while the GL
    // context still exists, and that context is deleted last.
    context_.reset();
    programs_.clear();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
}

std::unique_ptr<SwapChain> Device::createSwapChain(std::uint32_t width, std::uint32_t height) {
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    // Null when the texture cannot be made, for example at zero width or height.
    desc.format = static_cast<std::uint32_t>(dxgi::B8G8R8A8_UNorm);
    desc.bindFlags = bind::RenderTarget;
    auto buffer = createTexture2D(desc);
    if (!buffer) return nullptr;
    return std::make_unique<SwapChain>(*this, window_, std::move(buffer));
}

}  // namespace tavro::gfx
