/*
 * Draws host-queued world-space line segments through two fixed dynamic meshes, one per set. The
 * shared line layout, technique and 64-byte constant buffer live in the default pipeline and are
 * made only when missing. Each set's vertex data stays locked between draws. `queue` writes
 * segments into it from the end backward, and `draw` unlocks it, binds the matrix, buffers and
 * topology, issues one indexed draw per technique, then empties and relocks the set. One
 * process-wide batch is made and freed through `createLineBatch` and `destroyLineBatch`, and the
 * latter also drops the pipeline's line resources.
 */
#include "render/line_batch.hpp"

#include "core/engine_state.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/default_shaders.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/vertex_layout.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

// Each segment takes two vertices, and the mesh gets this many vertices and this many indices.
constexpr std::uint32_t verticesPerSet = lineSetCapacity * 2;
constexpr std::uint32_t lineListTopology = static_cast<std::uint32_t>(gfx::PrimitiveTopology::LineList);

// Never destroyed at exit: shutdown releases it, whenever the host calls it.
std::unique_ptr<LineBatch>& processBatch = *new std::unique_ptr<LineBatch>();

// The technique is built from the layout and the line shaders, so the layout has to exist before
// it.
void createLineResources() {
    DefaultPipeline& p = defaultPipeline();
    if (!p.lineVertexLayout) {
        auto layout = std::make_shared<VertexLayout>();
        layout->addElement("POSITION", 0, gfx::dxgi::R32G32B32_Float);
        layout->addElement("COLOR", 0, gfx::dxgi::B8G8R8A8_UNorm);
        layout->finalise();
        p.lineVertexLayout = std::move(layout);
    }
    if (!p.lineTechnique) {
        compileLineShaders();
        p.lineTechnique = std::make_shared<ShaderTechnique>(p.lineVertexLayout, p.lineVertexShader, p.linePixelShader);
    }
    // 64 bytes hold the one 4x4 float matrix that `draw` writes at offset 0.
    if (!p.lineConstantBuffer) p.lineConstantBuffer = std::make_shared<ConstantBuffer>(true, 64);
}

}  // namespace

LineBatch::LineBatch() {
    createLineResources();
    const DefaultPipeline& p = defaultPipeline();
    // These offsets are looked up once so that `queue` can write each field directly.
    positionOffset_ = p.lineVertexLayout->findOffset("POSITION", 0);
    colourOffset_ = p.lineVertexLayout->findOffset("COLOR", 0);

    Mesh::Options options;
    options.layout = p.lineVertexLayout;
    options.topology = lineListTopology;
    options.dynamic = true;
    options.technique = p.lineTechnique;
    for (Set& set : sets_) {
        set.mesh = std::make_shared<Mesh>(verticesPerSet, verticesPerSet, options);
        set.mesh->lockIndexData();
        // An identity index list: index n names vertex n, so a draw's first index is also its
        // first vertex.
        for (std::uint32_t n = 0; n < verticesPerSet; ++n) set.mesh->setIndexData(n, n);
        set.mesh->unlockIndexData();
        // Segments are written straight into the locked vertices as they are queued.
        set.mesh->lockVertexData();
    }
}

LineBatch::~LineBatch() {
    for (Set& set : sets_) {
        // A set is normally still locked here, so it is unlocked before its mesh is released.
        if (set.mesh && set.mesh->vertexDataLocked()) set.mesh->unlockVertexData();
        set.mesh.reset();
    }
}

void LineBatch::queue(LineSet which, const math::Float3& from, const math::Float3& to, std::uint32_t argb) {
    Set& set = sets_[index(which)];
    if (set.count >= lineSetCapacity) return;
    // The set fills from its end toward its start, so a draw starts at the newest segment.
    const std::uint32_t v = (lineSetCapacity - set.count) * 2 - 2;
    // With 2048 segments a set, the first segment goes to vertices 4094 and 4095, and the second
    // to 4092 and 4093.
    Mesh& mesh = *set.mesh;
    mesh.setVertexData(v, positionOffset_, &from, sizeof from);
    mesh.setVertexData(v, colourOffset_, &argb, sizeof argb);
    mesh.setVertexData(v + 1, positionOffset_, &to, sizeof to);
    mesh.setVertexData(v + 1, colourOffset_, &argb, sizeof argb);
    ++set.count;
}

void LineBatch::draw(LineSet which, const math::Float4x4& viewProjection) {
    Set& set = sets_[index(which)];
    // An empty set returns before unlocking, so it stays locked.
    if (set.count == 0) return;
    Mesh& mesh = *set.mesh;
    gfx::DeviceContext& context = *engineState().context;
    // Unlocked so that the queued vertices reach the GPU buffer before the draw.
    mesh.unlockVertexData();

    ConstantBuffer& matrices = *defaultPipeline().lineConstantBuffer;
    matrices.writeMatrix(0, viewProjection);
    const std::shared_ptr<gfx::Buffer> constants[] = {matrices.getBuffer()};
    context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, constants);
    context.setConstantBuffers(gfx::ShaderStage::Pixel, 0, constants);

    const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {mesh.vertexBuffer()};
    const std::uint32_t strides[] = {mesh.stride()}, offsets[] = {0};
    context.setVertexBuffers(0, vertexBuffers, strides, offsets);
    context.setIndexBuffer(mesh.indexBuffer(), gfx::dxgi::R32_UInt, 0);
    BoundPipeline& bound = boundPipeline();
    // The topology is set only when the tracked bound one differs, and the tracked value is
    // updated with it.
    if (bound.topology != mesh.topology) {
        context.setPrimitiveTopology(static_cast<gfx::PrimitiveTopology>(mesh.topology));
        bound.topology = mesh.topology;
    }
    for (const std::shared_ptr<ShaderTechnique>& technique : mesh.techniques()) {
        if (!technique) continue;
        technique->apply(false);
        // The segments fill the top of the buffer. For example, 3 segments draw 6 indices starting
        // at (2048 - 3) * 2 = 4090. Every technique draws the same range.
        context.drawIndexed(set.count * 2, (lineSetCapacity - set.count) * 2, 0);
    }
    set.count = 0;
    // The count is reset and the mesh relocked, so the next `queue` writes from the end again.
    mesh.lockVertexData();
}

void createLineBatch() {
    if (!processBatch) processBatch = std::make_unique<LineBatch>();
}

void destroyLineBatch() {
    // Once the pipeline's line resources are reset, the next `createLineBatch` compiles the
    // shaders and rebuilds them.
    processBatch.reset();
    DefaultPipeline& p = defaultPipeline();
    p.lineConstantBuffer.reset();
    p.lineTechnique.reset();
    p.lineVertexLayout.reset();
    p.lineVertexShader.reset();
    p.linePixelShader.reset();
}

// Null before `createLineBatch` and after `destroyLineBatch`.
LineBatch* lineBatch() { return processBatch.get(); }

void drawLines(LineSet set, const math::Float4x4& viewProjection) {
    if (processBatch) processBatch->draw(set, viewProjection);
}

}  // namespace tavro
