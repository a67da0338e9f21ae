// The back buffer drawn straight into the window's framebuffer: the same pixels as a
// texture target of its size gets from the same draws, no copy in a steady frame, and the
// draws the window cannot take moved to the texture without losing what came before.
#include "gfx_test_support.hpp"

#include <cstdlib>
#include <string>

namespace tavro::testing {
namespace {

// A triangle from the vertex index alone (no vertex buffer), edges away from pixel
// centres; colours interpolated, or the pixel's position when the pixel shader reads it.
const std::string shaders = R"(
struct VOut { float4 pos : SV_Position; float4 colour : COLOR; };
VOut VS(uint id : SV_VertexID) {
    float2 corners[3] = { float2(-0.9, 0.83), float2(0.71, 0.9), float2(-0.87, -0.77) };
    VOut o;
    o.pos = float4(corners[id], 0.25 + 0.25 * id, 1);
    o.colour = float4(id == 0, id == 1, id == 2, 1);
    return o;
}
float4 PS(VOut i) : SV_Target { return i.colour; }
float4 PSPosition(VOut i) : SV_Target { return float4(frac(i.pos.x / 64), frac(i.pos.y / 64), 0.5, 1); }
)";

struct Triangle {
    std::shared_ptr<gfx::Shader> vs = compileShader(shaders, "VS", "vs_4_0");
    std::shared_ptr<gfx::Shader> ps = compileShader(shaders, "PS", "ps_4_0");
    std::shared_ptr<gfx::Shader> psPosition = compileShader(shaders, "PSPosition", "ps_4_0");

    // Into whatever is bound, through a viewport and scissor rectangle off the target's
    // centre, so that a picture turned over or shifted shows.
    void draw(bool readsPosition) {
        gfx::DeviceContext& c = context();
        c.setShader(gfx::ShaderStage::Vertex, vs);
        c.setShader(gfx::ShaderStage::Pixel, readsPosition ? psPosition : ps);
        c.setInputLayout(nullptr);
        c.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
        gfx::RasterizerDesc scissored;
        scissored.scissorEnable = 1;
        c.setRasterizerState(device().createRasterizerState(scissored));
        c.setBlendState(nullptr);
        c.setDepthStencilState(nullptr);
        gfx::Viewport viewport;
        viewport.topLeftX = 10;
        viewport.topLeftY = 20;
        viewport.width = 200;
        viewport.height = 150;
        c.setViewports(std::span(&viewport, 1));
        const gfx::Rect scissor{30, 35, 190, 140};
        c.setScissorRects(std::span(&scissor, 1));
        c.draw(3, 0);
    }
};

const float backdrop[4] = {0.2f, 0.3f, 0.4f, 1.0f};

// The same draws into a texture of the back buffer's size.
std::vector<Rgba> drawnIntoATexture(Triangle& triangle, bool readsPosition) {
    const gfx::Texture2DDesc& back = engine().swapChain->backBuffer()->desc();
    Target target = makeTarget(back.width, back.height, gfx::dxgi::B8G8R8A8_UNorm, true);
    bindAndClear(*target.view, target.depthView.get(), backdrop);
    triangle.draw(readsPosition);
    return readPixels(*target.texture);
}

// Presents until the window has kept the back buffer's size for a frame.
void steadyWindow() {
    context();
    for (int i = 0; i < 2; ++i) engine().swapChain->present();
}

void bindBackBufferAndClear() {
    Engine& e = engine();
    bindAndClear(*e.backBufferView, e.depthStencilView.get(), backdrop);
}

// Colour channels only: a window framebuffer without alpha keeps none.
void expectSamePicture(const std::vector<Rgba>& got, const std::vector<Rgba>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    std::size_t different = 0, covered = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool same = std::abs(got[i].r - expected[i].r) <= 1 && std::abs(got[i].g - expected[i].g) <= 1 &&
                          std::abs(got[i].b - expected[i].b) <= 1;
        different += !same;
        covered += expected[i].r != 51 || expected[i].g != 77 || expected[i].b != 102;
    }
    EXPECT_GT(covered, 10000u) << what << ": the triangle covers part of the picture";
    EXPECT_EQ(different, 0u) << what;
}

TEST(WindowBackBuffer, DrawnInTheWindowItReadsBackAsATextureTargetWouldHoldIt) {
    Triangle triangle;
    const std::vector<Rgba> expected = drawnIntoATexture(triangle, false);
    steadyWindow();
    gfx::DeviceContext& c = context();
    bindBackBufferAndClear();
    EXPECT_TRUE(c.drawingToWindow());
    readPixels(*engine().swapChain->backBuffer());  // a read between the clear and the draw
    EXPECT_TRUE(c.drawingToWindow()) << "a read leaves the window bound";
    triangle.draw(false);
    expectSamePicture(readPixels(*engine().swapChain->backBuffer()), expected, "before the present");
    engine().swapChain->present();
    expectSamePicture(readPixels(*engine().swapChain->backBuffer()), expected, "after the present");
}

TEST(WindowBackBuffer, ASteadyFrameCopiesNoPicture) {
    Triangle triangle;
    steadyWindow();
    gfx::DeviceContext& c = context();
    // The first frames bring the depth buffer into the window and find out whether a swap
    // keeps the back buffer; from then on the picture stays where it is drawn.
    for (int frame = -2; frame < 3; ++frame) {
        c.resetStats();
        bindBackBufferAndClear();
        triangle.draw(false);
        engine().swapChain->present();
        if (frame >= 0) {
            EXPECT_EQ(c.stats().windowCopies, 0u) << "frame " << frame;
        }
    }
    readPixels(*engine().swapChain->backBuffer());
    EXPECT_EQ(c.stats().windowCopies, 1u) << "a read-back copies the picture once";
}

TEST(WindowBackBuffer, APixelShaderReadingItsPositionDrawsIntoTheTexture) {
    Triangle triangle;
    const std::vector<Rgba> expected = drawnIntoATexture(triangle, true);
    steadyWindow();
    gfx::DeviceContext& c = context();
    bindBackBufferAndClear();
    ASSERT_TRUE(c.drawingToWindow());
    triangle.draw(true);
    EXPECT_FALSE(c.drawingToWindow());
    expectSamePicture(readPixels(*engine().swapChain->backBuffer()), expected, "position-reading shader");
}

TEST(WindowBackBuffer, SwitchingToSeveralTargetsKeepsWhatTheWindowHeld) {
    Triangle triangle;
    steadyWindow();
    Engine& e = engine();
    gfx::DeviceContext& c = context();
    bindBackBufferAndClear();
    triangle.draw(false);
    const std::vector<Rgba> inWindow = readPixels(*e.swapChain->backBuffer());
    // A second target beside the back buffer: the window cannot be bound, the texture
    // carries on from the window's picture.
    const gfx::Texture2DDesc& back = e.swapChain->backBuffer()->desc();
    Target other = makeTarget(back.width, back.height, gfx::dxgi::B8G8R8A8_UNorm, false);
    gfx::RenderTargetView* both[] = {e.backBufferView.get(), other.view.get()};
    c.setRenderTargets(both, e.depthStencilView.get());
    EXPECT_FALSE(c.drawingToWindow());
    expectSamePicture(readPixels(*e.swapChain->backBuffer()), inWindow, "after binding two targets");
    // And back into the window alone, without a clear: the texture's picture comes along.
    gfx::RenderTargetView* alone[] = {e.backBufferView.get()};
    c.setRenderTargets(alone, e.depthStencilView.get());
    EXPECT_TRUE(c.drawingToWindow());
    e.swapChain->present();
    expectSamePicture(readPixels(*e.swapChain->backBuffer()), inWindow, "after returning to the window");
}

}  // namespace
}  // namespace tavro::testing
