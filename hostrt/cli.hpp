#pragma once
// Subcommands of the `tavro` host executable.
#include <string>
#include <vector>

namespace tavro::hostrt {

struct CliOptions {
    std::string pluginPath;
    bool headless = false;
};

int listCommands(const CliOptions& options);
int callCommand(const CliOptions& options, const std::vector<std::string>& words);
int runDemo(const CliOptions& options, const std::vector<std::string>& arguments);
int runProgram(const CliOptions& options, const std::vector<std::string>& arguments);

// Whether message boxes may be shown as real windows.
bool interactiveDisplay(const CliOptions& options);

}  // namespace tavro::hostrt
