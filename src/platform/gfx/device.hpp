#pragma once
// A Direct3D 11-shaped device over OpenGL 4.5 core: resources, views, shaders, state
// objects, an immediate context and a swap chain. D3D conventions are kept: top-left
// origin, depth 0..1, B8G8R8A8 back buffer, D24S8 depth, per-stage slots. Engine code
// calls this layer, never GL directly.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/context.hpp"
#include "platform/gfx/program_cache.hpp"
#include "platform/gfx/resources.hpp"
#include "platform/gfx/shader_objects.hpp"
#include "platform/gfx/state_objects.hpp"

namespace tavro::platform {
class NativeWindow;
}

namespace tavro::gfx {

// D3D_FEATURE_LEVEL numbers.
namespace featureLevel {
constexpr std::uint32_t Level11_0 = 0xB000, Level10_1 = 0xA100, Level10_0 = 0xA000, Level9_3 = 0x9300,
                        Level9_2 = 0x9200, Level9_1 = 0x9100;
}

// Initial contents of one subresource (D3D11_SUBRESOURCE_DATA); pitch 0 means tightly packed.
struct SubresourceData {
    const void* data = nullptr;
    std::uint32_t rowPitch = 0;
    std::uint32_t slicePitch = 0;
};

class Device;

class SwapChain {
  public:
    SwapChain(Device& device, platform::NativeWindow& window, std::shared_ptr<Texture2D> backBuffer);
    ~SwapChain();
    const std::shared_ptr<Texture2D>& backBuffer() const { return backBuffer_; }
    // Shows the back buffer in the window, stretched to its client area; no vsync wait.
    // While the back buffer is the window's size it is mostly drawn in the window itself
    // (see the context), and then the present only swaps.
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
    struct Extent {
        std::uint32_t width, height;
    };
    // The window's client area in pixels, what the back buffer is shown in.
    Extent drawableSize() const;

    Device& device_;
    platform::NativeWindow& window_;
    std::shared_ptr<Texture2D> backBuffer_;
    std::uint32_t presentCount_ = 0;
};

class Device {
  public:
    // Creates the GL context on the window, offering `requestedLevel` and every lower level.
    // Null when no level can be had; `obtainedLevel` is set on success.
    static std::unique_ptr<Device> create(platform::NativeWindow& window, std::uint32_t requestedLevel,
                                          std::uint32_t& obtainedLevel);
    ~Device();

    // ---- resources (null when the description cannot be honoured) ----
    std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* initialData = nullptr);
    std::shared_ptr<Texture2D> createTexture2D(const Texture2DDesc& desc);
    // `initialData`: one entry per subresource, mips of slice 0 first, then slice 1, ...
    std::shared_ptr<Texture2D> createTexture2D(const Texture2DDesc& desc, std::span<const SubresourceData> initialData);

    // ---- views ----
    std::shared_ptr<RenderTargetView> createRenderTargetView(std::shared_ptr<Texture2D> texture,
                                                             std::uint32_t mip = 0, std::uint32_t slice = 0);
    std::shared_ptr<DepthStencilView> createDepthStencilView(std::shared_ptr<Texture2D> texture,
                                                             std::uint32_t mip = 0, std::uint32_t slice = 0);
    std::shared_ptr<ShaderResourceView> createShaderResourceView(std::shared_ptr<Texture2D> texture,
                                                                 const ViewDesc& desc = {});
    std::shared_ptr<ShaderResourceView> createShaderResourceView(std::shared_ptr<Buffer> buffer,
                                                                 const ViewDesc& desc = {});
    std::shared_ptr<UnorderedAccessView> createUnorderedAccessView(std::shared_ptr<Texture2D> texture,
                                                                   const ViewDesc& desc = {});
    // `withCounter`: append/consume or counter flag of the view.
    std::shared_ptr<UnorderedAccessView> createUnorderedAccessView(std::shared_ptr<Buffer> buffer,
                                                                   const ViewDesc& desc = {}, bool withCounter = false);

    // ---- states: equal descriptions give the same object ----
    std::shared_ptr<SamplerState> createSamplerState(const SamplerDesc& desc) { return samplers_.get(desc); }
    std::shared_ptr<RasterizerState> createRasterizerState(const RasterizerDesc& desc) { return rasterizers_.get(desc); }
    std::shared_ptr<BlendState> createBlendState(const BlendDesc& desc) { return blends_.get(desc); }
    std::shared_ptr<DepthStencilState> createDepthStencilState(const DepthStencilDesc& desc) {
        return depthStencils_.get(desc);
    }

    // ---- shaders ----
    // Null when the bytecode is of another stage than `stage`, or needs 11_0 on a 10_x device.
    std::shared_ptr<Shader> createShader(ShaderStage stage, std::shared_ptr<const ShaderBytecode> bytecode);
    std::shared_ptr<InputLayout> createInputLayout(const std::vector<InputElementDesc>& elements,
                                                   const ShaderBytecode& vertexShader, std::string* error = nullptr);

    // The single B8G8R8A8 buffer of a swap chain of the given size.
    std::unique_ptr<SwapChain> createSwapChain(std::uint32_t width, std::uint32_t height);

    DeviceContext& immediateContext() { return *context_; }
    ProgramCache& programs() { return programs_; }
    std::uint32_t featureLevel() const { return featureLevel_; }

  private:
    Device(platform::NativeWindow& window, void* glContext, std::uint32_t level);
    platform::NativeWindow& window_;
    void* glContext_;
    std::uint32_t featureLevel_;
    ProgramCache programs_;
    StateCache<SamplerState, SamplerDesc> samplers_;
    StateCache<RasterizerState, RasterizerDesc> rasterizers_;
    StateCache<BlendState, BlendDesc> blends_;
    StateCache<DepthStencilState, DepthStencilDesc> depthStencils_;
    std::unique_ptr<DeviceContext> context_;
};

// The OpenGL version the layer is built on.
inline constexpr int requiredGlMajor = 4, requiredGlMinor = 5;


// Caps the level the driver is said to give, to exercise lower hardware (tests); 0 lifts it.
void setFeatureLevelLimit(std::uint32_t limit);

}  // namespace tavro::gfx
