/*
 * Every helper reaches the GPU through device() or context(), and the first such call starts the
 * engine, so helpers can be called in any order and all tests in a process share one device and
 * context. makeTarget builds a colour texture with its view and an optional depth pair of the same
 * size, bindAndClear binds them with a full viewport, and readPixels or readFloats copy the
 * results back. GeneratedStripPipeline holds the shaders and a no-cull rasterizer state and binds
 * them with defaults for everything else.
 */
#pragma once
// Helpers for tests of the GPU layer: one engine (and so one device) per test process,
// shaders compiled from text, small render targets read back as RGBA bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "host/commands/engine_commands.hpp"
#include "platform/gfx/device.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/hlsl_compiler.hpp"
#include "support/short_forms.hpp"

namespace tavro::testing {

inline gfx::Device& device() {
    // The flag is raised before tavroInit runs, so no later call starts the engine again.
    static bool started = false;
    if (!started) {
        started = true;
        host::tavroInit(320, 240, 0, "gfx tests");
    }
    return *engine().device;
}

inline gfx::DeviceContext& context() {
    // Called only so that the engine is started on first use.
    device();
    return *engine().context;
}

inline std::shared_ptr<gfx::Shader> compileShader(const std::string& source, const std::string& entry,
                                                  const std::string& profile, gfx::IncludeHandler* includes = nullptr) {
    gfx::CompileResult r = gfx::compileHlsl(source, "test.fx", entry, profile, includes);
    // On failure the test fails with the compiler's messages, and the helper returns null instead
    // of a shader.
    EXPECT_TRUE(r.succeeded()) << r.messages;
    if (!r.succeeded()) return nullptr;
    return device().createShader(r.bytecode->stage, r.bytecode);
}

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// Pixels of an R8G8B8A8 or B8G8R8A8 texture as RGBA, rows top to bottom.
inline std::vector<Rgba> readPixels(const gfx::Texture2D& texture) {
    std::vector<std::uint8_t> bytes = context().readTexture(texture);
    // Four bytes per pixel; trailing bytes short of a whole pixel are dropped.
    std::vector<Rgba> pixels(bytes.size() / 4);
    // For B8G8R8A8 the first and third bytes swap: bytes (16, 32, 48, 255) read as r 48, g 32, b
    // 16, a 255.
    bool bgra = texture.desc().format == static_cast<std::uint32_t>(gfx::dxgi::B8G8R8A8_UNorm);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &bytes[i * 4];
        pixels[i] = bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
    }
    return pixels;
}

inline std::vector<float> readFloats(const gfx::Texture2D& texture) {
    std::vector<std::uint8_t> bytes = context().readTexture(texture);
    std::vector<float> values(bytes.size() / 4);
    // Copies only whole four-byte floats, so a trailing partial value is dropped.
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

inline std::vector<float> readFloats(const gfx::Buffer& buffer) {
    std::vector<std::uint8_t> bytes = context().readBuffer(buffer);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

struct Target {
    std::shared_ptr<gfx::Texture2D> texture;
    std::shared_ptr<gfx::RenderTargetView> view;
    std::shared_ptr<gfx::Texture2D> depthTexture;
    std::shared_ptr<gfx::DepthStencilView> depthView;
};

inline Target makeTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool withDepth) {
    Target t;
    gfx::Texture2DDesc d;
    d.width = width;
    d.height = height;
    d.format = static_cast<std::uint32_t>(format);
    d.bindFlags = gfx::bind::RenderTarget | gfx::bind::ShaderResource;
    t.texture = device().createTexture2D(d);
    t.view = device().createRenderTargetView(t.texture);
    if (withDepth) {
        // The same descriptor is reused, so the depth texture has the colour texture's width and
        // height.
        d.format = static_cast<std::uint32_t>(gfx::dxgi::D24_UNorm_S8_UInt);
        d.bindFlags = gfx::bind::DepthStencil;
        t.depthTexture = device().createTexture2D(d);
        t.depthView = device().createDepthStencilView(t.depthTexture);
    }
    return t;
}

// Binds the target and a full viewport, clears colour (and depth to 1).
inline void bindAndClear(gfx::RenderTargetView& colour, gfx::DepthStencilView* depth, const float clear[4]) {
    gfx::DeviceContext& c = context();
    gfx::RenderTargetView* targets[] = {&colour};
    c.setRenderTargets(targets, depth);
    gfx::Viewport vp;
    vp.width = static_cast<float>(colour.width());
    vp.height = static_cast<float>(colour.height());
    c.setViewports(std::span(&vp, 1));
    c.clearRenderTargetView(colour, clear);
    // Stencil is cleared to 0 along with depth; with a null depth view only colour is cleared.
    if (depth) c.clearDepthStencilView(*depth, gfx::clearFlag::Depth | gfx::clearFlag::Stencil, 1.0f, 0);
}

template <class T>
std::shared_ptr<gfx::Buffer> makeBuffer(std::uint32_t bindFlags, const std::vector<T>& data, std::uint32_t stride = 0,
                                        std::uint32_t misc = 0) {
    gfx::BufferDesc d;
    // Size in bytes of the whole vector: three floats give 12, and an empty vector gives 0.
    d.byteWidth = static_cast<std::uint32_t>(data.size() * sizeof(T));
    d.bindFlags = bindFlags;
    d.structureByteStride = stride;
    // A nonzero stride also marks the buffer as structured, such as stride 128 for records of two
    // float4x4.
    d.miscFlags = misc | (stride ? gfx::resourceMisc::BufferStructured : 0);
    return device().createBuffer(d, data.data());
}

inline std::shared_ptr<gfx::Texture2D> makeTexture(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint32_t>& rgba) {
    gfx::Texture2DDesc d;
    d.width = width;
    d.height = height;
    d.format = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);
    d.bindFlags = gfx::bind::ShaderResource;
    // Rows are tightly packed at four bytes per texel, so rgba must hold width times height texels
    // in row order.
    gfx::SubresourceData init{rgba.data(), width * 4, 0};
    return device().createTexture2D(d, std::span(&init, 1));
}

// Little-endian bytes r, g, b, a of a texel.
constexpr std::uint32_t texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // For example texel(255, 0, 0, 128) gives 0x800000FF.
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Shaders that make their own vertices (no input layout), drawn as a triangle strip with
// default blend and depth states and no culling: the pipeline of the layer's binding tests.
struct GeneratedStripPipeline {
    std::shared_ptr<gfx::Shader> vs, ps;
    // Built when the pipeline is constructed, which starts the engine if it is not running yet.
    std::shared_ptr<gfx::RasterizerState> noCull = [] {
        gfx::RasterizerDesc r;
        r.cullMode = gfx::CullMode::None;
        return device().createRasterizerState(r);
    }();

    void bind() const {
        gfx::DeviceContext& c = context();
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, ps);
        c.setInputLayout(nullptr);
        c.setBlendState(nullptr);
        c.setDepthStencilState(nullptr);
        // bind() sets every state it owns, including null blend and depth-stencil states, so state
        // left by an earlier test does not reach the draw.
        c.setRasterizerState(noCull);
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleStrip);
    }
};

}  // namespace tavro::testing
