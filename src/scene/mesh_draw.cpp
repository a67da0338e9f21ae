// Drawing a mesh's queued instances: one record per instance streamed to t24, the mesh's
// textures and buffers bound only when they differ from what the previous mesh bound, and
// one instanced draw per technique pass.
#include <algorithm>
#include <cstring>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/bound_views.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/sr_buffer.hpp"
#include "image/image.hpp"
#include "platform/clock.hpp"
#include "platform/dialog.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "scene/mesh.hpp"

namespace tavro {
namespace {

// Set through setMeshLightingHook and shared by every mesh. When it is non-null, draw calls it
// once per mesh, after sorting and before any instance record is written.
MeshLightingHook lightingHook = nullptr;
// Ensures the indirect-instancing warning in draw appears at most once per run of the process.
bool indirectInstancingWarned = false;

}  // namespace

void setMeshLightingHook(MeshLightingHook hook) { lightingHook = hook; }
MeshLightingHook meshLightingHook() { return lightingHook; }

// Only the pointer to the world matrix is kept. It is dereferenced during the next draw, so the
// matrix must stay alive and unchanged until then.
void Mesh::queueInstance(std::uint64_t sortKey, const math::Float4x4* world) { instances_.push_back({sortKey, world}); }

const gfx::Buffer* Mesh::indirectArgumentBuffer() const {
    // Uploads arguments the host wrote since the last draw.
    return indirectArguments_->getBuffer().get();
}

// Returns how many instances were drawn, or 0 with nothing bound when none were queued. Each call
// empties the queue, so instances must be queued again before the next draw.
std::uint32_t Mesh::draw(const math::Float4x4& viewProjection, std::span<const gfx::SerialId> targetTextures) {
    const auto count = static_cast<std::uint32_t>(instances_.size());
    if (count == 0) return 0;
    settlePendingTexture();
    EngineState& e = engineState();
    const std::int64_t sortStart = platform::performanceCounter();
    sortInstances();
    e.drawListTicks += platform::ticksSince(sortStart);
    if (lightingHook) lightingHook(*this);

    gfx::DeviceContext& context = *e.context;
    // Computed in 64 bits so that a large instance count times the record size cannot wrap before
    // it reaches the allocator.
    const std::uint64_t recordBytes = std::uint64_t{count} * instanceRecordBytes;
    // Written once, straight into the ring; more records than the whole ring holds go
    // through a buffer of the mesh's own.
    const gfx::StreamAllocation piece = context.streamRing().allocate(recordBytes);
    // Fallback storage holds two matrices per instance, matching the 32 floats
    // writeInstanceRecords emits for each one.
    if (!piece) records_.resize(std::size_t(count) * 2);
    const std::int64_t writeStart = platform::performanceCounter();
    writeInstanceRecords(piece ? reinterpret_cast<float*>(piece.data) : &records_[0].m[0][0], viewProjection);
    e.drawListTicks += platform::ticksSince(writeStart);
    if (piece) {
        // Every graphics stage sees the same slice of the ring, starting at this allocation's
        // offset and spanning exactly this mesh's records.
        for (gfx::ShaderStage stage : gfx::graphicsStages) {
            context.setStructuredBufferRange(stage, instanceRecordSlot, context.streamRing().buffer(), piece.offset,
                                             recordBytes);
        }
    } else {
        streamOverflowRecords(recordBytes);
    }

    BoundPipeline& bound = boundPipeline();
    // The bound state is shared between meshes, so a run of meshes with one topology sets it only
    // once.
    if (bound.topology != topology) {
        context.setPrimitiveTopology(static_cast<gfx::PrimitiveTopology>(topology));
        bound.topology = topology;
    }

    // A camera cannot sample the image it renders into.
    std::array<std::shared_ptr<gfx::ShaderResourceView>, meshTextureSlots> textureViews;
    for (std::uint32_t slot = 0; slot < meshTextureSlots; ++slot) {
        if (!textures_[slot]) continue;
        const auto& view = textures_[slot]->shaderResourceView();
        if (!view) continue;
        const gfx::SerialId texture = view->texture() ? view->texture()->serial() : 0;
        // A skipped slot stays null in textureViews, so the binding below clears it rather than
        // leaving an older view in place.
        if (std::find(targetTextures.begin(), targetTextures.end(), texture) != targetTextures.end()) continue;
        textureViews[slot] = view;
    }
    bindViewsIfChanged(context, 0, textureViews, bound.meshTextures);

    std::array<std::shared_ptr<gfx::ShaderResourceView>, meshBufferSlots> bufferViews;
    for (std::uint32_t slot = 0; slot < meshBufferSlots; ++slot) {
        if (buffers_[slot]) bufferViews[slot] = buffers_[slot]->shaderResourceView();
    }
    bindViewsIfChanged(context, meshBufferFirstSlot, bufferViews, bound.meshBuffers);

    if (!isNull) {
        const std::shared_ptr<gfx::Buffer> vertexBuffers[] = {vertexBuffer_};
        const std::uint32_t strides[] = {stride_}, offsets[] = {0};
        context.setVertexBuffers(0, vertexBuffers, strides, offsets);
        // Indices are 32-bit, matching the four bytes per index that lockIndexData stages.
        context.setIndexBuffer(indexBuffer_, gfx::dxgi::R32_UInt, 0);
    } else {
        // A technique with vertex input reads zeros, not the previous mesh's vertices,
        // which may be fewer than this mesh draws.
        const std::shared_ptr<gfx::Buffer> none[] = {nullptr};
        const std::uint32_t strides[] = {0}, offsets[] = {0};
        context.setVertexBuffers(0, none, strides, offsets);
    }
    // Only null meshes with indirect arguments and more than one queued instance warn. The draw
    // still goes ahead below.
    if (isNull && indirectArguments_ && count > 1 && !indirectInstancingWarned) {
        indirectInstancingWarned = true;
        platform::showMessageBox(
            "A mesh set to be drawn using indirect arguments (provided from a compute or pixel shader) cannot have any "
            "instances since the engine handles instances separatedly on the CPU, which isn't involved in indirect draw "
            "calls for increased efficiency.\r\nYou shouldn't instance objects / limbs using indirectly drawn null "
            "meshes.\r\n\r\nThis warning will not be displayed any more times during this execution of your program.",
            "Indirectly drawn null mesh does not support instancing", platform::DialogIcon::Warning);
    }
    // Fetched once before the pass loop, so every technique of this mesh uses the same argument
    // buffer.
    const gfx::Buffer* arguments = isNull && indirectArguments_ ? indirectArgumentBuffer() : nullptr;

    // Each non-null technique draws all queued instances again, one pass per technique. With three
    // techniques, the same records are drawn three times.
    for (const std::shared_ptr<ShaderTechnique>& technique : techniques_) {
        if (!technique) continue;
        technique->apply(false);
        technique->applyOneTexelShaders();
        if (!isNull) context.drawIndexedInstanced(indexCount_, count, 0, 0, 0);
        else if (indirectArguments_) {
            // Without an argument buffer this pass draws nothing, although its technique has
            // already been applied.
            if (!arguments) continue;
            // The instance count here comes from the argument buffer, not from count, which is why
            // the warning above exists.
            context.drawInstancedIndirect(*arguments, indirectArgumentOffset_);
        } else {
            context.drawInstanced(nullVertexCount_, count, 0, 0);
        }
    }
    // Drawn: the next pass's traversal lists the mesh again when it meets it first.
    drawnThisFrame = false;
    // Emptying the queue is what makes the next draw of this mesh return 0 unless instances are
    // queued again.
    instances_.clear();
    return count;
}

// Orders instances_ by ascending sortKey. Below 64 instances it uses std::sort, which may reorder
// equal keys. From 64 instances on it uses a stable radix sort.
void Mesh::sortInstances() {
    const std::size_t n = instances_.size();
    if (n < 64) {
        std::sort(instances_.begin(), instances_.end(),
                  [](const MeshInstance& a, const MeshInstance& b) { return a.sortKey < b.sortKey; });
        return;
    }
    // Many instances: a byte-wise radix sort over only the key bytes that differ. The keys of
    // one mesh share their state half, so three or four passes usually do.
    std::uint64_t anyBits = 0, allBits = ~std::uint64_t{0};
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = instances_[i].sortKey;
        anyBits |= key;
        allBits &= key;
        if (i > 0 && key < instances_[i - 1].sortKey) sorted = false;
    }
    if (sorted) return;
    // Holds the bits that are set in some keys but clear in others. Example: keys 0x1200 and
    // 0x12FF give any 0x12FF and all 0x1200, so varying is 0x00FF and only the lowest-byte pass
    // runs.
    const std::uint64_t varying = anyBits ^ allBits;
    sortScratch_.resize(n);
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0) continue;
        std::uint32_t start[256] = {};
        for (const MeshInstance& item : instances_) ++start[(item.sortKey >> shift) & 0xFF];
        std::uint32_t total = 0;
        // Turns counts into starting positions. Example: counts 2, 0, 3 become starts 0, 2, 2.
        for (std::uint32_t& slot : start) {
            const std::uint32_t count = slot;
            slot = total;
            total += count;
        }
        // Items are placed in their current order, which keeps each pass stable. Each more
        // significant byte therefore preserves the order the earlier passes set.
        for (const MeshInstance& item : instances_) sortScratch_[start[(item.sortKey >> shift) & 0xFF]++] = item;
        // After the swap, instances_ holds this pass's output, so the result ends up in instances_
        // however many passes ran.
        instances_.swap(sortScratch_);
    }
}

// out must have room for 32 floats per queued instance, in queue order, so instance i's record
// starts at out + 32 * i.
void Mesh::writeInstanceRecords(float* out, const math::Float4x4& viewProjection) const {
    // Per instance: World and World x ViewProjection, each transposed.
    for (const MeshInstance& instance : instances_) {
        const math::TransposedRecord record = math::transposedRecord(*instance.world, viewProjection);
        std::memcpy(out, record.world, sizeof record.world);
        std::memcpy(out + 16, record.product, sizeof record.product);
        out += 32;
    }
}

// The buffer is recreated only when it is missing or smaller than this draw needs, and then at
// exactly recordBytes, so it grows but never shrinks. Otherwise only its first recordBytes bytes
// are overwritten.
void Mesh::streamOverflowRecords(std::uint64_t recordBytes) {
    gfx::DeviceContext& context = *engineState().context;
    if (!overflowRecords_ || overflowRecords_->desc().byteWidth < recordBytes) {
        gfx::BufferDesc desc;
        desc.byteWidth = static_cast<std::uint32_t>(recordBytes);
        desc.bindFlags = gfx::bind::ShaderResource;
        desc.miscFlags = gfx::resourceMisc::BufferStructured;
        desc.structureByteStride = instanceRecordBytes;
        overflowRecords_ = engineState().device->createBuffer(desc, records_.data());
        if (!overflowRecords_) core::reportFatalError("Failed to recreate instance matrix buffer!", meshErrorExitCode);
    } else {
        gfx::Box range;
        range.right = static_cast<std::uint32_t>(recordBytes);
        // For a buffer the box spans bytes along x only, and a bottom of 1 gives it a height of
        // one row.
        range.bottom = 1;
        context.updateSubresource(*overflowRecords_, records_.data(), &range);
    }
    for (gfx::ShaderStage stage : gfx::graphicsStages) {
        // Unlike the ring path, the range always starts at offset 0 of the mesh's own buffer.
        context.setStructuredBufferRange(stage, instanceRecordSlot, overflowRecords_, 0, recordBytes);
    }
}

}  // namespace tavro
