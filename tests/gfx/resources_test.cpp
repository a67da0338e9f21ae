// Resources, views, states and transfers of the layer.
#include "gfx_test_support.hpp"
#include "platform/gfx/limits.hpp"

#include <functional>

namespace tavro::testing {
namespace {

// Identity of the returned pointers is the test: the device hands back the same object for
// descriptions that differ only in fields with no effect, and a new one once such a field starts
// to count.
TEST(StateObjects, EqualDescriptionsShareOneObject) {
    gfx::Device& d = device();
    gfx::BlendDesc a;
    a.renderTarget[0].blendEnable = 1;
    a.renderTarget[0].srcBlend = gfx::Blend::SrcAlpha;
    gfx::BlendDesc b = a;
    b.renderTarget[3].srcBlend = gfx::Blend::DestColor;  // ignored: blending is not independent
    EXPECT_EQ(d.createBlendState(a), d.createBlendState(b));
    // With independent blending on, renderTarget[3] is read, so its DestColor now makes b differ
    // from a.
    b.independentBlendEnable = 1;
    EXPECT_NE(d.createBlendState(a), d.createBlendState(b));

    gfx::BlendDesc off1, off2;
    off2.renderTarget[0].srcBlend = gfx::Blend::InvDestAlpha;  // no effect while blending is off
    EXPECT_EQ(d.createBlendState(off1), d.createBlendState(off2));

    gfx::DepthStencilDesc s1, s2;
    s2.frontFace.stencilFunc = gfx::ComparisonFunc::Equal;  // no effect while stencil is off
    EXPECT_EQ(d.createDepthStencilState(s1), d.createDepthStencilState(s2));

    gfx::SamplerDesc p1, p2;
    p2.maxAnisotropy = 8;  // only anisotropic filtering reads it
    EXPECT_EQ(d.createSamplerState(p1), d.createSamplerState(p2));
    // Once the filter is anisotropic, the 8 differs from p1's default and the states part.
    p2.filter = gfx::filter::Anisotropic;
    EXPECT_NE(d.createSamplerState(p1), d.createSamplerState(p2));
}

// why is printed when a case is wrongly accepted; withData chooses between passing the 64-byte
// block and nullptr.
struct BadBuffer {
    const char* why;
    gfx::BufferDesc desc;
    bool withData;
};

TEST(Buffers, DescriptionsD3DRefusesAreRefused) {
    // Fields run byte width, usage, bind flags, CPU access, misc flags, structure stride. 65552 is
    // 4097 registers of 16 bytes, and 2052 is a stride past 2048. In the last two cases, 6 is not
    // a multiple of 4 and 24 is not a multiple of 16.
    const BadBuffer cases[] = {
        {"empty", {0, gfx::Usage::Default, gfx::bind::VertexBuffer, 0, 0, 0}, true},
        {"constant buffer not a multiple of 16", {20, gfx::Usage::Default, gfx::bind::ConstantBuffer, 0, 0, 0}, true},
        {"structured without a stride",
         {16, gfx::Usage::Default, gfx::bind::ShaderResource, 0, gfx::resourceMisc::BufferStructured, 0}, true},
        {"immutable without data", {16, gfx::Usage::Immutable, gfx::bind::VertexBuffer, 0, 0, 0}, false},
        {"one byte past 2 GiB", {0x80000001u, gfx::Usage::Default, gfx::bind::VertexBuffer, 0, 0, 0}, false},
        {"a constant buffer of 4097 registers", {65552, gfx::Usage::Default, gfx::bind::ConstantBuffer, 0, 0, 0},
         false},
        {"a structure of 2052 bytes",
         {2052, gfx::Usage::Default, gfx::bind::ShaderResource, 0, gfx::resourceMisc::BufferStructured, 2052}, false},
        {"a structure of no whole words",
         {12, gfx::Usage::Default, gfx::bind::ShaderResource, 0, gfx::resourceMisc::BufferStructured, 6}, true},
        {"a structured buffer of part of a structure",
         {24, gfx::Usage::Default, gfx::bind::ShaderResource, 0, gfx::resourceMisc::BufferStructured, 16}, true},
    };
    // The 64 bytes cover every case that passes data, none of which is wider than 24 bytes; the
    // larger cases pass nullptr so nothing is read past this block.
    std::vector<std::uint8_t> data(64, 0);
    for (const BadBuffer& c : cases) {
        EXPECT_EQ(device().createBuffer(c.desc, c.withData ? data.data() : nullptr), nullptr) << c.why;
    }
    // Just inside: the largest constant buffer and structure.
    EXPECT_NE(device().createBuffer({65536, gfx::Usage::Default, gfx::bind::ConstantBuffer, 0, 0, 0}), nullptr);
    // Two structures of 2048 bytes, the largest stride accepted.
    EXPECT_NE(device().createBuffer(
                  {4096, gfx::Usage::Default, gfx::bind::ShaderResource, 0, gfx::resourceMisc::BufferStructured, 2048}),
              nullptr);
}

TEST(Textures, DescriptionsD3DRefusesAreRefused) {
    // Everything not set here keeps the Texture2DDesc defaults, so each call varies only size,
    // slice count and format.
    auto texture = [](std::uint32_t width, std::uint32_t height, std::uint32_t slices, std::uint32_t format) {
        gfx::Texture2DDesc desc;
        desc.width = width;
        desc.height = height;
        desc.arraySize = slices;
        desc.format = format;
        desc.bindFlags = gfx::bind::ShaderResource;
        return device().createTexture2D(desc);
    };
    constexpr std::uint32_t rgba8 = gfx::dxgi::R8G8B8A8_UNorm, rgba32f = gfx::dxgi::R32G32B32A32_Float;
    EXPECT_EQ(texture(16385, 1, 1, rgba8), nullptr) << "a side past 16384";
    EXPECT_EQ(texture(1, 65536, 1, rgba8), nullptr) << "a side past 16384";
    EXPECT_EQ(texture(1, 1, 2049, rgba8), nullptr) << "more than 2048 slices";
    // The side limit is met here; 16384 * 16384 texels of 16 bytes is refused on total size alone.
    EXPECT_EQ(texture(16384, 16384, 1, rgba32f), nullptr) << "4 GiB";
    EXPECT_EQ(texture(16384, 16384, 9, rgba8), nullptr) << "9 GiB in slices of 1 GiB";
    // 16384 * 1 * 2048 texels of 4 bytes make 128 MiB, inside the size, side and slice limits at
    // once.
    const auto widest = texture(16384, 1, 2048, rgba8);
    ASSERT_NE(widest, nullptr) << "just inside every limit";
    EXPECT_EQ(widest->desc().width, 16384u);
    EXPECT_EQ(gfx::limit::textureBytes(widest->desc()), 16384u * 4 * 2048);
    gfx::Texture2DDesc chain;
    chain.width = 4;
    chain.height = 2;
    chain.mipLevels = 0;  // the whole chain: 4 x 2, 2 x 1, 1 x 1
    chain.format = rgba8;
    // Levels of 4 x 2, 2 x 1 and 1 x 1 hold 8 + 2 + 1 texels of 4 bytes each, giving 44.
    EXPECT_EQ(gfx::limit::textureBytes(chain), (8u + 2u + 1u) * 4u);
    chain.format = gfx::dxgi::BC1_UNorm;  // one 8-byte block for each level
    // Each level is smaller than a 4 x 4 block yet still takes one whole block.
    EXPECT_EQ(gfx::limit::textureBytes(chain), 3u * 8u);
}

TEST(Buffers, MapFollowsCpuAccessAndKeepsWhatWasWritten) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    gfx::BufferDesc desc;
    desc.byteWidth = 16;
    desc.usage = gfx::Usage::Dynamic;
    desc.bindFlags = gfx::bind::VertexBuffer;
    desc.cpuAccessFlags = gfx::cpuAccess::Write;
    auto dynamic = d.createBuffer(desc);
    // The buffer was given write access only, so a map for reading returns null.
    EXPECT_EQ(c.map(*dynamic, gfx::MapType::Read), nullptr) << "no read access";
    // WriteDiscard hands back storage whose old contents need not be kept; the loop fills all four
    // words with 10..13.
    auto* p = static_cast<std::uint32_t*>(c.map(*dynamic, gfx::MapType::WriteDiscard));
    ASSERT_NE(p, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) p[i] = 10 + i;
    c.unmap(*dynamic);
    // WriteNoOverwrite keeps what the earlier map wrote, so only word 3 changes, and words 0 and 2
    // must still read 10 and 12 afterwards.
    p = static_cast<std::uint32_t*>(c.map(*dynamic, gfx::MapType::WriteNoOverwrite));
    ASSERT_NE(p, nullptr);
    p[3] = 99;
    c.unmap(*dynamic);

    // The dynamic buffer cannot be read, so its bytes come back through a staging copy that has
    // read access and no bind flags.
    desc.usage = gfx::Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = gfx::cpuAccess::Read;
    auto staging = d.createBuffer(desc);
    c.copyResource(*staging, *dynamic);
    const auto* r = static_cast<const std::uint32_t*>(c.map(*staging, gfx::MapType::Read));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 10u);
    EXPECT_EQ(r[2], 12u);
    EXPECT_EQ(r[3], 99u);
    c.unmap(*staging);
}

TEST(Textures, MipsArraysAndCubesTakeAndGiveTheirTexels) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    gfx::Texture2DDesc desc;
    desc.width = desc.height = 8;
    desc.mipLevels = 0;  // the whole chain
    desc.arraySize = 6;
    desc.miscFlags = gfx::resourceMisc::TextureCube;
    desc.format = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);
    desc.bindFlags = gfx::bind::ShaderResource | gfx::bind::RenderTarget;
    auto cube = d.createTexture2D(desc);
    ASSERT_TRUE(cube);
    // mipLevels 0 asks for the whole chain; 8 x 8 gives the levels 8, 4, 2 and 1, four in all.
    EXPECT_EQ(cube->desc().mipLevels, 4u);
    EXPECT_TRUE(cube->isCube());
    std::vector<std::uint32_t> face(4, texel(1, 2, 3, 4));
    // The arguments are mip, slice, source and a row pitch of 0; mip 2 of an 8 x 8 face is 2 x 2,
    // four texels of 4 bytes, matching the 16 checked below.
    c.updateSubresource(*cube, 2, 5, face.data(), 0);  // mip 2 of face 5: 2 x 2
    std::vector<std::uint8_t> back = c.readTexture(*cube, 2, 5);
    ASSERT_EQ(back.size(), 16u);
    // Byte 0 is the first argument of texel(1, 2, 3, 4) and byte 15 the last one of the fourth
    // texel, so bytes come back in the order texel takes its arguments.
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[15], 4);
    // Mips run 0..3, so asking for mip 4 gives an empty vector instead of failing.
    EXPECT_TRUE(c.readTexture(*cube, 4, 0).empty()) << "no fifth mip";

    // A render-target view of one slice of one mip clears only that.
    auto rtv = d.createRenderTargetView(cube, 1, 3);
    ASSERT_TRUE(rtv);
    EXPECT_EQ(rtv->width(), 4u);
    const float white[4] = {1, 1, 1, 1};
    c.clearRenderTargetView(*rtv, white);
    EXPECT_EQ(c.readTexture(*cube, 1, 3)[0], 255);
    // Slice 2 of the same mip was never cleared, so it must not read 255.
    EXPECT_NE(c.readTexture(*cube, 1, 2)[0], 255);
    // Mip 4 and slice 6 are each one past the last valid index, so both views are refused.
    EXPECT_EQ(d.createRenderTargetView(cube, 4, 0), nullptr);
    EXPECT_EQ(d.createRenderTargetView(cube, 0, 6), nullptr);

    desc.miscFlags = 0;
    // Five slices are accepted for a plain array but refused with the cube flag, as 5 is not a
    // multiple of six.
    desc.arraySize = 5;
    EXPECT_TRUE(d.createTexture2D(desc));
    desc.miscFlags = gfx::resourceMisc::TextureCube;
    EXPECT_EQ(d.createTexture2D(desc), nullptr) << "a cube needs six slices per cube";
}

// A texture made of one texel everywhere says so until anything writes to it; a draw
// relies on it to read that texel instead of sampling.
TEST(Textures, OneTexelEverywhereLastsUntilTheFirstWrite) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    gfx::Texture2DDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.mipLevels = 2;
    desc.format = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);
    desc.bindFlags = gfx::bind::ShaderResource | gfx::bind::RenderTarget | gfx::bind::UnorderedAccess;
    // Rows padded to 20 bytes; the padding is not a texel.
    std::vector<std::uint32_t> top(10, texel(9, 8, 7, 6)), level1(2, texel(9, 8, 7, 6));
    // Words 4 and 9 are the padding; giving them another value shows that padding is not compared.
    top[4] = top[9] = texel(0, 0, 0, 0);
    // ~0u means no texel is changed; any other value is a word index into top, and 6 is column 1
    // of row 1, since each row is 5 words.
    auto make = [&](std::uint32_t differentTexel = ~0u) {
        std::vector<std::uint32_t> data = top;
        if (differentTexel != ~0u) data[differentTexel] = texel(9, 8, 7, 5);
        // Row pitch 20 and slice pitch 40 (two rows) for the top level; 8 and 8 for the single
        // 2-texel row of level 1.
        const gfx::SubresourceData levels[] = {{data.data(), 20, 40}, {level1.data(), 8, 8}};
        return d.createTexture2D(desc, levels);
    };
    ASSERT_TRUE(make());
    EXPECT_TRUE(make()->sameTexelEverywhere());
    EXPECT_FALSE(make(6)->sameTexelEverywhere()) << "one texel of the second row differs";
    EXPECT_FALSE(d.createTexture2D(desc)->sameTexelEverywhere()) << "no data";
    const gfx::SubresourceData topOnly[] = {{top.data(), 20, 40}};
    EXPECT_FALSE(d.createTexture2D(desc, topOnly)->sameTexelEverywhere()) << "a level without data";

    const float colour[4] = {0, 1, 0, 1};
    const std::uint32_t counts[4] = {1, 2, 3, 4};
    const struct {
        const char* what;
        std::function<void(const std::shared_ptr<gfx::Texture2D>&)> write;
    } writes[] = {
        {"upload", [&](auto& t) { c.updateSubresource(*t, 1, 0, level1.data(), 0); }},
        {"map for writing", [&](auto& t) { c.map(*t, 0, 0, gfx::MapType::ReadWrite); c.unmap(*t, 0, 0); }},
        {"copy into", [&](auto& t) { c.copyResource(*t, *make(6)); }},
        {"clear as a render target", [&](auto& t) { c.clearRenderTargetView(*d.createRenderTargetView(t), colour); }},
        {"bound as a render target",
         [&](auto& t) {
             // Binding the view and unbinding it at once is enough to count as a write, with no
             // draw in between.
             auto view = d.createRenderTargetView(t);
             gfx::RenderTargetView* targets[] = {view.get()};
             c.setRenderTargets(targets, nullptr);
             c.setRenderTargets({}, nullptr);
         }},
        {"bound for unordered access",
         [&](auto& t) {
             // As with render targets, binding the UAV and then unbinding it clears the flag.
             const std::shared_ptr<gfx::UnorderedAccessView> views[] = {d.createUnorderedAccessView(t)};
             c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, views);
             const std::shared_ptr<gfx::UnorderedAccessView> none[] = {nullptr};
             c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, none);
         }},
        {"cleared for unordered access",
         [&](auto& t) { c.clearUnorderedAccessViewUint(*d.createUnorderedAccessView(t), counts); }},
        {"mips generated", [&](auto& t) { c.generateMips(*d.createShaderResourceView(t)); }},
    };
    // Each write gets a new texture from make(), so a flag cleared by one entry cannot hide
    // whether the next entry clears it.
    for (const auto& w : writes) {
        auto texture = make();
        w.write(texture);
        EXPECT_FALSE(texture->sameTexelEverywhere()) << w.what;
    }
    // Reading keeps it.
    auto texture = make();
    // Reading it back, mapping it for reading and copying from it, with make(6) as the
    // destination, leave it untouched.
    c.readTexture(*texture);
    c.map(*texture, 0, 0, gfx::MapType::Read);
    c.unmap(*texture, 0, 0);
    c.copyResource(*make(6), *texture);
    EXPECT_TRUE(texture->sameTexelEverywhere());
}

// Blending by a factor of 0 leaves a destination as it was only where it holds a number
// in 0..1, which the context tells of its colour targets.
TEST(RenderTargets, TheContextTellsWhetherEveryColourTargetIsUnorm) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    auto target = [&](std::uint32_t format) {
        gfx::Texture2DDesc desc;
        desc.width = desc.height = 4;
        desc.format = format;
        desc.bindFlags = gfx::bind::RenderTarget;
        return d.createRenderTargetView(d.createTexture2D(desc));
    };
    // sRGB counts as UNORM here, as the second case shows.
    auto unorm = target(gfx::dxgi::B8G8R8A8_UNorm), srgb = target(gfx::dxgi::R8G8B8A8_UNorm_SRGB);
    auto floats = target(static_cast<std::uint32_t>(gfx::dxgi::R32G32B32A32_Float));
    const struct {
        const char* what;
        std::vector<gfx::RenderTargetView*> targets;
        bool unormOnly;
    } cases[] = {
        {"UNORM", {unorm.get()}, true},
        {"UNORM and sRGB", {unorm.get(), srgb.get()}, true},
        {"UNORM and float", {unorm.get(), floats.get()}, false},
        {"float", {floats.get()}, false},
    };
    // Each case binds its own set of targets and asks straight away, so the answer reflects only
    // that set.
    for (const auto& k : cases) {
        c.setRenderTargets(k.targets, nullptr);
        EXPECT_EQ(c.colourTargetsAreUnorm(), k.unormOnly) << k.what;
    }
    // Leaves no targets bound for later tests.
    c.setRenderTargets({}, nullptr);
}

TEST(Textures, BlockCompressedDataStaysCompressed) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    struct Case {
        std::uint32_t format;
        std::uint32_t blockBytes;
    };
    for (Case k : {Case{gfx::dxgi::BC1_UNorm, 8}, Case{gfx::dxgi::BC3_UNorm, 16}, Case{gfx::dxgi::BC4_UNorm, 8},
                   Case{gfx::dxgi::BC5_UNorm, 16}, Case{gfx::dxgi::BC7_UNorm, 16}}) {
        const gfx::FormatInfo* info = gfx::formatInfo(static_cast<std::uint32_t>(k.format));
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->compressed());
        // 8 x 8 texels are 2 x 2 blocks of 4 x 4, so four blocks.
        EXPECT_EQ(gfx::surfaceBytes(*info, 8, 8), 4u * k.blockBytes);
        // 5 x 3 rounds up to 2 x 1 blocks.
        EXPECT_EQ(gfx::surfaceBytes(*info, 5, 3), 2u * k.blockBytes) << "partial blocks count whole";
        gfx::Texture2DDesc desc;
        desc.width = desc.height = 8;
        desc.format = static_cast<std::uint32_t>(k.format);
        desc.bindFlags = gfx::bind::ShaderResource;
        auto texture = d.createTexture2D(desc);
        ASSERT_TRUE(texture);
        // A BC1 block of one colour: both endpoints red (565), all indices 0.
        std::vector<std::uint8_t> blocks(4 * k.blockBytes, 0);
        if (k.format == gfx::dxgi::BC1_UNorm) {
            for (std::size_t b = 0; b < 4; ++b) blocks[b * 8 + 1] = blocks[b * 8 + 3] = 0xF8;
        }
        // Row pitch is two blocks, one row of blocks across the 8-texel width.
        c.updateSubresource(*texture, 0, 0, blocks.data(), 2 * k.blockBytes);
        // Read back byte for byte as uploaded, so the data is neither decoded nor re-encoded.
        EXPECT_EQ(c.readTexture(*texture), blocks) << static_cast<int>(k.format);
    }
}

TEST(Textures, DepthReadsBackInD3DLayout) {
    Target target = makeTarget(2, 2, gfx::dxgi::R8G8B8A8_UNorm, true);
    // Depth 0.5 and stencil 7 are two values that are easy to tell apart once packed into one
    // word.
    context().clearDepthStencilView(*target.depthView, gfx::clearFlag::Depth | gfx::clearFlag::Stencil, 0.5f, 7);
    std::vector<std::uint8_t> bytes = context().readTexture(*target.depthTexture);
    std::uint32_t v;
    std::memcpy(&v, bytes.data(), 4);
    EXPECT_EQ(v >> 24, 7u) << "stencil in the high byte";
    // 24-bit depth is normalised by 0xFFFFFF; the tolerance allows for rounding 0.5 to a whole
    // step.
    EXPECT_NEAR(double(v & 0xFFFFFF) / 0xFFFFFF, 0.5, 1e-6) << "depth in the low 24 bits";
}

const char* mipShader = R"(
Texture2DArray Layers : register(t0);
Texture2D Single : register(t1);
float4 VS(uint id : SV_VertexID) : SV_POSITION
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
}
float4 PS(float4 p : SV_POSITION) : SV_TARGET
{
    return float4(Layers.Load(int4(0, 0, 0, 0)).r, Single.Load(int3(0, 0, 0)).g, 0, 1);
}
)";

TEST(Views, ShaderResourceViewsSelectSliceAndMip) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    gfx::Texture2DDesc desc;
    desc.width = desc.height = 4;
    desc.mipLevels = 3;
    desc.arraySize = 3;
    desc.format = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);
    desc.bindFlags = gfx::bind::ShaderResource;
    auto texture = d.createTexture2D(desc);
    for (std::uint32_t slice = 0; slice < 3; ++slice) {
        for (std::uint32_t mip = 0; mip < 3; ++mip) {
            // Sides are 4, 2 and 1 for mips 0, 1 and 2.
            std::uint32_t side = 4 >> mip;
            // Red is slice * 100 and green is mip * 100, so a texel read in the shader tells which
            // slice and mip the view selected.
            std::vector<std::uint32_t> texels(side * side,
                                              texel(std::uint8_t(slice * 100), std::uint8_t(mip * 100), 0, 255));
            c.updateSubresource(*texture, mip, slice, texels.data(), 0);
        }
    }
    // Layers.Load at slice 0 of this view reads slice 2 at mip 0, giving red 200.
    gfx::ViewDesc sliceTwo;
    sliceTwo.firstSlice = 2;
    sliceTwo.arraySize = 1;
    sliceTwo.asArray = true;
    // Single.Load at mip 0 of this view reads mip 2 of slice 1, giving green 200; together these
    // make the expected {200, 200, 0, 255}.
    gfx::ViewDesc mipTwoOfSliceOne;
    mipTwoOfSliceOne.firstSlice = 1;
    mipTwoOfSliceOne.arraySize = 1;
    mipTwoOfSliceOne.mostDetailedMip = 2;
    std::shared_ptr<gfx::ShaderResourceView> views[] = {d.createShaderResourceView(texture, sliceTwo),
                                                        d.createShaderResourceView(texture, mipTwoOfSliceOne)};
    ASSERT_TRUE(views[0] && views[1]);
    Target target = makeTarget(2, 2, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 0};
    bindAndClear(*target.view, nullptr, clear);
    c.setShader(gfx::ShaderStage::Vertex, compileShader(mipShader, "VS", "vs_4_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(mipShader, "PS", "ps_4_0"));
    c.setShaderResources(gfx::ShaderStage::Pixel, 0, views);
    c.setInputLayout(nullptr);
    c.setBlendState(nullptr);
    c.setDepthStencilState(nullptr);
    c.setRasterizerState(nullptr);
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    c.draw(3, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    EXPECT_EQ(readPixels(*target.texture)[0], (Rgba{200, 200, 0, 255}));
}

// The texture has one mip and one slice, so mip 1 and slice 1 are each just past the end.
TEST(Views, OutOfRangeSelectionsAreRefused) {
    gfx::Device& d = device();
    gfx::Texture2DDesc desc;
    desc.width = desc.height = 4;
    desc.format = static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm);
    desc.bindFlags = gfx::bind::ShaderResource;
    auto texture = d.createTexture2D(desc);
    gfx::ViewDesc badMip;
    badMip.mostDetailedMip = 1;
    EXPECT_EQ(d.createShaderResourceView(texture, badMip), nullptr);
    gfx::ViewDesc badSlice;
    badSlice.firstSlice = 1;
    EXPECT_EQ(d.createShaderResourceView(texture, badSlice), nullptr);
    // 8 floats with stride 16 make 2 elements, so firstElement 2 starts past the last one.
    auto buffer = makeBuffer(gfx::bind::ShaderResource, std::vector<float>(8, 0), 16);
    gfx::ViewDesc pastEnd;
    pastEnd.firstElement = 2;
    EXPECT_EQ(d.createShaderResourceView(buffer, pastEnd), nullptr);
}

// Stored as arguments of an instanced draw, the four words are 3 vertices, 2 instances, start
// vertex 0 and start instance 0; VS halves the full-screen triangle and shifts instance 0 left and
// instance 1 right.
const char* indirectShaders = R"(
RWByteAddressBuffer Arguments : register(u0);
[numthreads(1, 1, 1)]
void CS() { Arguments.Store4(0, uint4(3, 2, 0, 0)); }
float4 VS(uint id : SV_VertexID, uint instance : SV_InstanceID) : SV_POSITION
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4((uv * float2(2, -2) + float2(-1, 1)) * 0.5 + float2(instance == 0 ? -0.5 : 0.5, 0), 0, 1);
}
float4 PS() : SV_TARGET { return float4(1, 1, 0, 1); }
)";

TEST(Work, ArgumentsWrittenByAComputeShaderDriveAnIndirectDraw) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    // The flags let the same buffer be written through a raw UAV and then read as draw arguments;
    // stride 0 as it is not structured.
    auto arguments = makeBuffer(gfx::bind::UnorderedAccess, std::vector<std::uint32_t>{0, 0, 0, 0}, 0,
                                gfx::resourceMisc::DrawIndirectArgs | gfx::resourceMisc::BufferAllowRawViews);
    gfx::ViewDesc raw;
    // A raw byte-address view needs the R32 typeless format.
    raw.format = static_cast<std::uint32_t>(gfx::dxgi::R32_Typeless);
    auto uav = d.createUnorderedAccessView(arguments, raw);
    ASSERT_TRUE(uav);
    c.setShader(gfx::ShaderStage::Compute, compileShader(indirectShaders, "CS", "cs_5_0"));
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(&uav, 1));
    c.dispatch(1, 1, 1);
    ASSERT_EQ(c.lastProgramError(), "");

    Target target = makeTarget(16, 16, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, clear);
    c.setShader(gfx::ShaderStage::Vertex, compileShader(indirectShaders, "VS", "vs_5_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(indirectShaders, "PS", "ps_5_0"));
    c.setInputLayout(nullptr);
    c.setBlendState(nullptr);
    c.setDepthStencilState(nullptr);
    c.setRasterizerState(nullptr);
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    c.drawInstancedIndirect(*arguments, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    std::vector<Rgba> pixels = readPixels(*target.texture);
    const Rgba yellow{255, 255, 0, 255};
    // Row 6 at columns 3 and 12 of the 16 x 16 target, one in the left half and one in the right.
    EXPECT_EQ(pixels[6 * 16 + 3], yellow) << "instance 0";
    EXPECT_EQ(pixels[6 * 16 + 12], yellow) << "instance 1";
}

TEST(InputLayouts, AnInputTheLayoutLacksIsReported) {
    auto vs = compileShader("float4 VS(float4 p : POSITION, float3 n : NORMAL) : SV_POSITION { return p + n.x; }",
                            "VS", "vs_4_0");
    std::string error;
    std::vector<gfx::InputElementDesc> onlyPosition{{"POSITION", 0, 2, 0, 0}};
    EXPECT_EQ(device().createInputLayout(onlyPosition, vs->bytecode(), &error), nullptr);
    // The missing input is named by semantic and index, NORMAL0.
    EXPECT_NE(error.find("NORMAL0"), std::string::npos) << error;
    // Extra elements the shader does not read are fine, and the order does not matter.
    std::vector<gfx::InputElementDesc> more{{"TANGENT", 0, 2, 1, 0}, {"NORMAL", 0, 6, 0, 16}, {"POSITION", 0, 2, 0, 0}};
    EXPECT_TRUE(device().createInputLayout(more, vs->bytecode(), &error)) << error;
}

}  // namespace
}  // namespace tavro::testing

namespace tavro::testing {
namespace {

// Leaving the inner scope releases vs and ps; the program linked from them must then leave the
// cache, one fewer than counted inside.
TEST(Programs, DestroyingAShaderDropsTheProgramsItWasLinkedInto) {
    gfx::DeviceContext& c = context();
    const char* source = "float4 VS(uint id : SV_VertexID) : SV_POSITION { return float4(0, 0, 0, 1); }\n"
                         "float4 PS() : SV_TARGET { return 1; }\n";
    std::size_t withProgram = 0;
    {
        auto vs = compileShader(source, "VS", "vs_4_0");
        auto ps = compileShader(source, "PS", "ps_4_0");
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, ps);
        c.setInputLayout(nullptr);
        // commitGraphicsState links the bound vertex and pixel pair, which raises linkCount by
        // exactly one.
        std::uint64_t links = device().programs().linkCount();
        EXPECT_TRUE(c.commitGraphicsState());
        EXPECT_EQ(device().programs().linkCount(), links + 1);
        // Unbinding first stops the context from keeping the shaders alive past the scope.
        c.setShader(gfx::ShaderStage::Vertex, nullptr);
        c.setShader(gfx::ShaderStage::Pixel, nullptr);
        withProgram = device().programs().size();
    }
    EXPECT_EQ(device().programs().size(), withProgram - 1);
}

TEST(FeatureLevels, TessellationAndComputeShadersNeedLevel11) {
    // The device must be made in the child, after setFeatureLevelLimit, which the threadsafe style
    // allows by running the test in a new process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose device is made at 10_1
    // The child prints its verdict to stderr and leaves through std::_Exit(0), which skips
    // destructors and exit handlers; the parent then matches "refused" in that output.
    EXPECT_EXIT(
        {
            gfx::setFeatureLevelLimit(gfx::featureLevel::Level10_1);
            gfx::Device& d = device();
            const char* cs = "[numthreads(1,1,1)] void CS() {}";
            gfx::CompileResult r = gfx::compileHlsl(cs, "cs.fx", "CS", "cs_5_0", nullptr);
            bool refused = d.featureLevel() == gfx::featureLevel::Level10_1 &&
                           d.createShader(gfx::ShaderStage::Compute, r.bytecode) == nullptr;
            std::fprintf(stderr, refused ? "refused\n" : "accepted\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "refused");
}

}  // namespace
}  // namespace tavro::testing
