// Per-stage slots, the tessellation stages, geometry and compute shaders, read back as pixels.
#include "gfx_test_support.hpp"

namespace tavro::testing {
namespace {

// Clears the shader of every drawing stage, plus the input layout and the blend, depth-stencil and
// rasterizer states. All tests share one context, so a hull shader left bound by one test would
// send a later plain draw through tessellation. Compute is left as it is because it plays no part
// in a draw.
void resetPipeline() {
    gfx::DeviceContext& c = context();
    for (auto s : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Hull, gfx::ShaderStage::Domain,
                   gfx::ShaderStage::Geometry, gfx::ShaderStage::Pixel}) {
        c.setShader(s, nullptr);
    }
    c.setInputLayout(nullptr);
    c.setBlendState(nullptr);
    c.setDepthStencilState(nullptr);
    c.setRasterizerState(nullptr);
}

// The vertex and pixel stages each read their own t0, s0 and b0: one red and one green
// texture, two constant buffers, bound to the same slot numbers of different stages.
const char* slotShaders = R"(
Texture2D Tex : register(t0);
SamplerState Smp : register(s0);
cbuffer Values : register(b0) { float4 value; };
struct V2P { float4 position : SV_POSITION; float4 fromVertex : TEXCOORD3; };
V2P VS(uint id : SV_VertexID)
{
    V2P o;
    float2 uv = float2((id << 1) & 2, id & 2);
    o.position = float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
    o.fromVertex = float4(Tex.SampleLevel(Smp, float2(0.5, 0.5), 0).r, value.x, 0, 0);
    return o;
}
float4 PS(V2P i) : SV_TARGET
{
    return float4(i.fromVertex.x, Tex.Sample(Smp, float2(0.5, 0.5)).g, i.fromVertex.y, value.x);
}
)";

// Each output channel comes from a different binding, so a stage that read the other stage's t0 or
// b0 changes one channel. Traced: r = vertex t0 red.r = 1, g = pixel t0 green.g = 1, b = vertex b0
// x = 1, a = pixel b0 x = 0.5, which the unorm target stores as 128.
TEST(StageSlots, SameSlotNumbersOfTwoStagesHoldDifferentResources) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    resetPipeline();
    Target target = makeTarget(4, 4, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 0};
    bindAndClear(*target.view, nullptr, clear);
    auto red = d.createShaderResourceView(makeTexture(1, 1, {texel(255, 0, 0, 255)}));
    auto green = d.createShaderResourceView(makeTexture(1, 1, {texel(0, 255, 0, 255)}));
    auto vertexValue = makeBuffer(gfx::bind::ConstantBuffer, std::vector<float>{1, 0, 0, 0});
    auto pixelValue = makeBuffer(gfx::bind::ConstantBuffer, std::vector<float>{0.5f, 0, 0, 0});
    auto sampler = d.createSamplerState(gfx::SamplerDesc{});
    // VS builds one triangle from SV_VertexID alone, with corners (-1,1), (3,1) and (-1,-3). It
    // covers the whole 4x4 target, so no vertex buffer or input layout is needed and pixel 5 (row
    // 1, column 1) is drawn.
    c.setShader(gfx::ShaderStage::Vertex, compileShader(slotShaders, "VS", "vs_4_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(slotShaders, "PS", "ps_4_0"));
    // Red goes only to the vertex stage's t0 and green only to the pixel stage's t0; if one stage
    // saw the other's texture, r or g would read 0.
    c.setShaderResources(gfx::ShaderStage::Vertex, 0, std::span(&red, 1));
    c.setShaderResources(gfx::ShaderStage::Pixel, 0, std::span(&green, 1));
    c.setConstantBuffers(gfx::ShaderStage::Vertex, 0, std::span(&vertexValue, 1));
    c.setConstantBuffers(gfx::ShaderStage::Pixel, 0, std::span(&pixelValue, 1));
    // Both stages share one default sampler. The textures are 1x1, so the sampled value is that
    // single texel whatever the filter.
    c.setSamplers(gfx::ShaderStage::Vertex, 0, std::span(&sampler, 1));
    c.setSamplers(gfx::ShaderStage::Pixel, 0, std::span(&sampler, 1));
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    c.draw(3, 0);
    // Checked before reading pixels, so a failed program shows up as its message rather than as
    // wrong colours.
    ASSERT_EQ(c.lastProgramError(), "");
    // r: the vertex stage's red texture; g: the pixel stage's green one; b, a: each stage's b0.
    EXPECT_EQ(readPixels(*target.texture)[5], (Rgba{255, 255, 255, 128}));
}

// A triangle patch, tessellated and placed by the domain stage; colour from a per-patch constant.
const char* tessellationShaders = R"(
struct ControlPoint { float3 position : POSITION; };
struct PatchConstants { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; float4 colour : COLOR; };
ControlPoint VS(uint id : SV_VertexID)
{
    ControlPoint p;
    float2 corners[3] = { float2(-0.5, -0.5), float2(0.0, 0.5), float2(0.5, -0.5) };
    p.position = float3(corners[id], 0.5);
    return p;
}
PatchConstants Constants(InputPatch<ControlPoint, 3> patch)
{
    PatchConstants c;
    c.edges[0] = c.edges[1] = c.edges[2] = 4;
    c.inside = 4;
    c.colour = float4(1, 0.5, 0, 1);
    return c;
}
[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
ControlPoint HS(InputPatch<ControlPoint, 3> patch, uint i : SV_OutputControlPointID)
{
    return patch[i];
}
struct DomainOut { float4 position : SV_POSITION; float4 colour : COLOR; };
[domain("tri")]
DomainOut DS(PatchConstants c, float3 bary : SV_DomainLocation, const OutputPatch<ControlPoint, 3> patch)
{
    DomainOut o;
    float3 p = patch[0].position * bary.x + patch[1].position * bary.y + patch[2].position * bary.z;
    o.position = float4(p, 1);
    o.colour = c.colour;
    return o;
}
float4 PS(DomainOut i) : SV_TARGET { return i.colour; }
)";

// The patch spans (-0.5,-0.5), (0,0.5) and (0.5,-0.5) on a 32x32 target. Pixel row 18, column 16
// has its centre at NDC (0.03,-0.16), inside the triangle. Pixel (2,2) sits at (-0.84,0.84),
// outside, and keeps the black clear. The patch colour (1,0.5,0,1) is stored as (255,128,0,255).
TEST(Tessellation, ATrianglePatchDraws) {
    gfx::DeviceContext& c = context();
    resetPipeline();
    Target target = makeTarget(32, 32, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, clear);
    c.setShader(gfx::ShaderStage::Vertex, compileShader(tessellationShaders, "VS", "vs_5_0"));
    c.setShader(gfx::ShaderStage::Hull, compileShader(tessellationShaders, "HS", "hs_5_0"));
    c.setShader(gfx::ShaderStage::Domain, compileShader(tessellationShaders, "DS", "ds_5_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(tessellationShaders, "PS", "ps_5_0"));
    // Culling is off so the result does not depend on how the tessellator winds the triangles it
    // emits.
    gfx::RasterizerDesc noCull;
    noCull.cullMode = gfx::CullMode::None;
    c.setRasterizerState(device().createRasterizerState(noCull));
    // Every three vertices form one patch, matching the InputPatch<ControlPoint, 3> that HS and
    // Constants take, so draw(3, 0) submits exactly one patch.
    c.setPrimitiveTopology(static_cast<gfx::PrimitiveTopology>(33 + 2));  // three control points
    c.draw(3, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    std::vector<Rgba> pixels = readPixels(*target.texture);
    EXPECT_EQ(pixels[18 * 32 + 16], (Rgba{255, 128, 0, 255})) << "inside the patch";
    EXPECT_EQ(pixels[2 * 32 + 2], (Rgba{0, 0, 0, 255})) << "outside the patch";
    // Unset here because a draw that skips resetPipeline would otherwise still run through these
    // stages.
    c.setShader(gfx::ShaderStage::Hull, nullptr);
    c.setShader(gfx::ShaderStage::Domain, nullptr);
}

// The geometry stage turns each point into a small square.
const char* geometryShaders = R"(
struct V { float4 position : SV_POSITION; };
V VS(uint id : SV_VertexID) { V v; v.position = float4(id == 0 ? -0.5 : 0.5, 0.5, 0, 1); return v; }
[maxvertexcount(4)]
void GS(point V input[1], inout TriangleStream<V> stream)
{
    float2 o[4] = { float2(-0.1, 0.1), float2(0.1, 0.1), float2(-0.1, -0.1), float2(0.1, -0.1) };
    for (int i = 0; i < 4; ++i) { V v; v.position = input[0].position + float4(o[i], 0, 0); stream.Append(v); }
}
float4 PS(V i) : SV_TARGET { return float4(0, 0, 1, 1); }
)";

// Each point grows into a 0.2-wide square: NDC x in [-0.6,-0.4] and [0.4,0.6], y in [0.4,0.6]. On
// the 20x20 target that is columns 4-5 and 14-15, rows 4-5. Pixels (5,5) and (15,5) are blue;
// (10,15) lies below both squares and stays black.
TEST(GeometryStage, PointsBecomeSquares) {
    gfx::DeviceContext& c = context();
    resetPipeline();
    Target target = makeTarget(20, 20, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, clear);
    c.setShader(gfx::ShaderStage::Vertex, compileShader(geometryShaders, "VS", "vs_4_0"));
    c.setShader(gfx::ShaderStage::Geometry, compileShader(geometryShaders, "GS", "gs_4_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(geometryShaders, "PS", "ps_4_0"));
    gfx::RasterizerDesc noCull;
    noCull.cullMode = gfx::CullMode::None;
    c.setRasterizerState(device().createRasterizerState(noCull));
    // With a point list, GS gets one vertex per primitive (point V input[1]), and draw(2, 0) makes
    // two points. Each point appends four corners as a two-triangle strip; culling is off so
    // neither triangle can be dropped.
    c.setPrimitiveTopology(gfx::PrimitiveTopology::PointList);
    c.draw(2, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    std::vector<Rgba> pixels = readPixels(*target.texture);
    const Rgba blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(pixels[5 * 20 + 5], blue);
    EXPECT_EQ(pixels[5 * 20 + 15], blue);
    EXPECT_EQ(pixels[15 * 20 + 10], black);
    // Unset for the same reason as the hull and domain stages after the tessellation test.
    c.setShader(gfx::ShaderStage::Geometry, nullptr);
}

const char* fillShader = R"(
RWTexture2D<float4> Output : register(u0);
cbuffer Params : register(b0) { float4 base; };
[numthreads(4, 4, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    Output[id.xy] = float4(id.x / 8.0, id.y / 8.0, base.z, 1);
}
)";

// Two by two groups of 4x4 threads give 8x8 threads, one per texel of the 8x8 texture. Each thread
// writes (x/8, y/8, base.z, 1). A 32-bit float format stores 5/8, 3/8 and 0.25 exactly, so
// EXPECT_FLOAT_EQ can compare them directly.
TEST(ComputeStage, WritesATextureThroughAnUnorderedAccessView) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    gfx::Texture2DDesc desc;
    desc.width = desc.height = 8;
    desc.format = static_cast<std::uint32_t>(gfx::dxgi::R32G32B32A32_Float);
    desc.bindFlags = gfx::bind::UnorderedAccess | gfx::bind::ShaderResource;
    auto texture = d.createTexture2D(desc);
    auto uav = d.createUnorderedAccessView(texture);
    auto params = makeBuffer(gfx::bind::ConstantBuffer, std::vector<float>{0, 0, 0.25f, 0});
    c.setShader(gfx::ShaderStage::Compute, compileShader(fillShader, "CS", "cs_5_0"));
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(&uav, 1));
    c.setConstantBuffers(gfx::ShaderStage::Compute, 0, std::span(&params, 1));
    c.dispatch(2, 2, 1);
    ASSERT_EQ(c.lastProgramError(), "");
    // readFloats gives four floats per texel, so texel (5,3) starts at float (3*8+5)*4 = 116.
    std::vector<float> texels = readFloats(*texture);
    // Texel (x 5, y 3): row 3 from the top.
    const float* t = &texels[(3 * 8 + 5) * 4];
    EXPECT_FLOAT_EQ(t[0], 5 / 8.0f);
    EXPECT_FLOAT_EQ(t[1], 3 / 8.0f);
    EXPECT_FLOAT_EQ(t[2], 0.25f);
    EXPECT_FLOAT_EQ(t[3], 1.0f);
}

const char* typedBufferShader = R"(
Buffer<float4> Input : register(t0);
RWBuffer<float> Output : register(u0);
[numthreads(4, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    float4 v = Input[id.x];
    Output[id.x] = v.x + v.y + v.z + v.w;
}
)";

// Sixteen floats 0..15 are viewed as four float4 elements. Element i holds 4i..4i+3, whose sum is
// 16i+6, giving 6, 22, 38 and 54. The output is pre-filled with -1 so an element no thread wrote
// would show.
TEST(ComputeStage, TypedBuffersReadAndWriteThroughTheirFormats) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    std::vector<float> values;
    for (int i = 0; i < 16; ++i) values.push_back(float(i));
    auto input = makeBuffer(gfx::bind::ShaderResource, values);
    auto output = makeBuffer(gfx::bind::UnorderedAccess, std::vector<float>(4, -1.0f));
    gfx::ViewDesc float4View;
    float4View.format = static_cast<std::uint32_t>(gfx::dxgi::R32G32B32A32_Float);
    gfx::ViewDesc floatView;
    floatView.format = static_cast<std::uint32_t>(gfx::dxgi::R32_Float);
    // Both views take their element format from ViewDesc: four floats per element for reading, one
    // float for writing.
    auto srv = d.createShaderResourceView(input, float4View);
    auto uav = d.createUnorderedAccessView(output, floatView);
    ASSERT_TRUE(srv && uav);
    c.setShader(gfx::ShaderStage::Compute, compileShader(typedBufferShader, "CS", "cs_5_0"));
    c.setShaderResources(gfx::ShaderStage::Compute, 0, std::span(&srv, 1));
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(&uav, 1));
    // One group of four threads, with id.x 0..3, gives exactly one thread per element.
    c.dispatch(1, 1, 1);
    ASSERT_EQ(c.lastProgramError(), "");
    std::vector<float> got = readFloats(*output);
    const float expected[4] = {6, 22, 38, 54};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
}

const char* appendShader = R"(
AppendStructuredBuffer<uint> Found : register(u0);
[numthreads(16, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    if (id.x % 3 == 0) Found.Append(id.x);
}
)";

// Sixteen threads with ids 0..15 run; those divisible by 3 append, so the counter ends at 6. Only
// the count is checked, not the buffer contents, since the order of appends across threads is not
// fixed.
TEST(ComputeStage, AppendBufferCountsThroughItsHiddenCounter) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    auto found = makeBuffer(gfx::bind::UnorderedAccess, std::vector<std::uint32_t>(16, 0xFFFFFFFF), 4);
    auto uav = d.createUnorderedAccessView(found, {}, true);
    // The destination of the counter copy has no bind flags and is only copied into and read.
    // copyStructureCount puts the count at byte offset 4, so bytes 4-7 hold it while the rest stay
    // zero.
    auto count = makeBuffer(0, std::vector<std::uint32_t>{0, 0, 0, 0});
    // Passed with the view so the counter starts at 0 for this dispatch, and the copied count
    // holds only this dispatch's appends.
    std::uint32_t initial = 0;
    c.setShader(gfx::ShaderStage::Compute, compileShader(appendShader, "CS", "cs_5_0"));
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, std::span(&uav, 1), std::span(&initial, 1));
    c.dispatch(1, 1, 1);
    ASSERT_EQ(c.lastProgramError(), "");
    c.copyStructureCount(*count, 4, *uav);
    std::vector<std::uint8_t> bytes = c.readBuffer(*count);
    std::uint32_t appended = 0;
    std::memcpy(&appended, &bytes[4], 4);
    EXPECT_EQ(appended, 6u);  // 0, 3, 6, 9, 12, 15
}

}  // namespace
}  // namespace tavro::testing

namespace tavro::testing {
namespace {

// Two triangles of the same shape, wound clockwise and counter-clockwise on screen.
const char* windingShaders = R"(
float4 VS(uint id : SV_VertexID) : SV_POSITION
{
    float2 clockwise[3] = { float2(-0.9, 0.9), float2(-0.1, 0.9), float2(-0.9, 0.1) };
    float2 counter[3] = { float2(0.1, 0.9), float2(0.1, 0.1), float2(0.9, 0.9) };
    return float4(id < 3 ? clockwise[id] : counter[id - 3], 0, 1);
}
float4 PS() : SV_TARGET { return float4(1, 1, 1, 1); }
)";

// On screen the first triangle runs top-left, top-right, bottom-left (clockwise); the second runs
// top-left, bottom-left, top-right (counter-clockwise). Pixel (3,3) at NDC (-0.65,0.65) lies
// inside the first, and pixel (13,2) at (0.35,0.75) inside the second.
TEST(Rasterizer, ClockwiseTrianglesAreFrontFacingUnlessSaidOtherwise) {
    gfx::DeviceContext& c = context();
    resetPipeline();
    c.setShader(gfx::ShaderStage::Vertex, compileShader(windingShaders, "VS", "vs_4_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(windingShaders, "PS", "ps_4_0"));
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    struct Case {
        gfx::CullMode cull;
        bool frontCounterClockwise;
        bool clockwiseDrawn, counterDrawn;
    };
    // With the default front (clockwise), Back keeps the clockwise triangle and Front keeps the
    // other. With frontCounterClockwise set, the counter triangle becomes front, so Back culls the
    // clockwise one. None keeps both.
    const Case cases[] = {
        {gfx::CullMode::Back, false, true, false},
        {gfx::CullMode::Front, false, false, true},
        {gfx::CullMode::Back, true, false, true},
        {gfx::CullMode::None, false, true, true},
    };
    for (const Case& k : cases) {
        // A fresh, cleared target for each case, so white left by an earlier case cannot pass for
        // a drawn triangle.
        Target target = makeTarget(20, 20, gfx::dxgi::R8G8B8A8_UNorm, false);
        const float clear[4] = {0, 0, 0, 1};
        bindAndClear(*target.view, nullptr, clear);
        gfx::RasterizerDesc r;
        r.cullMode = k.cull;
        r.frontCounterClockwise = k.frontCounterClockwise;
        c.setRasterizerState(device().createRasterizerState(r));
        c.draw(6, 0);
        std::vector<Rgba> pixels = readPixels(*target.texture);
        // PS writes white and the clear is black, so the red channel alone tells a drawn triangle
        // from a culled one.
        EXPECT_EQ(pixels[3 * 20 + 3].r == 255, k.clockwiseDrawn) << int(k.cull) << " " << k.frontCounterClockwise;
        EXPECT_EQ(pixels[2 * 20 + 13].r == 255, k.counterDrawn) << int(k.cull) << " " << k.frontCounterClockwise;
    }
}

}  // namespace
}  // namespace tavro::testing
