#pragma once
// Helpers for the interpreter tests: programs run in this process against the plug-in
// plus a few test commands, and the `tavro` executable run as a child process.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "basic/interpreter.hpp"
#include "host_runtime.hpp"

namespace tavro::hostrt::basic::testing {

struct Outcome {
    int exitCode = 0;
    std::string out;
    std::string err;
};

// The plug-in, loaded once for the whole test program.
HostRuntime& sharedRuntime();

// The plug-in's commands followed by the test commands (TEST TEXT, TEST FILL, ...).
const std::vector<Command>& testCommands();

// Compiles and runs `source`; a load fault gives exit code 2 and "line:column: message".
Outcome runSource(const std::string& source, const RunOptions& options = {});

// Only loads `source`: "" when it has no fault, else "line:column: message".
std::string loadSource(const std::string& source);

// Runs `tavro ARGS...` and captures its exit code and output.
Outcome runTavro(const std::vector<std::string>& arguments);

// Writes `source` to a new file in a temporary folder and returns its path.
std::string writeProgram(const std::string& name, const std::string& source);

// The text on one line, with its line ends written as \n (names of test cases).
std::string escaped(const std::string& text);

// Runs `work` on a thread of its own whose stack is filled with a pattern first, and
// returns how many bytes of that stack it used (the deepest point it reached).
std::size_t stackUsedBy(const std::function<void()>& work);

// Number of strings the test command TEST TEXT has handed out and not seen released.
long liveTestStrings();

}  // namespace tavro::hostrt::basic::testing
