// Loading models: TAVRO LOAD OBJECT.
#include <string>

#include "core/file_paths.hpp"
#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"
#include "scene/model_import.hpp"
#include "scene/object.hpp"

namespace tavro::host {

std::uint32_t tavroLoadObject(const char* name, std::uint32_t layout) {
    // Checked first, so a missing device stops the command before any registry or file work.
    requireDevice(__func__);
    const std::string fileName = textOrEmpty(name);
    // A layout of 0 picks the default pipeline's vertex layout. Any other value must resolve in
    // the vertex layout registry, and `__func__` names this command in that lookup.
    auto vertexLayout = layout ? core::registries().vertexLayouts.resolveShared(layout, __func__)
                               : defaultPipeline().defaultVertexLayout;
    // The importer gets the name as written and also as resolved through the registered file
    // paths, along with the engine's default image. The new object is registered, and its handle
    // is returned.
    return core::registries().objects.add(
        importModel(fileName, resolvedFilePath(fileName), vertexLayout, engine().defaultImage));
}

std::span<const CommandEntry> modelCommands() {
    // This one entry takes either 1 or 2 arguments; when the layout is left out it is 0, which
    // selects the default layout.
    static const std::vector<CommandEntry> entries =
        commandList(TAVRO_COMMAND_DEFAULTS("TAVRO LOAD OBJECT[", "DSD", tavroLoadObject, (1, 2), 0u));
    return entries;
}

}  // namespace tavro::host
