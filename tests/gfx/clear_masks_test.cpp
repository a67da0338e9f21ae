// Clears write the whole view whatever scissor test and write masks are bound, as D3D's
// do, and leave those states in force for the next draw without sending them again.
#include <gtest/gtest.h>

#include "gfx/gfx_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// Vertex IDs 0 to 3 place corners from bits 0 and 1 (id 3 gives (1, -1)), so a four-vertex strip
// covers the whole view and every pixel comes out white.
const char* const white = R"(
float4 VS(uint id : SV_VertexID) : SV_POSITION
{
    return float4((id & 1) ? 1.0 : -1.0, (id & 2) ? -1.0 : 1.0, 0, 1);
}
float4 PS(float4 pos : SV_POSITION) : SV_TARGET { return float4(1, 1, 1, 1); }
)";

TEST(ClearMasks, ClearsIgnoreScissorAndMasksWhichStayForTheNextDraw) {
    GeneratedStripPipeline pipeline;
    pipeline.vs = compileShader(white, "VS", "vs_5_0");
    pipeline.ps = compileShader(white, "PS", "ps_5_0");
    Target target = makeTarget(8, 8, gfx::dxgi::R8G8B8A8_UNorm, false);
    const float black[4] = {0, 0, 0, 1};
    bindAndClear(*target.view, nullptr, black);
    pipeline.bind();

    gfx::DeviceContext& c = context();
    gfx::RasterizerDesc scissored;
    scissored.cullMode = gfx::CullMode::None;
    // Limits the draw to the top-left rectangle set below; the clear later must ignore it.
    scissored.scissorEnable = 1;
    c.setRasterizerState(device().createRasterizerState(scissored));
    const gfx::Rect topLeft{0, 0, 4, 4};
    c.setScissorRects(std::span(&topLeft, 1));
    gfx::BlendDesc greenOnly;
    // Of the white output only green is written, so a black pixel becomes (0, 255, 0).
    greenOnly.renderTarget[0].renderTargetWriteMask = gfx::colorWrite::Green;
    c.setBlendState(device().createBlendState(greenOnly));
    c.draw(4, 0);

    auto expectQuadrants = [&](Rgba inside, Rgba outside, const char* when) {
        const std::vector<Rgba> pixels = readPixels(*target.texture);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(pixels[y * 8 + x], (x < 4 && y < 4) ? inside : outside) << when << " at " << x << "," << y;
            }
        }
    };
    expectQuadrants({0, 255, 0, 255}, {0, 0, 0, 255}, "the first draw");

    const float blue[4] = {0, 0, 1, 1};
    // Must reach every pixel despite the scissor and the green-only mask.
    c.clearRenderTargetView(*target.view, blue);
    expectQuadrants({0, 0, 255, 255}, {0, 0, 255, 255}, "after the clear");

    c.resetStats();
    c.draw(4, 0);
    // Scissor and blend state are still bound from before the clear, so the shadow has nothing to
    // resend.
    EXPECT_EQ(c.stats().stateApplies, 0u) << "the clear changed no state the shadow knows of";
    // Green written into blue gives (0, 255, 255) inside the scissor; outside it the blue of the
    // clear stays.
    expectQuadrants({0, 255, 255, 255}, {0, 0, 255, 255}, "the draw after the clear");
    // The engine lives for the whole test process, so the defaults are put back for later tests.
    c.setRasterizerState(nullptr);
    c.setBlendState(nullptr);
}

}  // namespace
}  // namespace tavro
