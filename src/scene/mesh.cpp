// Making meshes (ordinary, null, clones), their index buffer, and their textures,
// buffers and technique passes.
#include "scene/mesh.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/checked_size.hpp"
#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/sr_buffer.hpp"
#include "gpu/vertex_layout.hpp"
#include "scene/mesh_skin.hpp"
#include "scene/model_textures.hpp"
#include "image/image.hpp"
#include "platform/gfx/format.hpp"
#include "platform/gfx/limits.hpp"

namespace tavro {

namespace {
constexpr std::uint32_t indexBytes = 4;  // indices are always R32_UINT
}

// The byte count is the index count times 4, and it must be within the device's resource byte
// limit; otherwise the error names `functionName`, or the running command when that is null.
void Mesh::requireIndexBufferSize(std::uint64_t count, const char* functionName) {
    core::requireWithin(core::saturatingProduct(count, indexBytes), gfx::limit::resourceBytes, "an index buffer",
                        "bytes", meshErrorExitCode, functionName);
}

// The stride is checked first, so a vertex that is too large is reported as such rather than as an
// oversized vertex buffer; the index buffer is checked last.
void Mesh::requireBufferSizes(std::uint32_t stride, std::uint64_t vertexCount, std::uint64_t indexCount,
                              const char* functionName) {
    core::requireWithin(stride, gfx::limit::vertexBytes, "a vertex", "bytes", meshErrorExitCode, functionName);
    core::requireWithin(core::saturatingProduct(stride, vertexCount), gfx::limit::resourceBytes, "a vertex buffer",
                        "bytes", meshErrorExitCode, functionName);
    // Only a vertex of no bytes gets this far with more vertices than a count holds.
    core::requireWithin(vertexCount, UINT32_MAX, "a mesh", "vertices", meshErrorExitCode, functionName);
    requireIndexBufferSize(indexCount, functionName);
}

// Every mesh made without a layout shares this one object, including each null mesh, and
// finalise() runs before any mesh reads its vertex size.
const std::shared_ptr<VertexLayout>& Mesh::builtInLayout() {
    // Never destroyed: meshes may outlive static destruction's start.
    static const auto& layout = *new std::shared_ptr<VertexLayout>([] {
        auto l = std::make_shared<VertexLayout>();
        l->addElement("POSITION", 0, gfx::dxgi::R32G32B32_Float);
        l->addElement("COLOR", 0, gfx::dxgi::R8G8B8A8_UNorm);
        l->addElement("TEXCOORD", 0, gfx::dxgi::R32G32_Float);
        l->addElement("NORMAL", 0, gfx::dxgi::R32G32B32_Float);
        l->finalise();
        return l;
    }());
    return layout;
}

// stride_ reads layout_ in its initialiser, which works only because layout_ is declared before
// stride_ in the class.
Mesh::Mesh(std::uint32_t vertexCount, std::uint32_t indexCount, const Options& options)
    : layout_(options.layout ? options.layout : builtInLayout()),
      stride_(layout_->vertexSize()),
      vertexCount_(vertexCount),
      indexCount_(indexCount) {
    // Checked before anything is allocated: the lock paths and the shadow copy then work
    // with sizes the device accepted, all of which fit in 32 bits.
    requireBufferSizes(stride_, vertexCount_, indexCount_, options.functionName);
    topology = options.topology;
    // Initial vertices are used only when their size matches exactly: with a stride of 36 and 10
    // vertices that is 360 bytes, and 359 leaves the buffer zeroed.
    const bool vertexDataFits = options.initialVertices.size() == std::size_t(stride_) * vertexCount_;
    const bool indexDataFits = options.initialIndices.size() == indexCount_;
    createVertexBuffer(options.dynamic, vertexDataFits ? options.initialVertices.data() : nullptr);
    // Without initial vertices the bounds keep their default box of -0.5 to 0.5 on each axis.
    if (vertexDataFits) recomputeBounds(options.initialVertices.data());
    createIndexBuffer(indexDataFits ? options.initialIndices.data() : nullptr);
    // createIndexBuffer reports nothing itself, so each caller gives its own message for a
    // failure.
    if (!indexBuffer_) core::reportFatalError("Failed to create index buffer for Mesh!", meshErrorExitCode);
    setDefaultResources(options.defaultTexture);
    // This comes after setDefaultResources, which resets the passes to the default technique; in
    // the other order the chosen technique would be lost.
    if (options.technique) techniques_[0] = options.technique;
}

// Made through the private constructor, so there are no buffers, the stride is 0 and there are no
// indices.
std::shared_ptr<Mesh> Mesh::createNull(std::uint32_t vertexCount, std::uint32_t topology, const MeshBounds& bounds) {
    std::shared_ptr<Mesh> mesh(new Mesh());
    mesh->layout_ = builtInLayout();
    mesh->isNull = true;
    mesh->vertexCount_ = mesh->nullVertexCount_ = vertexCount;
    mesh->topology = topology;
    mesh->bounds = bounds;
    mesh->setDefaultResources(nullptr);
    return mesh;
}

// A lock still open when the mesh goes is closed first, so its staging or shadow state is ended
// through the normal unlock path.
Mesh::~Mesh() {
    if (vertexLocked_) unlockVertexData();
    if (indexLocked_) unlockIndexData();
}

void Mesh::createVertexBuffer(bool dynamic, const std::uint8_t* initialData) {
    gfx::BufferDesc desc;
    desc.byteWidth = stride_ * vertexCount_;
    desc.bindFlags = gfx::bind::VertexBuffer;
    // A dynamic buffer keeps a zeroed shadow copy of all its bytes, filled from the initial data
    // when there is some; a default buffer keeps no shadow.
    if (dynamic) {
        desc.usage = gfx::Usage::Dynamic;
        desc.cpuAccessFlags = gfx::cpuAccess::Write;
        vertexUsage_ = gfx::Usage::Dynamic;
        vertexShadow_.assign(desc.byteWidth, 0);
        if (initialData) std::memcpy(vertexShadow_.data(), initialData, desc.byteWidth);
    }
    vertexBuffer_ = requireDevice().createBuffer(desc, initialData);
    if (!vertexBuffer_) core::reportFatalError("Failed to create vertex buffer for Mesh!", meshErrorExitCode);
}

void Mesh::createIndexBuffer(const std::uint32_t* initialData) {
    gfx::BufferDesc desc;
    desc.byteWidth = indexCount_ * indexBytes;
    desc.bindFlags = gfx::bind::IndexBuffer;
    indexBuffer_ = requireDevice().createBuffer(desc, initialData);
}

// Any pending texture is settled first so that it cannot land in slot 0 later over the default.
// Slot 0 is set only when the layout has TEXCOORD 0, and the other slots are left alone.
void Mesh::setDefaultResources(const std::shared_ptr<Image>& defaultTexture) {
    settlePendingTexture();
    if (layout_->findOffset("TEXCOORD", 0) != VertexLayout::noSuchElement) textures_[0] = defaultTexture;
    // This drops every pass but one and makes that pass the engine's default technique.
    techniques_.assign(1, defaultPipeline().defaultTechnique);
}

std::shared_ptr<Mesh> Mesh::clone(const std::shared_ptr<Image>& defaultTexture) {
    settlePendingTexture();
    if (isNull) {
        auto copy = createNull(nullVertexCount_, topology, bounds);
        copy->setDefaultResources(defaultTexture);
        return copy;
    }
    Options options;
    options.layout = layout_;
    options.topology = topology;
    options.defaultTexture = defaultTexture;
    // A skinned clone is posed on its own: its vertices stay CPU-writable and its skin is
    // its own copy, skinned at its own times.
    options.dynamic = skinned;
    auto copy = std::make_shared<Mesh>(vertexCount_, indexCount_, options);
    copy->skinned = skinned;
    // The copy gets its own MeshSkin rather than sharing the source's.
    if (skin) copy->skin = std::make_shared<MeshSkin>(*skin);

    // Each flag is true when the source was not locked yet, so this call locks it and must unlock
    // it; a lock the caller already holds stays open.
    const bool lockedSourceVertices = !vertexLocked_, lockedSourceIndices = !indexLocked_;
    if (lockedSourceVertices) lockVertexData();
    if (lockedSourceIndices) lockIndexData();
    copy->lockVertexData();
    copy->lockIndexData();

    // Indices go through setIndexData one by one; the copy has the same vertex count, so it
    // accepts each index the source holds.
    for (std::uint32_t i = 0; i < indexCount_; ++i) copy->setIndexData(i, getIndexData(i));
    // Vertex bytes are copied only when both locks exposed a pointer.
    if (lockedVertices_ && copy->lockedVertices_) {
        std::memcpy(copy->lockedVertices_, lockedVertices_, std::size_t(stride_) * vertexCount_);
    }

    // The locks close in the reverse order of opening: the copy's first, then the source's own.
    copy->unlockIndexData();
    copy->unlockVertexData();
    if (lockedSourceIndices) unlockIndexData();
    if (lockedSourceVertices) unlockVertexData();
    return copy;
}

void Mesh::setIndexBuffer(std::span<const std::uint32_t> indices, const char* functionName) {
    // Locked data would no longer match the buffer once it is replaced, so any open lock is fatal
    // here.
    if (vertexLocked_ || indexLocked_) {
        core::reportFatalError("Index / vertex data must not be locked when calling SetIndexBuffer() as it can change the "
                               "meaning of the locked data!",
                               meshErrorExitCode);
    }
    requireIndexBufferSize(indices.size(), functionName);
    // An index past the vertices would be drawn from whatever the vertex fetch gives past
    // the buffer's end; SET MESH INDEXDATA ignores such a value, a whole buffer of them is a mistake.
    const auto beyond = std::find_if(indices.begin(), indices.end(), [&](std::uint32_t i) { return i >= vertexCount_; });
    if (beyond != indices.end()) {
        core::refuse("the index " + std::to_string(*beyond) + " at position " +
                         std::to_string(beyond - indices.begin()) + " names no vertex: the mesh has " +
                         std::to_string(vertexCount_) + " vertices, so indices must be below " +
                         std::to_string(vertexCount_) + "!",
                     meshErrorExitCode, functionName);
    }
    // The old buffer is released before the new one is made, and indexCount_ must be set before
    // createIndexBuffer, which sizes the buffer from it.
    indexBuffer_.reset();
    // The cast cannot lose bits: the size check bounds the count by the resource byte limit
    // divided by 4.
    indexCount_ = static_cast<std::uint32_t>(indices.size());
    createIndexBuffer(indices.data());
    if (!indexBuffer_) core::reportFatalError("Failed to recreate index buffer for Mesh!", meshErrorExitCode);
    // This makes pickCopy read the positions and indices again.
    geometryChanged = true;
}

std::uint32_t Mesh::semanticOffset(const char* name, std::uint32_t index) const {
    // A null name is looked up as an empty name instead of being passed on.
    return layout_->findOffset(name ? name : "", index);
}

void Mesh::setTexture(std::uint32_t slot, std::shared_ptr<Image> image) {
    if (slot >= meshTextureSlots) {
        core::reportFatalError("Only up to 16 individual texture stages can be set!", meshErrorExitCode);
    }
    // Taken first, so that the texture set here is the one that stays.
    settlePendingTexture();
    textures_[slot] = std::move(image);
}

void Mesh::setPendingTexture(std::shared_ptr<ModelTextures> textures, std::uint32_t index) {
    // An earlier pending texture is settled into slot 0 first, so at most one is pending at a
    // time.
    settlePendingTexture();
    pendingTexture_ = {std::move(textures), index};
}

void Mesh::takePendingTexture() const {
    // Cleared before finishing: the textures' fatal error or a look at this mesh from
    // within finds nothing pending.
    const PendingTexture pending = std::exchange(pendingTexture_, {});
    // A null image, such as one from a missing file, leaves slot 0 as it was.
    if (const std::shared_ptr<Image>& image = pending.textures->image(pending.index)) textures_[0] = image;
}

void Mesh::setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer) {
    if (slot >= meshBufferSlots) core::reportFatalError("Only up to 8 individual buffer stages can be set!", meshErrorExitCode);
    buffers_[slot] = std::move(buffer);
}

void Mesh::setTechnique(std::shared_ptr<ShaderTechnique> technique) { techniques_.assign(1, std::move(technique)); }

// A pass equal to the current count appends and a lower one replaces. With one pass, pass 1
// appends and pass 2 is fatal.
void Mesh::setTechniquePass(std::uint32_t pass, std::shared_ptr<ShaderTechnique> technique) {
    if (pass > techniques_.size()) {
        core::reportFatalError("When setting multiple shader techniques (\"passes\"), they must be added in order, ie. "
                               "you cannot for example set the shader technique for pass 2 before you have set the "
                               "technique for pass 1.",
                               "Attempt to set shader technique pass out of order", meshErrorExitCode);
    }
    if (pass == techniques_.size()) techniques_.push_back(std::move(technique));
    else techniques_[pass] = std::move(technique);
}

void Mesh::setNullVertexCount(std::uint32_t count) {
    if (!isNull) core::reportFatalError("Can only set null vertex count for a null-vertex mesh!", meshErrorExitCode);
    vertexCount_ = nullVertexCount_ = count;
}

void Mesh::setIndirectArguments(std::shared_ptr<ByteAddressBuffer> buffer, std::uint32_t byteOffset,
                                const char* functionName) {
    // A null buffer skips both checks and clears the arguments.
    if (buffer && !buffer->isIndirect()) {
        core::reportFatalError("Can only set an indirect buffer as argument buffer for providing mesh draw call "
                               "arguments from the GPU without CPU intervention!",
                               meshErrorExitCode);
    }
    if (buffer) {
        // The sum is widened to 64 bits so that an offset near the top of 32 bits cannot wrap. For
        // a 32-byte buffer, offset 16 passes (16 + 16 = 32) and offset 20 is refused.
        core::refuseIf(byteOffset % gfx::limit::indirectArgumentAlignment != 0 ||
                           std::uint64_t{byteOffset} + gfx::limit::drawInstancedArgumentBytes > buffer->size(),
                       "the byte offset " + std::to_string(byteOffset) + " must be a multiple of " +
                           std::to_string(gfx::limit::indirectArgumentAlignment) + " and leave room for the " +
                           std::to_string(gfx::limit::drawInstancedArgumentBytes) +
                           " bytes of draw arguments inside the indirect buffer of " + std::to_string(buffer->size()) +
                           " bytes!",
                       meshErrorExitCode, functionName);
    }
    indirectArguments_ = std::move(buffer);
    // With the arguments removed, the stored offset goes back to 0.
    indirectArgumentOffset_ = indirectArguments_ ? byteOffset : 0;
}

}  // namespace tavro
