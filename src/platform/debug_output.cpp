#include "platform/debug_output.hpp"

#include <cstdio>

namespace tavro::platform {
namespace {
bool printed = false;
std::vector<std::string>& lines() {
    static auto& list = *new std::vector<std::string>();  // outlives static destruction
    return list;
}
}  // namespace

void debugOutput(const std::string& line) {
    // Bounded so a program that logs every frame cannot grow memory without end.
    if (lines().size() >= 4096) lines().erase(lines().begin(), lines().begin() + 2048);
    lines().push_back(line);
    if (printed) std::fprintf(stderr, "%s\n", line.c_str());
}
void setDebugOutputPrinted(bool value) { printed = value; }
const std::vector<std::string>& debugOutputLines() { return lines(); }
void clearDebugOutput() { lines().clear(); }

}  // namespace tavro::platform
