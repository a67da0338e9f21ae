// The commit step's fixed-function part: vertex input, rasterizer, blend and depth-stencil
// states, each applied only when the bound object differs from what GL last received.
#include <epoxy/gl.h>

#include "platform/gfx/context.hpp"
#include "platform/gfx/gl_translate.hpp"

namespace tavro::gfx {

void DeviceContext::commitVertexInput() {
    InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    if (gl_.vertexArray != layout.serial()) {
        glBindVertexArray(layout.vertexArray());
        gl_.vertexArray = layout.serial();
        ++stats_.vertexInputBinds;
    }
    for (std::uint32_t bits = layout.usedSlots(); bits; bits &= bits - 1) {
        auto slot = static_cast<std::size_t>(__builtin_ctz(bits));
        const Buffer* buffer = vertexBuffers_[slot].get();
        const InputLayout::BoundBuffer wanted =
            buffer ? InputLayout::BoundBuffer{buffer->storage().id, buffer->storage().glName,
                                              static_cast<std::uint32_t>(buffer->storage().offset + vertexOffsets_[slot]),
                                              vertexStrides_[slot]}
                   : InputLayout::BoundBuffer{zeroVertexBufferId_, zeroVertexBuffer_, 0, 0};
        InputLayout::BoundBuffer& have = layout.boundBuffers[slot];
        if (have.buffer != wanted.buffer || have.offset != wanted.offset || have.stride != wanted.stride) {
            glVertexArrayVertexBuffer(layout.vertexArray(), static_cast<GLuint>(slot), wanted.glName, wanted.offset,
                                      static_cast<GLsizei>(wanted.stride));
            have = wanted;
            ++stats_.vertexInputBinds;
        }
    }
    // A renamed index buffer's offset goes into each draw's index pointer.
    SerialId index = indexBuffer_ ? indexBuffer_->storage().id : 0;
    if (layout.boundIndexBuffer != index) {
        glVertexArrayElementBuffer(layout.vertexArray(), indexBuffer_ ? indexBuffer_->storage().glName : 0);
        layout.boundIndexBuffer = index;
        ++stats_.vertexInputBinds;
    }
}

// ---- instance streams (instance_streams.hpp) ----

bool DeviceContext::instanceStreamSource(const InstanceStream& stream, const BufferStorage*& storage,
                                         std::uint64_t& offset, std::uint64_t& size) {
    const ProgramBinding asStorage{BindingKind::StorageBuffer, ShaderStage::Vertex, noSampler, stream.slot, 0, false,
                                   nullptr, 0, 0};
    const StageState& vertex = stages_[stageIndex(ShaderStage::Vertex)];
    const std::shared_ptr<Buffer>* buffer = nullptr;
    storageSource(asStorage, vertex, vertex, buffer, offset, size);
    storage = buffer && *buffer ? &(*buffer)->storage() : nullptr;
    return storage != nullptr;
}

bool DeviceContext::instanceStreamsServe(const LinkedProgram& program, const DrawnInstances& instances) {
    // The attributes count instances from the draw's first; the shader's index does not. And
    // reads past the view are zeros in a structured buffer, the next bytes in an attribute.
    if (!instances.known || instances.start != 0) return false;
    const InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    if (layout.usedSlots() & (1u << instanceStreamBinding)) return false;
    for (const InstanceStream& stream : program.instanceStreams) {
        const BufferStorage* storage = nullptr;
        std::uint64_t offset = 0, size = 0;
        if (!instanceStreamSource(stream, storage, offset, size)) return false;
        if (std::uint64_t(instances.count) * stream.stride > size) return false;
        if (storage->offset + offset > 0xFFFFFFFFu) return false;
    }
    return true;
}

const LinkedProgram* DeviceContext::programWithoutStreams(const LinkedProgram& program) {
    if (!program.withoutStreams) {
        StageSet set{};
        for (std::size_t i = 0; i < graphicsStageCount; ++i) set[i] = stages_[i].shader.get();
        program.withoutStreams = linkProgram(set, false);
    }
    const LinkedProgram* fallback = program.withoutStreams.get();
    if (!fallback->linked) {
        ++stats_.skippedDraws;
        lastProgramError_ = fallback->log;
        return nullptr;
    }
    return fallback;
}

void DeviceContext::commitInstanceStreams(const LinkedProgram& program) {
    InputLayout& layout = inputLayout_ ? *inputLayout_ : *emptyLayout_;
    const SerialId wanted = program.instanceStreams.empty() ? 0 : program.serial;
    const GLuint vertexArray = layout.vertexArray();
    if (layout.streamsSetUpFor != wanted) {
        // Locations the last program's stream took go back to what the layout set there.
        for (std::uint32_t bits = layout.streamLocations; bits; bits &= bits - 1) {
            const auto location = static_cast<std::uint32_t>(__builtin_ctz(bits));
            glDisableVertexArrayAttrib(vertexArray, location);
            for (const InputLayout::Attribute& a : layout.attributes()) {
                if (a.location == location) setUpAttribute(vertexArray, a);
            }
        }
        layout.streamLocations = 0;
        for (const InstanceStream& stream : program.instanceStreams) {
            for (const InstanceAttribute& a : stream.attributes) {
                glEnableVertexArrayAttrib(vertexArray, a.location);
                if (a.kind == AttributeKind::Float) {
                    glVertexArrayAttribFormat(vertexArray, a.location, a.components, GL_FLOAT, GL_FALSE, a.offset);
                } else {
                    glVertexArrayAttribIFormat(vertexArray, a.location, a.components,
                                               a.kind == AttributeKind::Int ? GL_INT : GL_UNSIGNED_INT, a.offset);
                }
                glVertexArrayAttribBinding(vertexArray, a.location, instanceStreamBinding);
                layout.streamLocations |= 1u << a.location;
            }
        }
        if (wanted) glVertexArrayBindingDivisor(vertexArray, instanceStreamBinding, 1);
        layout.streamsSetUpFor = wanted;
        layout.streamBuffer = {};
        ++stats_.vertexInputBinds;
    }
    if (!wanted) return;
    // One stream per program: the generator makes no more.
    const InstanceStream& stream = program.instanceStreams.front();
    const BufferStorage* storage = nullptr;
    std::uint64_t offset = 0, size = 0;
    instanceStreamSource(stream, storage, offset, size);
    const InputLayout::BoundBuffer source{storage->id, storage->glName,
                                          static_cast<std::uint32_t>(storage->offset + offset), stream.stride};
    InputLayout::BoundBuffer& have = layout.streamBuffer;
    if (have.buffer != source.buffer || have.offset != source.offset || have.stride != source.stride) {
        glVertexArrayVertexBuffer(vertexArray, instanceStreamBinding, source.glName, source.offset,
                                  static_cast<GLsizei>(source.stride));
        have = source;
        ++stats_.vertexInputBinds;
    }
    ++stats_.instanceStreamDraws;
}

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
            glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
        }
        if (d.depthClipEnable) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
        if (d.scissorEnable) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
        gl_.scissorTest = d.scissorEnable;
        if (d.antialiasedLineEnable) glEnable(GL_LINE_SMOOTH); else glDisable(GL_LINE_SMOOTH);
        gl_.rasterizer = rs->serial();
        ++stats_.stateApplies;
    }
    const BlendState* bs = blend_ ? blend_.get() : defaultBlend_.get();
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
            if (i == 0) gl_.colourMask0 = m & 0xF;
        }
        glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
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
    if ((dirty & DirtyDepthStencil) && (gl_.depthStencil != ds->serial() || gl_.stencilRef != stencilRef_)) {
        const DepthStencilDesc& d = ds->desc();
        if (d.depthEnable) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(glCompareFunc(d.depthFunc));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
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
            gl_.stencilWriteMask = d.stencilWriteMask;
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        gl_.depthStencil = ds->serial();
        gl_.stencilRef = stencilRef_;
        ++stats_.stateApplies;
    }
}

void DeviceContext::liftClearMasks(bool colour, bool depth, bool stencil) {
    if (gl_.scissorTest) glDisable(GL_SCISSOR_TEST);
    if (colour && gl_.colourMask0 != 0xF) glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (depth && !gl_.depthWrite) glDepthMask(GL_TRUE);
    if (stencil && (gl_.stencilWriteMask & 0xFF) != 0xFF) glStencilMask(0xFF);
}

void DeviceContext::restoreClearMasks(bool colour, bool depth, bool stencil) {
    if (gl_.scissorTest) glEnable(GL_SCISSOR_TEST);
    if (colour && gl_.colourMask0 != 0xF) {
        const std::uint32_t m = gl_.colourMask0;
        glColorMaski(0, m & colorWrite::Red, m & colorWrite::Green, m & colorWrite::Blue, m & colorWrite::Alpha);
    }
    if (depth && !gl_.depthWrite) glDepthMask(GL_FALSE);
    if (stencil && (gl_.stencilWriteMask & 0xFF) != 0xFF) glStencilMask(gl_.stencilWriteMask);
}

}  // namespace tavro::gfx
