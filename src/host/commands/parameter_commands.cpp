// The engine parameter and file path commands.
#include "engine/engine_parameters.hpp"
#include "core/file_paths.hpp"
#include "host/commands/command_lists.hpp"
#include "host/values.hpp"

namespace tavro::host {
namespace {

// Any nonzero value sets true. These functions sit in an anonymous namespace, so callers can reach
// them only through the table below.
void tavroSetBooleanParameter(std::uint32_t index, std::uint32_t value) {
    engineParameters().setBoolean(index, value != 0);
}
void tavroSetIntegerParameter(std::uint32_t index, std::int32_t value) { engineParameters().setInteger(index, value); }
void tavroSetFloatParameter(std::uint32_t index, float value) { engineParameters().setFloat(index, value); }

// The folder text is passed through textOrEmpty before it reaches the shared file path list, which
// every later file lookup consults.
void tavroRegisterFilePath(const char* folder) { filePaths().registerPath(textOrEmpty(folder)); }
void tavroUnregisterFilePath(const char* folder) { filePaths().unregisterPath(textOrEmpty(folder)); }
void tavroResetFilePaths() { filePaths().reset(); }

}  // namespace

std::span<const CommandEntry> parameterCommands() {
    // A static array of entries. The signature "0" marks the command that takes no arguments, and
    // "L" the signed integer.
    static const CommandEntry entries[] = {
        TAVRO_COMMAND("TAVRO SET BOOLEAN PARAMETER", "DD", tavroSetBooleanParameter),
        TAVRO_COMMAND("TAVRO SET INTEGER PARAMETER", "DL", tavroSetIntegerParameter),
        TAVRO_COMMAND("TAVRO SET FLOAT PARAMETER", "DF", tavroSetFloatParameter),
        TAVRO_COMMAND("TAVRO REGISTER FILE PATH", "S", tavroRegisterFilePath),
        TAVRO_COMMAND("TAVRO UNREGISTER FILE PATH", "S", tavroUnregisterFilePath),
        TAVRO_COMMAND("TAVRO RESET FILE PATHS", "0", tavroResetFilePaths),
    };
    return entries;
}

}  // namespace tavro::host
