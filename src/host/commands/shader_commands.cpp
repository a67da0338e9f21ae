// Shader commands: load, delete and test shaders of the five graphics stages; the default
// vertex and pixel shaders.
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shaders.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "core/fatal_error.hpp"
#include "core/registries.hpp"
#include "host/values.hpp"

namespace tavro::host {
namespace {

// All five load commands go through here. File and entry are passed through `textOrEmpty`, the
// shader is loaded for its stage type, and the handle from the stage's registry `add` is returned.
template <class ShaderType>
std::uint32_t loadAndRegister(Registry<ShaderType>& registry, const char* fileName, const char* entryPoint,
                              std::string_view profile) {
    return registry.add(loadShader<ShaderType>(textOrEmpty(fileName), textOrEmpty(entryPoint), profile));
}

// The profile of a two-argument load: shader model 5 in TAVRO mode, 4 otherwise.
std::string defaultProfile(const char* prefix) {
    // For example, `defaultProfile("vs")` gives "vs_5_0" in TAVRO mode and "vs_4_0" otherwise.
    return std::string(prefix) + (engine().tavroMode() ? "_5_0" : "_4_0");
}

}  // namespace

// The vertex, pixel and geometry loads take the profile as text. It is also passed through
// `textOrEmpty` before loading.
std::uint32_t tavroLoadVertexShader(const char* file, const char* entry, const char* profile) {
    return loadAndRegister(registries().vertexShaders, file, entry, textOrEmpty(profile));
}
std::uint32_t tavroLoadPixelShader(const char* file, const char* entry, const char* profile) {
    return loadAndRegister(registries().pixelShaders, file, entry, textOrEmpty(profile));
}
std::uint32_t tavroLoadGeometryShader(const char* file, const char* entry, const char* profile) {
    return loadAndRegister(registries().geometryShaders, file, entry, textOrEmpty(profile));
}
std::uint32_t tavroLoadHullShader(const char* file, const char* entry) {
    // Outside TAVRO mode the fatal error is reported before any file is loaded.
    if (!engine().tavroMode()) reportFatalError("Hull shaders are only available in TAVRO mode!", 95);
    // Hull and domain shaders have no profile argument; they always use the fixed model 5 profile.
    return loadAndRegister(registries().hullShaders, file, entry, "hs_5_0");
}
std::uint32_t tavroLoadDomainShader(const char* file, const char* entry) {
    // The same TAVRO mode check as for hull shaders, with the same error code.
    if (!engine().tavroMode()) reportFatalError("Domain shaders are only available in TAVRO mode!", 95);
    return loadAndRegister(registries().domainShaders, file, entry, "ds_5_0");
}

// Each delete passes its command name so that `deleteEntry` can report a bad handle.
void tavroDeleteVertexShader(std::uint32_t h) { core::deleteEntry(registries().vertexShaders, h, __func__); }
void tavroDeletePixelShader(std::uint32_t h) { core::deleteEntry(registries().pixelShaders, h, __func__); }
void tavroDeleteGeometryShader(std::uint32_t h) { core::deleteEntry(registries().geometryShaders, h, __func__); }
void tavroDeleteHullShader(std::uint32_t h) { core::deleteEntry(registries().hullShaders, h, __func__); }
void tavroDeleteDomainShader(std::uint32_t h) { core::deleteEntry(registries().domainShaders, h, __func__); }
// The existence tests turn the registry's `contains` result into 1 or 0 without resolving, so an
// unknown handle is not an error here.
std::int32_t tavroVertexShaderExists(std::uint32_t h) { return registries().vertexShaders.contains(h); }
std::int32_t tavroPixelShaderExists(std::uint32_t h) { return registries().pixelShaders.contains(h); }
std::int32_t tavroGeometryShaderExists(std::uint32_t h) { return registries().geometryShaders.contains(h); }
std::int32_t tavroHullShaderExists(std::uint32_t h) { return registries().hullShaders.contains(h); }
std::int32_t tavroDomainShaderExists(std::uint32_t h) { return registries().domainShaders.contains(h); }

std::uint32_t tavroGetDefaultVertexShader() {
    // `reRegistered` gives the default shader's handle, entering it into the registry first when
    // it is not there.
    return registries().vertexShaders.reRegistered(defaultPipeline().defaultVertexShader);
}
std::uint32_t tavroGetDefaultPixelShader() {
    // The same as the vertex case, for the default pixel shader.
    return registries().pixelShaders.reRegistered(defaultPipeline().defaultPixelShader);
}

// The three profile-taking loads get their default profile from a lambda that calls
// `defaultProfile` with the stage prefix. Hull and domain loads have no default entry.
std::span<const CommandEntry> shaderCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD VERTEX SHADER[", "DSSS", tavroLoadVertexShader, (3, 2),
                               [] { return defaultProfile("vs"); }),
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD PIXEL SHADER[", "DSSS", tavroLoadPixelShader, (3, 2),
                               [] { return defaultProfile("ps"); }),
        TAVRO_COMMAND_DEFAULTS("TAVRO LOAD GEOMETRY SHADER[", "DSSS", tavroLoadGeometryShader, (3, 2),
                               [] { return defaultProfile("gs"); }),
        TAVRO_COMMAND("TAVRO LOAD HULL SHADER[", "DSS", tavroLoadHullShader),
        TAVRO_COMMAND("TAVRO LOAD DOMAIN SHADER[", "DSS", tavroLoadDomainShader),
        TAVRO_COMMAND("TAVRO DELETE VERTEX SHADER", "D", tavroDeleteVertexShader),
        TAVRO_COMMAND("TAVRO DELETE PIXEL SHADER", "D", tavroDeletePixelShader),
        TAVRO_COMMAND("TAVRO DELETE GEOMETRY SHADER", "D", tavroDeleteGeometryShader),
        TAVRO_COMMAND("TAVRO DELETE HULL SHADER", "D", tavroDeleteHullShader),
        TAVRO_COMMAND("TAVRO DELETE DOMAIN SHADER", "D", tavroDeleteDomainShader),
        TAVRO_COMMAND("TAVRO VERTEX SHADER EXISTS[", "DD", tavroVertexShaderExists),
        TAVRO_COMMAND("TAVRO PIXEL SHADER EXISTS[", "DD", tavroPixelShaderExists),
        TAVRO_COMMAND("TAVRO GEOMETRY SHADER EXISTS[", "DD", tavroGeometryShaderExists),
        TAVRO_COMMAND("TAVRO HULL SHADER EXISTS[", "DD", tavroHullShaderExists),
        TAVRO_COMMAND("TAVRO DOMAIN SHADER EXISTS[", "DD", tavroDomainShaderExists),
        TAVRO_COMMAND("TAVRO GET DEFAULT VERTEX SHADER[", "D", tavroGetDefaultVertexShader),
        TAVRO_COMMAND("TAVRO GET DEFAULT PIXEL SHADER[", "D", tavroGetDefaultPixelShader));
    // The span refers to the static vector built on the first call.
    return entries;
}

}  // namespace tavro::host
