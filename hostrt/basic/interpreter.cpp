#include "interpreter.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "command_index.hpp"
#include "compiler.hpp"
#include "diagnostics.hpp"
#include "lexer.hpp"
#include "machine.hpp"
#include "parser.hpp"

namespace tavro::hostrt::basic {

Interpreter::Interpreter(HostRuntime& runtime, std::string fileName, const std::string& source,
                         const std::vector<Command>* commands)
    : runtime_(runtime), fileName_(std::move(fileName)) {
    const CommandIndex index(commands ? *commands : runtime.commands());
    const AstProgram ast = parse(tokenize(source), index);
    program_ = compileProgram(ast);
}

Interpreter::~Interpreter() = default;

int Interpreter::run(const RunOptions& options) {
    Machine machine(runtime_, fileName_);
    const char stackMarker = 0;
    machine.stackBase = reinterpret_cast<std::uintptr_t>(&stackMarker);
    machine.stackBudget = programStackBudget();
    machine.limits.frames = options.frames;
    machine.globals.resize(program_->globalCount);
    machine.stack.resize(program_->mainFrameSize);
    machine.arrays.resize(program_->arrays.size());
    for (std::size_t i = 0; i < program_->arrays.size(); ++i) machine.arrays[i].type = program_->arrays[i].type;
    if (options.lines) {
        const Command* file = runtime_.find("REGISTER VORRIN SOURCE FILE", 2);
        machine.lineCommand = runtime_.find("REGISTER VORRIN LINE NUMBER", 2);
        if (file) runtime_.call(*file, {Value::ofDword(1), Value::ofString(fileName_)});
    }
    int code = 0;
    try {
        machine.run(program_->main);
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (const RuntimeError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s:%d: %s\n", fileName_.c_str(), e.line, e.message.c_str());
        return e.exitCode;
    }
    std::fflush(stdout);
    if (!options.screenshot.empty() && !runtime_.saveBackBuffer(options.screenshot)) {
        std::fprintf(stderr, "tavro: could not save %s\n", options.screenshot.c_str());
        return exitRuntimeError;
    }
    return code;
}

int runFile(HostRuntime& runtime, const std::string& path, const RunOptions& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tavro: cannot read %s\n", path.c_str());
        return exitLoadError;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::unique_ptr<Interpreter> interpreter;
    try {
        interpreter = std::make_unique<Interpreter>(runtime, path, text.str());
    } catch (const CompileError& e) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", path.c_str(), e.line, e.column, e.message.c_str());
        return exitLoadError;
    }
    return interpreter->run(options);
}

}  // namespace tavro::hostrt::basic
