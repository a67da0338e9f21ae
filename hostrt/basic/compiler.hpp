#pragma once
// Turns the parsed program into its compiled form: resolves names (variables, arrays,
// functions, built-ins, plug-in commands), checks types and lays out the operations.
#include <memory>
#include <string>
#include <vector>

#include "ast.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

struct CompiledProgram {
    Code main;
    std::size_t mainFrameSize = 0;
    std::size_t globalCount = 0;
    std::vector<ArrayInfo> arrays;
    std::vector<std::unique_ptr<Function>> functions;
};

// Throws CompileError at the first fault.
std::unique_ptr<CompiledProgram> compileProgram(const AstProgram& program);

}  // namespace tavro::hostrt::basic
