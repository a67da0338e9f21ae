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

// What a value given to a command is, as far as choosing among overloads goes.
enum class ValueKind { Number, Text, Array, Nothing };

// The overloads of a command that take `count` values (and return one, when `asValue`).
// Throws CompileError when there is none.
std::vector<const Command*> overloadsTaking(const std::vector<const Command*>& overloads, std::size_t count,
                                            bool asValue, Position at);

// Among overloads taking as many values as `kinds` has, the first whose parameters all
// fit: text for a string parameter, a number for the numeric ones, an array for a host
// array. Throws CompileError naming the command and its forms when none fits.
const Command* overloadForKinds(const std::vector<const Command*>& candidates, const std::vector<ValueKind>& kinds,
                                Position at);

// Builds the call node of `command`. `asValue`: the call is used in an expression.
// Throws CompileError when a value does not fit its parameter.
ExprNode makeCommandCall(const Command& command, std::vector<CommandArgument> arguments, Position at);

// Type of a value the command returns, as the language sees it.
Type languageType(ValueType t);

}  // namespace tavro::hostrt::basic
