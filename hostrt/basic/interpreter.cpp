/*
 * Loads a program once by tokenizing, parsing against a command index and compiling it, then runs
 * the compiled code on a fresh Machine. Load faults are reported with line and column and give
 * exit code 2. Runtime faults are reported with their line and give the error's own exit code.
 * Program files are read from disk only when they are regular files within a size limit.
 */
#include "interpreter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "command_index.hpp"
#include "compiler.hpp"
#include "diagnostics.hpp"
#include "lexer.hpp"
#include "machine.hpp"
#include "parser.hpp"

namespace tavro::hostrt::basic {
namespace {

// Far beyond any program written by hand; refused instead of read into memory.
constexpr std::uint64_t maxProgramFileBytes = 64ull << 20;

}  // namespace

Interpreter::Interpreter(HostRuntime& runtime, std::string fileName, const std::string& source,
                         const std::vector<Command>* commands)
    : runtime_(runtime), fileName_(std::move(fileName)) {
    // The command list passed in takes the place of the runtime's table. Any CompileError from the
    // lexer, parser or compiler leaves the constructor, so no Interpreter exists for a faulty
    // program.
    const CommandIndex index(commands ? *commands : runtime.commands());
    const AstProgram ast = parse(tokenize(source), index);
    program_ = compileProgram(ast);
}

Interpreter::~Interpreter() = default;

int Interpreter::run(const RunOptions& options) {
    // Each run builds its own Machine, so globals, stack and arrays start afresh every time.
    Machine machine(runtime_, fileName_, options.clock);
    const char stackMarker = 0;
    // The address of a local here stands for the top of the stack as the run begins; it is
    // recorded with the budget from programStackBudget.
    machine.stackBase = reinterpret_cast<std::uintptr_t>(&stackMarker);
    machine.stackBudget = programStackBudget();
    machine.limits.frames = options.frames;
    // Sizes come from the compiler: one slot per global, the main program's frame, and one entry
    // per array, which gets only its element type here.
    machine.globals.resize(program_->globalCount);
    machine.stack.resize(program_->mainFrameSize);
    machine.arrays.resize(program_->arrays.size());
    for (std::size_t i = 0; i < program_->arrays.size(); ++i) machine.arrays[i].type = program_->arrays[i].type;
    // With line registration on, the source file is registered once under id 1. A runtime without
    // either command simply skips that part: no file call is made, and lineCommand stays null.
    if (options.lines) {
        const Command* file = runtime_.find("REGISTER VORRIN SOURCE FILE", 2);
        machine.lineCommand = runtime_.find("REGISTER VORRIN LINE NUMBER", 2);
        if (file) runtime_.call(*file, {Value::ofDword(1), Value::ofString(fileName_)});
    }
    int code = 0;
    try {
        machine.run(program_->main);
    } catch (const ProgramExit& e) {
        // An end statement or the frame limit ends the program normally: its code becomes the
        // result, and the screenshot is still taken.
        code = e.code;
    } catch (const RuntimeError& e) {
        // Flushing the program's own output first keeps it ahead of the error message on a shared
        // terminal. No screenshot is taken after a runtime error.
        std::fflush(stdout);
        std::fprintf(stderr, "%s:%d: %s\n", fileName_.c_str(), e.line, e.message.c_str());
        return e.exitCode;
    }
    std::fflush(stdout);
    // A screenshot that cannot be saved turns any normal exit into exit code 1, whatever code the
    // program ended with.
    if (!options.screenshot.empty() && !runtime_.saveBackBuffer(options.screenshot)) {
        std::fprintf(stderr, "tavro: could not save %s\n", options.screenshot.c_str());
        return exitRuntimeError;
    }
    return code;
}

std::string describeFaults(const std::string& prefix, const CompileError& first) {
    std::string text;
    auto line = [&](const CompileError& e) {
        text += prefix + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message + "\n";
    };
    line(first);
    for (const CompileError& e : first.further) line(e);
    if (first.truncated) {
        // The note follows the prefix directly, as in "game.tv: stopped after 20 faults".
        text += prefix + " stopped after " + std::to_string(maxReportedFaults) + " faults; the rest are not shown\n";
    }
    return text;
}

bool readProgramFile(const std::string& path, std::string& text) {
    // Non-blocking, so that a FIFO does not wait for a writer in open(); fstat then refuses
    // it, and anything else that is not a regular file (a directory, /dev/zero).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "tavro: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "tavro: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "tavro: cannot run %s: it is a directory\n", path.c_str());
    } else if (!S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "tavro: cannot run %s: it is not a regular file\n", path.c_str());
    } else if (static_cast<std::uint64_t>(info.st_size) > maxProgramFileBytes) {
        std::fprintf(stderr, "tavro: cannot run %s: larger than %llu MB\n", path.c_str(),
                     static_cast<unsigned long long>(maxProgramFileBytes >> 20));
    } else {
        // At most the size the file had when opened: a file that keeps growing is not
        // followed.
        text.assign(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        ok = true;
        // Reads in a loop because read may return fewer bytes than asked. EINTR retries; 0 means
        // the file shrank since fstat, and text is cut to what arrived.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                std::fprintf(stderr, "tavro: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
                ok = false;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return ok;
}

// The only CompileError caught here is the one from loading. It is printed with every fault it
// carries, and exitLoadError is returned; run() then handles runtime faults.
int runSource(HostRuntime& runtime, const std::string& path, const std::string& source, const RunOptions& options) {
    std::unique_ptr<Interpreter> interpreter;
    try {
        interpreter = std::make_unique<Interpreter>(runtime, path, source);
    } catch (const CompileError& e) {
        std::fputs(describeFaults(path + ":", e).c_str(), stderr);
        return exitLoadError;
    }
    return interpreter->run(options);
}

}  // namespace tavro::hostrt::basic
