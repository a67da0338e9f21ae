// The engine parameter and file path commands.
#include "host/commands/command_lists.hpp"

namespace tavro::host {

std::span<const CommandEntry> parameterCommands() { return {}; }

}  // namespace tavro::host
