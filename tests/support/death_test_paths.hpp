#pragma once
// Paths in death-test patterns.
#include <unistd.h>

#include <string>
#include <string_view>

namespace tavro::testing {

// A path as a death-test pattern: the child re-runs the test under its own process id, so
// the id in a scratch path is matched as any number.
inline std::string pathPattern(const std::string& path) {
    const std::string pid = std::to_string(::getpid());
    std::string pattern;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, pid.size(), pid) == 0) {
            pattern += "[0-9]+";
            i += pid.size() - 1;
            continue;
        }
        if (std::string_view(".()[]\\^$*+?{}|").find(path[i]) != std::string_view::npos) pattern += '\\';
        pattern += path[i];
    }
    return pattern;
}

}  // namespace tavro::testing
