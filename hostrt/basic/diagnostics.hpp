#pragma once
// Errors a program can raise: before it runs (with a column) and while it runs.
#include <stdexcept>
#include <string>

namespace tavro::hostrt::basic {

// A fault found while reading the program: syntax, types, unknown names.
struct CompileError {
    int line = 0;
    int column = 0;
    std::string message;
};

// A fault while running: the program stops with `exitCode` after the message.
struct RuntimeError {
    int line = 0;
    std::string message;
    int exitCode = 1;
};

// Leaves the program normally (`end`, the frame limit) with the given code.
struct ProgramExit {
    int code = 0;
};

// Exit codes of `tavro run`.
constexpr int exitLoadError = 2;
constexpr int exitRuntimeError = 1;
constexpr int exitAssertFailed = 3;

}  // namespace tavro::hostrt::basic
