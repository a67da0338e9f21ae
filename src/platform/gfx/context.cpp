// Binding state of the immediate context and the commit step that applies it to GL.
#include "platform/gfx/context.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/gfx/format.hpp"
#include "platform/gfx/gl_check.hpp"
#include "platform/gfx/structured_repack.hpp"

namespace tavro::gfx {
namespace {

// What may read a buffer after a shader wrote it: vertex, index and indirect-argument
// fetch, constant and storage reads, typed views (texel fetch and image loads), atomic
// counters, copies, updates, maps and read-backs.
constexpr GLbitfield bufferReaders = GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT |
                                     GL_UNIFORM_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT |
                                     GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_COMMAND_BARRIER_BIT |
                                     GL_PIXEL_BUFFER_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                                     GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT;
// What may read a texture after a shader wrote it: sampling, image loads, read-backs,
// drawing into it, and copies to other images, which no single barrier bit names.
constexpr GLbitfield textureReaders = GL_ALL_BARRIER_BITS;

// Graphics stages share the output merger's u slots, as in D3D11.
ShaderStage uavStage(ShaderStage s) { return s == ShaderStage::Compute ? ShaderStage::Compute : ShaderStage::Pixel; }

// Copies `items` into `slots` from `start` onward and stops at whichever ends first, the items or
// the array. It returns whether any slot now holds a different pointer, so setting the same
// objects again leaves the dirty bits alone. Example: with N = 14, start = 12 and three items,
// slots 12 and 13 take items 0 and 1, and item 2 is dropped.
template <class T, std::size_t N>
bool assignSlots(std::array<std::shared_ptr<T>, N>& slots, std::uint32_t start, std::span<const std::shared_ptr<T>> items) {
    bool changed = false;
    for (std::size_t i = 0; i < items.size() && start + i < N; ++i) {
        if (slots[start + i] != items[i]) {
            slots[start + i] = items[i];
            changed = true;
        }
    }
    return changed;
}

}  // namespace

// Makes the GL objects that commits fall back on: an empty vertex array for draws with no input
// layout, a zero-filled buffer for input slots without a vertex buffer, default state objects, the
// repacker and the stream ring. It issues GL calls, so a GL context must be current.
DeviceContext::DeviceContext(ProgramCache& programs) : programs_(programs) {
    GLuint emptyArray = 0;
    glCreateVertexArrays(1, &emptyArray);
    emptyLayout_ = std::make_shared<InputLayout>(emptyArray, 0);
    // Covers every relative offset an attribute may have (GL allows at least 2047).
    const std::vector<std::uint8_t> zeros(4096, 0);
    glCreateBuffers(1, &zeroVertexBuffer_);
    // Flags 0 give immutable storage that cannot be mapped or updated, so the buffer holds zeros
    // for its whole life.
    glNamedBufferStorage(zeroVertexBuffer_, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), 0);
    // Texture bindings whose sampler slot is empty sample with this one (see commitBindings).
    defaultSampler_ = std::make_unique<SamplerState>(normalise(SamplerDesc{}));
    defaultRasterizer_ = std::make_shared<RasterizerState>(normalise(RasterizerDesc{}));
    defaultBlend_ = std::make_shared<BlendState>(normalise(BlendDesc{}));
    defaultDepthStencil_ = std::make_shared<DepthStencilState>(normalise(DepthStencilDesc{}));
    repacker_ = std::make_unique<StructuredRepacker>();
    ring_ = std::make_unique<StreamRing>(streamRingBytes);
    // The ring calls back into this context when a segment retires. The ring is owned through
    // `ring_`, so it is destroyed with the context and never calls a dead one.
    ring_->setRetireHook([this](std::uint64_t segment) { retireTenants(segment); });
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);  // D3D filters across cube faces
    glEnable(GL_PROGRAM_POINT_SIZE);
}

// Framebuffers are GL names this context made. The window's two copy framebuffers exist only once
// made, hence the check for 0.
DeviceContext::~DeviceContext() {
    for (CachedFramebuffer& f : framebuffers_) glDeleteFramebuffers(1, &f.glName);
    for (unsigned name : {window_.colourFramebuffer, window_.depthFramebuffer}) {
        if (name) glDeleteFramebuffers(1, &name);
    }
    glDeleteBuffers(1, &zeroVertexBuffer_);
}

// Called when a buffer's bytes move to other GL storage. Every class the buffer was ever bound as
// (accumulated by addBoundAs) is marked dirty, so the next commit rebinds the new name and offset.
// Compute-class bits go to the compute pipeline, all others to the graphics one. Marking too much
// costs a re-walk; marking too little would leave a stale binding.
void DeviceContext::storageMoved(const Buffer& buffer) {
    const auto bits = static_cast<std::uint32_t>(buffer.boundAs());
    graphicsDirty_ |= bits & ~computeClassBits;
    computeDirty_ |= bits & computeClassBits;
}

// Maps a program binding to the dirty bits that should make the commit visit it. Textures answer
// to both resource and sampler changes because they bind both. Writable storage, counters and
// images sit in the UAV class of the owner, compute or pixel, because graphics stages share the
// pixel stage's u slots. Example: a read-only structured buffer in the vertex stage answers to the
// vertex stage's Resources bit.
std::uint32_t DeviceContext::bindingBits(const ProgramBinding& b, bool compute) {
    const ShaderStage owner = compute ? ShaderStage::Compute : ShaderStage::Pixel;
    switch (b.kind) {
        case BindingKind::UniformBuffer: return classBit(b.stage, ConstantBuffers);
        case BindingKind::Texture: return classBit(b.stage, Resources) | classBit(b.stage, Samplers);
        case BindingKind::StorageBuffer:
            return b.writable ? classBit(owner, UnorderedAccess) : classBit(b.stage, Resources);
        case BindingKind::Counter:
        case BindingKind::Image: return classBit(owner, UnorderedAccess);
    }
    // A kind not handled above answers to every binding class, so it is visited whenever any
    // resource class is dirty.
    return DirtyResources;
}

// ---- setters: record, mark dirty ----

void DeviceContext::setInputLayout(std::shared_ptr<InputLayout> layout) {
    // The same layout again would only force a needless vertex-input commit.
    if (layout == inputLayout_) return;
    inputLayout_ = std::move(layout);
    graphicsDirty_ |= DirtyVertexInput;
}

void DeviceContext::setVertexBuffers(std::uint32_t startSlot, std::span<const std::shared_ptr<Buffer>> buffers,
                                     std::span<const std::uint32_t> strides, std::span<const std::uint32_t> offsets) {
    // Slots past vertexBufferSlots are dropped. Missing strides or offsets become 0. Unlike most
    // setters, this one marks vertex input dirty even when nothing changed.
    for (std::size_t i = 0; i < buffers.size() && startSlot + i < vertexBufferSlots; ++i) {
        std::size_t slot = startSlot + i;
        vertexBuffers_[slot] = buffers[i];
        vertexStrides_[slot] = i < strides.size() ? strides[i] : 0;
        vertexOffsets_[slot] = i < offsets.size() ? offsets[i] : 0;
        // addBoundAs records the classes that storageMoved must dirty if this buffer's storage
        // moves.
        if (buffers[i]) buffers[i]->addBoundAs(DirtyVertexInput);
    }
    graphicsDirty_ |= DirtyVertexInput;
}

void DeviceContext::setIndexBuffer(std::shared_ptr<Buffer> buffer, std::uint32_t format, std::uint32_t offset) {
    // The class is recorded before `buffer` is moved from, because after the move it is null.
    if (buffer) buffer->addBoundAs(DirtyVertexInput);
    indexBuffer_ = std::move(buffer);
    indexFormat_ = format;
    indexOffset_ = offset;
    graphicsDirty_ |= DirtyVertexInput;
}

void DeviceContext::setPrimitiveTopology(PrimitiveTopology topology) { topology_ = topology; }

void DeviceContext::setShader(ShaderStage stage, std::shared_ptr<Shader> shader) {
    // A shader of another stage is ignored, and the stage keeps whatever shader it had.
    if (shader && shader->stage() != stage) return;  // D3D refuses a shader of another stage
    StageState& s = stages_[stageIndex(stage)];
    // Re-setting the same shader would force a new program lookup and a full resource re-walk.
    if (s.shader == shader) return;
    s.shader = std::move(shader);
    (stage == ShaderStage::Compute ? computeDirty_ : graphicsDirty_) |= DirtyProgram;
}

// Binds whole buffers. It also clears any range an earlier setConstantBufferRange left at these
// slots, and counts that as a change even when the pointer is the same.
void DeviceContext::setConstantBuffers(ShaderStage stage, std::uint32_t startSlot,
                                       std::span<const std::shared_ptr<Buffer>> buffers) {
    StageState& st = stages_[stageIndex(stage)];
    bool changed = assignSlots(st.constantBuffers, startSlot, buffers);
    for (std::size_t i = 0; i < buffers.size() && startSlot + i < constantBufferSlots; ++i) {
        // An empty ByteRange means the whole buffer, so the commit binds the full byteWidth again.
        if (st.constantRanges[startSlot + i] != ByteRange{}) st.constantRanges[startSlot + i] = {}, changed = true;
        if (buffers[i]) buffers[i]->addBoundAs(classBit(stage, ConstantBuffers));
    }
    if (changed) markDirty(stage, ConstantBuffers);
}

void DeviceContext::setConstantBufferRange(ShaderStage stage, std::uint32_t slot, std::shared_ptr<Buffer> buffer,
                                           std::uint64_t offset, std::uint64_t size) {
    // Calls with a slot past the last, an offset that is not a multiple of the ring's uniform
    // alignment, or an offset at or past the buffer's end are ignored, and the slot keeps what it
    // had.
    if (slot >= constantBufferSlots || offset % ring_->uniformAlignment() != 0) return;
    if (buffer && offset >= buffer->desc().byteWidth) return;
    StageState& st = stages_[stageIndex(stage)];
    // A size of 0 means to the end, and any size is clipped to the end. Example: byteWidth 1024
    // and offset 256 give size 768 both for size 0 and for size 1000. A null buffer gives size 0.
    ByteRange range{offset, buffer ? std::min<std::uint64_t>(size ? size : ~0ull, buffer->desc().byteWidth - offset) : 0};
    // An identical buffer and range change nothing and mark nothing dirty.
    if (st.constantBuffers[slot] == buffer && st.constantRanges[slot] == range) return;
    st.constantBuffers[slot] = std::move(buffer);
    st.constantRanges[slot] = range;
    if (st.constantBuffers[slot]) st.constantBuffers[slot]->addBoundAs(classBit(stage, ConstantBuffers));
    markDirty(stage, ConstantBuffers);
}

// Views displace any buffer range set at the same slots, so the commit reads the view there.
void DeviceContext::setShaderResources(ShaderStage stage, std::uint32_t startSlot,
                                       std::span<const std::shared_ptr<ShaderResourceView>> views) {
    StageState& st = stages_[stageIndex(stage)];
    bool changed = assignSlots(st.resources, startSlot, views);
    for (std::size_t i = 0; i < views.size() && startSlot + i < shaderResourceSlots; ++i) {
        if (st.resourceBuffers[startSlot + i]) st.resourceBuffers[startSlot + i].reset(), changed = true;
        // Only buffer-backed views record the class, because only buffer storage moves (see
        // storageMoved).
        if (views[i] && views[i]->buffer()) views[i]->buffer()->addBoundAs(classBit(stage, Resources));
    }
    if (changed) markDirty(stage, Resources);
}

void DeviceContext::setStructuredBufferRange(ShaderStage stage, std::uint32_t slot, std::shared_ptr<Buffer> buffer,
                                             std::uint64_t offset, std::uint64_t size) {
    // Works like setConstantBufferRange but with the ring's storage alignment. It also drops any
    // view at the slot, since a slot holds either a view or a range.
    if (slot >= shaderResourceSlots || offset % ring_->storageAlignment() != 0) return;
    if (buffer && offset >= buffer->desc().byteWidth) return;
    StageState& st = stages_[stageIndex(stage)];
    ByteRange range{offset, buffer ? std::min<std::uint64_t>(size ? size : ~0ull, buffer->desc().byteWidth - offset) : 0};
    // This is a no-op only when no view is present. A view at the slot must be displaced even when
    // the buffer and range match.
    if (!st.resources[slot] && st.resourceBuffers[slot] == buffer && st.resourceRanges[slot] == range) return;
    st.resources[slot].reset();
    st.resourceBuffers[slot] = std::move(buffer);
    st.resourceRanges[slot] = range;
    if (st.resourceBuffers[slot]) st.resourceBuffers[slot]->addBoundAs(classBit(stage, Resources));
    markDirty(stage, Resources);
}

void DeviceContext::setSamplers(ShaderStage stage, std::uint32_t startSlot,
                                std::span<const std::shared_ptr<SamplerState>> samplers) {
    // The sampler class is marked only if some slot took a different pointer.
    if (assignSlots(stages_[stageIndex(stage)].samplers, startSlot, samplers)) markDirty(stage, Samplers);
}

void DeviceContext::setUnorderedAccessViews(ShaderStage stage, std::uint32_t startSlot,
                                            std::span<const std::shared_ptr<UnorderedAccessView>> views,
                                            std::span<const std::uint32_t> initialCounts) {
    // Any graphics stage maps to the pixel stage's u slots, so a vertex-stage call writes the
    // output merger's array.
    ShaderStage owner = uavStage(stage);
    // The change result is ignored and the class is always marked dirty, because initial counts
    // can alter counters even when the views are the same.
    assignSlots(stages_[stageIndex(owner)].uavs, startSlot, views);
    for (const std::shared_ptr<UnorderedAccessView>& view : views) {
        // Texture-backed views are noted as written when bound, not when a draw writes them.
        if (view && view->texture()) view->texture()->noteWritten();
    }
    // Counts pair with views by index. A shorter count list leaves the remaining views' counters
    // untouched.
    for (std::size_t i = 0; i < views.size() && i < initialCounts.size(); ++i) {
        if (views[i]) views[i]->setCounter(initialCounts[i]);
    }
    markDirty(owner, UnorderedAccess);
}

// A slot past the last returns a static null, so callers always get a reference that stays valid.
const std::shared_ptr<SamplerState>& DeviceContext::sampler(ShaderStage stage, std::uint32_t slot) const {
    static const std::shared_ptr<SamplerState> none;
    return slot < samplerSlots ? stages_[stageIndex(stage)].samplers[slot] : none;
}

const std::shared_ptr<ShaderResourceView>& DeviceContext::shaderResource(ShaderStage stage, std::uint32_t slot) const {
    static const std::shared_ptr<ShaderResourceView> none;
    return slot < shaderResourceSlots ? stages_[stageIndex(stage)].resources[slot] : none;
}

const std::shared_ptr<UnorderedAccessView>& DeviceContext::unorderedAccessView(ShaderStage stage,
                                                                            std::uint32_t slot) const {
    static const std::shared_ptr<UnorderedAccessView> none;
    // Goes through uavStage, so asking any graphics stage returns the output merger's slots.
    return slot < unorderedAccessSlots ? stages_[stageIndex(uavStage(stage))].uavs[slot] : none;
}

void DeviceContext::setRasterizerState(std::shared_ptr<RasterizerState> state) {
    // The same object again needs no state re-apply.
    if (state == rasterizer_) return;
    rasterizer_ = std::move(state);
    graphicsDirty_ |= DirtyRasterizer;
}

void DeviceContext::setBlendState(std::shared_ptr<BlendState> state, const float blendFactor[4],
                                  std::uint32_t sampleMask) {
    // There is no equality check because the factor and mask may change with the same state
    // object. A null factor gives 1,1,1,1.
    blend_ = std::move(state);
    blendFactor_ = blendFactor ? std::array<float, 4>{blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]}
                               : std::array<float, 4>{1, 1, 1, 1};
    sampleMask_ = sampleMask;
    graphicsDirty_ |= DirtyBlend;
}

void DeviceContext::setDepthStencilState(std::shared_ptr<DepthStencilState> state, std::uint32_t stencilRef) {
    // Always marks dirty, since the stencil reference may change with the same state object.
    depthStencil_ = std::move(state);
    stencilRef_ = stencilRef;
    graphicsDirty_ |= DirtyDepthStencil;
}

namespace {

// Targets that are not plain 2D textures (arrays, cubes) attach the single layer `slice`. A 2D
// texture attaches its whole level, and the slice is ignored.
void attach(unsigned framebuffer, unsigned attachment, const AttachmentView& view) {
    if (view.texture()->glTarget() != GL_TEXTURE_2D) {
        glNamedFramebufferTextureLayer(framebuffer, attachment, view.texture()->glName(), static_cast<GLint>(view.mip()),
                                       static_cast<GLint>(view.slice()));
    } else {
        glNamedFramebufferTexture(framebuffer, attachment, view.texture()->glName(), static_cast<GLint>(view.mip()));
    }
}

}  // namespace

// Drops cached framebuffers with any expired texture and deletes their GL names. Entries are
// pruned only when framebufferFor misses, so dead entries can linger until then.
void DeviceContext::dropDeadFramebuffers() {
    std::erase_if(framebuffers_, [this](CachedFramebuffer& f) {
        bool dead = std::any_of(f.textures.begin(), f.textures.end(), [](auto& t) { return t.expired(); });
        if (!dead) return false;
        // Deleting a bound framebuffer binds 0 in its place.
        if (boundDrawFramebuffer_ == f.glName) boundDrawFramebuffer_ = ~0u;
        glDeleteFramebuffers(1, &f.glName);
        return true;
    });
}

// A linear search by key returns a cached framebuffer. On a miss, dead entries are pruned and a
// new framebuffer is built and cached. Colour slot i goes to attachment i with draw buffer i, so
// shader output i lands in D3D target i. Empty slots get GL_NONE.
unsigned DeviceContext::framebufferFor(const FramebufferKey& key, std::span<RenderTargetView* const> colour,
                                       DepthStencilView* depth) {
    for (const CachedFramebuffer& f : framebuffers_) {
        if (f.key == key) return f.glName;
    }
    dropDeadFramebuffers();
    CachedFramebuffer made{key, 0, {}};
    glCreateFramebuffers(1, &made.glName);
    std::array<GLenum, renderTargetSlots> drawBuffers{};
    for (std::size_t i = 0; i < renderTargetSlots; ++i) {
        RenderTargetView* v = i < colour.size() ? colour[i] : nullptr;
        // Example: colour {rt0, null, rt2} gives draw buffers {ATTACHMENT0, NONE, ATTACHMENT2,
        // NONE, …}.
        drawBuffers[i] = v ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
        if (!v) continue;
        attach(made.glName, drawBuffers[i], *v);
        made.textures.push_back(v->texture());
        ++stats_.framebufferAttaches;
    }
    glNamedFramebufferDrawBuffers(made.glName, renderTargetSlots, drawBuffers.data());
    if (depth) {
        // A depth-only format attaches as depth. Any other format, including one formatInfo does
        // not know, attaches as depth-stencil.
        const FormatInfo* info = formatInfo(depth->texture()->desc().format);
        attach(made.glName,
               info && info->kind() == FormatKind::Depth ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT, *depth);
        made.textures.push_back(depth->texture());
        ++stats_.framebufferAttaches;
    }
    if (made.textures.empty()) {
        // Draws with no target still rasterise over the viewport, for what the shaders write
        // to writable views; GL draws into a framebuffer without attachments only once it
        // has a size, which is that of the largest target there could be.
        GLint maxWidth = 0, maxHeight = 0;
        glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &maxWidth);
        glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &maxHeight);
        // The default size is the GL limit clamped to the largest texture this layer makes.
        const auto largest = static_cast<GLint>(maxTextureDimension);
        glNamedFramebufferParameteri(made.glName, GL_FRAMEBUFFER_DEFAULT_WIDTH, std::min(maxWidth, largest));
        glNamedFramebufferParameteri(made.glName, GL_FRAMEBUFFER_DEFAULT_HEIGHT, std::min(maxHeight, largest));
    }
    // `made` is moved into the vector, so the name is read back from the stored element.
    framebuffers_.push_back(std::move(made));
    return framebuffers_.back().glName;
}

// Keys the framebuffer by texture serial, mip and slice, and leaves a null colour slot's key entry
// zeroed. Any colour target whose format is unknown or not UNorm/UNormSrgb clears the UNORM flag.
// boundTargets_ holds the textures alive while bound.
void DeviceContext::setRenderTargets(std::span<RenderTargetView* const> colour, DepthStencilView* depth) {
    boundTargets_.clear();
    colourTargetsAreUnorm_ = true;
    FramebufferKey key{};
    for (std::size_t i = 0; i < renderTargetSlots && i < colour.size(); ++i) {
        if (!colour[i]) continue;
        const FormatInfo* info = formatInfo(colour[i]->texture()->desc().format);
        if (!info || (info->type != ChannelType::UNorm && info->type != ChannelType::UNormSrgb)) {
            colourTargetsAreUnorm_ = false;
        }
        key[i] = {colour[i]->texture()->serial(), colour[i]->mip(), colour[i]->slice()};
        boundTargets_.push_back(colour[i]->texture());
    }
    if (depth) {
        key[renderTargetSlots] = {depth->texture()->serial(), depth->mip(), depth->slice()};
        boundTargets_.push_back(depth->texture());
    }
    // Targets are noted as written at binding time.
    for (const std::shared_ptr<Texture2D>& target : boundTargets_) target->noteWritten();
    unsigned framebuffer = framebufferFor(key, colour, depth);
    // The window is used only after setWindowBackBuffer registered a back buffer (nonzero serial)
    // and only when these targets qualify.
    const bool toWindow = window_.colourSerial != 0 && windowCanTake(colour, depth);
    setWindowMode(toWindow);
    if (toWindow) {
        // The texture framebuffer is kept so leaveWindowForTextures can switch to it when a draw
        // cannot go to the window.
        windowFallbackFramebuffer_ = framebuffer;
        windowDepthBound_ = depth != nullptr;
        enterWindow(windowDepthBound_);
        framebuffer = 0;
    } else if (window_.colourSerial != 0) {
        for (const std::shared_ptr<Texture2D>& target : boundTargets_) textureAccess(*target, true);
    }
    // The shadow name avoids rebinding the same framebuffer.
    if (boundDrawFramebuffer_ != framebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        boundDrawFramebuffer_ = framebuffer;
        ++stats_.framebufferBinds;
    }
    TAVRO_GL_CHECK("OMSetRenderTargets");
}

// Sends up to 16 viewports. One is skipped only if its sent bit is set and every field equals the
// shadow. Fields compare with ==, so a NaN field never matches and is sent every time.
void DeviceContext::setViewports(std::span<const Viewport> viewports) {
    for (std::size_t i = 0; i < viewports.size() && i < 16; ++i) {
        const Viewport& v = viewports[i];
        const Viewport& had = viewports_[i];
        if ((viewportsSent_ >> i & 1) && had.topLeftX == v.topLeftX && had.topLeftY == v.topLeftY &&
            had.width == v.width && had.height == v.height && had.minDepth == v.minDepth && had.maxDepth == v.maxDepth) {
            continue;
        }
        sendViewport(i, v);
    }
}

// Works like setViewports, for scissor rectangles, with their own sent bits.
void DeviceContext::setScissorRects(std::span<const Rect> rects) {
    for (std::size_t i = 0; i < rects.size() && i < 16; ++i) {
        const Rect& r = rects[i];
        const Rect& had = scissors_[i];
        if ((scissorsSent_ >> i & 1) && had.left == r.left && had.top == r.top && had.right == r.right &&
            had.bottom == r.bottom) {
            continue;
        }
        sendScissor(i, r);
    }
}

// Resets stage bindings, input assembly and output-merger state to D3D's defaults, and marks
// everything dirty in both pipelines so the next commit re-walks all bindings.
void DeviceContext::clearState() {
    for (StageState& s : stages_) s = StageState{};
    inputLayout_.reset();
    std::fill(vertexBuffers_.begin(), vertexBuffers_.end(), nullptr);
    indexBuffer_.reset();
    topology_ = PrimitiveTopology::Undefined;
    rasterizer_.reset();
    blend_.reset();
    depthStencil_.reset();
    blendFactor_ = {1, 1, 1, 1};
    sampleMask_ = 0xFFFFFFFF;
    stencilRef_ = 0;
    graphicsDirty_ = computeDirty_ = DirtyAll;
    // Empty targets leave window mode and release the bound textures. Binding 0 afterwards puts
    // the default framebuffer in place directly, and the shadow is kept equal to it.
    setRenderTargets({}, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    boundDrawFramebuffer_ = 0;
}

// ---- commit ----

StageSet DeviceContext::graphicsStageSet() const {
    StageSet set{};
    // Graphics stages are the first graphicsStageCount entries of stages_, so the compute stage
    // never enters a graphics key.
    for (std::size_t i = 0; i < graphicsStageCount; ++i) set[i] = stages_[i].shader.get();
    return set;
}

// The program cache is consulted only while DirtyProgram is set. A graphics program needs a vertex
// shader and a compute program needs a compute shader; otherwise the program is null. It returns
// false and counts a skipped draw when there is no program or it failed to link, keeping the log
// or reason.
bool DeviceContext::selectProgram(bool compute) {
    std::uint32_t& dirty = compute ? computeDirty_ : graphicsDirty_;
    const LinkedProgram*& program = compute ? computeProgram_ : graphicsProgram_;
    if (dirty & DirtyProgram) {
        StageSet set{};
        if (compute) {
            set[stageIndex(ShaderStage::Compute)] = stages_[stageIndex(ShaderStage::Compute)].shader.get();
        } else {
            set = graphicsStageSet();
        }
        bool present = compute ? set[stageIndex(ShaderStage::Compute)] != nullptr
                               : set[stageIndex(ShaderStage::Vertex)] != nullptr;
        program = present ? &programs_.get(set) : nullptr;
        // A new program may use other GL binding points, so every resource class must be
        // re-walked.
        dirty = (dirty & ~DirtyProgram) | DirtyResources;
        // Rebuilt from the new program: classes holding repacked or writable bindings are
        // re-walked at every commit.
        refreshBits_[compute] = 0;
        if (program) {
            for (const ProgramBinding& b : program->bindings) {
                if (b.repack || b.writable) refreshBits_[compute] |= bindingBits(b, compute);
            }
        }
    }
    if (!program || !program->linked) {
        ++stats_.skippedDraws;
        lastProgramError_ = program ? program->log : "no shader bound";
        return false;
    }
    // The string is cleared only when it holds something.
    if (!lastProgramError_.empty()) lastProgramError_.clear();
    return true;
}

// Steps, in order: dirty resources if the pipeline switched; select the program; for graphics,
// pick the stream or streamless variant; settle window mode; apply bindings; use the program;
// apply vertex input, instance stream and fixed-function state; clear the dirty bits. Returns
// false when the draw must be skipped.
bool DeviceContext::commit(bool compute, DrawnInstances instances) {
    ++stats_.commits;
    // lastWasCompute_ starts false, so the first compute commit also counts as a switch.
    if (lastWasCompute_ != compute) {
        // The other pipeline's program and bindings are on the GL units now.
        (compute ? computeDirty_ : graphicsDirty_) |= DirtyResources;
        lastWasCompute_ = compute;
    }
    if (!selectProgram(compute)) return false;
    std::uint32_t& dirty = compute ? computeDirty_ : graphicsDirty_;
    const LinkedProgram* chosen = compute ? computeProgram_ : graphicsProgram_;
    InputLayout::BoundBuffer streamBuffer;
    if (!compute) {
        if (chosen->instanceStream) {
            // When no buffer range can feed the stream, the streamless variant is used. If there
            // is none, the draw is refused without counting a skipped draw.
            if (auto buffer = instanceStreamBuffer(*chosen->instanceStream, instances)) {
                streamBuffer = *buffer;
            } else {
                chosen = programWithoutStream(*chosen);
                if (!chosen) return false;
                ++stats_.instanceStreamFallbacks;
            }
        }
        // Compared by serial, so switching between a program's two variants counts as a change.
        if (committedGraphicsProgram_ != chosen->serial) {
            // The two variants bind different sets of GL resources.
            dirty |= DirtyResources | DirtyVertexInput;
            committedGraphicsProgram_ = chosen->serial;
        }
    }
    const LinkedProgram& program = *chosen;
    // A program the window cannot serve moves drawing to the texture framebuffer. Otherwise the
    // window now holds the newest colour, and the newest depth when depth is bound.
    if (windowMode_ && !compute) {
        if (windowCannotDraw(program)) {
            leaveWindowForTextures();
        } else {
            window_.colourHome = Home::Window;
            if (windowDepthBound_) window_.depthHome = Home::Window;
        }
    }
    dirty |= refreshBits_[compute];  // buffer contents may have changed
    // Bindings come before glUseProgram because repacking may switch GL's program
    // (forgetRepackerBindings zeroes the shadow), so the check below then restores this one.
    if (dirty & DirtyResources) commitBindings(program, compute, dirty);
    if (gl_.program != program.glName) {
        glUseProgram(program.glName);
        gl_.program = program.glName;
        ++stats_.programBinds;
    }
    if (!compute) {
        if (dirty & DirtyVertexInput) commitVertexInput();
        // With no layout set, the empty vertex array stands in.
        const InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
        // This also runs for a program without a stream when the layout set streams up earlier, so
        // those locations are given back.
        if (program.instanceStream || layout.streamsSetUpFor) commitInstanceStream(program, streamBuffer);
        if (dirty & (DirtyRasterizer | DirtyBlend | DirtyDepthStencil)) commitStates(dirty);
    }
    // Every dirty bit is cleared here; the setters raise them again.
    dirty = 0;
    TAVRO_GL_CHECK("commit");
    return true;
}

// The shadow compares serial, offset and size, not GL name. A wanted range without a name binds 0
// to the binding point. Example: rebinding the same buffer at offset 256 after offset 0 makes one
// call; the same offset again makes none.
void DeviceContext::bindBufferIfChanged(unsigned target, BufferRange& shadow, const BufferRange& wanted,
                                        std::uint16_t binding) {
    if (shadow == wanted) return;
    if (wanted.name) {
        glBindBufferRange(target, binding, wanted.name, static_cast<GLintptr>(wanted.offset),
                          static_cast<GLsizeiptr>(wanted.size));
    } else {
        glBindBufferBase(target, binding, 0);
    }
    shadow = wanted;
    ++stats_.bufferBinds;
}

// Writable bindings read the owner's UAV slot. Read-only ones read the t slot's view or, with no
// view there, its buffer range. The outputs are left untouched when nothing is bound, so a null
// `buffer` tells the caller the slot is empty.
void DeviceContext::storageSource(const ProgramBinding& b, const StageState& st, const StageState& uavs,
                                  const std::shared_ptr<Buffer>*& buffer, std::uint64_t& offset, std::uint64_t& size) {
    if (b.writable) {
        const UnorderedAccessView* v = b.slot < unorderedAccessSlots ? uavs.uavs[b.slot].get() : nullptr;
        if (v && v->buffer()) buffer = &v->buffer(), offset = v->byteOffset(), size = v->byteSize();
    } else {
        // Checked before indexing the t-slot arrays; the UAV path checks inline.
        if (b.slot >= shaderResourceSlots) return;
        const ShaderResourceView* v = st.resources[b.slot].get();
        if (v && v->buffer()) buffer = &v->buffer(), offset = v->byteOffset(), size = v->byteSize();
        if (!v && st.resourceBuffers[b.slot]) {
            buffer = &st.resourceBuffers[b.slot];
            offset = st.resourceRanges[b.slot].offset;
            size = st.resourceRanges[b.slot].size;
        }
    }
}

// Runs in two passes: conversions into GL layout first, then the bindings.
void DeviceContext::commitBindings(const LinkedProgram& program, bool compute, std::uint32_t dirty) {
    // Writes to note after the work are found by walking the UAV class; kept when it is clean.
    if (dirty & classBit(compute ? ShaderStage::Compute : ShaderStage::Pixel, UnorderedAccess)) {
        // The pending list and barrier bits are rebuilt while UAV-class bindings are walked. When
        // that class is clean, the old list stays for afterWork to reuse.
        pendingWriteBacks_.clear();
        pendingBarrierBits_ = 0;
    }
    const StageState& uavs = stages_[stageIndex(compute ? ShaderStage::Compute : ShaderStage::Pixel)];
    // Layout conversions first: they use GL's program and storage bindings themselves.
    if (repackCopies_.size() < program.bindings.size()) repackCopies_.resize(program.bindings.size());
    for (std::size_t i = 0; i < program.bindings.size(); ++i) {
        const ProgramBinding& b = program.bindings[i];
        // Only repacked storage bindings whose class is dirty are converted again.
        if (b.kind != BindingKind::StorageBuffer || !b.repack || !(bindingBits(b, compute) & dirty)) continue;
        const std::shared_ptr<Buffer>* buffer = nullptr;
        std::uint64_t offset = 0, size = 0;
        storageSource(b, stages_[stageIndex(b.stage)], uavs, buffer, offset, size);
        if (!buffer) continue;
        bool refreshed = false;
        auto copy = repacker_->toGlLayout(*buffer, offset, size, b, refreshed);
        if (refreshed) {
            ++stats_.repacks;
            // The repacker used its own program and binding points, so the shadow can no longer be
            // trusted for them.
            forgetRepackerBindings();
        }
        // The copy's serial becomes the shadow key, bound from offset 0 over the copy's whole
        // size.
        repackCopies_[i] = {copy.serial, copy.glBuffer, 0, copy.size};
    }
    for (const ProgramBinding& b : program.bindings) {
        if (!(bindingBits(b, compute) & dirty)) continue;
        ++stats_.bindingsVisited;
        const StageState& st = stages_[stageIndex(b.stage)];
        switch (b.kind) {
            case BindingKind::UniformBuffer: {
                const Buffer* buffer = b.slot < constantBufferSlots ? st.constantBuffers[b.slot].get() : nullptr;
                BufferRange wanted{};
                if (buffer) {
                    const ByteRange& r = st.constantRanges[b.slot];
                    // Buffer bytes may sit at an offset inside larger GL storage, so that offset
                    // is added to the range's. Example: storage at 65536 and range offset 256 bind
                    // at 65792. A range size of 0 binds byteWidth.
                    wanted = {buffer->storage().id, buffer->storage().glName, buffer->storage().offset + r.offset,
                              r.size ? r.size : buffer->desc().byteWidth};
                }
                // Binding points beyond the shadow's size are left unbound.
                if (b.glBinding < gl_.uniformBuffers.size()) {
                    bindBufferIfChanged(GL_UNIFORM_BUFFER, gl_.uniformBuffers[b.glBinding], wanted, b.glBinding);
                }
                break;
            }
            case BindingKind::Texture: {
                const ShaderResourceView* view = b.slot < shaderResourceSlots ? st.resources[b.slot].get() : nullptr;
                const SamplerState* sampler = nullptr;
                // Bindings with a sampler slot fall back to the default sampler when it is empty.
                // `noSampler` bindings get sampler 0.
                if (b.samplerSlot != noSampler) {
                    const SamplerState* s = b.samplerSlot < samplerSlots ? st.samplers[b.samplerSlot].get() : nullptr;
                    sampler = s ? s : defaultSampler_.get();
                }
                if (b.glBinding >= gl_.textures.size()) break;
                // Texel-buffer views are brought onto their buffer's current storage before
                // binding. The view is held const here, hence the cast.
                if (view && view->kind() == ViewKind::TexelBuffer) const_cast<ShaderResourceView*>(view)->followStorage();
                // A view without a GL texture is treated as an empty unit, serial 0.
                const SerialId textureId = view && view->glTexture() ? view->serial() : 0;
                if (gl_.textures[b.glBinding] != textureId) {
                    glBindTextureUnit(b.glBinding, textureId ? view->glTexture() : 0);
                    gl_.textures[b.glBinding] = textureId;
                    ++stats_.textureBinds;
                }
                const SerialId samplerId = sampler ? sampler->serial() : 0;
                // Samplers have their own shadow per unit, and are counted in textureBinds too.
                if (gl_.samplers[b.glBinding] != samplerId) {
                    glBindSampler(b.glBinding, sampler ? sampler->glName() : 0);
                    gl_.samplers[b.glBinding] = samplerId;
                    ++stats_.textureBinds;
                }
                break;
            }
            case BindingKind::StorageBuffer: {
                const std::shared_ptr<Buffer>* buffer = nullptr;
                std::uint64_t offset = 0, size = 0;
                storageSource(b, st, uavs, buffer, offset, size);
                const BufferStorage* storage = buffer ? &(*buffer)->storage() : nullptr;
                BufferRange wanted =
                    storage ? BufferRange{storage->id, storage->glName, storage->offset + offset, size} : BufferRange{};
                // A repacked binding binds its GL-layout copy, found by this binding's index in
                // the program. This relies on `b` being an element of program.bindings.
                if (buffer && b.repack) wanted = repackCopies_[std::size_t(&b - program.bindings.data())];
                if (buffer && b.writable) {
                    // Writable buffers are remembered so afterWork can write back or touch them
                    // and raise the barrier.
                    pendingWriteBacks_.push_back({&b, *buffer, offset, size});
                    pendingBarrierBits_ |= bufferReaders;
                }
                if (b.glBinding < gl_.storageBuffers.size()) {
                    bindBufferIfChanged(GL_SHADER_STORAGE_BUFFER, gl_.storageBuffers[b.glBinding], wanted, b.glBinding);
                }
                break;
            }
            case BindingKind::Counter: {
                const UnorderedAccessView* v = b.slot < unorderedAccessSlots ? uavs.uavs[b.slot].get() : nullptr;
                // The hidden counter lives and dies with its view; size 4 tells it from the view's data.
                BufferRange wanted = v && v->counterBuffer() ? BufferRange{v->serial(), v->counterBuffer(), 0, 4} : BufferRange{};
                // Counter writes must be visible to later buffer reads, such as
                // copyStructureCount.
                if (wanted.name) pendingBarrierBits_ |= bufferReaders;
                if (b.glBinding < gl_.storageBuffers.size()) {
                    bindBufferIfChanged(GL_SHADER_STORAGE_BUFFER, gl_.storageBuffers[b.glBinding], wanted, b.glBinding);
                }
                break;
            }
            case BindingKind::Image: {
                const UnorderedAccessView* v = b.slot < unorderedAccessSlots ? uavs.uavs[b.slot].get() : nullptr;
                // Writes are recorded whether or not the image unit needs rebinding.
                if (v && v->glTexture()) {
                    // A typed buffer view writes the buffer's bytes: later reads of them in
                    // another layout have to know.
                    if (v->buffer()) pendingWriteBacks_.push_back({&b, v->buffer(), 0, 0});
                    // A buffer-backed image needs only buffer-reader barriers; a texture needs all
                    // bits.
                    pendingBarrierBits_ |= v->buffer() ? bufferReaders : textureReaders;
                }
                // Skipped when the unit already holds this view's serial, or 0 for an empty slot.
                if (b.glBinding >= gl_.images.size() || gl_.images[b.glBinding] == (v ? v->serial() : 0)) break;
                if (v && v->glTexture()) {
                    glBindImageTexture(b.glBinding, v->glTexture(), static_cast<GLint>(v->mip()), v->layered(),
                                       static_cast<GLint>(v->firstSlice()), GL_READ_WRITE, v->glImageFormat());
                } else {
                    // Unbinding still passes a valid access and format, which GL checks even for
                    // texture 0.
                    glBindImageTexture(b.glBinding, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32F);
                }
                gl_.images[b.glBinding] = v ? v->serial() : 0;
                ++stats_.imageBinds;
                break;
            }
        }
    }
}

// A serial of ~0 and name ~0u match no real range, and program 0 matches no linked program, so the
// next commit rebinds them. Only binding points 0 to 2 are reset.
void DeviceContext::forgetRepackerBindings() {
    // The repacker used its own program and storage bindings 0..2.
    gl_.program = 0;
    for (std::size_t i = 0; i < 3; ++i) gl_.storageBuffers[i] = BufferRange{~SerialId{0}, ~0u, 0, 0};
}

// Does nothing when the work wrote nothing. Repacked buffers are converted back, other written
// buffers get touch(), then one barrier carries every bit the writes need. The pending list is not
// cleared, so later work with a clean UAV class repeats the same write-backs and barrier.
void DeviceContext::afterWork() {
    if (!pendingBarrierBits_) return;
    for (const PendingWriteBack& w : pendingWriteBacks_) {
        if (w.binding->repack) {
            // The repacker orders its own pass after the shader's writes.
            repacker_->writeBack(w.buffer, w.offset, w.size, *w.binding);
            forgetRepackerBindings();
            ++stats_.repacks;
        } else {
            w.buffer->touch();
        }
    }
    glMemoryBarrier(pendingBarrierBits_);
    ++stats_.memoryBarriers;
    stats_.barrierBits |= pendingBarrierBits_;
}

}  // namespace tavro::gfx
