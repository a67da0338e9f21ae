#pragma once
// Geometry on the GPU: a vertex buffer laid out by a VertexLayout and a 32-bit index
// buffer, drawn with the mesh's own textures, buffers and technique passes. Every object
// that shows the mesh in a frame queues an instance; the camera pass then draws all of a
// mesh's instances with one instanced draw per technique pass. The host reads and writes
// the geometry between a lock and an unlock; a null mesh has no buffers at all and leaves
// its vertices to the shaders (SV_VertexID), optionally with GPU-written draw arguments.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/handles.hpp"
#include "math/matrix.hpp"
#include "math/vector.hpp"
#include "platform/gfx/resources.hpp"

namespace tavro {

struct MeshSkin;

class Image;
class SRBuffer;
class ByteAddressBuffer;
class ShaderTechnique;
class VertexLayout;
class Mesh;
class ModelTextures;

constexpr std::uint32_t meshTextureSlots = 16;
constexpr std::uint32_t meshBufferSlots = 8;
// Where a mesh's buffers and its per-instance records reach the shaders.
constexpr std::uint32_t meshBufferFirstSlot = 16;
constexpr std::uint32_t instanceRecordSlot = 24;
constexpr std::uint32_t instanceRecordBytes = 128;

// Exit code of the mesh's fatal errors.
constexpr int meshErrorExitCode = 4;

// One object showing the mesh this frame. The world matrix is the object's own and must
// stay put until the mesh is drawn.
struct MeshInstance {
    std::uint64_t sortKey;
    const math::Float4x4* world;
};

// Called once per drawn mesh after its instances are sorted, before anything is bound,
// so the lighting of the render layer can pick the lights for them.
using MeshLightingHook = void (*)(Mesh& mesh);
void setMeshLightingHook(MeshLightingHook hook);
MeshLightingHook meshLightingHook();

struct MeshBounds {
    math::Float3 min{-0.5f, -0.5f, -0.5f};
    math::Float3 max{0.5f, 0.5f, 0.5f};
};

struct TangentFrame {
    math::Float3 tangent;
    math::Float3 binormal;
};

// A mesh's positions and indices on the CPU, for ray tests.
struct MeshPickCopy {
    std::vector<math::Float3> positions;
    std::vector<std::uint32_t> indices;
};

class Mesh : public core::HandleOwner, public std::enable_shared_from_this<Mesh> {
  public:
    struct Options {
        // Null: the built-in layout (POSITION, COLOR, TEXCOORD, NORMAL).
        std::shared_ptr<VertexLayout> layout;
        std::uint32_t topology = 4;  // triangle list
        // A CPU-writable vertex buffer locked through a CPU shadow copy: for geometry
        // rewritten every frame.
        bool dynamic = false;
        // Put in texture slot 0 when the layout has texture coordinates.
        std::shared_ptr<Image> defaultTexture;
        // Pass 0; null gives the engine's default technique.
        std::shared_ptr<ShaderTechnique> technique;
        // What the buffers start with, for geometry built on the CPU in one go: stride ×
        // vertexCount bytes and indexCount indices. Empty, or of another size, leaves them zeroed.
        std::span<const std::uint8_t> initialVertices;
        std::span<const std::uint32_t> initialIndices;
        // The exported function named by the size errors; null: the command the host is running.
        const char* functionName = nullptr;
    };

    // Fatal when a GPU buffer cannot be made, and (naming the command) when a vertex is
    // larger than the device takes or a buffer's bytes are past the device's resource size.
    Mesh(std::uint32_t vertexCount, std::uint32_t indexCount, const Options& options);
    // A mesh without buffers drawing `vertexCount` shader-generated vertices.
    static std::shared_ptr<Mesh> createNull(std::uint32_t vertexCount, std::uint32_t topology, const MeshBounds& bounds);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The layout of meshes made without one, built once.
    static const std::shared_ptr<VertexLayout>& builtInLayout();

    // A copy of the geometry, layout and topology with default textures and technique.
    std::shared_ptr<Mesh> clone(const std::shared_ptr<Image>& defaultTexture);

    // ---- locking (mesh_lock.cpp) ----
    bool lockVertexData();
    bool unlockVertexData();
    bool lockIndexData();
    bool unlockIndexData();
    bool vertexDataLocked() const { return vertexLocked_; }
    bool indexDataLocked() const { return indexLocked_; }
    // Bytes the vertex lock exposes; 0 when not locked.
    std::uint32_t lockedVertexBytes() const { return lockedVertexBytes_; }

    // `width` bytes at `offset` of vertex `vertex`. Outside a lock or the locked bytes: a
    // message box, nothing copied, false.
    bool getVertexData(std::uint32_t vertex, std::uint32_t offset, void* out, std::uint32_t width) const;
    bool setVertexData(std::uint32_t vertex, std::uint32_t offset, const void* in, std::uint32_t width);
    // 0 when not locked or past the last index.
    std::uint32_t getIndexData(std::uint32_t position) const;
    // Ignored past the last index and for values that name no vertex.
    void setIndexData(std::uint32_t position, std::uint32_t value);

    // Replaces the index buffer; fatal while anything is locked, for more indices than an
    // index buffer holds and for an index that names no vertex (naming the command of
    // `functionName`, null: the running one).
    void setIndexBuffer(std::span<const std::uint32_t> indices, const char* functionName = nullptr);
    // Fatal (naming the command of `functionName`, null: the running one) unless `count`
    // 32-bit indices fit in one index buffer.
    static void requireIndexBufferSize(std::uint64_t count, const char* functionName);
    // The same for a whole mesh: a vertex of `stride` bytes, its vertex buffer and its
    // index buffer; for shapes that check their counts before building the vertices.
    static void requireBufferSizes(std::uint32_t stride, std::uint64_t vertexCount, std::uint64_t indexCount,
                                   const char* functionName);

    // ---- geometry (mesh_geometry.cpp) ----
    // Marks (OVERLAPSTATE = 1) each vertex whose position another vertex repeats.
    void identifyOverlappingVertices();
    // Vertex normals as the normalised sum of the normals of the triangles using them.
    void calculateSmoothNormals();
    // Tangent and binormal of the triangle of three vertices' bytes; fatal without
    // POSITION, NORMAL and TEXCOORD.
    TangentFrame triangleTangents(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c) const;
    // TANGENT and BINORMAL of every vertex from the triangles using it (the last one wins).
    void generateTangents();
    // The CPU copy of positions and indices, read from the buffers again when the geometry
    // changed since the last call.
    const MeshPickCopy& pickCopy();

    // ---- resources ----
    void setTexture(std::uint32_t slot, std::shared_ptr<Image> image);
    void setBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer);
    const std::shared_ptr<Image>& texture(std::uint32_t slot) const {
        settlePendingTexture();
        return textures_[slot];
    }
    // Slot 0 shows texture `index` of a model's textures, which may still be decoding; the
    // first look at the mesh's textures (reading or setting one, drawing, cloning) finishes
    // them. A missing file leaves the slot as it was.
    void setPendingTexture(std::shared_ptr<ModelTextures> textures, std::uint32_t index);
    bool texturePending() const { return pendingTexture_.textures != nullptr; }
    const std::shared_ptr<SRBuffer>& buffer(std::uint32_t slot) const { return buffers_[slot]; }
    // Replaces pass 0 and drops the others.
    void setTechnique(std::shared_ptr<ShaderTechnique> technique);
    // Replaces pass `pass`, or appends it when it is the next one.
    void setTechniquePass(std::uint32_t pass, std::shared_ptr<ShaderTechnique> technique);
    const std::vector<std::shared_ptr<ShaderTechnique>>& techniques() const { return techniques_; }

    // ---- null meshes ----
    void setNullVertexCount(std::uint32_t count);
    // Draw arguments read by the GPU at `byteOffset`; null removes them. Fatal for a buffer
    // that is no indirect one, and (naming the command) for an offset that is not a multiple
    // of 4 or leaves fewer than the 16 bytes of DrawInstancedIndirect's arguments.
    void setIndirectArguments(std::shared_ptr<ByteAddressBuffer> buffer, std::uint32_t byteOffset,
                              const char* functionName = nullptr);
    const std::shared_ptr<ByteAddressBuffer>& indirectArguments() const { return indirectArguments_; }
    std::uint32_t indirectArgumentOffset() const { return indirectArgumentOffset_; }

    // ---- drawing (mesh_draw.cpp) ----
    void queueInstance(std::uint64_t sortKey, const math::Float4x4* world);
    const std::vector<MeshInstance>& queuedInstances() const { return instances_; }
    // Draws the queued instances and forgets them; returns how many were drawn. Images
    // whose texture is one of `targetTextures` (the camera's outputs) are left unbound.
    std::uint32_t draw(const math::Float4x4& viewProjection, std::span<const gfx::SerialId> targetTextures = {});

    // ---- state ----
    std::uint32_t vertexCount() const { return vertexCount_; }
    std::uint32_t indexCount() const { return indexCount_; }
    std::uint32_t nullVertexCount() const { return nullVertexCount_; }
    std::uint32_t stride() const { return stride_; }
    const std::shared_ptr<VertexLayout>& layout() const { return layout_; }
    const std::shared_ptr<gfx::Buffer>& vertexBuffer() const { return vertexBuffer_; }
    const std::shared_ptr<gfx::Buffer>& indexBuffer() const { return indexBuffer_; }
    gfx::Usage vertexUsage() const { return vertexUsage_; }
    // Model import marks skinned meshes dynamic.
    void setVertexUsage(gfx::Usage usage) { vertexUsage_ = usage; }
    // Offset of an element in a vertex, or the layout's noSuchElement.
    std::uint32_t semanticOffset(const char* name, std::uint32_t index) const;

    std::uint32_t topology = 4;
    MeshBounds bounds;
    bool drawnThisFrame = false;
    bool geometryChanged = true;
    bool skinned = false;
    // Bind pose and bone influences of a skinned mesh (model import); null otherwise.
    std::shared_ptr<MeshSkin> skin;
    bool isNull = false;

  private:
    Mesh() = default;
    void createVertexBuffer(bool dynamic, const std::uint8_t* initialData = nullptr);
    void createIndexBuffer(const std::uint32_t* initialData);
    void setDefaultResources(const std::shared_ptr<Image>& defaultTexture);
    // The box of the vertices at `vertices` (stride × vertexCount bytes), from the origin.
    void recomputeBounds(const std::uint8_t* vertices);
    const gfx::Buffer* indirectArgumentBuffer() const;

    std::shared_ptr<VertexLayout> layout_;
    std::uint32_t stride_ = 0;
    std::uint32_t vertexCount_ = 0, indexCount_ = 0, nullVertexCount_ = 0;
    gfx::Usage vertexUsage_ = gfx::Usage::Default;
    std::shared_ptr<gfx::Buffer> vertexBuffer_, indexBuffer_;

    // Vertex lock: the bytes the accessors see (the staging map or the shadow copy).
    std::shared_ptr<gfx::Buffer> vertexStaging_;
    std::vector<std::uint8_t> vertexShadow_;
    std::uint8_t* lockedVertices_ = nullptr;
    bool shadowLocked_ = false;  // the accessors see the shadow; the unlock discards
    std::uint32_t lockedVertexBytes_ = 0;
    bool vertexLocked_ = false;
    // Index lock.
    std::shared_ptr<gfx::Buffer> indexStaging_;
    std::uint32_t* lockedIndices_ = nullptr;
    bool indexLocked_ = false;

    // A model texture still to come. Taking it changes what texture() gives only as the
    // import would have already, so reading the slots stays const.
    struct PendingTexture {
        std::shared_ptr<ModelTextures> textures;
        std::uint32_t index = 0;
    };
    // Every reader and writer of the slots calls this first: one branch when nothing is pending.
    void settlePendingTexture() const {
        if (pendingTexture_.textures) [[unlikely]] takePendingTexture();
    }
    void takePendingTexture() const;
    mutable PendingTexture pendingTexture_;
    mutable std::array<std::shared_ptr<Image>, meshTextureSlots> textures_;
    std::array<std::shared_ptr<SRBuffer>, meshBufferSlots> buffers_;
    std::vector<std::shared_ptr<ShaderTechnique>> techniques_;

    std::shared_ptr<ByteAddressBuffer> indirectArguments_;
    std::uint32_t indirectArgumentOffset_ = 0;

    std::vector<MeshInstance> instances_;
    std::vector<math::Float4x4> records_;  // kept between frames: no allocation per draw
    // Records of a draw larger than the stream ring; made only when one happens.
    std::shared_ptr<gfx::Buffer> overflowRecords_;
    void streamOverflowRecords(std::uint64_t recordBytes);
    void writeInstanceRecords(float* out, const math::Float4x4& viewProjection) const;
    // Ascending by key; the scratch list is kept so that sorting allocates nothing.
    void sortInstances();
    std::vector<MeshInstance> sortScratch_;
    std::unique_ptr<MeshPickCopy> pickCopy_;  // made by the first ray test
};

}  // namespace tavro
