// The vertex layout and vertex commands.
#include "host/commands/command_lists.hpp"

namespace tavro::host {

std::span<const CommandEntry> vertexLayoutCommands() { return {}; }

}  // namespace tavro::host
