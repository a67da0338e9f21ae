// Shader technique commands: create, change and read techniques.
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/fatal_error.hpp"
#include "core/registries.hpp"

namespace tavro::host {
namespace {

// Resolves a technique handle to the registry's object. Most commands here call it first, so the
// target technique is checked before any shader or state handle.
ShaderTechnique& technique(std::uint32_t h, const char* fn) { return registries().shaderTechniques.resolve(h, fn); }

// A handle of 0 stays null where null is allowed; otherwise the registry decides, with the
// engine's own objects accepted beside it.
template <class T>
std::shared_ptr<T> optional(Registry<T>& registry, std::uint32_t handle, const std::shared_ptr<T>& engineOwn,
                            const char* fn) {
    // 0 short-circuits to null before any lookup, so 0 never reaches the registry.
    if (handle == 0) return nullptr;
    // Checked before the registry, so the engine's own object is returned directly when its handle
    // matches, without a registry lookup.
    if (engineOwn && handle == engineOwn->handle()) return engineOwn;
    return registry.resolveShared(handle, fn);
}

std::shared_ptr<VertexLayout> layoutOf(std::uint32_t handle, const char* fn) {
    if (handle == 0) return nullptr;
    // Same rule as optional, with the engine's default vertex layout as the one object accepted
    // beside the registry.
    if (defaultPipeline().defaultVertexLayout && handle == defaultPipeline().defaultVertexLayout->handle()) return defaultPipeline().defaultVertexLayout;
    return registries().vertexLayouts.resolveShared(handle, fn);
}

std::uint32_t create(std::uint32_t layout, std::uint32_t vs, std::uint32_t ps, std::uint32_t gs, std::uint32_t hs,
                     std::uint32_t ds, const char* fn) {
    Registries& r = registries();
    // Hull and domain are resolved first, so their pairing can be checked before the technique is
    // built.
    auto hull = optional(r.hullShaders, hs, {}, fn);
    auto domain = optional(r.domainShaders, ds, {}, fn);
    // Exactly one of the two being null is rejected. Hull 5 with domain 0 reports fatal error 94,
    // while both 0 or both set pass.
    if ((hull == nullptr) != (domain == nullptr)) {
        reportFatalError("Both a hull and a domain shader must either be provided to TAVRO CREATE SHADER TECHNIQUE, or "
                         "both must be omitted / null!",
                         94);
    }
    // Only the vertex and pixel stages accept the engine's default shaders. The geometry, hull and
    // domain stages pass an empty engine object, so for them only the registry is searched.
    auto t = std::make_shared<ShaderTechnique>(layoutOf(layout, fn), optional(r.vertexShaders, vs, defaultPipeline().defaultVertexShader, fn),
                                               optional(r.pixelShaders, ps, defaultPipeline().defaultPixelShader, fn),
                                               optional(r.geometryShaders, gs, {}, fn), hull, domain);
    // The registry takes the new technique and returns its handle.
    return r.shaderTechniques.add(std::move(t));
}

}  // namespace

std::uint32_t tavroCreateShaderTechnique(std::uint32_t layout, std::uint32_t vs, std::uint32_t ps, std::uint32_t gs,
                                         std::uint32_t hs, std::uint32_t ds) {
    // Passing this function's __func__ makes every lookup inside create report the exported
    // command's name.
    return create(layout, vs, ps, gs, hs, ds, __func__);
}
void tavroDeleteShaderTechnique(std::uint32_t h) { core::deleteEntry(registries().shaderTechniques, h, __func__); }
std::int32_t tavroShaderTechniqueExists(std::uint32_t h) { return registries().shaderTechniques.contains(h); }

void tavroSetVertexShader(std::uint32_t h, std::uint32_t layout, std::uint32_t vs) {
    ShaderTechnique& t = technique(h, __func__);
    // Layout and vertex shader are resolved and handed over in one call, so both change together.
    t.setVertexShader(layoutOf(layout, __func__),
                      optional(registries().vertexShaders, vs, defaultPipeline().defaultVertexShader, __func__));
}
void tavroSetPixelShader(std::uint32_t h, std::uint32_t ps) {
    ShaderTechnique& t = technique(h, __func__);
    // A handle of 0 clears the pixel shader to null; the engine's default pixel shader handle is
    // also accepted.
    t.pixelShader = optional(registries().pixelShaders, ps, defaultPipeline().defaultPixelShader, __func__);
}
void tavroSetGeometryShader(std::uint32_t h, std::uint32_t gs) {
    ShaderTechnique& t = technique(h, __func__);
    t.geometryShader = optional(registries().geometryShaders, gs, {}, __func__);
}
void tavroSetTessellationShaders(std::uint32_t h, std::uint32_t hs, std::uint32_t ds) {
    // The mode check comes before the technique is resolved, so outside that mode the call fails
    // with code 4 whatever the handles are.
    if (!engine().tavroMode()) reportFatalError("Hull shaders are only available in TAVRO mode!", 4);
    ShaderTechnique& t = technique(h, __func__);
    // Each handle is resolved on its own here, and 0 gives null for that stage.
    t.hullShader = optional(registries().hullShaders, hs, {}, __func__);
    t.domainShader = optional(registries().domainShaders, ds, {}, __func__);
}
void tavroSetRasterizerState(std::uint32_t h, std::uint32_t state) {
    ShaderTechnique& t = technique(h, __func__);
    // There is no 0-to-null shortcut here: every state handle, 0 included, goes to resolveShared.
    t.rasterizerState = registries().renderStates.resolveShared(state, __func__);
}
void tavroSetBlendState(std::uint32_t h, std::uint32_t state) {
    ShaderTechnique& t = technique(h, __func__);
    t.blendState = registries().blendStates.resolveShared(state, __func__);
}
void tavroSetDepthStencilState(std::uint32_t h, std::uint32_t state) {
    ShaderTechnique& t = technique(h, __func__);
    t.depthStencilState = registries().depthStencilStates.resolveShared(state, __func__);
}
void tavroSetSamplerState(std::uint32_t h, std::uint32_t slot, std::uint32_t state) {
    ShaderTechnique& t = technique(h, __func__);
    auto sampler = registries().samplerStates.resolveShared(state, __func__);
    // The sampler is resolved before the slot is checked, so a bad handle is reported even for a
    // slot past techniqueSamplerSlots. Apart from that, such a slot is ignored.
    if (slot < techniqueSamplerSlots) t.samplers[slot] = std::move(sampler);
}
void tavroAddConstantBuffer(std::uint32_t h, std::uint32_t buffer) {
    ShaderTechnique& t = technique(h, __func__);
    // The buffer is appended through the technique's addConstantBuffer; setConstantBuffer below
    // places one at a given position.
    t.addConstantBuffer(registries().constantBuffers.resolveShared(buffer, __func__));
}
void tavroSetConstantBuffer(std::uint32_t h, std::uint32_t position, std::uint32_t buffer) {
    ShaderTechnique& t = technique(h, __func__);
    t.setConstantBuffer(position, registries().constantBuffers.resolveShared(buffer, __func__));
}


std::uint32_t tavroGetVertexLayout(std::uint32_t h) {
    // The technique's current object is passed to reRegistered, and its result is the handle given
    // back to the host.
    return registries().vertexLayouts.reRegistered(technique(h, __func__).vertexLayout);
}
std::uint32_t tavroGetRasterizerState(std::uint32_t h) {
    return registries().renderStates.reRegistered(technique(h, __func__).rasterizerState);
}
std::uint32_t tavroGetBlendState(std::uint32_t h) {
    return registries().blendStates.reRegistered(technique(h, __func__).blendState);
}
std::uint32_t tavroGetSamplerState(std::uint32_t h, std::uint32_t slot) {
    ShaderTechnique& t = technique(h, __func__);
    // A slot past techniqueSamplerSlots returns 0 instead of reading the array.
    return slot < techniqueSamplerSlots ? registries().samplerStates.reRegistered(t.samplers[slot]) : 0;
}

std::span<const CommandEntry> techniqueCommands() {
    // Built once, on the first call. ADD CBUFFER and ADD CONSTANT BUFFER are two names for the
    // same function.
    static const std::vector<CommandEntry> entries = commandList(
        // Stages left out stay empty.
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE SHADER TECHNIQUE[", "DDDDDDD", tavroCreateShaderTechnique, (6, 4, 3), 0u,
                               0u, 0u),
        TAVRO_COMMAND("TAVRO DELETE SHADER TECHNIQUE", "D", tavroDeleteShaderTechnique),
        TAVRO_COMMAND("TAVRO SHADER TECHNIQUE EXISTS[", "DD", tavroShaderTechniqueExists),
        TAVRO_COMMAND("TAVRO SET VERTEX SHADER", "DDD", tavroSetVertexShader),
        TAVRO_COMMAND("TAVRO SET PIXEL SHADER", "DD", tavroSetPixelShader),
        TAVRO_COMMAND("TAVRO SET GEOMETRY SHADER", "DD", tavroSetGeometryShader),
        TAVRO_COMMAND("TAVRO SET TESSELLATION SHADERS", "DDD", tavroSetTessellationShaders),
        TAVRO_COMMAND("TAVRO SET RASTERIZER STATE", "DD", tavroSetRasterizerState),
        TAVRO_COMMAND("TAVRO SET BLEND STATE", "DD", tavroSetBlendState),
        TAVRO_COMMAND("TAVRO SET DEPTH STENCIL STATE", "DD", tavroSetDepthStencilState),
        TAVRO_COMMAND("TAVRO SET SAMPLER STATE", "DDD", tavroSetSamplerState),
        TAVRO_COMMAND("TAVRO ADD CBUFFER", "DD", tavroAddConstantBuffer),
        TAVRO_COMMAND("TAVRO ADD CONSTANT BUFFER", "DD", tavroAddConstantBuffer),
        TAVRO_COMMAND("TAVRO SET CONSTANT BUFFER", "DDD", tavroSetConstantBuffer),
        TAVRO_COMMAND("TAVRO GET VERTEX LAYOUT[", "DD", tavroGetVertexLayout),
        TAVRO_COMMAND("TAVRO GET RASTERIZER STATE[", "DD", tavroGetRasterizerState),
        TAVRO_COMMAND("TAVRO GET BLEND STATE[", "DD", tavroGetBlendState),
        TAVRO_COMMAND("TAVRO GET SAMPLER STATE[", "DDD", tavroGetSamplerState));
    // Returns a span over the static vector, which lives for the rest of the program.
    return entries;
}

}  // namespace tavro::host
