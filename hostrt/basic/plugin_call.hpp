#pragma once
// Calls of plug-in commands from a program: arguments are converted into pre-laid-out
// argument slots and the command is called through its prepared libffi description, as
// the host runtime does (float results from their bits, string results with the call
// site's previous string, arrays in the host layout).
#include <string>
#include <vector>

#include "ast.hpp"
#include "host_runtime.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

struct CommandArgument {
    ExprNode value;            // null for an array argument
    std::size_t array = 0;     // the program's array, for H and H*
    std::string arraySpelling;
};

// Builds the call node. `asValue`: the call is used in an expression.
// Throws CompileError when no overload takes `arguments.size()` values or a value does not fit.
ExprNode makeCommandCall(const std::vector<const Command*>& overloads, std::vector<CommandArgument> arguments,
                         bool asValue, Position at);

// The overload of a command taking `count` values, with the error text when there is none.
const Command* chooseOverload(const std::vector<const Command*>& overloads, std::size_t count, bool asValue,
                              Position at);

// Type of a value the command returns, as the language sees it.
Type languageType(ValueType t);

}  // namespace tavro::hostrt::basic
