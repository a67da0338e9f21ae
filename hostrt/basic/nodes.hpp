/*
 * Defines the leaf expression nodes a compiled program evaluates: constants, reads of global or
 * local variable slots, and reads of array elements. It also defines the matching Place types,
 * which hand out a writable Slot for stores. Each node answers through evalInt, evalFloat or
 * evalString, and converts between the slot's integer and float fields as it reads. Variable nodes
 * are templated on Global, so the choice between Machine::globals and the current frame's locals
 * is fixed when the node is built. Element nodes keep their index expressions and go through
 * arrayElement on every access.
 */
#pragma once
// Basic expression nodes: constants, variables, array elements, conversions.
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "machine.hpp"
#include "program.hpp"

namespace tavro::hostrt::basic {

class IntConstant final : public Expr {
  public:
    IntConstant(Type t, std::int64_t v) : Expr(t), value(v) {}
    // An integer constant answers both as an integer and as a double, so float arithmetic can use
    // it without a conversion node.
    std::int64_t evalInt(Machine&) override { return value; }
    double evalFloat(Machine&) override { return static_cast<double>(value); }
    bool isConstant() const override { return true; }
    std::int64_t value;
};

class FloatConstant final : public Expr {
  public:
    FloatConstant(Type t, double v) : Expr(t), value(v) {}
    double evalFloat(Machine&) override { return value; }
    bool isConstant() const override { return true; }
    double value;
};

class StringConstant final : public Expr {
  public:
    explicit StringConstant(std::string v) : Expr(Type::String), value(std::move(v)) {}
    std::string evalString(Machine&) override { return value; }
    bool isConstant() const override { return true; }
    std::string value;
};

// Variable reads, specialised by where the slot lives.
template <bool Global>
class VariableRead final : public Expr {
  public:
    VariableRead(Type t, std::size_t index) : Expr(t), index(index) {}
    // Locals are addressed relative to Machine::frameBase, so the same node reads the variable of
    // whichever call is current.
    Slot& slot(Machine& m) const { return Global ? m.globals[index] : m.local(index); }
    std::int64_t evalInt(Machine& m) override {
        Slot& s = slot(m);
        // Float-typed variables keep their value in f, and truncateToInteger turns it into an
        // integer; every other numeric type uses i.
        return isFloatType(type) ? truncateToInteger(s.f) : s.i;
    }
    double evalFloat(Machine& m) override {
        Slot& s = slot(m);
        return isFloatType(type) ? s.f : static_cast<double>(s.i);
    }
    std::string evalString(Machine& m) override { return slot(m).s; }
    std::size_t index;
};

template <bool Global>
class VariablePlace final : public Place {
  public:
    VariablePlace(Type t, std::size_t index) : Place(t), index(index) {}
    Slot& slot(Machine& m) override { return Global ? m.globals[index] : m.local(index); }
    // Gives a new read node for the same slot, which a for loop uses to read back its counter.
    // ElementPlace returns null here instead.
    ExprNode reader() const override { return std::make_unique<VariableRead<Global>>(type, index); }
    std::size_t index;
};

// Finds an element, checking that the array exists and every index is in range.
Slot& arrayElement(Machine& m, std::size_t array, const std::vector<ExprNode>& indices, int line,
                   const std::string& spelling);

class ElementRead final : public Expr {
  public:
    ElementRead(Type t, std::size_t array, std::vector<ExprNode> indices, int line, std::string spelling)
        : Expr(t), array(array), indices(std::move(indices)), line(line), spelling(std::move(spelling)) {}
    std::int64_t evalInt(Machine& m) override {
        // Each read evaluates the index expressions again and repeats every bounds check.
        Slot& s = arrayElement(m, array, indices, line, spelling);
        return isFloatType(type) ? truncateToInteger(s.f) : s.i;
    }
    double evalFloat(Machine& m) override {
        Slot& s = arrayElement(m, array, indices, line, spelling);
        return isFloatType(type) ? s.f : static_cast<double>(s.i);
    }
    std::string evalString(Machine& m) override { return arrayElement(m, array, indices, line, spelling).s; }
    std::size_t array;
    std::vector<ExprNode> indices;
    // line and spelling are used only in the RuntimeError messages of arrayElement.
    int line;
    std::string spelling;
};

// An element as a place. Its indices are evaluated once per store.
class ElementPlace final : public Place {
  public:
    ElementPlace(Type t, std::size_t array, std::vector<ExprNode> indices, int line, std::string spelling)
        : Place(t), array(array), indices(std::move(indices)), line(line), spelling(std::move(spelling)) {}
    // Every call evaluates the indices again, which is why a store should take the slot only once.
    Slot& slot(Machine& m) override { return arrayElement(m, array, indices, line, spelling); }
    ExprNode reader() const override { return nullptr; }  // loops only count in variables
    std::size_t array;
    std::vector<ExprNode> indices;
    int line;
    std::string spelling;
};

// Integer-valued truth of a condition (float conditions compare with zero).
ExprNode truthOf(ExprNode value);

}  // namespace tavro::hostrt::basic
