#pragma once
// Runs compiled code: variables, the call stack, arrays, gosub returns, and what the
// run options ask of the plug-in calls (line registration, the frame limit).
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host_runtime.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

struct RunLimits {
    long frames = -1;  // end after this many syncs; negative: no limit
};

class Machine {
  public:
    Machine(HostRuntime& runtime, std::string fileName) : runtime(runtime), fileName(std::move(fileName)) {}

    // Runs one code unit to its Leave operation (or the program's end).
    void run(const Code& code);

    Slot& local(std::size_t index) { return stack[frameBase + index]; }
    ArrayValue& array(std::size_t index) { return arrays[index]; }

    // Called after every sync the program makes; ends the program at the frame limit.
    void countSync();

    // Milliseconds since the program started (the language's timer()).
    std::int64_t elapsedMilliseconds() const;

    HostRuntime& runtime;
    std::string fileName;
    std::vector<Slot> globals;
    std::vector<Slot> stack;
    std::size_t frameBase = 0;
    std::vector<ArrayValue> arrays;
    std::vector<std::size_t> gosubReturns;
    Slot result;  // the last function result
    int depth = 0;
    RunLimits limits;
    long syncs = 0;
    const Command* lineCommand = nullptr;  // REGISTER VORRIN LINE NUMBER, with --lines
    std::mt19937 random{12345};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Deepest nesting of function calls before the program is stopped.
constexpr int maxCallDepth = 20000;

}  // namespace tavro::hostrt::basic
