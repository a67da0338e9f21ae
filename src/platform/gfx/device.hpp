#pragma once
// A Direct3D 11-shaped device over OpenGL 4.5 core: resources, views, an immediate context
// and a swap chain. D3D conventions are kept: top-left origin, depth 0..1, B8G8R8A8 back
// buffer, D24S8 depth. Engine code calls this layer, never GL directly.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tavro::platform {
class NativeWindow;
}

namespace tavro::gfx {

// D3D_FEATURE_LEVEL numbers.
namespace featureLevel {
constexpr std::uint32_t Level11_0 = 0xB000, Level10_1 = 0xA100, Level10_0 = 0xA000, Level9_3 = 0x9300,
                        Level9_2 = 0x9200, Level9_1 = 0x9100;
}

// D3D11_BIND_FLAG values.
namespace bind {
constexpr std::uint32_t VertexBuffer = 0x1, IndexBuffer = 0x2, ConstantBuffer = 0x4, ShaderResource = 0x8,
                        StreamOutput = 0x10, RenderTarget = 0x20, DepthStencil = 0x40, UnorderedAccess = 0x80;
}

// D3D11_CLEAR_FLAG values.
namespace clearFlag {
constexpr std::uint32_t Depth = 0x1, Stencil = 0x2;
}

enum class Usage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

struct Texture2DDesc {
    std::uint32_t width = 0, height = 0;
    std::uint32_t mipLevels = 1, arraySize = 1;
    std::uint32_t format = 0;  // DXGI number
    Usage usage = Usage::Default;
    std::uint32_t bindFlags = 0;
    std::uint32_t cpuAccessFlags = 0;
    std::uint32_t miscFlags = 0;
};

class Texture2D {
  public:
    Texture2D(const Texture2DDesc& desc, unsigned glName) : desc_(desc), glName_(glName) {}
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    const Texture2DDesc& desc() const { return desc_; }
    unsigned glName() const { return glName_; }

  private:
    Texture2DDesc desc_;
    unsigned glName_;
};

// A render-target or depth-stencil view: one mip level of one array slice.
class AttachmentView {
  public:
    AttachmentView(std::shared_ptr<Texture2D> texture, std::uint32_t mip, std::uint32_t slice);
    ~AttachmentView();
    AttachmentView(const AttachmentView&) = delete;
    AttachmentView& operator=(const AttachmentView&) = delete;
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    std::uint32_t mip() const { return mip_; }
    std::uint32_t slice() const { return slice_; }
    std::uint32_t width() const;
    std::uint32_t height() const;
    // A framebuffer holding only this view, for clears and copies.
    unsigned soloFramebuffer() const { return soloFramebuffer_; }

  private:
    std::shared_ptr<Texture2D> texture_;
    std::uint32_t mip_, slice_;
    unsigned soloFramebuffer_ = 0;
};

class RenderTargetView : public AttachmentView {
    using AttachmentView::AttachmentView;
};
class DepthStencilView : public AttachmentView {
    using AttachmentView::AttachmentView;
};

struct Viewport {
    float topLeftX = 0, topLeftY = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

class DeviceContext {
  public:
    DeviceContext();
    ~DeviceContext();
    void clearRenderTargetView(const RenderTargetView& view, const float rgba[4]);
    void clearDepthStencilView(const DepthStencilView& view, std::uint32_t flags, float depth, std::uint8_t stencil);
    void setRenderTargets(std::span<RenderTargetView* const> colour, DepthStencilView* depth);
    void setViewports(std::span<const Viewport> viewports);
    // Texel bytes of one mip level of one slice, rows top to bottom, tightly packed,
    // laid out as the texture's DXGI format stores them.
    std::vector<std::uint8_t> readTexture(const Texture2D& texture, std::uint32_t mip = 0, std::uint32_t slice = 0);
    void clearState();

  private:
    unsigned outputFramebuffer_ = 0;
    std::vector<std::shared_ptr<Texture2D>> boundTargets_;  // keeps bound attachments alive
};

class Device;

class SwapChain {
  public:
    SwapChain(Device& device, platform::NativeWindow& window, std::shared_ptr<Texture2D> backBuffer);
    ~SwapChain();
    const std::shared_ptr<Texture2D>& backBuffer() const { return backBuffer_; }
    // Shows the back buffer in the window, stretched to its client area; no vsync wait.
    void present();
    std::uint32_t presentCount() const { return presentCount_; }

    // A new back buffer of the given size replaces the old one (views on the old buffer
    // keep it alive but are no longer shown). Same size: nothing happens.
    void resizeBuffers(std::uint32_t width, std::uint32_t height);
    // Sizes the output: the display mode closest to width x height in fullscreen, the
    // window's client area when windowed.
    void resizeTarget(std::uint32_t width, std::uint32_t height);
    // Fullscreen takes the display mode closest to the back buffer's size.
    void setFullscreenState(bool fullscreen);
    bool getFullscreenState() const;

  private:
    Device& device_;
    platform::NativeWindow& window_;
    std::shared_ptr<Texture2D> backBuffer_;
    unsigned readFramebuffer_ = 0;
    std::uint32_t presentCount_ = 0;
};

class Device {
  public:
    // Creates the GL context on the window, offering `requestedLevel` and every lower level.
    // Null when no level can be had; `obtainedLevel` is set on success.
    static std::unique_ptr<Device> create(platform::NativeWindow& window, std::uint32_t requestedLevel,
                                          std::uint32_t& obtainedLevel);
    ~Device();

    std::shared_ptr<Texture2D> createTexture2D(const Texture2DDesc& desc);
    std::shared_ptr<RenderTargetView> createRenderTargetView(std::shared_ptr<Texture2D> texture,
                                                             std::uint32_t mip = 0, std::uint32_t slice = 0);
    std::shared_ptr<DepthStencilView> createDepthStencilView(std::shared_ptr<Texture2D> texture,
                                                             std::uint32_t mip = 0, std::uint32_t slice = 0);
    // The swap chain's single B8G8R8A8 buffer of the given size.
    std::unique_ptr<SwapChain> createSwapChain(std::uint32_t width, std::uint32_t height);

    DeviceContext& immediateContext() { return *context_; }
    std::uint32_t featureLevel() const { return featureLevel_; }

  private:
    Device(platform::NativeWindow& window, void* glContext, std::uint32_t level);
    platform::NativeWindow& window_;
    void* glContext_;
    std::uint32_t featureLevel_;
    std::unique_ptr<DeviceContext> context_;
};

// The highest level the driver gives (0 before a context was made).
std::uint32_t driverFeatureLevel();

// Caps the level the driver is said to give, to exercise lower hardware (tests); 0 lifts it.
void setFeatureLevelLimit(std::uint32_t limit);

}  // namespace tavro::gfx
