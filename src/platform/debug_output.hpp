#pragma once
// Lines the engine writes for a debugger: kept for tests, printed only on request.
#include <string>
#include <vector>

namespace tavro::platform {

void debugOutput(const std::string& line);
void setDebugOutputPrinted(bool printed);
const std::vector<std::string>& debugOutputLines();
void clearDebugOutput();

}  // namespace tavro::platform
