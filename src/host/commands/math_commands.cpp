// The vector and matrix commands.
#include "host/commands/command_lists.hpp"

namespace tavro::host {

std::span<const CommandEntry> mathCommands() { return {}; }

}  // namespace tavro::host
