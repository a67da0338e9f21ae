// Objects whose diffuse image holds one texel everywhere (the default image, any filled
// image) draw with the default shaders' one-texel form. It must give the very pixels that
// sampling gives, and only while the image still holds one texel: a write of any kind
// (an upload, a clear, rendering into it) makes the mesh sample again.
#include "support/frame_target.hpp"
#include "primitive_test_support.hpp"

#include <functional>

#include "engine/engine.hpp"
#include "gpu/shader_technique.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {
namespace {

using namespace testing;

using Target = testing::FrameTarget;

constexpr std::uint32_t targetSize = 48;

gfx::DeviceContext& context() { return *engine().context; }

// A box turned so that three faces show, with `image` as its diffuse texture, drawn into
// a fresh target cleared to blue; `oneTexel` tells whether it took the one-texel shaders.
struct Drawn {
    std::vector<std::uint8_t> pixels;
    bool oneTexel = false;
    bool blended = true;  // through the technique's blend state, not the one without blending
};

Drawn drawBox(const std::shared_ptr<Image>& image, std::shared_ptr<ShaderTechnique> technique = nullptr) {
    PrimitiveOptions options;
    options.layout = defaultPipeline().defaultVertexLayout;
    options.defaultTexture = image;
    Mesh& box = meshOf(registered(createBoxMesh(1, 1, 1, options)));
    if (technique) box.setTechnique(std::move(technique));
    const math::Float4x4 world = math::rotationY(0.6f) * math::rotationX(0.5f);
    const math::Float4x4 viewProjection = math::orthographicOffCenterLH(-1, 1, -1, 1, -4, 4);
    Target target(targetSize, viewProjection);
    const std::uint64_t before = boundPipeline().oneTexelApplications;
    box.queueInstance(0, &world);
    EXPECT_EQ(box.draw(viewProjection), 1u);
    EXPECT_EQ(context().stats().skippedDraws, 0u) << context().lastProgramError();
    return {context().readTexture(*target.image->texture()), boundPipeline().oneTexelApplications != before,
            boundPipeline().blendState != defaultPipeline().opaqueBlendState->handle()};
}

std::uint32_t pixelAt(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
    std::uint32_t argb;
    std::memcpy(&argb, &pixels[(std::size_t(y) * targetSize + x) * 4], 4);
    return argb;
}

// Bytes of the image's top level, unchanged, written back through the context: the image
// holds the same texels as before, but no longer counts as holding one.
void rewriteSameBytes(Image& image) {
    gfx::Texture2D& texture = *image.texture();
    const std::vector<std::uint8_t> bytes = context().readTexture(texture);
    context().updateSubresource(texture, 0, 0, bytes.data(), 0);
}

TEST(OneTexelDraw, GivesThePixelsSamplingGives) {
    ensureEngine();
    // Opaque, which needs no blending; half transparent and nearly opaque, blended over the
    // blue; below the discard threshold.
    const struct {
        const char* what;
        float fill[4];
        bool blended;
    } cases[] = {
        {"opaque", {0.2f, 0.4f, 0.6f, 1.0f}, false},
        {"half transparent", {0.9f, 0.1f, 0.3f, 0.5f}, true},
        {"nearly opaque", {0.9f, 0.1f, 0.3f, 254.0f / 255}, true},
        {"discarded", {1.0f, 1.0f, 1.0f, 0.05f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto oneTexel = Image::createFilled(8, 8, gfx::dxgi::B8G8R8A8_UNorm, false, c.fill, ImageAccess::GpuReadOnly);
        auto sampled = Image::createFilled(8, 8, gfx::dxgi::B8G8R8A8_UNorm, false, c.fill, ImageAccess::GpuReadOnly);
        rewriteSameBytes(*sampled);
        const Drawn fast = drawBox(oneTexel), slow = drawBox(sampled);
        EXPECT_TRUE(fast.oneTexel);
        EXPECT_EQ(fast.blended, c.blended);
        EXPECT_FALSE(slow.oneTexel);
        EXPECT_TRUE(slow.blended);
        ASSERT_EQ(fast.pixels.size(), slow.pixels.size());
        std::size_t covered = 0, different = 0;
        for (std::uint32_t y = 0; y < targetSize; ++y) {
            for (std::uint32_t x = 0; x < targetSize; ++x) {
                covered += pixelAt(slow.pixels, x, y) != 0xFF0000FFu;
                different += pixelAt(fast.pixels, x, y) != pixelAt(slow.pixels, x, y);
            }
        }
        EXPECT_EQ(different, 0u);
        if (c.fill[3] > 0.1f) EXPECT_GT(covered, targetSize * targetSize / 4);
        else EXPECT_EQ(covered, 0u);
    }
}

TEST(OneTexelDraw, TheDefaultImageTakesIt) {
    ensureEngine();
    const Drawn drawn = drawBox(engine().defaultImage);
    EXPECT_TRUE(drawn.oneTexel);
    // Light grey at the middle of the box: 0.9f x 255 is 229.49998, stored as 229.
    EXPECT_EQ(pixelAt(drawn.pixels, targetSize / 2, targetSize / 2), 0xFFE5E5E5u);
}

// Outside the image a border sampler gives its border colour, not the texel.
TEST(OneTexelDraw, NotWithABorderSampler) {
    ensureEngine();
    const DefaultPipeline& defaults = defaultPipeline();
    auto technique = std::make_shared<ShaderTechnique>(defaults.defaultVertexLayout, defaults.defaultVertexShader,
                                                       defaults.defaultPixelShader);
    const std::pair<gfx::TextureAddressMode, gfx::TextureAddressMode> modes[] = {
        {gfx::TextureAddressMode::Border, gfx::TextureAddressMode::Wrap},
        {gfx::TextureAddressMode::Clamp, gfx::TextureAddressMode::Border},
    };
    for (const auto& [u, v] : modes) {
        auto sampler = std::make_shared<SamplerState>();
        sampler->desc.addressU = u;
        sampler->desc.addressV = v;
        technique->samplers[0] = sampler;
        EXPECT_FALSE(drawBox(engine().defaultImage, technique).oneTexel);
    }
    technique->samplers[0] = std::make_shared<SamplerState>();
    EXPECT_TRUE(drawBox(engine().defaultImage, technique).oneTexel) << "clamped";
}

// After each kind of write the image holds other texels: green, but for a red first texel,
// which the one-texel shaders would show everywhere. The box's middle must be green.
TEST(OneTexelDraw, AnyWriteToTheImageMakesTheMeshSampleAgain) {
    ensureEngine();
    constexpr std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    const float redFill[4] = {1, 0, 0, 1};
    std::vector<std::uint32_t> greenButFirst(64, green);
    greenButFirst[0] = red;
    auto redImage = [&] {
        return Image::createFilled(8, 8, gfx::dxgi::B8G8R8A8_UNorm, false, redFill, ImageAccess::GpuReadOnly);
    };
    const struct {
        const char* what;
        std::function<void(Image&)> write;
    } cases[] = {
        {"an upload",
         [&](Image& image) { context().updateSubresource(*image.texture(), 0, 0, greenButFirst.data(), 0); }},
        {"a copy into it",
         [&](Image& image) {
             auto source = redImage();
             context().updateSubresource(*source->texture(), 0, 0, greenButFirst.data(), 0);
             context().copyResource(*image.texture(), *source->texture());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<Image> image = redImage();
        c.write(*image);
        const Drawn drawn = drawBox(image);
        EXPECT_FALSE(drawn.oneTexel);
        EXPECT_EQ(pixelAt(drawn.pixels, targetSize / 2, targetSize / 2), green);
    }
}

}  // namespace
}  // namespace tavro
