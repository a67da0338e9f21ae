#pragma once
// The compiled form of a program: typed expression trees evaluated in place, and flat
// lists of operations per code unit (main program, each function) with jumps for the
// control flow. Built once at load time; running it allocates only for text and arrays.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ast.hpp"

namespace tavro::hostrt::basic {

class Machine;

// One variable: integers of every width in `i`, floats in `f`, text in `s`.
struct Slot {
    std::int64_t i = 0;
    double f = 0;
    std::string s;
};

// Truncation toward zero, as the language converts floats to integers; saturates
// instead of the undefined behaviour of an out-of-range cast.
inline std::int64_t truncateToInteger(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Brings an integer result into the range of its type.
inline std::int64_t wrapInteger(Type t, std::int64_t v) {
    switch (t) {
        case Type::Integer: return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        case Type::Dword: return static_cast<std::uint32_t>(v);
        default: return v;
    }
}

class Expr {
  public:
    explicit Expr(Type type) : type(type) {}
    virtual ~Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    // Numeric nodes override the one of their own kind; the other converts.
    virtual std::int64_t evalInt(Machine& m) { return truncateToInteger(evalFloat(m)); }
    virtual double evalFloat(Machine& m) { return static_cast<double>(evalInt(m)); }
    virtual std::string evalString(Machine&) { return {}; }
    // For statements: runs the node and drops its value.
    virtual void evalDiscard(Machine& m) {
        if (type == Type::String) evalString(m);
        else if (isFloatType(type)) evalFloat(m);
        else evalInt(m);
    }
    virtual bool isConstant() const { return false; }

    const Type type;
};
using ExprNode = std::unique_ptr<Expr>;

// A place a value can be stored: a variable or an array element.
class Place {
  public:
    explicit Place(Type type) : type(type) {}
    virtual ~Place() = default;
    virtual Slot& slot(Machine& m) = 0;
    // The current value as an expression node reads it.
    virtual ExprNode reader() const = 0;
    const Type type;
};
using PlaceNode = std::unique_ptr<Place>;

// Stores `value` converted to `type` into `slot`.
void storeValue(Machine& m, Slot& slot, Type type, Expr& value);

class Action {
  public:
    virtual ~Action() = default;
    virtual void run(Machine& m) = 0;
};

// ForNext: the step and test of a counting loop in one operation (see IntegerForStep).
enum class OpCode : std::uint8_t { Run, Jump, JumpIfFalse, JumpIfTrue, Gosub, Return, Leave, End, ForNext };

struct Op {
    OpCode code = OpCode::Run;
    int line = 0;
    std::size_t target = 0;
    Expr* condition = nullptr;
    Action* action = nullptr;
};

struct Code {
    std::vector<Op> ops;
    std::vector<std::unique_ptr<Action>> actions;
    std::vector<ExprNode> conditions;
};

struct Function {
    std::string name;
    std::string spelling;
    std::vector<Type> parameters;
    Type result = Type::None;
    std::size_t frameSize = 0;
    Code code;
    bool compiled = false;
    bool compiling = false;
};

// A language array: elements 0..n in each dimension, stored flat.
struct ArrayValue {
    bool exists = false;
    Type type = Type::Integer;
    std::vector<std::size_t> extents;  // n + 1 per dimension
    std::vector<Slot> items;
};

struct ArrayInfo {
    std::string name;
    std::string spelling;
    Type type = Type::Integer;
    std::size_t index = 0;
};

}  // namespace tavro::hostrt::basic
