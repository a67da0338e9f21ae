#pragma once
// The commands that read and write a CPU vertex by value kind (byte to matrix), each in
// three forms: by semantic name, by semantic name and index, and by byte offset.
#include <span>

#include "host/command_table.hpp"

namespace tavro::host {

std::span<const CommandEntry> vertexAccessCommands();

}  // namespace tavro::host
