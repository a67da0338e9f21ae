// An input slot that a layout uses but no vertex buffer fills reads zeros, as D3D's
// unbound slots do, instead of whatever GL finds at address 0 (a crash in the driver).
#include <gtest/gtest.h>

#include "gfx/gfx_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// The quad comes from the vertex id; the colour from the layout's inputs, which the test
// leaves without buffers: a slot of zeros gives (0.25, 0.5, 0.75) + 0 in every pixel.
const char* const shader = R"(
struct VsOut { float4 pos : SV_POSITION; float4 colour : COLOR; };
VsOut VS(float3 position : POSITION, float4 tint : COLOR, uint id : SV_VertexID)
{
    VsOut o;
    o.pos = float4((id & 1) ? 1.0 : -1.0, (id & 2) ? -1.0 : 1.0, 0, 1) + float4(position, 0);
    o.colour = float4(0.25, 0.5, 0.75, 1.0) + tint;
    return o;
}
float4 PS(VsOut i) : SV_TARGET { return i.colour; }
)";

TEST(UnboundVertexInput, ASlotWithoutABufferReadsZeros) {
    GeneratedStripPipeline pipeline;
    pipeline.vs = compileShader(shader, "VS", "vs_5_0");
    pipeline.ps = compileShader(shader, "PS", "ps_5_0");
    const std::vector<gfx::InputElementDesc> elements{
        {"POSITION", 0, static_cast<std::uint32_t>(gfx::dxgi::R32G32B32_Float), 0, 0},
        {"COLOR", 0, static_cast<std::uint32_t>(gfx::dxgi::R32G32B32A32_Float), 1, 0},
    };
    std::string error;
    const auto layout = device().createInputLayout(elements, pipeline.vs->bytecode(), &error);
    ASSERT_TRUE(layout) << error;

    Target target = makeTarget(4, 4, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float clear[4] = {1, 0, 1, 1};
    bindAndClear(*target.view, nullptr, clear);
    pipeline.bind();
    gfx::DeviceContext& c = context();
    c.setInputLayout(layout);
    const std::shared_ptr<gfx::Buffer> none[2];
    const std::uint32_t strides[2] = {12, 16}, offsets[2] = {0, 0};
    c.setVertexBuffers(0, none, strides, offsets);
    c.draw(4, 0);
    ASSERT_EQ(c.lastProgramError(), "");
    for (const Rgba& p : readPixels(*target.texture)) EXPECT_EQ(p, (Rgba{64, 128, 191, 255}));

    // A buffer in one slot and none in the other: the filled one is read, the empty one
    // still reads zeros.
    const std::vector<float> tint{0.5f, 0.25f, 0.0f, 0.0f, 0.5f, 0.25f, 0.0f, 0.0f,
                                  0.5f, 0.25f, 0.0f, 0.0f, 0.5f, 0.25f, 0.0f, 0.0f};
    const std::shared_ptr<gfx::Buffer> tintOnly[2] = {nullptr, makeBuffer(gfx::bind::VertexBuffer, tint)};
    c.setVertexBuffers(0, tintOnly, strides, offsets);
    c.draw(4, 0);
    for (const Rgba& p : readPixels(*target.texture)) EXPECT_EQ(p, (Rgba{191, 191, 191, 255}));
    c.setInputLayout(nullptr);
}

}  // namespace
}  // namespace tavro
