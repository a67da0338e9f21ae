// The process's line batch: what the engine makes for it, where queued segments land in
// the locked vertices, the commands that queue them, and the fixed capacity of a set.
#include "line_test_support.hpp"

#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/vertex_layout.hpp"
#include "engine/engine_lifecycle.hpp"
#include "math/command_calls.hpp"

namespace tavro {
namespace {

using namespace testing;

// The signature string picks the overload of the host command; the second form adds the late flag
// as a trailing argument.
void drawLine(math::Float3 a, math::Float3 b, U colour) {
    call<void>("TAVRO DRAW 3DLINE", "FFFFFFD", a.x, a.y, a.z, b.x, b.y, b.z, colour);
}
void drawLine(math::Float3 a, math::Float3 b, U colour, std::int32_t late) {
    call<void>("TAVRO DRAW 3DLINE", "FFFFFFDD", a.x, a.y, a.z, b.x, b.y, b.z, colour, late);
}

// Mirrors the 16-byte line vertex, with the position in bytes 0 to 11 and the colour in bytes 12
// to 15, as the layout test below checks.
struct LineVertex {
    math::Float3 position;
    U colour;
};
// Reads the two fields at their own offsets; each read is expected to succeed.
LineVertex vertexOf(const Mesh& mesh, U vertex) {
    LineVertex v{};
    EXPECT_TRUE(mesh.getVertexData(vertex, 0, &v.position, 12));
    EXPECT_TRUE(mesh.getVertexData(vertex, 12, &v.colour, 4));
    return v;
}

// The layout is 12 bytes of position plus 4 of colour, which makes 16. The constant buffer is 64
// bytes, the size of one 4x4 float matrix. Each set has 4096 vertices and an index buffer where
// index n is n.
TEST(LineBatch, TheEngineMakesTwoLockedLineListMeshesAndTheirSharedResources) {
    LineBatch& lines = batch();
    const DefaultPipeline& p = defaultPipeline();
    ASSERT_NE(p.lineVertexLayout, nullptr);
    const VertexLayout& layout = *p.lineVertexLayout;
    EXPECT_EQ(layout.vertexSize(), 16u);
    ASSERT_EQ(layout.elementCount(), 2u);
    EXPECT_STREQ(layout.elements()[0].semanticName, "POSITION");
    EXPECT_EQ(layout.elements()[0].format, gfx::dxgi::R32G32B32_Float);
    EXPECT_STREQ(layout.elements()[1].semanticName, "COLOR");
    EXPECT_EQ(layout.elements()[1].format, gfx::dxgi::B8G8R8A8_UNorm);
    EXPECT_EQ(layout.elements()[1].inputSlot, 0u);
    EXPECT_EQ(layout.findOffset("COLOR", 0), 12u);

    ASSERT_NE(p.lineTechnique, nullptr);
    const ShaderTechnique& technique = *p.lineTechnique;
    EXPECT_EQ(technique.vertexLayout, p.lineVertexLayout);
    EXPECT_NE(technique.vertexShader, nullptr);
    EXPECT_NE(technique.pixelShader, nullptr);
    EXPECT_NE(technique.inputLayout, nullptr);
    EXPECT_EQ(technique.blendState, p.defaultBlendState) << "the states of every new technique";
    EXPECT_EQ(technique.depthStencilState, p.defaultDepthStencilState);
    EXPECT_EQ(technique.rasterizerState, defaultRasterizerState());

    ASSERT_NE(p.lineConstantBuffer, nullptr);
    EXPECT_EQ(p.lineConstantBuffer->size(), 64u);
    EXPECT_TRUE(p.lineConstantBuffer->dynamic());

    for (LineSet set : {LineSet::Early, LineSet::Late}) {
        Mesh& mesh = lines.mesh(set);
        EXPECT_EQ(mesh.vertexCount(), 4096u);
        EXPECT_EQ(mesh.indexCount(), 4096u);
        EXPECT_EQ(mesh.topology, 2u) << "line list";
        EXPECT_EQ(mesh.vertexUsage(), gfx::Usage::Dynamic);
        EXPECT_EQ(mesh.layout(), p.lineVertexLayout);
        EXPECT_EQ(mesh.techniques(), std::vector<std::shared_ptr<ShaderTechnique>>{p.lineTechnique});
        EXPECT_TRUE(mesh.vertexDataLocked()) << "segments are written into the locked vertices";
        EXPECT_FALSE(mesh.indexDataLocked());
        // Reads back the index buffer 4 bytes at a time and counts every entry that differs from
        // its position.
        const std::vector<std::uint8_t> bytes = context().readBuffer(*mesh.indexBuffer());
        ASSERT_EQ(bytes.size(), 4096u * 4);
        U wrong = 0;
        for (U n = 0; n < 4096; ++n) {
            U index;
            std::memcpy(&index, &bytes[n * 4], 4);
            if (index != n) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "index n is n";
    }
}

// Segments fill pairs of vertices downward from the end: the first takes 4094 and 4095 with its
// start at 4094, and the second takes 4092 and 4093.
TEST(LineBatch, SegmentsFillTheLockedVerticesFromTheEndAndStartThereAgainAfterADraw) {
    LineBatch& lines = batch();
    LineTarget target;
    drawLines(LineSet::Early, math::identityMatrix());
    Mesh& mesh = lines.mesh(LineSet::Early);
    drawLine({1, 2, 3}, {4, 5, 6}, 0x80FF2010);
    drawLine({-1, -2, -3}, {-4, -5, -6}, 0xFF00FF00);
    EXPECT_EQ(lines.count(LineSet::Early), 2u);
    const struct {
        U vertex;
        math::Float3 position;
        U colour;
    } expected[] = {
        {4095, {4, 5, 6}, 0x80FF2010},
        {4094, {1, 2, 3}, 0x80FF2010},
        {4093, {-4, -5, -6}, 0xFF00FF00},
        {4092, {-1, -2, -3}, 0xFF00FF00},
    };
    for (const auto& e : expected) {
        const LineVertex v = vertexOf(mesh, e.vertex);
        EXPECT_EQ(v.position, e.position) << "vertex " << e.vertex;
        EXPECT_EQ(v.colour, e.colour) << "vertex " << e.vertex;
    }

    // Drawing empties the set, so the next segment goes back to 4094 and 4095.
    drawLines(LineSet::Early, math::identityMatrix());
    EXPECT_EQ(lines.count(LineSet::Early), 0u);
    EXPECT_TRUE(mesh.vertexDataLocked()) << "locked again for the next segments";
    drawLine({7, 8, 9}, {10, 11, 12}, 0xFF123456);
    EXPECT_EQ(vertexOf(mesh, 4094).position, (math::Float3{7, 8, 9}));
    EXPECT_EQ(vertexOf(mesh, 4095).position, (math::Float3{10, 11, 12}));
    EXPECT_EQ(vertexOf(mesh, 4095).colour, 0xFF123456u);
    // Draws again so no queued segment is left over for later tests in the same process.
    drawLines(LineSet::Early, math::identityMatrix());
}

TEST(LineBatch, TheLateFlagChoosesTheSet) {
    LineBatch& lines = batch();
    // Both forms share one export name; the host finds each by its own decorated symbol.
    const host::CommandEntry* early = findEntry("TAVRO DRAW 3DLINE", "FFFFFFD");
    const host::CommandEntry* either = findEntry("TAVRO DRAW 3DLINE", "FFFFFFDD");
    ASSERT_NE(early, nullptr);
    ASSERT_NE(either, nullptr);
    EXPECT_STREQ(early->functionName, "tavroDraw3DLine");
    EXPECT_STREQ(either->functionName, "tavroDraw3DLine");
    EXPECT_NE(early->symbol, either->symbol);
    EXPECT_EQ(host::resolveCommandSymbol(early->symbol), early->function);
    EXPECT_EQ(host::resolveCommandSymbol(either->symbol), either->function);

    LineTarget target;
    const struct {
        bool withFlag;
        std::int32_t late;
        LineSet set;
    } cases[] = {{false, 0, LineSet::Early}, {true, 0, LineSet::Early}, {true, 1, LineSet::Late},
                 {true, -7, LineSet::Late}};
    for (const auto& c : cases) {
        // The counts are taken before each call so every case checks exactly one increment, in one
        // set only.
        const U early = lines.count(LineSet::Early), late = lines.count(LineSet::Late);
        if (c.withFlag) drawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, c.late);
        else drawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
        const bool toLate = c.set == LineSet::Late;
        EXPECT_EQ(lines.count(LineSet::Early), early + (toLate ? 0 : 1)) << c.late;
        EXPECT_EQ(lines.count(LineSet::Late), late + (toLate ? 1 : 0)) << c.late;
    }
    // Empties both sets for the tests that follow.
    drawLines(LineSet::Early, math::identityMatrix());
    drawLines(LineSet::Late, math::identityMatrix());
    EXPECT_EQ(lines.count(LineSet::Early), 0u);
    EXPECT_EQ(lines.count(LineSet::Late), 0u);
}

// 4096 vertices hold 4096 / 2 = 2048 segments. Filling from the end, the 2048th segment lands on
// vertices 0 and 1, and the 2049th finds no room and is dropped.
TEST(LineBatch, ASetHolds2048SegmentsDrawnInOneGlDrawAndDropsTheNext) {
    LineBatch& lines = batch();
    LineTarget target;
    constexpr U red = 0xFFFF0000, green = 0xFF00FF00, white = 0xFFFFFFFF, yellow = 0xFFFFFF00;
    const float left = LineTarget::columnX(2), right = LineTarget::columnX(61);
    auto across = [&](U row, U colour) {
        const float y = LineTarget::rowY(row);
        drawLine({left, y, 0.5f}, {right, y, 0.5f}, colour);
    };
    // The first and the 2048th on rows of their own, the ones between on a third row.
    across(5, red);
    for (U i = 1; i < 2047; ++i) across(10, white);
    across(20, green);
    EXPECT_EQ(lines.count(LineSet::Early), 2048u);
    across(50, yellow);
    EXPECT_EQ(lines.count(LineSet::Early), 2048u) << "the 2049th is dropped";
    EXPECT_EQ(vertexOf(lines.mesh(LineSet::Early), 0).colour, green) << "the 2048th fills the start";

    // Resetting the stats first means commits counts only this draw: one for the whole set. Row 50
    // staying clear shows the dropped yellow segment was never drawn.
    context().resetStats();
    drawLines(LineSet::Early, math::identityMatrix());
    EXPECT_EQ(context().stats().commits, 1u);
    EXPECT_EQ(context().stats().skippedDraws, 0u) << context().lastProgramError();
    EXPECT_EQ(lines.count(LineSet::Early), 0u);
    for (U column : {4u, 32u, 59u}) {
        EXPECT_EQ(target.pixel(column, 5), red) << column;
        EXPECT_EQ(target.pixel(column, 10), white) << column;
        EXPECT_EQ(target.pixel(column, 20), green) << column;
        EXPECT_EQ(target.pixel(column, 50), clearBlue) << column;
    }

    // A set emptied by the previous draw commits nothing.
    context().resetStats();
    drawLines(LineSet::Early, math::identityMatrix());
    EXPECT_EQ(context().stats().commits, 0u) << "an empty set draws nothing";
}

TEST(LineBatchDeathTest, ShutdownReleasesTheBatchAndWhatWasMadeForIt) {
    // Shutdown tears the engine down, so this runs in a child process. std::_Exit reports the
    // result as the exit code without running atexit handlers or static destructors.
    auto run = [] {
        ensureEngine();
        drawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, 1);
        const DefaultPipeline& p = defaultPipeline();
        // Weak pointers observe the resources without keeping them alive, so expiry after shutdown
        // shows nothing else still holds them.
        const std::weak_ptr<ShaderTechnique> technique = p.lineTechnique;
        const std::weak_ptr<VertexLayout> layout = p.lineVertexLayout;
        const std::weak_ptr<ConstantBuffer> constants = p.lineConstantBuffer;
        bool ok = lineBatch() != nullptr && lineBatch()->count(LineSet::Late) == 1 && !technique.expired();
        shutdownEngine();
        // The meshes held the technique and the layout: nothing of them is left either.
        ok = ok && lineBatch() == nullptr && technique.expired() && layout.expired() && constants.expired() &&
             p.lineVertexShader == nullptr && p.linePixelShader == nullptr;
        // With no batch, the command must return quietly; a crash here would change the exit code.
        drawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);  // no batch to fill: nothing happens
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavro
