#include "platform/debug_output.hpp"

#include <cstdio>

namespace tavro::platform {
namespace {
std::vector<std::string>& lines() {
    static auto& list = *new std::vector<std::string>();  // outlives static destruction
    return list;
}
}  // namespace

void debugOutput(std::string_view text) {
    lines().emplace_back(text);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

const std::vector<std::string>& debugOutputLines() { return lines(); }
void clearDebugOutputLines() { lines().clear(); }

}  // namespace tavro::platform
