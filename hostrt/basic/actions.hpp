/*
 * Declares the statement nodes (Action subclasses with run) and two expression nodes, ArrayCount
 * and FunctionCall, which answer the eval methods. Each node owns its operand subtrees as ExprNode
 * or PlaceNode members. Nodes that can fail also keep the source line and the name as written, for
 * their RuntimeError text. Most bodies are in actions.cpp; the short ones here follow the same
 * rule of evaluating operands before touching a slot.
 */
#pragma once
// Statements that are not control flow: each runs as one operation.
#include <string>
#include <vector>

#include "nodes.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

// A store to a variable of the current frame: the fast path of loops and counters.
template <Type T>
class AssignLocal final : public Action {
  public:
    AssignLocal(std::size_t index, ExprNode value) : index(index), value(std::move(value)) {}
    void run(Machine& m) override {
        // The branch is chosen at compile time from T, so each instantiation does only its own
        // conversion.
        if constexpr (T == Type::String) {
            // The value is evaluated before m.local(index) is looked up, because evaluating it may
            // call a function that resizes the stack.
            std::string v = value->evalString(m);
            m.local(index).s = std::move(v);
        } else if constexpr (T == Type::Float) {
            // Float values are narrowed through float before they are stored, matching single
            // precision.
            const auto v = static_cast<float>(value->evalFloat(m));
            m.local(index).f = v;
        } else if constexpr (T == Type::Double) {
            const double v = value->evalFloat(m);
            m.local(index).f = v;
        } else {
            // Integer types are wrapped to T's width, as Increment does.
            const std::int64_t v = wrapInteger(T, value->evalInt(m));
            m.local(index).i = v;
        }
    }
    std::size_t index;
    ExprNode value;
};

class Assign final : public Action {
  public:
    Assign(PlaceNode place, ExprNode value) : place(std::move(place)), value(std::move(value)) {}
    void run(Machine& m) override {
        Slot temporary;
        // storeValue first converts the value to the place's type in a temporary; only then is the
        // target slot looked up, so a call inside the value cannot leave target dangling.
        storeValue(m, temporary, place->type, *value);
        Slot& target = place->slot(m);
        // Only the field that matches the place's type is copied, and a string is moved out of the
        // temporary.
        if (place->type == Type::String) target.s = std::move(temporary.s);
        else if (isFloatType(place->type)) target.f = temporary.f;
        else target.i = temporary.i;
    }
    PlaceNode place;
    ExprNode value;
};

class Evaluate final : public Action {
  public:
    explicit Evaluate(ExprNode value) : value(std::move(value)) {}
    // The result is thrown away, as for a call whose value is not used.
    void run(Machine& m) override { value->evalDiscard(m); }
    ExprNode value;
};

class Print final : public Action {
  public:
    Print(std::vector<ExprNode> values, bool newline) : values(std::move(values)), newline(newline) {}
    void run(Machine& m) override;
    std::vector<ExprNode> values;
    // When set, a '\n' is added after the last value.
    bool newline;
};

class Increment final : public Action {
  public:
    Increment(PlaceNode place, ExprNode amount, bool negative)
        : place(std::move(place)), amount(std::move(amount)), negative(negative) {}
    void run(Machine& m) override;
    PlaceNode place;
    ExprNode amount;
    // When true, the amount is subtracted instead of added.
    bool negative;
};

// Only Dim reads extents; Undim and Empty need the array to exist, and InsertAtBottom also needs
// it to be one-dimensional.
enum class ArrayOperation { Dim, Undim, Empty, InsertAtBottom };

class ArrayAction final : public Action {
  public:
    ArrayAction(ArrayOperation operation, std::size_t array, Type type, std::vector<ExprNode> extents, int line,
                std::string spelling)
        : operation(operation), array(array), type(type), extents(std::move(extents)), line(line),
          spelling(std::move(spelling)) {}
    void run(Machine& m) override;
    ArrayOperation operation;
    std::size_t array;
    Type type;
    std::vector<ExprNode> extents;
    // line and spelling are used only in RuntimeError messages.
    int line;
    std::string spelling;
};

// `array count(a())`: the highest index, -1 when empty.
class ArrayCount final : public Expr {
  public:
    ArrayCount(std::size_t array, int line, std::string spelling)
        : Expr(Type::Integer), array(array), line(line), spelling(std::move(spelling)) {}
    std::int64_t evalInt(Machine& m) override;
    std::size_t array;
    int line;
    std::string spelling;
};

class Wait final : public Action {
  public:
    explicit Wait(ExprNode milliseconds) : milliseconds(std::move(milliseconds)) {}
    void run(Machine& m) override;
    ExprNode milliseconds;
};

// `sync rate n`.
class SyncRate final : public Action {
  public:
    SyncRate(ExprNode rate, int line) : rate(std::move(rate)), line(line) {}
    void run(Machine& m) override;
    ExprNode rate;
    int line;
};

class Randomize final : public Action {
  public:
    explicit Randomize(ExprNode seed) : seed(std::move(seed)) {}
    // The seed is cut to its low 32 bits before it seeds m.random.
    void run(Machine& m) override { m.random.seed(static_cast<std::uint32_t>(seed->evalInt(m))); }
    ExprNode seed;
};

class Assert final : public Action {
  public:
    Assert(ExprNode condition, ExprNode message, int line)
        : condition(std::move(condition)), message(std::move(message)), line(line) {}
    void run(Machine& m) override;
    ExprNode condition;
    ExprNode message;
    int line;
};

// Stores a function's result in the machine's result slot.
class SetResult final : public Action {
  public:
    SetResult(Type type, ExprNode value) : type(type), value(std::move(value)) {}
    // storeValue converts the value to the function's result type; FunctionCall then reads it back
    // from m.result.
    void run(Machine& m) override { storeValue(m, m.result, type, *value); }
    Type type;
    ExprNode value;
};

class FunctionCall final : public Expr {
  public:
    FunctionCall(Function& function, std::vector<ExprNode> args, int line)
        : Expr(function.result), function(function), args(std::move(args)), line(line) {}
    std::int64_t evalInt(Machine& m) override {
        invoke(m);
        // A float result read as an integer is truncated, and an integer result read as a float is
        // widened.
        return isFloatType(type) ? truncateToInteger(m.result.f) : m.result.i;
    }
    double evalFloat(Machine& m) override {
        invoke(m);
        return isFloatType(type) ? m.result.f : static_cast<double>(m.result.i);
    }
    std::string evalString(Machine& m) override {
        invoke(m);
        // The string is moved out of m.result, which leaves m.result.s moved-from until the next
        // result is stored.
        return std::move(m.result.s);
    }
    void evalDiscard(Machine& m) override { invoke(m); }
    void invoke(Machine& m);
    // A reference, not owned: the Function must outlive this node.
    Function& function;
    std::vector<ExprNode> args;
    int line;
};

}  // namespace tavro::hostrt::basic
