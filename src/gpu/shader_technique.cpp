/*
 * Binds a technique's input layout, shaders, states, samplers and constant buffers to the
 * immediate context. Any bind whose serial id or handle already matches the process-wide
 * BoundPipeline cache is skipped. Shaders and input layouts compare by the GPU layer's serials;
 * states compare by their handles plus their dirty flags, which force a resolve and a rebind.
 * Techniques take ids from their own pool and rebuild the input layout from the vertex layout and
 * the vertex shader's bytecode whenever either changes. After apply, applyOneTexelShaders may swap
 * in cheaper default shaders, and then the opaque blend state, while keeping the cache accurate.
 */
#include "gpu/shader_technique.hpp"
#include "gpu/default_pipeline.hpp"

#include <cstring>
#include <string>

#include "core/engine_state.hpp"
#include "gpu/id_pool.hpp"
#include "core/fatal_error.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

IdPool& techniqueIds() {
    static auto& ids = *new IdPool("At most 65536 unique ShaderTechniques can exist at any one time!");
    return ids;
}

// Dereferences the engine's context directly, so every caller needs an initialised engine.
gfx::DeviceContext& context() { return *engineState().context; }

std::vector<gfx::InputElementDesc> gpuElements(const VertexLayout& layout) {
    std::vector<gfx::InputElementDesc> out;
    for (const InputElementDesc& e : layout.elements()) {
        gfx::InputElementDesc d;
        d.semanticName = e.semanticName;
        d.semanticIndex = e.semanticIndex;
        d.format = e.format;
        d.inputSlot = e.inputSlot;
        d.alignedByteOffset = e.alignedByteOffset;
        // Any classification other than PerInstanceData becomes per-vertex.
        d.inputSlotClass = e.inputSlotClass == InputClassification::PerInstanceData ? gfx::InputClassification::PerInstance
                                                                                     : gfx::InputClassification::PerVertex;
        d.instanceDataStepRate = e.instanceDataStepRate;
        out.push_back(std::move(d));
    }
    return out;
}

template <class S>
void bindShaderIfChanged(BoundPipeline& bound, std::size_t index, gfx::ShaderStage stage, const std::shared_ptr<S>& shader) {
    // A missing shader and one without a GPU object both count as 0, so two nulls in a row bind
    // nothing.
    const gfx::SerialId identity = shader && shader->gpuShader() ? shader->gpuShader()->serial() : 0;
    if (bound.shaders[index] == identity) return;
    context().setShader(stage, shader ? shader->gpuShader() : nullptr);
    bound.shaders[index] = identity;
    ++bound.binds;
}

}  // namespace

BoundPipeline& boundPipeline() {
    static auto& bound = *new BoundPipeline();
    return bound;
}

// Zeroes every id and counter. After something binds outside apply, this makes the next apply
// rebind everything instead of trusting stale ids.
void clearBoundPipeline() { boundPipeline() = BoundPipeline{}; }

void bindDepthStencilState(DepthStencilState& state) {
    BoundPipeline& bound = boundPipeline();
    // A dirty state is rebound even when the handle matches, because resolve makes a new platform
    // object for it.
    if (bound.depthStencilState == state.handle() && !state.dirty) return;
    context().setDepthStencilState(state.resolve(), 1);
    bound.depthStencilState = state.handle();
    ++bound.binds;
}

ShaderTechnique::ShaderTechnique(std::shared_ptr<VertexLayout> layout, std::shared_ptr<VertexShader> vertex,
                                 std::shared_ptr<PixelShader> pixel, std::shared_ptr<GeometryShader> geometry,
                                 std::shared_ptr<HullShader> hull, std::shared_ptr<DomainShader> domain)
    : id(techniqueIds().take()),
      vertexLayout(std::move(layout)),
      vertexShader(std::move(vertex)),
      pixelShader(std::move(pixel)),
      geometryShader(std::move(geometry)),
      hullShader(std::move(hull)),
      domainShader(std::move(domain)) {
    EngineState& e = engineState();
    // All twelve slots share the one default sampler. The default rasterizer state resolves to
    // null, which is the platform's own state.
    samplers.fill(defaultSamplerState());
    rasterizerState = defaultRasterizerState();
    blendState = defaultPipeline().defaultBlendState;
    depthStencilState = defaultPipeline().defaultDepthStencilState;
    if ((hullShader || domainShader) && !e.tavroMode()) {
        core::reportFatalError("Tesselator (hull / domain) shaders are only available in TAVRO mode!", 4);
    }
    createInputLayout();
}

ShaderTechnique::~ShaderTechnique() { techniqueIds().giveBack(id); }

// Reset first, so a technique lacking a layout, a vertex shader or a device ends with no input
// layout, which apply binds as serial 0.
void ShaderTechnique::createInputLayout() {
    inputLayout.reset();
    if (!vertexLayout || !vertexShader || !engineState().device) return;
    inputLayout = engineState().device->createInputLayout(gpuElements(*vertexLayout), *vertexShader->bytecode());
    if (!inputLayout) core::reportFatalError("Failed to create InputLayout for ShaderTechnique", 4);
}

void ShaderTechnique::setVertexShader(std::shared_ptr<VertexLayout> layout, std::shared_ptr<VertexShader> vertex) {
    vertexLayout = std::move(layout);
    vertexShader = std::move(vertex);
    createInputLayout();
}

void ShaderTechnique::addConstantBuffer(std::shared_ptr<ConstantBuffer> buffer) {
    if (constantBuffers.size() >= maxTechniqueConstantBuffers) {
        core::reportFatalError("A ShaderTechnique may have no more than 11 constant buffers, but you are trying to add a "
                               "twelfth.",
                               "Too many constant buffers!", 96);
    }
    constantBuffers.push_back(std::move(buffer));
}

// With 3 buffers: position 2 replaces constantBuffers[1], position 4 appends, and positions 5 and
// 0 are fatal.
void ShaderTechnique::setConstantBuffer(std::uint32_t position, std::shared_ptr<ConstantBuffer> buffer) {
    const std::size_t i = position == 0 ? static_cast<std::size_t>(-1) : position - 1;
    const std::size_t n = constantBuffers.size();
    if (position == 0 || i > n) {
        core::reportFatalError("Attempting to set constant buffer for slot " + std::to_string(static_cast<std::int64_t>(position) - 1) +
                                   ", but only " + std::to_string(n) +
                                   " slots exist. Use AddConstantBuffer() to add more slots instead.",
                               96);
    }
    // Appending goes through addConstantBuffer, so the eleven-buffer limit still holds.
    if (i == n) addConstantBuffer(std::move(buffer));
    else if (constantBuffers[i] != buffer) constantBuffers[i] = std::move(buffer);
}

void ShaderTechnique::apply(bool pixelStageOnly) {
    BoundPipeline& bound = boundPipeline();
    gfx::DeviceContext& ctx = context();

    // Constant buffers: uploaded when written, bound on every application.
    if (!constantBuffers.empty()) {
        // A fixed array of the largest size; the span covers only the buffers present, so slots
        // past them keep whatever was bound before.
        std::array<std::shared_ptr<gfx::Buffer>, maxTechniqueConstantBuffers> buffers;
        for (std::size_t i = 0; i < constantBuffers.size(); ++i) buffers[i] = constantBuffers[i]->getBuffer();
        std::span<const std::shared_ptr<gfx::Buffer>> list(buffers.data(), constantBuffers.size());
        if (!pixelStageOnly) {
            for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Geometry, gfx::ShaderStage::Hull,
                                           gfx::ShaderStage::Domain}) {
                // Start slot 1 puts constantBuffers[0] in b1 and [10] in b11, leaving b0
                // untouched.
                ctx.setConstantBuffers(stage, 1, list);
            }
        }
        // The pixel stage always gets the buffers, even when pixelStageOnly skips the other four
        // stages.
        ctx.setConstantBuffers(gfx::ShaderStage::Pixel, 1, list);
    }

    const gfx::SerialId layoutId = inputLayout ? inputLayout->serial() : 0;
    if (bound.inputLayout != layoutId) {
        ctx.setInputLayout(inputLayout);
        bound.inputLayout = layoutId;
        ++bound.binds;
    }

    // Indices 0..4 must match the vertex, pixel, geometry, hull, domain order of
    // BoundPipeline::shaders.
    bindShaderIfChanged(bound, 0, gfx::ShaderStage::Vertex, vertexShader);
    bindShaderIfChanged(bound, 1, gfx::ShaderStage::Pixel, pixelShader);
    bindShaderIfChanged(bound, 2, gfx::ShaderStage::Geometry, geometryShader);
    bindShaderIfChanged(bound, 3, gfx::ShaderStage::Hull, hullShader);
    bindShaderIfChanged(bound, 4, gfx::ShaderStage::Domain, domainShader);

    // Dirty forces a resolve and rebind even with the same handle; a null rasterizerState leaves
    // the currently bound one in place.
    if (rasterizerState && (bound.rasterizerState != rasterizerState->handle() || rasterizerState->dirty)) {
        ctx.setRasterizerState(rasterizerState->resolve());
        bound.rasterizerState = rasterizerState->handle();
        ++bound.binds;
    }

    // Blend factor and sample mask travel with the blend state, so a factor change alone also
    // forces the bind; the flag is cleared before binding.
    if (blendState && !(bound.blendState == blendState->handle() && !blendState->dirty && !blendState->factorChanged)) {
        blendState->factorChanged = false;
        ctx.setBlendState(blendState->resolve(), blendState->blendFactor, blendState->sampleMask);
        bound.blendState = blendState->handle();
        ++bound.binds;
    }

    if (depthStencilState) bindDepthStencilState(*depthStencilState);

    // Bound ids are updated slot by slot as they are compared. Any change rebinds all twelve slots
    // in one call per stage, counted as one bind.
    bool samplersChanged = false;
    for (std::size_t slot = 0; slot < techniqueSamplerSlots; ++slot) {
        SamplerState* s = samplers[slot].get();
        const std::uint32_t id = s ? s->handle() : 0;
        if (bound.samplers[slot] != id || (s && s->dirty)) {
            bound.samplers[slot] = id;
            samplersChanged = true;
        }
    }
    if (samplersChanged) {
        std::array<std::shared_ptr<gfx::SamplerState>, techniqueSamplerSlots> platformSamplers;
        for (std::size_t slot = 0; slot < techniqueSamplerSlots; ++slot) {
            // Empty slots stay null in the array.
            if (samplers[slot]) platformSamplers[slot] = samplers[slot]->resolve();
        }
        if (!pixelStageOnly) {
            for (gfx::ShaderStage stage : {gfx::ShaderStage::Vertex, gfx::ShaderStage::Hull, gfx::ShaderStage::Domain,
                                           gfx::ShaderStage::Geometry}) {
                ctx.setSamplers(stage, 0, platformSamplers);
            }
        }
        ctx.setSamplers(gfx::ShaderStage::Pixel, 0, platformSamplers);
        ++bound.binds;
    }
}

// Every check returns false before anything is bound, leaving the state as apply set it. The
// technique must use exactly the default vertex and pixel shaders with no geometry or hull stage,
// and both one-texel shaders must exist.
bool ShaderTechnique::applyOneTexelShaders() {
    const DefaultPipeline& defaults = defaultPipeline();
    if (vertexShader != defaults.defaultVertexShader || pixelShader != defaults.defaultPixelShader || geometryShader ||
        hullShader || !defaults.oneTexelVertexShader || !defaults.oneTexelPixelShader) {
        return false;
    }
    const gfx::DeviceContext& ctx = context();
    const std::shared_ptr<gfx::ShaderResourceView>& diffuse = ctx.shaderResource(gfx::ShaderStage::Pixel, 0);
    // The one-texel vertex shader reads the texel, so the vertex stage's t0 must be the very same
    // view.
    if (!diffuse || diffuse != ctx.shaderResource(gfx::ShaderStage::Vertex, 0)) return false;
    if (diffuse->kind() != gfx::ViewKind::Texture || !diffuse->texture()) return false;
    const gfx::Texture2D& texture = *diffuse->texture();
    // Only a single-slice, non-cube texture whose texels are all equal qualifies.
    if (!texture.sameTexelEverywhere() || texture.desc().arraySize != 1 || texture.isCube()) return false;
    // A border gives its own colour outside the image.
    const std::shared_ptr<gfx::SamplerState>& sampler = ctx.sampler(gfx::ShaderStage::Pixel, 0);
    if (sampler && (sampler->desc().addressU == gfx::TextureAddressMode::Border ||
                    sampler->desc().addressV == gfx::TextureAddressMode::Border)) {
        return false;
    }
    BoundPipeline& bound = boundPipeline();
    bindShaderIfChanged(bound, 0, gfx::ShaderStage::Vertex, defaults.oneTexelVertexShader);
    bindShaderIfChanged(bound, 1, gfx::ShaderStage::Pixel, defaults.oneTexelPixelShader);
    // Counted for tests whether or not the shaders were already bound.
    ++bound.oneTexelApplications;
    // Never reached with a null blendState, because blendsToItself returns false for it.
    if (blendsToItself(*diffuse)) {
        context().setBlendState(defaults.opaqueBlendState->resolve(), blendState->blendFactor, blendState->sampleMask);
        // Recording the opaque state's handle makes the next apply see a mismatch and restore the
        // technique's own blend state.
        bound.blendState = defaults.opaqueBlendState->handle();
        ++bound.binds;
    }
    return true;
}

bool ShaderTechnique::blendsToItself(const gfx::ShaderResourceView& texel) const {
    // The texel's alpha is exactly 1 where it is an 8-bit UNORM channel holding 255.
    const std::uint32_t format = texel.format();
    const bool eightBitRgba = format == gfx::dxgi::B8G8R8A8_UNorm || format == gfx::dxgi::B8G8R8A8_UNorm_SRGB ||
                              format == gfx::dxgi::R8G8B8A8_UNorm || format == gfx::dxgi::R8G8B8A8_UNorm_SRGB;
    // The texture's format must equal the view's. Byte 3 of the texel is alpha in all four
    // layouts, and 255 there is exactly 1.0.
    if (!eightBitRgba || texel.texture()->desc().format != format || texel.texture()->onlyTexel()[3] != 255) return false;
    // With source alpha 1 the default blend state gives source x 1 + destination x 0, which
    // is the source wherever the destination is a number in 0..1.
    const BlendState* opaque = defaultPipeline().opaqueBlendState.get();
    // UNORM colour targets keep the destination within 0..1.
    if (!blendState || !opaque || !context().colourTargetsAreUnorm()) return false;
    gfx::BlendDesc blending = opaque->desc;
    blending.renderTarget[0].blendEnable = 1;
    // Compares the whole description byte by byte. The technique's blend state must equal the
    // opaque one with blending switched on for target 0, so any other difference, such as in
    // another target or in alpha-to-coverage, fails.
    return std::memcmp(&blendState->desc, &blending, sizeof blending) == 0;
}

}  // namespace tavro
