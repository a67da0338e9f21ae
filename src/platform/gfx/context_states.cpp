// The commit step's fixed-function part: vertex input, rasterizer, blend and depth-stencil
// states, each applied only when the bound object differs from what GL last received.
#include <epoxy/gl.h>

#include "platform/gfx/context.hpp"
#include "platform/gfx/gl_translate.hpp"

namespace tavro::gfx {

// Binds the current layout's vertex array, then each used slot's vertex buffer, then the index
// buffer. Each step is compared with a cache first, so only changes reach GL, and each call that
// is issued bumps vertexInputBinds.
void DeviceContext::commitVertexInput() {
    // With no layout set, the shared empty layout is used, so a vertex array is always bound for
    // the draw.
    InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    // gl_ caches the serial of the layout GL last received, not its GL name, so two layouts are
    // told apart by serial.
    if (gl_.vertexArray != layout.serial()) {
        glBindVertexArray(layout.vertexArray());
        gl_.vertexArray = layout.serial();
        ++stats_.vertexInputBinds;
    }
    // Visits only the set bits of usedSlots; bits &= bits - 1 clears the lowest set bit. For
    // example, 0b1010 yields slot 1, then slot 3.
    for (std::uint32_t bits = layout.usedSlots(); bits; bits &= bits - 1) {
        auto slot = static_cast<std::size_t>(__builtin_ctz(bits));
        const Buffer* buffer = vertexBuffers_[slot].get();
        // A used slot with no buffer gets the zero vertex buffer with offset and stride 0.
        // Otherwise the offset is the storage's own offset plus the per-slot offset set for that
        // slot.
        const InputLayout::BoundBuffer wanted =
            buffer ? InputLayout::BoundBuffer{buffer->storage().id, buffer->storage().glName,
                                              static_cast<std::uint32_t>(buffer->storage().offset + vertexOffsets_[slot]),
                                              vertexStrides_[slot]}
                   : InputLayout::BoundBuffer{zeroVertexBufferId_, zeroVertexBuffer_, 0, 0};
        // The cache of what is bound lives in the layout itself, like the binding state of its
        // vertex array, so switching layouts does not invalidate it.
        InputLayout::BoundBuffer& have = layout.boundBuffers[slot];
        // have.buffer holds the storage id, so a new storage under the same Buffer object counts
        // as a change and is rebound.
        if (have.buffer != wanted.buffer || have.offset != wanted.offset || have.stride != wanted.stride) {
            glVertexArrayVertexBuffer(layout.vertexArray(), static_cast<GLuint>(slot), wanted.glName, wanted.offset,
                                      static_cast<GLsizei>(wanted.stride));
            have = wanted;
            ++stats_.vertexInputBinds;
        }
    }
    // A renamed index buffer's offset goes into each draw's index pointer.
    SerialId index = indexBuffer_ ? indexBuffer_->storage().id : 0;
    // Index 0 means no index buffer; binding GL name 0 then detaches it from this vertex array.
    if (layout.boundIndexBuffer != index) {
        glVertexArrayElementBuffer(layout.vertexArray(), indexBuffer_ ? indexBuffer_->storage().glName : 0);
        layout.boundIndexBuffer = index;
        ++stats_.vertexInputBinds;
    }
}

// ---- instance streams (instance_streams.hpp) ----

std::optional<InputLayout::BoundBuffer> DeviceContext::instanceStreamBuffer(const InstanceStream& stream,
                                                                             const DrawnInstances& instances) {
    // The attributes count instances from the draw's first; the shader's index does not. And
    // reads past the view are zeros in a structured buffer, the next bytes in an attribute.
    if (!instances.known || instances.start != 0) return std::nullopt;
    // Uses the same layout fallback as commitVertexInput.
    const InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    // If the layout already feeds a vertex buffer through instanceStreamBinding, the stream cannot
    // take that binding.
    if (layout.usedSlots() & (1u << instanceStreamBinding)) return std::nullopt;
    // Describes the stream as a vertex-stage storage buffer at the stream's slot, so storageSource
    // resolves the same buffer and view the shader would read.
    const ProgramBinding asStorage{BindingKind::StorageBuffer, ShaderStage::Vertex, noSampler, stream.slot, 0, false,
                                   nullptr, 0, 0};
    const StageState& vertex = stages_[stageIndex(ShaderStage::Vertex)];
    const std::shared_ptr<Buffer>* buffer = nullptr;
    std::uint64_t offset = 0, size = 0;
    storageSource(asStorage, vertex, vertex, buffer, offset, size);
    // The product is taken in 64 bits so it cannot overflow. For example, 100 instances with a
    // stride of 16 need a view of at least 1600 bytes.
    if (!buffer || !*buffer || std::uint64_t(instances.count) * stream.stride > size) return std::nullopt;
    const BufferStorage& storage = (*buffer)->storage();
    // The attribute offset is stored in 32 bits, so larger offsets fall back to the storage-buffer
    // path.
    if (storage.offset + offset > 0xFFFFFFFFu) return std::nullopt;
    return InputLayout::BoundBuffer{storage.id, storage.glName, static_cast<std::uint32_t>(storage.offset + offset),
                                    stream.stride};
}

// Links the stream-less variant once and caches it on the program, failed links included. A failed
// link is therefore not retried; each use counts a skipped draw, records the link log and returns
// null.
const LinkedProgram* DeviceContext::programWithoutStream(const LinkedProgram& program) {
    if (!program.withoutStream) program.withoutStream = linkProgram(graphicsStageSet(), false);
    const LinkedProgram* fallback = program.withoutStream.get();
    if (!fallback->linked) {
        ++stats_.skippedDraws;
        lastProgramError_ = fallback->log;
        return nullptr;
    }
    return fallback;
}

// Sets up the stream's attributes once per program serial, with 0 meaning none, then binds the
// stream buffer if it differs from the cached one and counts an instance-stream draw.
void DeviceContext::commitInstanceStream(const LinkedProgram& program, const InputLayout::BoundBuffer& buffer) {
    InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    const SerialId wanted = program.instanceStream ? program.serial : 0;
    const GLuint vertexArray = layout.vertexArray();
    if (layout.streamsSetUpFor != wanted) {
        // Locations the last program's stream took go back to what the layout set there.
        for (std::uint32_t bits = layout.streamLocations; bits; bits &= bits - 1) {
            // The location is disabled first, then re-enabled only if a layout attribute uses it.
            const auto location = static_cast<std::uint32_t>(__builtin_ctz(bits));
            glDisableVertexArrayAttrib(vertexArray, location);
            for (const InputLayout::Attribute& a : layout.attributes()) {
                if (a.location == location) setUpAttribute(vertexArray, a);
            }
        }
        layout.streamLocations = 0;
        if (program.instanceStream) {
            for (const InstanceAttribute& a : program.instanceStream->attributes) {
                const bool isFloat = a.kind == AttributeKind::Float;
                // Float maps to GL_FLOAT, Int to GL_INT, and any other kind to GL_UNSIGNED_INT.
                const GLenum type = isFloat ? GL_FLOAT : a.kind == AttributeKind::Int ? GL_INT : GL_UNSIGNED_INT;
                setUpAttribute(vertexArray, {a.location, instanceStreamBinding, a.offset, a.components, type, false, !isFloat});
                // Records which locations the stream took, so the next program change can hand
                // them back.
                layout.streamLocations |= 1u << a.location;
            }
            // A divisor of 1 advances this binding once per instance, not once per vertex.
            glVertexArrayBindingDivisor(vertexArray, instanceStreamBinding, 1);
        }
        layout.streamsSetUpFor = wanted;
        // Clearing the cached buffer forces the comparison below to rebind after any setup change.
        layout.streamBuffer = {};
        ++stats_.vertexInputBinds;
    }
    // With no stream for this program, nothing is bound and the draw is not counted as an
    // instance-stream draw.
    if (!wanted) return;
    InputLayout::BoundBuffer& have = layout.streamBuffer;
    if (have.buffer != buffer.buffer || have.offset != buffer.offset || have.stride != buffer.stride) {
        glVertexArrayVertexBuffer(vertexArray, instanceStreamBinding, buffer.glName, buffer.offset,
                                  static_cast<GLsizei>(buffer.stride));
        have = buffer;
        ++stats_.vertexInputBinds;
    }
    ++stats_.instanceStreamDraws;
}

// Each of the three groups is applied only when its dirty bit is set and its cached serial, or a
// value set alongside it, differs. Unset state objects fall back to the defaults.
void DeviceContext::commitStates(std::uint32_t dirty) {
    const RasterizerState* rs = rasterizer_ ? rasterizer_.get() : defaultRasterizer_.get();
    if ((dirty & DirtyRasterizer) && gl_.rasterizer != rs->serial()) {
        const RasterizerDesc& d = rs->desc();
        glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL);
        if (d.cullMode == CullMode::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(d.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        // D3D's clockwise front faces, seen through the upper-left clip origin.
        glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
        if (d.depthBias != 0 || d.slopeScaledDepthBias != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            // The slope-scaled bias is passed as the factor and the constant depth bias as units;
            // the same offset also covers wireframe lines.
            glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
        }
        // Depth clipping on means clamping off, and the reverse.
        if (d.depthClipEnable) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
        if (d.scissorEnable) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
        // Cached for liftClearMasks and restoreClearMasks.
        gl_.scissorTest = d.scissorEnable;
        if (d.antialiasedLineEnable) glEnable(GL_LINE_SMOOTH); else glDisable(GL_LINE_SMOOTH);
        gl_.rasterizer = rs->serial();
        ++stats_.stateApplies;
    }
    const BlendState* bs = blend_ ? blend_.get() : defaultBlend_.get();
    // The blend factor and sample mask are compared here too, so changing either one reapplies the
    // whole blend group.
    if ((dirty & DirtyBlend) && (gl_.blend != bs->serial() || gl_.blendFactor != blendFactor_ || gl_.sampleMask != sampleMask_)) {
        const BlendDesc& d = bs->desc();
        if (d.alphaToCoverageEnable) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE); else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        for (GLuint i = 0; i < renderTargetSlots; ++i) {
            const RenderTargetBlendDesc& rt = d.renderTarget[i];
            if (rt.blendEnable) {
                glEnablei(GL_BLEND, i);
                glBlendFuncSeparatei(i, glBlendFactor(rt.srcBlend), glBlendFactor(rt.destBlend),
                                     glBlendFactor(rt.srcBlendAlpha), glBlendFactor(rt.destBlendAlpha));
                glBlendEquationSeparatei(i, glBlendEquation(rt.blendOp), glBlendEquation(rt.blendOpAlpha));
            } else {
                glDisablei(GL_BLEND, i);
            }
            std::uint32_t m = rt.renderTargetWriteMask;
            glColorMaski(i, m & colorWrite::Red, m & colorWrite::Green, m & colorWrite::Blue, m & colorWrite::Alpha);
            // Only target 0's mask is cached, because only target 0 is touched by the clear
            // helpers.
            if (i == 0) gl_.colourMask0 = m & 0xF;
        }
        glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
        // An all-ones mask masks nothing, so the test is turned off.
        if (sampleMask_ != 0xFFFFFFFF) {
            glEnable(GL_SAMPLE_MASK);
            glSampleMaski(0, sampleMask_);
        } else {
            glDisable(GL_SAMPLE_MASK);
        }
        gl_.blend = bs->serial();
        gl_.blendFactor = blendFactor_;
        gl_.sampleMask = sampleMask_;
        ++stats_.stateApplies;
    }
    const DepthStencilState* ds = depthStencil_ ? depthStencil_.get() : defaultDepthStencil_.get();
    // The stencil reference is set through glStencilFuncSeparate, so a new reference alone
    // reapplies the whole group.
    if ((dirty & DirtyDepthStencil) && (gl_.depthStencil != ds->serial() || gl_.stencilRef != stencilRef_)) {
        const DepthStencilDesc& d = ds->desc();
        if (d.depthEnable) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(glCompareFunc(d.depthFunc));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // The cached flag is false whenever the depth test is off, even if the descriptor's write
        // mask is All.
        gl_.depthWrite = d.depthEnable && d.depthWriteMask == DepthWriteMask::All;
        glDepthMask(gl_.depthWrite ? GL_TRUE : GL_FALSE);
        if (d.stencilEnable) {
            glEnable(GL_STENCIL_TEST);
            auto face = [&](GLenum glFace, const DepthStencilOpDesc& op) {
                glStencilFuncSeparate(glFace, glCompareFunc(op.stencilFunc), static_cast<GLint>(stencilRef_),
                                      d.stencilReadMask);
                glStencilOpSeparate(glFace, glStencilOp(op.stencilFailOp), glStencilOp(op.stencilDepthFailOp),
                                    glStencilOp(op.stencilPassOp));
            };
            face(GL_FRONT, d.frontFace);
            face(GL_BACK, d.backFace);
            glStencilMask(d.stencilWriteMask);
            // When stencil is disabled, both the GL write mask and this cache keep their previous
            // values.
            gl_.stencilWriteMask = d.stencilWriteMask;
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        gl_.depthStencil = ds->serial();
        gl_.stencilRef = stencilRef_;
        ++stats_.stateApplies;
    }
}

// Clears obey the scissor test and the write masks, so these are lifted before a clear.
// restoreClearMasks must follow with the same arguments, since both read only the gl_ cache.
void DeviceContext::liftClearMasks(bool colour, bool depth, bool stencil) {
    if (gl_.scissorTest) glDisable(GL_SCISSOR_TEST);
    if (colour && gl_.colourMask0 != 0xF) glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (depth && !gl_.depthWrite) glDepthMask(GL_TRUE);
    // Only the low eight bits are compared, so any mask whose low byte is 0xFF counts as full.
    if (stencil && (gl_.stencilWriteMask & 0xFF) != 0xFF) glStencilMask(0xFF);
}

void DeviceContext::restoreClearMasks(bool colour, bool depth, bool stencil) {
    if (gl_.scissorTest) glEnable(GL_SCISSOR_TEST);
    // For example, a cached mask of 0x3 was lifted to all four channels and is put back to red and
    // green only.
    if (colour && gl_.colourMask0 != 0xF) {
        const std::uint32_t m = gl_.colourMask0;
        glColorMaski(0, m & colorWrite::Red, m & colorWrite::Green, m & colorWrite::Blue, m & colorWrite::Alpha);
    }
    if (depth && !gl_.depthWrite) glDepthMask(GL_FALSE);
    if (stencil && (gl_.stencilWriteMask & 0xFF) != 0xFF) glStencilMask(gl_.stencilWriteMask);
}

}  // namespace tavro::gfx
