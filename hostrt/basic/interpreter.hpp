#pragma once
// A program of the host language, loaded once (tokenized, parsed, compiled against the
// plug-in's command table) and then run.
#include <memory>
#include <string>
#include <vector>

#include "frame_pacer.hpp"
#include "host_runtime.hpp"

namespace tavro::hostrt::basic {

struct RunOptions {
    bool lines = false;      // register the source file and each line before plug-in calls
    long frames = -1;        // end after this many syncs
    std::string screenshot;  // save the back buffer here when the program ends
    FrameClock* clock = nullptr;  // for `sync rate`; null: the steady clock
};

struct CompiledProgram;

class Interpreter {
  public:
    // Throws CompileError (see diagnostics.hpp) when the program has a fault. Command
    // names are looked up in `commands` when given (hosts with extra commands, tests),
    // else in the plug-in's table.
    Interpreter(HostRuntime& runtime, std::string fileName, const std::string& source,
                const std::vector<Command>* commands = nullptr);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs the program; returns its exit code after printing any runtime error as
    // "file:line: message" on standard error.
    int run(const RunOptions& options);

  private:
    HostRuntime& runtime_;
    std::string fileName_;
    std::unique_ptr<CompiledProgram> program_;
};

struct CompileError;

// The faults of a program that cannot be loaded, one a line: "PREFIXline:column: message".
std::string describeFaults(const std::string& prefix, const CompileError& first);

// Reads a program file: only a regular file, and no more than its size. Returns false
// after printing why the file cannot be read.
bool readProgramFile(const std::string& path, std::string& text);

// Compiles and runs a program read from `path`; load faults are printed as
// "file:line:column: message" (exit 2).
int runSource(HostRuntime& runtime, const std::string& path, const std::string& source, const RunOptions& options);

}  // namespace tavro::hostrt::basic
