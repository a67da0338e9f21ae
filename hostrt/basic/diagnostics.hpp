#pragma once
// Errors a program can raise: before it runs (with a column) and while it runs.
#include <stdexcept>
#include <string>
#include <vector>

namespace tavro::hostrt::basic {

// A fault found while reading the program: syntax, types, unknown names.
struct CompileError {
    CompileError() = default;
    CompileError(int line, int column, std::string message) : line(line), column(column), message(std::move(message)) {}

    int line = 0;
    int column = 0;
    std::string message;
    // The faults found after this one when a whole program is loaded, in the order of
    // their lines, and whether more were left unreported.
    std::vector<CompileError> further;
    bool truncated = false;
};

// A program is read to its end so that all its faults are reported at once, up to this
// many: the rest are likely to follow from the first ones.
constexpr std::size_t maxReportedFaults = 20;

// Collects the faults of a program while it is read.
class FaultList {
  public:
    // Thrown to stop reading the program: by add() when the list is full.
    struct Stop {};

    // Keeps `fault` unless it repeats one already kept. `following` marks a fault that an
    // earlier fault often causes (a closing word whose opening statement could not be
    // read): it is kept only when it is the first.
    void add(const CompileError& fault, bool following = false);
    bool empty() const { return faults_.empty(); }
    // Throws the first fault by line, carrying the others.
    [[noreturn]] void raise() const;

  private:
    std::vector<CompileError> faults_;
    bool truncated_ = false;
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
