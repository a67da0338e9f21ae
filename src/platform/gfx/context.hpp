#pragma once
// The immediate context: what is bound to each stage and the output merger, D3D11 style,
// and one commit step before each draw or dispatch that makes GL match it. The commit
// compares against a shadow of GL's bindings, so unchanged state costs no GL call.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/gfx_enums.hpp"
#include "platform/gfx/program_cache.hpp"
#include "platform/gfx/resources.hpp"
#include "platform/gfx/shader_objects.hpp"
#include "platform/gfx/state_objects.hpp"
#include "platform/gfx/stream_ring.hpp"

namespace tavro::gfx {

// D3D11_CLEAR_FLAG values.
namespace clearFlag {
constexpr std::uint32_t Depth = 0x1, Stencil = 0x2;
}

// Bytes of the context's stream ring: three frames of 10,000 instance records of 128
// bytes with room to spare.
constexpr std::uint64_t streamRingBytes = 16u << 20;

struct Viewport {
    float topLeftX = 0, topLeftY = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A region of a texture level or of a buffer (bytes in x), D3D11_BOX.
struct Box {
    std::uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

struct MappedSubresource {
    void* data = nullptr;
    std::uint32_t rowPitch = 0;
    std::uint32_t depthPitch = 0;
};

// What the commit step did, for tests and benchmarks.
struct CommitStats {
    std::uint64_t commits = 0;
    std::uint64_t programBinds = 0;
    std::uint64_t bufferBinds = 0;   // uniform and storage buffers
    std::uint64_t textureBinds = 0;  // textures and samplers on units
    std::uint64_t imageBinds = 0;
    std::uint64_t vertexInputBinds = 0;  // vertex arrays, vertex and index buffers
    std::uint64_t stateApplies = 0;      // rasterizer, blend, depth-stencil objects applied
    std::uint64_t repacks = 0;           // structured buffers converted to the GL layout
    std::uint64_t skippedDraws = 0;      // draws refused (no program, program failed to link)
    std::uint64_t bindingsVisited = 0;   // program bindings the commit looked at (not GL calls)
    std::uint64_t textureReadbacks = 0;  // texture maps that fetched the level first
    std::uint64_t indirectBinds = 0;     // argument buffers of indirect draws and dispatches
    std::uint64_t framebufferBinds = 0;
    std::uint64_t framebufferAttaches = 0;  // attachments made; a cached set of targets makes none
    std::uint64_t windowCopies = 0;  // pictures copied between the window and the back buffer texture
    std::uint64_t viewportSets = 0;         // viewports and scissor rectangles sent
    // Draws whose per-instance structured buffer the vertex shader read as attributes, and
    // draws of such shaders that needed the program without them (instance_streams.hpp).
    std::uint64_t instanceStreamDraws = 0;
    std::uint64_t instanceStreamFallbacks = 0;
    // Barriers that made shader writes (storage buffers, images, hidden counters) visible
    // to whatever comes next, one after each draw or dispatch that wrote; and every GL
    // barrier bit any of them carried.
    std::uint64_t memoryBarriers = 0;
    std::uint32_t barrierBits = 0;
    std::uint64_t total() const {
        return programBinds + bufferBinds + textureBinds + imageBinds + vertexInputBinds + stateApplies +
               indirectBinds + framebufferBinds + framebufferAttaches + viewportSets;
    }
};

class StructuredRepacker;

// The instances a draw being committed asks for; `known` is false for indirect draws.
struct DrawnInstances {
    std::uint32_t count = 1, start = 0;
    bool known = true;
};

class DeviceContext {
  public:
    explicit DeviceContext(ProgramCache& programs);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // ---- input assembler ----
    void setInputLayout(std::shared_ptr<InputLayout> layout);
    void setVertexBuffers(std::uint32_t startSlot, std::span<const std::shared_ptr<Buffer>> buffers,
                          std::span<const std::uint32_t> strides, std::span<const std::uint32_t> offsets);
    // `format`: R16_UINT (57) or R32_UINT (42).
    void setIndexBuffer(std::shared_ptr<Buffer> buffer, std::uint32_t format, std::uint32_t offset);
    void setPrimitiveTopology(PrimitiveTopology topology);

    // ---- shader stages (slots are per stage) ----
    void setShader(ShaderStage stage, std::shared_ptr<Shader> shader);
    void setConstantBuffers(ShaderStage stage, std::uint32_t startSlot, std::span<const std::shared_ptr<Buffer>> buffers);
    // `size` bytes at `offset` of the buffer as the constant buffer at `slot`; `offset` is a
    // multiple of the stream ring's uniformAlignment() (calls with others are ignored).
    void setConstantBufferRange(ShaderStage stage, std::uint32_t slot, std::shared_ptr<Buffer> buffer,
                                std::uint64_t offset, std::uint64_t size);
    void setShaderResources(ShaderStage stage, std::uint32_t startSlot,
                            std::span<const std::shared_ptr<ShaderResourceView>> views);
    // A structured (or raw) buffer's bytes [offset, offset + size) at t `slot`, with no view
    // object: how per-frame records in the stream ring reach t24. `offset` is a multiple of
    // storageAlignment() (calls with others are ignored). A view set at the slot replaces it.
    void setStructuredBufferRange(ShaderStage stage, std::uint32_t slot, std::shared_ptr<Buffer> buffer,
                                  std::uint64_t offset, std::uint64_t size);
    void setSamplers(ShaderStage stage, std::uint32_t startSlot, std::span<const std::shared_ptr<SamplerState>> samplers);
    // Compute stage: its own u slots. Pixel stage: the output merger's u slots. An initial
    // count of ~0u keeps the hidden counter.
    void setUnorderedAccessViews(ShaderStage stage, std::uint32_t startSlot,
                                 std::span<const std::shared_ptr<UnorderedAccessView>> views,
                                 std::span<const std::uint32_t> initialCounts = {});
    const std::shared_ptr<Shader>& shader(ShaderStage stage) const { return stages_[stageIndex(stage)].shader; }
    // What s `slot` of the stage holds; null (draws use D3D's default sampler) past the last.
    const std::shared_ptr<SamplerState>& sampler(ShaderStage stage, std::uint32_t slot) const;
    // Whether every bound colour target holds values in 0..1 (UNORM formats), which blending
    // by a factor of 0 leaves exactly as they were.
    bool colourTargetsAreUnorm() const { return colourTargetsAreUnorm_; }
    // The view t `slot` of the stage holds; null past the last.
    const std::shared_ptr<ShaderResourceView>& shaderResource(ShaderStage stage, std::uint32_t slot) const;
    // What u `slot` of the stage holds (the pixel stage's are the output merger's); null past the last.
    const std::shared_ptr<UnorderedAccessView>& unorderedAccessView(ShaderStage stage, std::uint32_t slot) const;

    // ---- rasterizer and output merger ----
    void setRasterizerState(std::shared_ptr<RasterizerState> state);
    void setBlendState(std::shared_ptr<BlendState> state, const float blendFactor[4] = nullptr,
                       std::uint32_t sampleMask = 0xFFFFFFFF);
    void setDepthStencilState(std::shared_ptr<DepthStencilState> state, std::uint32_t stencilRef = 0);
    void setRenderTargets(std::span<RenderTargetView* const> colour, DepthStencilView* depth);
    void setViewports(std::span<const Viewport> viewports);
    void setScissorRects(std::span<const Rect> rects);

    // ---- work ----
    void draw(std::uint32_t vertexCount, std::uint32_t startVertex);
    void drawIndexed(std::uint32_t indexCount, std::uint32_t startIndex, std::int32_t baseVertex);
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount, std::uint32_t startVertex,
                       std::uint32_t startInstance);
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndex, std::int32_t baseVertex, std::uint32_t startInstance);
    // Arguments read by the GPU from a buffer made with DrawIndirectArgs.
    void drawInstancedIndirect(const Buffer& arguments, std::uint32_t byteOffset);
    void drawIndexedInstancedIndirect(const Buffer& arguments, std::uint32_t byteOffset);
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z);
    void dispatchIndirect(const Buffer& arguments, std::uint32_t byteOffset);

    // ---- clears ----
    void clearRenderTargetView(const RenderTargetView& view, const float rgba[4]);
    void clearDepthStencilView(const DepthStencilView& view, std::uint32_t flags, float depth, std::uint8_t stencil);
    void clearUnorderedAccessViewUint(const UnorderedAccessView& view, const std::uint32_t values[4]);
    void clearUnorderedAccessViewFloat(const UnorderedAccessView& view, const float values[4]);

    // ---- data ----
    // Buffers: `box` selects bytes [left, right); null means the whole buffer.
    void updateSubresource(Buffer& buffer, const void* data, const Box* box = nullptr);
    // Textures: one mip of one slice (a cube face is a slice); `rowPitch` bytes per row
    // (of blocks when compressed), 0 for tightly packed.
    void updateSubresource(Texture2D& texture, std::uint32_t mip, std::uint32_t slice, const void* data,
                           std::uint32_t rowPitch, const Box* box = nullptr);
    // Null when the buffer cannot be mapped that way (D3D's E_INVALIDARG). Dynamic buffers
    // take WriteDiscard (fresh bytes from the stream ring, never a wait) and
    // WriteNoOverwrite (the bytes of the last discard); Staging buffers take Read, Write
    // and ReadWrite. The pointer is to byte `offset`; `size` bytes from it may be touched.
    void* map(Buffer& buffer, MapType type, std::uint64_t offset = 0, std::uint64_t size = ~std::uint64_t{0});
    void unmap(Buffer& buffer);
    // Textures map through a CPU copy: Read and ReadWrite maps fetch the level first; every
    // map but Read uploads the whole level at unmap.
    MappedSubresource map(Texture2D& texture, std::uint32_t mip, std::uint32_t slice, MapType type);
    void unmap(Texture2D& texture, std::uint32_t mip, std::uint32_t slice);
    void copyResource(Buffer& destination, const Buffer& source);
    void copyResource(Texture2D& destination, const Texture2D& source);
    void copyBufferRegion(Buffer& destination, std::uint32_t destinationOffset, const Buffer& source,
                          std::uint32_t sourceOffset, std::uint32_t size);
    void copyTextureRegion(Texture2D& destination, std::uint32_t dstMip, std::uint32_t dstSlice, std::uint32_t dstX,
                           std::uint32_t dstY, const Texture2D& source, std::uint32_t srcMip, std::uint32_t srcSlice,
                           const Box* sourceBox);
    void copyStructureCount(Buffer& destination, std::uint32_t byteOffset, const UnorderedAccessView& view);
    void generateMips(const ShaderResourceView& view);

    // Texel bytes of one mip level of one slice, rows top to bottom, tightly packed,
    // laid out as the texture's DXGI format stores them.
    std::vector<std::uint8_t> readTexture(const Texture2D& texture, std::uint32_t mip = 0, std::uint32_t slice = 0);
    std::vector<std::uint8_t> readBuffer(const Buffer& buffer);
    // `size` bytes at `offset` of the buffer into `out`, after the work already issued
    // that writes them.
    void readBufferRange(const Buffer& buffer, std::uint64_t offset, std::uint32_t size, void* out);

    // ---- the window as the back buffer ----
    // The swap chain's back buffer is drawn straight into the window's own framebuffer
    // whenever that gives the same pixels: it is the only colour target, the depth buffer is
    // none or the one the window's own stands for, the window is the back buffer's size, and
    // the draw reads neither its pixel position, its vertical screen derivatives nor
    // destination alpha. The texture gets the picture only when something else uses it (a
    // read, a copy, another set of targets), so a presented frame costs no full-screen copy.
    void setWindowBackBuffer(const std::shared_ptr<Texture2D>& backBuffer, std::uint32_t windowWidth,
                             std::uint32_t windowHeight);
    // The depth texture that the window's depth-stencil buffer stands for while the back
    // buffer is drawn in the window; ignored when the window has no 24/8 depth-stencil buffer.
    void setWindowDepthBuffer(const std::shared_ptr<Texture2D>& depth);
    // Puts the newest picture in the window's back buffer, stretched when the sizes differ
    // (the swap chain then swaps), and records that it was shown.
    void prepareWindowPresent(std::uint32_t windowWidth, std::uint32_t windowHeight);
    void windowPresented();
    // Whether draws now land in the window's framebuffer (lower-left origin there).
    bool drawingToWindow() const { return windowMode_; }

    // Applies the graphics state as a draw would, without drawing (warming, benchmarks).
    bool commitGraphicsState() { return commit(false); }

    // Per-frame data: sub-allocations of one persistently mapped buffer, bound by range.
    StreamRing& streamRing() { return *ring_; }
    // The frame's GPU work is all submitted (the swap chain's present calls it): fences
    // what the frame streamed, so the ring can write there again once the GPU is done.
    void endFrame();

    void clearState();
    const CommitStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }
    // Why the last refused draw had no program (link or translation log).
    const std::string& lastProgramError() const { return lastProgramError_; }

  private:
    struct ByteRange {
        std::uint64_t offset = 0, size = 0;  // size 0: the whole buffer
        bool operator==(const ByteRange&) const = default;
    };
    struct StageState {
        std::shared_ptr<Shader> shader;
        std::array<std::shared_ptr<Buffer>, constantBufferSlots> constantBuffers;
        std::array<ByteRange, constantBufferSlots> constantRanges{};
        std::array<std::shared_ptr<ShaderResourceView>, shaderResourceSlots> resources;
        // t slots bound to a buffer range rather than a view
        std::array<std::shared_ptr<Buffer>, shaderResourceSlots> resourceBuffers;
        std::array<ByteRange, shaderResourceSlots> resourceRanges{};
        std::array<std::shared_ptr<SamplerState>, samplerSlots> samplers;
        std::array<std::shared_ptr<UnorderedAccessView>, unorderedAccessSlots> uavs;
    };
    struct BufferRange {
        SerialId buffer = 0;  // what the cache compares; the name is what GL binds
        unsigned name = 0;
        std::uint64_t offset = 0, size = 0;
        bool operator==(const BufferRange& other) const {
            return buffer == other.buffer && offset == other.offset && size == other.size;
        }
    };
    struct GlShadow {
        unsigned program = 0;
        SerialId vertexArray = 0;
        std::array<BufferRange, 96> uniformBuffers{};
        std::array<BufferRange, 96> storageBuffers{};
        std::array<SerialId, 192> textures{};  // llvmpipe has 192 combined texture units
        std::array<SerialId, 192> samplers{};
        std::array<SerialId, 32> images{};
        SerialId rasterizer = 0, blend = 0, depthStencil = 0;
        std::array<float, 4> blendFactor{};
        std::uint32_t sampleMask = 0, stencilRef = 0;
        unsigned patchVertices = 0;
        SerialId drawIndirect = 0, dispatchIndirect = 0;  // storage ids of the argument buffers
        bool rasterizerApplied = false, blendApplied = false, depthStencilApplied = false;
        // What clears obey in GL but not in D3D; a clear lifts and restores them itself.
        bool scissorTest = false;
        std::uint32_t colourMask0 = 0xF;  // colorWrite bits of target 0
        bool depthWrite = true;
        std::uint32_t stencilWriteMask = 0xFFFFFFFF;
    };
    // A changed slot marks only its class of its stage, so the commit re-walks only the
    // program's bindings of that class; bits 8.. are four classes for each of six stages.
    enum BindingClass : std::uint32_t { ConstantBuffers = 0, Resources = 1, Samplers = 2, UnorderedAccess = 3 };
    enum Dirty : std::uint32_t {
        DirtyProgram = 1u << 0,
        DirtyVertexInput = 1u << 2,
        DirtyRasterizer = 1u << 3,
        DirtyBlend = 1u << 4,
        DirtyDepthStencil = 1u << 5,
        DirtyResources = 0xFFFFFF00u,  // every class of every stage
        DirtyAll = 0xFFFFFF3Fu,
    };
    static constexpr std::uint32_t classBit(ShaderStage stage, BindingClass c) {
        return 1u << (8 + stageIndex(stage) * 4 + c);
    }
    static constexpr std::uint32_t computeClassBits = 0xFu << (8 + 4 * stageIndex(ShaderStage::Compute));
    static std::uint32_t bindingBits(const ProgramBinding& b, bool compute);
    void markDirty(ShaderStage stage, BindingClass c) {
        (stage == ShaderStage::Compute ? computeDirty_ : graphicsDirty_) |= classBit(stage, c);
    }

    struct PendingWriteBack {
        const ProgramBinding* binding;
        std::shared_ptr<Buffer> buffer;
        std::uint64_t offset, size;
    };

    bool selectProgram(bool compute);
    bool commit(bool compute, DrawnInstances instances = {});
    // The shaders set for the graphics stages, as the program cache keys them.
    StageSet graphicsStageSet() const;
    // The buffer range that feeds `stream` for this draw; none when the draw needs the
    // program without the stream.
    std::optional<InputLayout::BoundBuffer> instanceStreamBuffer(const InstanceStream& stream,
                                                                  const DrawnInstances& instances);
    const LinkedProgram* programWithoutStream(const LinkedProgram& program);
    // Sets the program's stream attributes up on the bound layout (or gives the locations
    // back when it has none) and binds `buffer` to them.
    void commitInstanceStream(const LinkedProgram& program, const InputLayout::BoundBuffer& buffer);
    void commitBindings(const LinkedProgram& program, bool compute, std::uint32_t dirty);
    void bindBufferIfChanged(unsigned target, BufferRange& shadow, const BufferRange& wanted, std::uint16_t binding);
    void forgetRepackerBindings();
    void storageSource(const ProgramBinding& b, const StageState& st, const StageState& uavs,
                       const std::shared_ptr<Buffer>*& buffer, std::uint64_t& offset, std::uint64_t& size);
    void commitVertexInput();
    void bindIndirect(unsigned target, const Buffer& arguments);
    // D3D clears ignore the scissor test and write masks; GL clears obey them.
    void liftClearMasks(bool colour, bool depth, bool stencil);
    void restoreClearMasks(bool colour, bool depth, bool stencil);
    void commitStates(std::uint32_t dirty);
    // Writes back what shaders wrote into GL-layout copies, then makes every shader write of
    // the work visible to all that follows it: draws (vertex, index and indirect fetch,
    // sampling, storage and constant reads), copies, updates, maps and read-backs. D3D gives
    // that without asking, so no other path of the layer issues a barrier of its own.
    void afterWork();
    unsigned primitiveMode();

    ProgramCache& programs_;
    std::array<StageState, shaderStageCount> stages_;
    std::shared_ptr<InputLayout> inputLayout_;
    std::array<std::shared_ptr<Buffer>, vertexBufferSlots> vertexBuffers_;
    std::array<std::uint32_t, vertexBufferSlots> vertexStrides_{}, vertexOffsets_{};
    std::shared_ptr<Buffer> indexBuffer_;
    std::uint32_t indexFormat_ = 57, indexOffset_ = 0;
    PrimitiveTopology topology_ = PrimitiveTopology::Undefined;
    std::shared_ptr<RasterizerState> rasterizer_;
    std::shared_ptr<BlendState> blend_;
    std::array<float, 4> blendFactor_{1, 1, 1, 1};
    std::uint32_t sampleMask_ = 0xFFFFFFFF;
    std::shared_ptr<DepthStencilState> depthStencil_;
    std::uint32_t stencilRef_ = 0;
    std::shared_ptr<InputLayout> emptyLayout_;
    // What an input slot without a vertex buffer reads, with stride 0: zeros, as D3D
    // returns for unbound slots. GL would read from address 0 instead.
    unsigned zeroVertexBuffer_ = 0;
    SerialId zeroVertexBufferId_ = newSerialId();
    std::unique_ptr<SamplerState> defaultSampler_;
    std::shared_ptr<RasterizerState> defaultRasterizer_;
    std::shared_ptr<BlendState> defaultBlend_;
    std::shared_ptr<DepthStencilState> defaultDepthStencil_;

    std::uint32_t graphicsDirty_ = DirtyAll, computeDirty_ = DirtyAll;
    const LinkedProgram* graphicsProgram_ = nullptr;
    const LinkedProgram* computeProgram_ = nullptr;
    SerialId committedGraphicsProgram_ = 0;  // the variant the last graphics commit used
    bool lastWasCompute_ = false;
    // Classes re-walked at every commit: bindings whose source may change behind the slot
    // (structured buffers in the GL layout, UAV buffers written back).
    std::uint32_t refreshBits_[2] = {0, 0};
    // GL barrier bits the work being committed needs after it: what may read what its
    // program's writable bindings write. Found with the writable bindings, kept with them.
    std::uint32_t pendingBarrierBits_ = 0;
    GlShadow gl_;
    CommitStats stats_;
    std::string lastProgramError_;
    std::unique_ptr<StructuredRepacker> repacker_;
    std::vector<PendingWriteBack> pendingWriteBacks_;
    std::vector<BufferRange> repackCopies_;  // per binding of the program being committed

    // Dynamic buffers whose bytes live in a ring segment. When the segment retires, one
    // that was not discarded again since gets its bytes back into its own storage.
    struct RingTenant {
        std::weak_ptr<Buffer> buffer;
        SerialId storage;
        std::uint64_t segment;
    };
    void storageMoved(const Buffer& buffer);
    void retireTenants(std::uint64_t segment);
    std::unique_ptr<StreamRing> ring_;
    std::deque<RingTenant> tenants_;
    std::vector<SerialId> mappedStaging_;

    // Framebuffers by their attachments (texture serial, mip, slice of each colour slot and
    // the depth slot), so switching back to a set of targets attaches nothing. An entry
    // goes when one of its textures has gone.
    struct AttachmentKey {
        SerialId texture = 0;
        std::uint32_t mip = 0, slice = 0;
        bool operator==(const AttachmentKey&) const = default;
    };
    using FramebufferKey = std::array<AttachmentKey, renderTargetSlots + 1>;
    struct CachedFramebuffer {
        FramebufferKey key;
        unsigned glName;
        std::vector<std::weak_ptr<Texture2D>> textures;
    };
    unsigned framebufferFor(const FramebufferKey& key, std::span<RenderTargetView* const> colour,
                            DepthStencilView* depth);
    void dropDeadFramebuffers();
    std::vector<CachedFramebuffer> framebuffers_;
    unsigned boundDrawFramebuffer_ = ~0u;
    std::array<Viewport, 16> viewports_{};
    std::array<Rect, 16> scissors_{};
    std::uint32_t viewportsSent_ = 0, scissorsSent_ = 0;  // bit per index: the shadow holds what GL has
    std::vector<std::shared_ptr<Texture2D>> boundTargets_;  // keeps bound attachments alive
    bool colourTargetsAreUnorm_ = true;

    // Where the newest contents of the back buffer and of the window's depth stand-in are.
    enum class Home : std::uint8_t { Texture, Window, Both };
    enum class Knowledge : std::uint8_t { Unknown, Yes, No };
    struct WindowTarget {
        std::weak_ptr<Texture2D> colour, depth;
        SerialId colourSerial = 0, depthSerial = 0;
        std::uint32_t width = 0, height = 0;  // the window's drawable
        bool sameSize = false;                // the back buffer is the drawable's size
        bool hasDepthStencil = false, hasAlpha = false;
        Home colourHome = Home::Texture, depthHome = Home::Texture;
        // Some swaps copy the back buffer to the screen and keep it, others exchange buffers.
        Knowledge swapKeepsBackBuffer = Knowledge::Unknown;
        unsigned colourFramebuffer = 0, depthFramebuffer = 0;  // the textures alone, for copies
    };
    bool isWindowColour(const Texture2D& texture) const {
        return window_.colourSerial != 0 && texture.serial() == window_.colourSerial;
    }
    bool isWindowDepth(const Texture2D& texture) const {
        return window_.depthSerial != 0 && texture.serial() == window_.depthSerial;
    }
    bool windowCanTake(std::span<RenderTargetView* const> colour, DepthStencilView* depth) const;
    // Copies between the window's framebuffer and the textures, so that `to` holds the newest.
    void moveWindowContents(bool colour, bool depth, Home to);
    // Before a read or write of `texture` through its GL texture.
    void textureAccess(const Texture2D& texture, bool writes);
    void setWindowMode(bool on);
    // Binding the window: it gets the newest contents, and is now where they are.
    void enterWindow(bool depth);
    void markSwapProbe();
    bool swapProbeMarked_ = false;
    // Viewports and scissor rectangles as GL takes them for the bound framebuffer.
    void sendViewport(std::size_t index, const Viewport& viewport);
    void sendScissor(std::size_t index, const Rect& rect);
    // A draw the window cannot take moves the binding to the textures.
    bool windowCannotDraw(const LinkedProgram& program) const;
    void leaveWindowForTextures();
    WindowTarget window_;
    bool windowMode_ = false;
    bool windowDepthBound_ = false;
    unsigned windowFallbackFramebuffer_ = 0;  // the bound targets as textures
    std::uint32_t targetHeight_ = 0;
    struct TextureMapping {
        SerialId texture;
        std::uint32_t mip, slice;
        MapType type;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<TextureMapping> textureMappings_;
};

}  // namespace tavro::gfx
