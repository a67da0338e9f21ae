// Compute shader commands: load, delete and test compute shaders, fill their slot tables
// with images, buffers, constant buffers and samplers, and dispatch them directly or with
// group counts from an indirect buffer.
#include "host/commands/compute_commands.hpp"

#include <string>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/compute_shader.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"
#include "image/image.hpp"

namespace tavro::host {
namespace {

using U = std::uint32_t;

// Resolves a compute shader handle to a reference; the setters below look the shader up before
// they check the resource handle.
ComputeShader& computeShader(U h, const char* fn) { return registries().computeShaders.resolve(h, fn); }

// A resource argument from 1 to 0xFFFF is no handle at all; 0 goes on to each command's
// own rule for "none".
void checkResource(U h, const char* fn) {
    if (h != 0) checkHandle(h, fn);
}

// This path has no null test of its own: after checkResource, whatever images.get returns goes
// straight to the shader slot.
std::shared_ptr<Image> image(U h, const char* fn) {
    checkResource(h, fn);
    return registries().images.get(h);
}

// The profile is cs_5_0 when the engine is in tavro mode and cs_4_0 otherwise; it serves as the
// table default for the profile.
std::string defaultProfile() { return engine().tavroMode() ? "cs_5_0" : "cs_4_0"; }

}  // namespace

U tavroLoadComputeShader(const char* file, const char* entry, const char* profile) {
    // Null file, entry or profile pointers pass through textOrEmpty before loadShader builds the
    // shader, and the result is registered under a new handle.
    return registries().computeShaders.add(
        loadShader<ComputeShader>(textOrEmpty(file), textOrEmpty(entry), textOrEmpty(profile)));
}

void tavroDeleteComputeShader(U h) { core::deleteEntry(registries().computeShaders, h, __func__); }
// Returns 1 or 0 and never resolves, so an unknown handle is not an error.
std::int32_t tavroComputeShaderExists(U h) { return registries().computeShaders.contains(h) ? 1 : 0; }

void tavroSetComputeShaderImage(U h, U slot, U img) {
    ComputeShader& shader = computeShader(h, __func__);
    shader.setImage(slot, image(img, __func__));
}

void tavroSetComputeShaderBuffer(U h, U slot, U buffer) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(buffer, __func__);
    // Buffer 0 yields no buffer, and findBuffer yields none for an unknown handle; both reach the
    // fatal error report below.
    std::shared_ptr<SRBuffer> found = buffer ? findBuffer(buffer) : nullptr;
    if (!found) reportFatalError("Invalid buffer reference provided to TAVRO SET COMPUTE SHADER BUFFER!", 98);
    shader.setBuffer(slot, std::move(found));
}

void tavroSetComputeShaderRWImage(U h, U slot, U img) {
    ComputeShader& shader = computeShader(h, __func__);
    shader.setRWImage(slot, image(img, __func__));
}

// A handle of no buffer leaves the slot as it is.
void tavroSetComputeShaderRWBuffer(U h, U slot, U buffer) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(buffer, __func__);
    if (std::shared_ptr<SRBuffer> found = buffer ? findBuffer(buffer) : nullptr) shader.setRWBuffer(slot, std::move(found));
}

void tavroSetComputeShaderAppendConsumeBuffer(U h, U slot, U buffer) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(buffer, __func__);
    // Buffer 0 clears the slot and returns before any type test.
    if (buffer == 0) return shader.setAppendConsumeBuffer(slot, nullptr);
    auto& structured = registries().structuredBuffers;
    // contains is checked before get, and a buffer that exists but was not created as
    // append/consume is reported just like a missing one.
    std::shared_ptr<StructuredBuffer> found = structured.contains(buffer) ? structured.get(buffer) : nullptr;
    if (!found || !found->isAppendConsume()) {
        reportFatalError("The buffer you supply to TAVRO SET COMPUTE SHADER APPEND CONSUME BUFFER must have been "
                         "created using TAVRO CREATE APPEND CONSUME BUFFER!\r\nUse TAVRO SET COMPUTE SHADER RWBUFFER "
                         "for other types of read/write buffers.",
                         "Wrong buffer type", 98);
    }
    shader.setAppendConsumeBuffer(slot, std::move(found));
}

void tavroSetComputeShaderConstantBuffer(U h, U slot, U buffer) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(buffer, __func__);
    // The constant buffer and sampler setters pass the registry's get result on directly after
    // checkResource.
    shader.setConstantBuffer(slot, registries().constantBuffers.get(buffer));
}

void tavroSetComputeShaderSamplerState(U h, U slot, U state) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(state, __func__);
    shader.setSamplerState(slot, registries().samplerStates.get(state));
}

void tavroDispatchComputeShader(U h, U x, U y, U z) {
    ComputeShader& shader = computeShader(h, __func__);
    // A z above 1 is reported only outside tavro mode; a z of 0 or 1 passes in either mode.
    if (z > 1 && !engine().tavroMode()) {
        reportFatalError("A Z-dimension for thread groups cannot be supplied to TAVRO DISPATCH in DX10 mode!\r\nUse "
                         "the three-argument version of the function instead.",
                         98);
    }
    // Any count of 0 becomes 1, so (x, y, z) = (0, 8, 0) dispatches 1 by 8 by 1 groups.
    shader.dispatch(x ? x : 1, y ? y : 1, z ? z : 1, __func__);
}

void tavroDispatchIndirectComputeShader(U h, U buffer, U byteOffset) {
    ComputeShader& shader = computeShader(h, __func__);
    checkResource(buffer, __func__);
    // The indirect buffer comes from the byte-address registry rather than findBuffer and is
    // dereferenced for dispatchIndirect.
    shader.dispatchIndirect(*registries().byteAddressBuffers.get(buffer), byteOffset, __func__);
}

std::span<const CommandEntry> computeCommands() {
    // The profile default is a lambda rather than a string fixed when this static table is built.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD COMPUTE SHADER[", "DSSS", tavroLoadComputeShader, (3, 2),
                               [] { return defaultProfile(); }),
        TAVRO_COMMAND("TAVRO DELETE COMPUTE SHADER", "D", tavroDeleteComputeShader),
        TAVRO_COMMAND("TAVRO COMPUTE SHADER EXISTS[", "DD", tavroComputeShaderExists),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER IMAGE", "DDD", tavroSetComputeShaderImage),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER BUFFER", "DDD", tavroSetComputeShaderBuffer),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER RWIMAGE", "DDD", tavroSetComputeShaderRWImage),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER RWBUFFER", "DDD", tavroSetComputeShaderRWBuffer),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER APPEND CONSUME BUFFER", "DDD", tavroSetComputeShaderAppendConsumeBuffer),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER CBUFFER", "DDD", tavroSetComputeShaderConstantBuffer),
        TAVRO_COMMAND("TAVRO SET COMPUTE SHADER SAMPLER", "DDD", tavroSetComputeShaderSamplerState),
        // The z of the shorter form is the only one DX10 mode takes.
        TAVRO_COMMAND_DEFAULTS("TAVRO DISPATCH COMPUTE SHADER", "DDDD", tavroDispatchComputeShader, (3, 4), 1u),
        TAVRO_COMMAND_DEFAULTS("TAVRO DISPATCH COMPUTE SHADER INDIRECT", "DDD", tavroDispatchIndirectComputeShader,
                               (2, 3), 0u));
    return entries;
}

}  // namespace tavro::host
