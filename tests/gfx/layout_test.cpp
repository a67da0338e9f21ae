// The bytes the engine writes into constant and structured buffers mean in shaders what
// they mean in HLSL, proven by reading back what shaders computed from them.
#include "gfx_test_support.hpp"

namespace tavro::testing {
namespace {

const char* fullScreenVS = R"(
float4 VS(uint id : SV_VertexID) : SV_POSITION
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
}
)";

// One float4 per pixel of a 4 x 1 float target, each reading part of the buffer.
const char* packingPS = R"(
cbuffer Packing : register(b0)
{
    float3 a;          // 0
    float b;           // 12
    float4x4 M;        // 16, column-major
    float arr[2];      // 80, 96
    float c;           // 100
    float3x3 m3;       // 112, column-major: three registers of three floats
    float d;           // 156
};
float4 PS(float4 position : SV_POSITION) : SV_TARGET
{
    uint x = (uint)position.x;
    if (x == 0) return float4(a, b);
    if (x == 1) return mul(float4(1, 2, 3, 1), M);
    if (x == 2) return float4(arr[0], arr[1], c, d);
    return float4(m3[1], 0);
}
)";

std::shared_ptr<gfx::Texture2D> drawToFloatTarget(const std::string& psSource, std::uint32_t width,
                                                  const std::shared_ptr<gfx::Buffer>& constants) {
    Target target = makeTarget(width, 1, gfx::dxgi::R32G32B32A32_Float, false);
    const float clear[4] = {-1, -1, -1, -1};
    bindAndClear(*target.view, nullptr, clear);
    gfx::DeviceContext& c = context();
    c.setShader(gfx::ShaderStage::Vertex, compileShader(fullScreenVS, "VS", "vs_5_0"));
    c.setShader(gfx::ShaderStage::Pixel, compileShader(psSource, "PS", "ps_5_0"));
    c.setInputLayout(nullptr);
    c.setConstantBuffers(gfx::ShaderStage::Pixel, 0, std::span(&constants, 1));
    c.setBlendState(nullptr);
    c.setDepthStencilState(nullptr);
    c.setRasterizerState(nullptr);
    c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
    c.draw(3, 0);
    EXPECT_EQ(c.lastProgramError(), "");
    return target.texture;
}

TEST(ConstantBufferPacking, MembersSitWhereHlslPutsThem) {
    std::vector<float> bytes(40, 0.0f);
    bytes[0] = 1, bytes[1] = 2, bytes[2] = 3, bytes[3] = 4;  // a, b: float3 then float share a register
    // M: translation (5, 6, 7) in the row-vector convention, written transposed.
    const float m[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    std::copy(std::begin(m), std::end(m), bytes.begin() + 4);
    bytes[20] = 8;   // arr[0] at 80
    bytes[24] = 9;   // arr[1] at 96: array elements each start a register
    bytes[25] = 10;  // c at 100: right after the last element, not in a new register
    // m3 at 112: register j holds column j; component i of it is m3[i][j] = 10 (i + 1) + j + 1.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) bytes[28 + 4 * j + i] = float(10 * (i + 1) + j + 1);
    }
    bytes[39] = 11;  // d at 156: in the last register of m3
    auto constants = makeBuffer(gfx::bind::ConstantBuffer, bytes);
    std::vector<float> got = readFloats(*drawToFloatTarget(packingPS, 4, constants));
    ASSERT_EQ(got.size(), 16u);
    const float expected[16] = {1, 2, 3, 4, 6, 8, 10, 1, 8, 9, 10, 11, 21, 22, 23, 0};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << "component " << i;
}

// A float3 fits in the register a float started; float2s share one register.
const char* tightPS = R"(
cbuffer Tight : register(b0)
{
    float f;    // 0
    float3 v;   // 4
    float2 w;   // 16
    float2 x;   // 24
};
float4 PS(float4 position : SV_POSITION) : SV_TARGET
{
    if ((uint)position.x == 0) return float4(f, v);
    return float4(w, x);
}
)";

TEST(ConstantBufferPacking, VectorsFillRegistersAsHlslPacksThem) {
    auto constants = makeBuffer(gfx::bind::ConstantBuffer, std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<float> got = readFloats(*drawToFloatTarget(tightPS, 2, constants));
    ASSERT_EQ(got.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], float(i + 1)) << "component " << i;
}

const char* structuredCS = R"(
struct Mixed { float a; float3 b; };
struct Wide { float3 p; float q; float2 r; };
StructuredBuffer<float3> Positions : register(t0);
StructuredBuffer<Mixed> Records : register(t1);
StructuredBuffer<Wide> Wides : register(t2);
RWStructuredBuffer<float4> Output : register(u0);
RWStructuredBuffer<float3> Written : register(u1);
[numthreads(2, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    uint i = id.x;
    Output[i * 3 + 0] = float4(Positions[i], 0);
    Output[i * 3 + 1] = float4(Records[i].a, Records[i].b);
    Output[i * 3 + 2] = float4(Wides[i].p.x, Wides[i].q, Wides[i].r);
    Written[i] = Positions[i] * 2;
}
)";

TEST(StructuredBufferLayout, TightHlslRecordsReadAndWriteAsWritten) {
    gfx::Device& d = device();
    gfx::DeviceContext& c = context();
    auto cs = compileShader(structuredCS, "CS", "cs_5_0");
    ASSERT_TRUE(cs);
    // float3 records are 12 bytes; {float, float3} 16; {float3, float, float2} 24.
    auto positions = makeBuffer(gfx::bind::ShaderResource, std::vector<float>{1, 2, 3, 4, 5, 6}, 12);
    auto records = makeBuffer(gfx::bind::ShaderResource, std::vector<float>{7, 8, 9, 10, 11, 12, 13, 14}, 16);
    auto wides = makeBuffer(gfx::bind::ShaderResource,
                            std::vector<float>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}, 24);
    auto output = makeBuffer(gfx::bind::UnorderedAccess, std::vector<float>(24, -1.0f), 16);
    auto written = makeBuffer(gfx::bind::UnorderedAccess, std::vector<float>(6, -1.0f), 12);
    std::shared_ptr<gfx::ShaderResourceView> views[] = {d.createShaderResourceView(positions),
                                                        d.createShaderResourceView(records),
                                                        d.createShaderResourceView(wides)};
    std::shared_ptr<gfx::UnorderedAccessView> uavs[] = {d.createUnorderedAccessView(output),
                                                        d.createUnorderedAccessView(written)};
    c.setShader(gfx::ShaderStage::Compute, cs);
    c.setShaderResources(gfx::ShaderStage::Compute, 0, views);
    c.setUnorderedAccessViews(gfx::ShaderStage::Compute, 0, uavs);
    c.dispatch(1, 1, 1);
    EXPECT_EQ(c.lastProgramError(), "");

    const float expected[24] = {1, 2, 3, 0, 7, 8, 9, 10, 15, 18, 19, 20,
                                4, 5, 6, 0, 11, 12, 13, 14, 21, 24, 25, 26};
    std::vector<float> got = readFloats(*output);
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << "output word " << i;
    std::vector<float> back = readFloats(*written);
    const float doubled[6] = {2, 4, 6, 8, 10, 12};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(back[i], doubled[i]) << "written word " << i;

    // A later update of a source is seen by the next dispatch.
    std::vector<float> changed{100, 200, 300, 400, 500, 600};
    c.updateSubresource(*positions, changed.data());
    c.dispatch(1, 1, 1);
    got = readFloats(*output);
    EXPECT_FLOAT_EQ(got[0], 100);
    EXPECT_FLOAT_EQ(got[14], 600);
}

}  // namespace
}  // namespace tavro::testing
