#pragma once
// The language's built-in functions (maths in degrees, text, timer, random numbers) and
// the formatting of values as text.
#include <string>
#include <vector>

#include "ast.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

// Null when `name` is not a built-in function; throws CompileError on wrong arguments.
ExprNode makeBuiltin(const std::string& name, std::vector<ExprNode>& args, Position at);
bool isBuiltinName(const std::string& name);

std::string formatInteger(Type type, std::int64_t v);
std::string formatFloat(Type type, double v);
std::string formatFloat(double v, int decimals);

}  // namespace tavro::hostrt::basic
