#pragma once
// Text for a debugger's output window: written to standard error, where no debugger
// listens, and recorded so tests can read it.
#include <string>
#include <string_view>
#include <vector>

namespace tavro::platform {

void debugOutput(std::string_view text);

const std::vector<std::string>& debugOutputLines();
void clearDebugOutputLines();

}  // namespace tavro::platform
