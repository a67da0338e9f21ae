#pragma once
// Each subsystem's commands, in the order their ids are given out. A new subsystem adds
// its list here and in command_table.cpp.
#include <span>

#include "host/command_table.hpp"

namespace tavro::host {

std::span<const CommandEntry> coreCommands();    // host bridge: registration, about boxes
std::span<const CommandEntry> engineCommands();  // start, frame loop and timing

}  // namespace tavro::host
