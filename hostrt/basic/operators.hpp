#pragma once
// Operator nodes. Integer arithmetic wraps at the width of its type; integer division
// and mod by zero stop the program naming the line.
#include <string>

#include "ast.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

// Throw CompileError when the operand types do not fit the operator.
ExprNode makeBinary(const std::string& op, ExprNode left, ExprNode right, Position at);
ExprNode makeUnary(const std::string& op, ExprNode operand, Position at);

// The type arithmetic on two numeric types gives.
Type arithmeticType(Type a, Type b);

}  // namespace tavro::hostrt::basic
