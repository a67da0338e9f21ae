// Segments drawn by read-back: where a view-projection puts them, which of two equally
// deep segments shows, how a translucent colour blends, and late segments behind scene
// geometry.
#include "line_test_support.hpp"

#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/pipeline_states.hpp"
#include "math/command_calls.hpp"

namespace tavro {
namespace {

using namespace testing;

constexpr U red = 0xFFFF0000, green = 0xFF00FF00;

void drawLine(math::Float3 a, math::Float3 b, U colour) {
    call<void>("TAVRO DRAW 3DLINE", "FFFFFFD", a.x, a.y, a.z, b.x, b.y, b.z, colour);
}
void drawLine(math::Float3 a, math::Float3 b, U colour, std::int32_t late) {
    call<void>("TAVRO DRAW 3DLINE", "FFFFFFDD", a.x, a.y, a.z, b.x, b.y, b.z, colour, late);
}

// Clip-space point p as a world point that `viewProjection` takes back to p.
using ToWorld = math::Float3 (*)(math::Float3);

TEST(LineDraw, SegmentsLandWhereTheViewProjectionPutsThem) {
    batch();
    const struct {
        const char* name;
        math::Float4x4 viewProjection;
        ToWorld toWorld;
    } cases[] = {
        {"identity", math::identityMatrix(), [](math::Float3 p) { return p; }},
        {"translation", math::translation(0.25f, -0.5f, 0.1f),
         [](math::Float3 p) { return math::Float3{p.x - 0.25f, p.y + 0.5f, p.z - 0.1f}; }},
        {"scaling", math::scaling(2, 4, 1), [](math::Float3 p) { return math::Float3{p.x / 2, p.y / 4, p.z}; }},
    };
    for (const auto& c : cases) {
        LineTarget target;
        const float row16 = LineTarget::rowY(16), column40 = LineTarget::columnX(40);
        drawLine(c.toWorld({LineTarget::columnX(4), row16, 0.5f}), c.toWorld({LineTarget::columnX(59), row16, 0.5f}),
                 red);
        drawLine(c.toWorld({column40, LineTarget::rowY(30), 0.5f}), c.toWorld({column40, LineTarget::rowY(60), 0.5f}),
                 green, 1);
        drawLines(LineSet::Early, c.viewProjection);
        for (U column : {6u, 20u, 40u, 57u}) EXPECT_EQ(target.pixel(column, 16), red) << c.name << " " << column;
        for (U row : {15u, 17u}) EXPECT_EQ(target.pixel(30, row), clearBlue) << c.name << " row " << row;
        EXPECT_EQ(target.pixel(40, 45), clearBlue) << c.name << ": the late segment waits for its own draw";

        LineTarget late;
        drawLines(LineSet::Late, c.viewProjection);
        for (U row : {32u, 45u, 58u}) EXPECT_EQ(late.pixel(40, row), green) << c.name << " row " << row;
        for (U column : {39u, 41u}) EXPECT_EQ(late.pixel(column, 45), clearBlue) << c.name << " column " << column;
        EXPECT_EQ(late.pixel(30, 16), clearBlue) << c.name << ": the early set was drawn already";
    }
}

TEST(LineDraw, OfTwoEquallyDeepSegmentsTheOneQueuedLastShows) {
    batch();
    // Only a nearer depth passes, so within a draw the first primitive wins, and the draw
    // starts at the newest segment.
    ASSERT_EQ(defaultPipeline().defaultDepthStencilState->desc.depthFunc, gfx::ComparisonFunc::Less);
    ASSERT_EQ(defaultPipeline().defaultDepthStencilState->desc.depthWriteMask, gfx::DepthWriteMask::All);
    const U colours[][2] = {{red, green}, {green, red}};
    for (const auto& order : colours) {
        LineTarget target;
        const float y = LineTarget::rowY(32);
        for (U colour : order) drawLine({LineTarget::columnX(2), y, 0.5f}, {LineTarget::columnX(61), y, 0.5f}, colour);
        drawLines(LineSet::Early, math::identityMatrix());
        for (U column : {10u, 32u, 50u}) EXPECT_EQ(target.pixel(column, 32), order[1]) << column;
    }
}

TEST(LineDraw, AHalfTransparentColourBlendsOverTheTarget) {
    batch();
    LineTarget target;
    const float y = LineTarget::rowY(8);
    drawLine({LineTarget::columnX(2), y, 0.5f}, {LineTarget::columnX(61), y, 0.5f}, 0x80FF0000);
    drawLines(LineSet::Early, math::identityMatrix());
    // Colour: source x 128/255 + blue x 127/255, so red 128 and blue 127. Alpha: the
    // source's own 128 (one, zero).
    EXPECT_EQ(target.pixel(32, 8), 0x8080007Fu);
}

// A quad in clip space from (-0.5, -0.5) to (0.5, 0.5) at depth `z`, drawn with the default
// technique and an opaque texture of `colour`, as the scene is drawn before late segments.
void drawQuad(float z, const float colour[4]) {
    Mesh quad(4, 6, Mesh::Options{});
    const U uv = quad.semanticOffset("TEXCOORD", 0);
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    ASSERT_TRUE(quad.lockVertexData());
    for (U v = 0; v < 4; ++v) {
        const float position[3] = {corners[v][0], corners[v][1], z};
        const float texcoord[2] = {float(v == 1 || v == 2), float(v >= 2)};
        quad.setVertexData(v, 0, position, sizeof position);
        quad.setVertexData(v, uv, texcoord, sizeof texcoord);
    }
    quad.unlockVertexData();
    quad.setIndexBuffer(std::vector<U>{0, 1, 2, 0, 2, 3});
    quad.setTexture(0, Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, colour, ImageAccess::GpuReadOnly));

    // The per-frame matrices (View, Projection, ViewProj) the scene's shaders read at b0.
    ConstantBuffer frame(true, 192);
    for (U offset : {0u, 64u, 128u}) frame.writeMatrix(offset, math::identityMatrix());
    const std::shared_ptr<gfx::Buffer> buffers[] = {frame.getBuffer()};
    context().setConstantBuffers(gfx::ShaderStage::Vertex, 0, buffers);
    const math::Float4x4 world = math::identityMatrix();
    quad.queueInstance(0, &world);
    ASSERT_EQ(quad.draw(math::identityMatrix()), 1u);
}

TEST(LineDraw, NearerSceneGeometryHidesLateSegments) {
    batch();
    LineTarget target;
    const float green4[4] = {0, 1, 0, 1};
    drawQuad(0.4f, green4);
    // Across the whole quad: one segment behind it, one in front of it.
    const float left = LineTarget::columnX(2), right = LineTarget::columnX(61);
    drawLine({left, LineTarget::rowY(28), 0.6f}, {right, LineTarget::rowY(28), 0.6f}, red, 1);
    drawLine({left, LineTarget::rowY(36), 0.2f}, {right, LineTarget::rowY(36), 0.2f}, 0xFFFFFFFF, 1);
    drawLines(LineSet::Late, math::identityMatrix());

    EXPECT_EQ(target.pixel(32, 32), green) << "the quad itself";
    EXPECT_EQ(target.pixel(32, 28), green) << "the farther segment is hidden by the quad";
    for (U column : {4u, 59u}) EXPECT_EQ(target.pixel(column, 28), red) << "beside the quad, column " << column;
    for (U column : {4u, 32u, 59u}) EXPECT_EQ(target.pixel(column, 36), 0xFFFFFFFFu) << "nearer, column " << column;
}

}  // namespace
}  // namespace tavro
