/*
 * Draws all sprites through one process-wide pass state. startSprites builds the unit quad, the
 * 128-byte matrix buffer and the system layers, and only then registers drawSprites as an overlay
 * pass. Each call to drawSprites gathers the sprites this camera may draw into a list of 64-bit
 * keys and sorts it. It then cuts the list into runs that can share one set of bound resources,
 * and drawRun streams each run's per-sprite records into the context's stream ring and issues
 * instanced draws of the quad. drawSpriteCopy draws one sprite by the same path outside the pass.
 * stopSprites unregisters the pass before it releases anything.
 */
#include "overlay/sprite_pass.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/bound_views.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/sr_buffer.hpp"
#include "gpu/vertex_layout.hpp"
#include "image/image.hpp"
#include "overlay/sprite.hpp"
#include "overlay/sprite_layer.hpp"
#include "overlay/sprite_set.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "render/camera_pass.hpp"

namespace tavro {
namespace {

// Vertex-stage structured buffer slot for the streamed sprite records, the t24 the header names.
constexpr std::uint32_t recordSlot = 24;
// Buffer views go from this slot up, after the texture views that start at slot 0.
constexpr std::uint32_t bufferFirstSlot = 16;
// Two triangles of three indices each.
constexpr std::uint32_t quadIndexCount = 6;

struct RenderEntry {
    std::uint64_t key;  // layer and sprite priorities inverted, then the handle
    Sprite* sprite;
};

// State shared by every function here; quadVertices being null means the pass is not started, and
// both drawing entry points return early then.
struct SpritePass {
    std::shared_ptr<gfx::Buffer> quadVertices, quadIndices;
    std::uint32_t quadStride = 0;
    // World and World x ViewProjection of a sprite drawn alone, at b0.
    std::shared_ptr<ConstantBuffer> matrixBuffer;
    // scratch is the radix sort's second buffer, kept between frames so its allocation is reused.
    std::vector<RenderEntry> list, scratch;
    bool batching = true;
    SpritePassStats stats;
};

SpritePass& pass() {
    static auto& p = *new SpritePass();  // shutdown may come after static destruction
    return p;
}

// The unit quad in the sprite layout: bottom-left, top-left, top-right, bottom-right,
// white, texture coordinates from (0, 1) at the bottom-left; two clockwise triangles.
void createQuad(SpritePass& p) {
    const VertexLayout& layout = *defaultPipeline().spriteVertexLayout;
    // The stride comes from the sprite vertex layout, so the quad matches whatever that layout
    // holds; the zero fill leaves any attribute not written below at zero.
    p.quadStride = layout.vertexSize();
    std::vector<std::uint8_t> vertices(std::size_t(p.quadStride) * 4, 0);
    const float positions[4][3] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const float white[4] = {1, 1, 1, 1};
    // Offsets are looked up by semantic name, so the quad does not depend on the order of
    // attributes in the layout.
    const std::uint32_t positionAt = layout.findOffset("POSITION", 0), colourAt = layout.findOffset("COLOR", 0),
                        uvAt = layout.findOffset("TEXCOORD", 0);
    for (int v = 0; v < 4; ++v) {
        std::uint8_t* vertex = vertices.data() + std::size_t(v) * p.quadStride;
        std::memcpy(vertex + positionAt, positions[v], sizeof positions[v]);
        std::memcpy(vertex + colourAt, white, sizeof white);
        std::memcpy(vertex + uvAt, uvs[v], sizeof uvs[v]);
    }
    // With vertices 0 bottom-left, 1 top-left, 2 top-right and 3 bottom-right, these give
    // triangles (0,1,2) and (0,2,3).
    const std::uint32_t indices[quadIndexCount] = {0, 1, 2, 0, 2, 3};
    gfx::Device& device = *engineState().device;
    gfx::BufferDesc vertexDesc;
    vertexDesc.byteWidth = static_cast<std::uint32_t>(vertices.size());
    vertexDesc.bindFlags = gfx::bind::VertexBuffer;
    p.quadVertices = device.createBuffer(vertexDesc, vertices.data());
    gfx::BufferDesc indexDesc;
    indexDesc.byteWidth = sizeof indices;
    indexDesc.bindFlags = gfx::bind::IndexBuffer;
    p.quadIndices = device.createBuffer(indexDesc, indices);
    // Exit code 4 if either buffer could not be made.
    if (!p.quadVertices || !p.quadIndices) core::reportFatalError("Failed to create the sprite quad!", 4);
}

void sortList(SpritePass& p) {
    std::vector<RenderEntry>& list = p.list;
    const std::size_t n = list.size();
    // A comparison sort for short lists, where the radix passes' 256-slot counting would cost more
    // than the sort.
    if (n < 64) {
        std::sort(list.begin(), list.end(), [](const RenderEntry& a, const RenderEntry& b) { return a.key < b.key; });
        return;
    }
    // A byte-wise radix sort over the key bytes that differ: one layer and one priority
    // leave only the handles' bytes, and a set kept in creation order is often sorted already.
    std::uint64_t anyBits = 0, allBits = ~std::uint64_t{0};
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
        anyBits |= list[i].key;
        allBits &= list[i].key;
        if (i > 0 && list[i].key < list[i - 1].key) sorted = false;
    }
    // A list already in ascending order needs no pass at all.
    if (sorted) return;
    const std::uint64_t varying = anyBits ^ allBits;
    p.scratch.resize(n);
    // A least-significant-byte-first sort: each pass is a stable counting sort, so the order set
    // by lower bytes survives the higher passes. A byte that is the same in every key cannot
    // change the order, so its pass is skipped.
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0) continue;
        std::uint32_t start[256] = {};
        for (const RenderEntry& e : list) ++start[(e.key >> shift) & 0xFF];
        std::uint32_t total = 0;
        // Turns counts into starting positions: counts {3, 0, 2} become starts {0, 3, 3}.
        for (std::uint32_t& slot : start) {
            const std::uint32_t count = slot;
            slot = total;
            total += count;
        }
        for (const RenderEntry& e : list) p.scratch[start[(e.key >> shift) & 0xFF]++] = e;
        // After the swap the sorted result is in list and scratch holds the previous order,
        // whatever the number of passes.
        list.swap(p.scratch);
    }
}

void bindResources(gfx::DeviceContext& context, Sprite& sprite) {
    BoundPipeline& bound = boundPipeline();
    // A camera never samples an image it renders into.
    const std::span<const gfx::SerialId> targets = outputImageTextures();
    // Slots without a usable image stay null, so each call binds a complete array for
    // bindViewsIfChanged to compare with the cached bound state.
    std::array<std::shared_ptr<gfx::ShaderResourceView>, spriteTextureSlots> textureViews;
    for (std::uint32_t slot = 0; slot < spriteTextureSlots; ++slot) {
        const std::shared_ptr<Image>& image = sprite.images()[slot];
        if (!image) continue;
        const auto& view = image->shaderResourceView();
        if (!view) continue;
        // A view with no texture is compared as serial 0.
        const gfx::SerialId texture = view->texture() ? view->texture()->serial() : 0;
        if (std::find(targets.begin(), targets.end(), texture) != targets.end()) continue;
        textureViews[slot] = view;
    }
    bindViewsIfChanged(context, 0, textureViews, bound.meshTextures);
    std::array<std::shared_ptr<gfx::ShaderResourceView>, spriteBufferSlots> bufferViews;
    for (std::uint32_t slot = 0; slot < spriteBufferSlots; ++slot) {
        // Buffer views are bound without checking them against the output textures.
        if (const std::shared_ptr<SRBuffer>& buffer = sprite.buffers()[slot]) bufferViews[slot] = buffer->shaderResourceView();
    }
    bindViewsIfChanged(context, bufferFirstSlot, bufferViews, bound.meshBuffers);
}

// The sprite's shader and constant buffer become the technique's while it draws.
void applySpriteShaders(Sprite& sprite) {
    ShaderTechnique& technique = *defaultPipeline().spriteTechnique;
    bool changed = false;
    if (technique.pixelShader != sprite.pixelShader()) {
        technique.pixelShader = sprite.pixelShader();
        changed = true;
    }
    // The technique carries at most one constant buffer here, so its first entry is the one
    // compared with the sprite's.
    const std::shared_ptr<ConstantBuffer> current =
        technique.constantBuffers.empty() ? nullptr : technique.constantBuffers.front();
    if (current != sprite.constantBuffer()) {
        if (sprite.constantBuffer()) technique.constantBuffers.assign(1, sprite.constantBuffer());
        else technique.constantBuffers.clear();
        changed = true;
    }
    // The technique is applied again only when its shader or constant buffer actually changed.
    if (changed) technique.apply(true);
}

// One run of sprites [begin, end) of the sorted list: one instanced draw per piece of the
// stream ring (a run larger than a quarter of the ring is cut).
void drawRun(SpritePass& p, gfx::DeviceContext& context, std::size_t begin, std::size_t end,
             const math::Float4x4& viewProjection, float targetHeight) {
    // Every sprite in a run shares resources with the first one, so binding the first sprite's
    // shader and resources serves the whole run.
    Sprite& first = *p.list[begin].sprite;
    applySpriteShaders(first);
    bindResources(context, first);
    // drawSprites ends a run right after a sprite that is not batchable, so here the run is this
    // one sprite and the b0 matrices belong to it.
    if (!first.batchable()) {
        // Drawn alone: its shader may read its matrices at b0 as well.
        p.matrixBuffer->writeMatrix(0, first.world(targetHeight));
        // World takes bytes 0 to 63 of the 128-byte buffer, and World x ViewProjection starts at
        // byte 64, the size of one 4x4 float matrix.
        p.matrixBuffer->writeMatrix(64, first.worldViewProjection(targetHeight, viewProjection));
        const std::shared_ptr<gfx::Buffer> matrices[] = {p.matrixBuffer->getBuffer()};
        context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, matrices);
        context.setConstantBuffers(gfx::ShaderStage::Pixel, 0, matrices);
    }
    gfx::StreamRing& ring = context.streamRing();
    // A piece covers at most a quarter of the ring, and always at least one sprite. For instance,
    // with a 65536-byte ring and 256-byte records, chunk is 64, so 150 sprites are drawn as 64, 64
    // and 22.
    const std::size_t chunk = std::max<std::size_t>(1, ring.capacity() / 4 / spriteRecordBytes);
    // One tick value is used for every sprite in the run.
    const std::uint32_t now = engineState().currentTick;
    for (std::size_t at = begin; at < end;) {
        const std::size_t count = std::min(chunk, end - at);
        const std::uint64_t bytes = std::uint64_t(count) * spriteRecordBytes;
        const gfx::StreamAllocation piece = ring.allocate(bytes);
        // Exit code 4 if the ring cannot give the bytes.
        if (!piece) core::reportFatalError("Failed to stream sprite records!", 4);
        const std::int64_t writeStart = platform::performanceCounter();
        auto* out = reinterpret_cast<float*>(piece.data);
        // The records are packed back to back in sorted order, so instance i of the draw reads the
        // record of list entry at + i.
        for (std::size_t i = at; i < at + count; ++i, out += spriteRecordFloats) {
            Sprite& sprite = *p.list[i].sprite;
            // Frames change only when the sprite is drawn.
            sprite.advance(now);
            sprite.writeRecord(out, viewProjection, targetHeight);
        }
        // Only the record writing is timed here, not the binding or draw calls.
        p.stats.cpuTicks += platform::ticksSince(writeStart);
        // Exactly this piece's byte range is bound, so the draw sees only this chunk's records.
        context.setStructuredBufferRange(gfx::ShaderStage::Vertex, recordSlot, ring.buffer(), piece.offset, bytes);
        context.drawIndexedInstanced(quadIndexCount, static_cast<std::uint32_t>(count), 0, 0, 0);
        ++p.stats.draws;
        at += count;
    }
}

}  // namespace

// The quad needs the device and the sprite vertex layout. drawSprites is registered last, so it
// never runs before the buffers exist.
void startSprites() {
    SpritePass& p = pass();
    createQuad(p);
    p.matrixBuffer = std::make_shared<ConstantBuffer>(true, 128);
    createSystemLayers();
    setOverlayPasses({&drawSprites, nullptr});
}

void stopSprites() {
    // The pass is unregistered first, so no draw runs while its resources are being released.
    setOverlayPasses({});
    releaseSystemLayers();
    SpritePass& p = pass();
    p.quadVertices.reset();
    p.quadIndices.reset();
    p.matrixBuffer.reset();
    // Assigning empty vectors frees their storage, which clear would keep.
    p.list = {};
    p.scratch = {};
}

void bindSpriteQuad(gfx::DeviceContext& context) {
    SpritePass& p = pass();
    BoundPipeline& bound = boundPipeline();
    const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {p.quadVertices};
    const std::uint32_t strides[] = {p.quadStride}, offsets[] = {0};
    context.setVertexBuffers(0, vertexBuffers, strides, offsets);
    context.setIndexBuffer(p.quadIndices, gfx::dxgi::R32_UInt, 0);
    constexpr std::uint32_t triangleList = 4;
    // bound.topology caches what was last set, so a draw right after another quad draw skips the
    // call.
    if (bound.topology != triangleList) {
        context.setPrimitiveTopology(gfx::PrimitiveTopology::TriangleList);
        bound.topology = triangleList;
    }
}

void drawSpriteCopy(Sprite& sprite, const math::Float4x4& viewProjection, float targetHeight) {
    SpritePass& p = pass();
    // Before startSprites or after stopSprites this does nothing.
    if (!p.quadVertices) return;
    gfx::DeviceContext& context = *engineState().context;
    bindSpriteQuad(context);
    // Other 2D steps draw with their own techniques in between.
    defaultPipeline().spriteTechnique->apply(false);
    applySpriteShaders(sprite);
    bindResources(context, sprite);
    // The same two matrices at b0 as drawRun writes for a sprite drawn alone.
    p.matrixBuffer->writeMatrix(0, sprite.world(targetHeight));
    p.matrixBuffer->writeMatrix(64, sprite.worldViewProjection(targetHeight, viewProjection));
    const std::shared_ptr<gfx::Buffer> matrices[] = {p.matrixBuffer->getBuffer()};
    context.setConstantBuffers(gfx::ShaderStage::Vertex, 0, matrices);
    context.setConstantBuffers(gfx::ShaderStage::Pixel, 0, matrices);
    gfx::StreamRing& ring = context.streamRing();
    const gfx::StreamAllocation piece = ring.allocate(spriteRecordBytes);
    if (!piece) core::reportFatalError("Failed to stream sprite records!", 4);
    // Unlike drawRun, this does not call advance, so drawing a copy never changes the sprite's
    // frame.
    sprite.writeRecord(reinterpret_cast<float*>(piece.data), viewProjection, targetHeight);
    context.setStructuredBufferRange(gfx::ShaderStage::Vertex, recordSlot, ring.buffer(), piece.offset, spriteRecordBytes);
    context.drawIndexedInstanced(quadIndexCount, 1, 0, 0, 0);
}

void setSpriteBatching(bool enabled) { pass().batching = enabled; }

const SpritePassStats& spritePassStats() { return pass().stats; }

void drawSprites(const math::Float4x4& viewProjection, std::uint32_t cameraBit, float targetHeight) {
    SpritePass& p = pass();
    // Stats are reset even when the pass returns early, so they never show a previous frame.
    p.stats = {};
    if (!p.quadVertices) return;
    const std::int64_t gatherStart = platform::performanceCounter();
    p.list.clear();
    for (Sprite* sprite : spriteSet().sprites()) {
        // The sprite is skipped if it is excluded or its camera mask lacks this camera's bit.
        if (sprite->excluded || !(sprite->cameraMask & cameraBit)) continue;
        // Every sprite reaching this point must have a layer.
        const SpriteLayer& layer = *sprite->layer();
        if (layer.excluded) continue;
        // Both priorities are inverted so that higher ones sort first and are drawn further back.
        // Example: layer priority 1 and sprite priority 0 give (0xFFFE << 16) | 0xFFFF =
        // 0xFFFEFFFF, which then fills the key's upper 32 bits above the handle.
        const std::uint64_t order = (std::uint64_t{0xFFFFu - layer.priority()} << 16) | (0xFFFFu - sprite->priority());
        p.list.push_back({(order << 32) | sprite->handle(), sprite});
    }
    sortList(p);
    p.stats.cpuTicks += platform::ticksSince(gatherStart);
    if (p.list.empty()) return;

    gfx::DeviceContext& context = *engineState().context;
    bindSpriteQuad(context);

    const std::size_t n = p.list.size();
    for (std::size_t begin = 0; begin < n;) {
        const Sprite& first = *p.list[begin].sprite;
        std::size_t end = begin + 1;
        // A run grows only while batching is on and each next sprite is batchable and shares
        // resources with the first; otherwise the run is one sprite.
        if (p.batching && first.batchable()) {
            while (end < n && p.list[end].sprite->batchable() && p.list[end].sprite->sharesResourcesWith(first)) ++end;
        }
        drawRun(p, context, begin, end, viewProjection, targetHeight);
        begin = end;
    }
    // draws was counted by drawRun; sprites is the number of entries that passed the filters.
    p.stats.sprites = static_cast<std::uint32_t>(n);
    // clear keeps the capacity for the next frame.
    p.list.clear();
}

}  // namespace tavro
