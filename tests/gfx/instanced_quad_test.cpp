// A textured quad drawn as three instances whose world matrices come from the structured
// buffer at t24 of the vertex stage, as the engine's default object shaders draw; and the
// same picture whichever way the GL layer feeds that buffer to the vertex shader.
#include "gfx_test_support.hpp"

#include <string>

#include "gpu/shader_include_handler.hpp"

namespace tavro::testing {
namespace {

// The engine's own default object shaders, as embedded in the plug-in.
const std::string objectShader(tavro::shaderResource(101));

struct Vertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

// Row-vector translation, stored transposed as HLSL's column-major packing reads it.
std::array<float, 16> translationTransposed(float x, float y, float z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// The same translation stored row by row, as a row_major member reads it.
std::array<float, 16> translationRows(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const std::string defaultPosition = "output.position = mul(input.position, mul(Transform[input.instance].World, ViewProj));";

struct Scene {
    std::shared_ptr<gfx::Shader> vs, ps;
    std::shared_ptr<gfx::InputLayout> layout;
    std::shared_ptr<gfx::Buffer> vertices, indices, matrices, transforms;
    std::shared_ptr<gfx::ShaderResourceView> transformView, textureView;
    std::shared_ptr<gfx::SamplerState> sampler;
    std::shared_ptr<gfx::BlendState> blend;
    std::shared_ptr<gfx::DepthStencilState> depth;
    std::shared_ptr<gfx::RasterizerState> rasterizer;

    // `vertexSource`: the object shaders with their vertex shader changed; `rowMajor`: its
    // records declare their matrices row_major.
    explicit Scene(const std::string& vertexSource = objectShader, bool rowMajor = false) {
        gfx::Device& d = device();
        vs = compileShader(vertexSource, "VS", "vs_4_0");
        ps = compileShader(objectShader, "PS", "ps_4_0");
        std::vector<gfx::InputElementDesc> elements{
            {"POSITION", 0, static_cast<std::uint32_t>(gfx::dxgi::R32G32B32_Float), 0, 0},
            {"COLOR", 0, static_cast<std::uint32_t>(gfx::dxgi::R8G8B8A8_UNorm), 0, 12},
            {"TEXCOORD", 0, static_cast<std::uint32_t>(gfx::dxgi::R32G32_Float), 0, 16},
        };
        std::string error;
        layout = d.createInputLayout(elements, vs->bytecode(), &error);
        EXPECT_TRUE(layout) << error;
        // A quad of half-size 0.25 around the origin, texture origin at its top left.
        std::vector<Vertex> quad{{-0.25f, 0.25f, 0, 0xFFFFFFFF, 0, 0},
                                 {0.25f, 0.25f, 0, 0xFFFFFFFF, 1, 0},
                                 {-0.25f, -0.25f, 0, 0xFFFFFFFF, 0, 1},
                                 {0.25f, -0.25f, 0, 0xFFFFFFFF, 1, 1}};
        vertices = makeBuffer(gfx::bind::VertexBuffer, quad);
        indices = makeBuffer(gfx::bind::IndexBuffer, std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3});
        std::vector<float> perFrame(48, 0.0f);
        for (int block = 0; block < 3; ++block) {
            for (int i = 0; i < 4; ++i) perFrame[block * 16 + i * 5] = 1.0f;  // identity View, Projection, ViewProj
        }
        matrices = makeBuffer(gfx::bind::ConstantBuffer, perFrame);
        // Instance 0 in front of instance 1 where they overlap; instance 2 apart.
        std::vector<float> instances;
        const auto translation = rowMajor ? translationRows : translationTransposed;
        for (auto t : {translation(-0.5f, 0.5f, 0.4f), translation(-0.25f, 0.5f, 0.6f), translation(0.5f, -0.5f, 0.5f)}) {
            instances.insert(instances.end(), t.begin(), t.end());  // World
            instances.insert(instances.end(), t.begin(), t.end());  // WorldViewProjection
        }
        transforms = makeBuffer(gfx::bind::ShaderResource, instances, 128);
        transformView = d.createShaderResourceView(transforms);
        // Red | green / half-transparent blue | transparent white (discarded).
        auto texture = makeTexture(2, 2, {texel(255, 0, 0, 255), texel(0, 255, 0, 255), texel(0, 0, 255, 128),
                                          texel(255, 255, 255, 0)});
        textureView = d.createShaderResourceView(texture);
        gfx::SamplerDesc point;
        point.filter = gfx::filter::MinMagMipPoint;
        sampler = d.createSamplerState(point);
        gfx::BlendDesc alpha;
        alpha.renderTarget[0].blendEnable = 1;
        alpha.renderTarget[0].srcBlend = gfx::Blend::SrcAlpha;
        alpha.renderTarget[0].destBlend = gfx::Blend::InvSrcAlpha;
        blend = d.createBlendState(alpha);
        depth = d.createDepthStencilState(gfx::DepthStencilDesc{});
        gfx::RasterizerDesc noCull;
        noCull.cullMode = gfx::CullMode::None;
        rasterizer = d.createRasterizerState(noCull);
    }

    void draw() {
        bind();
        context().drawIndexedInstanced(6, 3, 0, 0, 0);
    }

    void bind() {
        gfx::DeviceContext& c = context();
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, ps);
        c.setInputLayout(layout);
        std::uint32_t stride = sizeof(Vertex), offset = 0;
        c.setVertexBuffers(0, std::span(&vertices, 1), std::span(&stride, 1), std::span(&offset, 1));
        c.setIndexBuffer(indices, 57, 0);
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
        c.setConstantBuffers(gfx::ShaderStage::Vertex, 0, std::span(&matrices, 1));
        c.setShaderResources(gfx::ShaderStage::Vertex, 24, std::span(&transformView, 1));
        c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&textureView, 1));
        c.setSamplers(gfx::ShaderStage::Pixel, 0, std::span(&sampler, 1));
        c.setBlendState(blend);
        c.setDepthStencilState(depth);
        c.setRasterizerState(rasterizer);
    }
};

struct Expected {
    int x, y;  // on a 64 x 64 grid, scaled to the target
    Rgba colour;
    const char* why;
};

const Rgba black{0, 0, 0, 255};
const Rgba red{255, 0, 0, 255};
const Rgba green{0, 255, 0, 255};

void expectScene(const std::vector<Rgba>& pixels, std::uint32_t width, std::uint32_t height) {
    const Expected cases[] = {
        {12, 12, red, "instance 0, red texel"},
        {20, 12, green, "instance 0 green in front of instance 1 (depth test)"},
        {28, 12, green, "instance 1, green texel"},
        {20, 20, {0, 0, 128, 0}, "instance 0 discarded, instance 1 blue blended over black"},
        {12, 20, {0, 0, 128, 0}, "instance 0, blue blended over black"},
        {28, 20, black, "instance 1, transparent texel discarded"},
        {44, 44, red, "instance 2 placed by its own matrix"},
        {52, 52, black, "instance 2, discarded texel"},
        {4, 60, black, "outside every instance"},
    };
    for (const Expected& e : cases) {
        std::uint32_t x = static_cast<std::uint32_t>((e.x + 0.5f) * width / 64);
        std::uint32_t y = static_cast<std::uint32_t>((e.y + 0.5f) * height / 64);
        Rgba got = pixels[y * width + x];
        got.a = e.colour.a == 0 ? 0 : got.a;  // alpha of blended pixels is not compared
        EXPECT_NEAR(got.r, e.colour.r, 2) << e.why;
        EXPECT_NEAR(got.g, e.colour.g, 2) << e.why;
        EXPECT_NEAR(got.b, e.colour.b, 2) << e.why;
        EXPECT_EQ(got.a, e.colour.a) << e.why;
    }
}

TEST(InstancedQuad, ThreeInstancesFromTheT24BufferIntoAnOffscreenTarget) {
    Scene scene;
    Target target = makeTarget(64, 64, gfx::dxgi::R8G8B8A8_UNorm, true);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, target.depthView.get(), clear);
    scene.draw();
    expectScene(readPixels(*target.texture), 64, 64);
}

TEST(InstancedQuad, ThreeInstancesIntoTheBackBuffer) {
    Scene scene;
    Engine& e = engine();
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*e.backBufferView, e.depthStencilView.get(), clear);
    scene.draw();
    const gfx::Texture2D& back = *e.swapChain->backBuffer();
    expectScene(readPixels(back), back.desc().width, back.desc().height);
}

TEST(InstancedQuad, DrawingAgainWithNothingChangedBindsNothing) {
    Scene scene;
    Target target = makeTarget(64, 64, gfx::dxgi::R8G8B8A8_UNorm, true);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, target.depthView.get(), clear);
    scene.draw();
    gfx::DeviceContext& c = context();
    c.resetStats();
    c.drawIndexedInstanced(6, 3, 0, 0, 0);
    EXPECT_EQ(c.stats().commits, 1u);
    EXPECT_EQ(c.stats().total(), 0u);
    // Rebinding the same objects is no change either.
    scene.draw();
    EXPECT_EQ(c.stats().total(), 0u);
    // A different blend state is applied once, then nothing again.
    gfx::BlendDesc opaque;
    c.setBlendState(device().createBlendState(opaque));
    c.drawIndexedInstanced(6, 3, 0, 0, 0);
    EXPECT_EQ(c.stats().stateApplies, 1u);
    c.drawIndexedInstanced(6, 3, 0, 0, 0);
    EXPECT_EQ(c.stats().stateApplies, 1u);
}

// The vertex shader reads its instance's record of the t24 buffer. The GL layer may feed such
// a buffer as per-instance vertex attributes; a draw that does not start at instance 0, that
// asks for more instances than the buffer has records (past the end D3D reads zeros), or
// whose counts sit in a buffer, must see what the buffer itself gives, and a shader that
// reads the buffer any other way keeps it. Every case draws the same picture.
TEST(InstancedQuad, InstanceRecordsReadAsAttributesOrFromTheBufferGiveOnePicture) {
    enum class Fed { Attributes, Buffer, BufferAlways };
    const std::string rowMajorRecords =
        replaced(objectShader, "    float4x4 World", "    row_major float4x4 World");
    struct Case {
        const char* what;
        std::string source;
        bool rowMajor;
        std::uint32_t instances, start;
        bool indirect;
        Fed fed;
    } cases[] = {
        {"the default shader", objectShader, false, 3, 0, false, Fed::Attributes},
        {"a draw starting at instance 1", objectShader, false, 3, 1, false, Fed::Buffer},
        {"a fourth instance past the last record", objectShader, false, 4, 0, false, Fed::Buffer},
        {"counts from an argument buffer", objectShader, false, 3, 0, true, Fed::Buffer},
        {"the default shader again", objectShader, false, 3, 0, false, Fed::Attributes},
        {"row_major records", rowMajorRecords, true, 3, 0, false, Fed::Attributes},
        {"the whole record read at once",
         replaced(objectShader, defaultPosition,
                  "InstanceTransform record = Transform[input.instance];\r\n"
                  "    output.position = mul(input.position, mul(record.World, ViewProj));"),
         false, 3, 0, false, Fed::Attributes},
        {"a record index worked out from the instance",
         replaced(objectShader, defaultPosition,
                  "output.position = mul(input.position, mul(Transform[input.instance % 3].World, ViewProj));"),
         false, 3, 0, false, Fed::BufferAlways},
    };
    Target target = makeTarget(64, 64, gfx::dxgi::R8G8B8A8_UNorm, true);
    const float clear[4] = {0, 0, 0, 1};
    gfx::DeviceContext& c = context();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene scene(k.source, k.rowMajor);
        bindAndClear(*target.view, target.depthView.get(), clear);
        scene.bind();
        c.resetStats();
        if (k.indirect) {
            const std::vector<std::uint32_t> counts{6, k.instances, 0, 0, k.start};
            c.drawIndexedInstancedIndirect(*makeBuffer(0, counts, 0, gfx::resourceMisc::DrawIndirectArgs), 0);
        } else {
            c.drawIndexedInstanced(6, k.instances, 0, 0, k.start);
        }
        EXPECT_EQ(c.stats().skippedDraws, 0u);
        EXPECT_EQ(c.stats().instanceStreamDraws, k.fed == Fed::Attributes ? 1u : 0u);
        EXPECT_EQ(c.stats().instanceStreamFallbacks, k.fed == Fed::Buffer ? 1u : 0u);
        expectScene(readPixels(*target.texture), 64, 64);
    }
}

}  // namespace
}  // namespace tavro::testing
