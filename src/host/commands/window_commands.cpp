// The render window and display mode commands.
#include "host/commands/command_lists.hpp"

namespace tavro::host {

std::span<const CommandEntry> windowCommands() { return {}; }

}  // namespace tavro::host
