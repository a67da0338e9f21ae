/*
 * Turns parsed operators into typed expression nodes and gives those nodes their run-time
 * behaviour. makeBinary and makeUnary check the operand types and choose a result type with
 * arithmeticType. They then build a node templated on both the operation and the result type, so
 * evaluation does no type dispatch. Integer operations are done in 64-bit unsigned arithmetic and
 * then narrowed with wrapInteger. Float results are rounded through single precision when the type
 * is Float. Comparisons and logical operators produce an Integer 0 or 1.
 */
#include "operators.hpp"

#include <cmath>

#include "diagnostics.hpp"
#include "nodes.hpp"

namespace tavro::hostrt::basic {
namespace {

using U = std::uint64_t;
using I = std::int64_t;

// Going through uint64 makes overflow wrap instead of being undefined: 9223372036854775807 plus 1
// gives -9223372036854775808.
struct Add { static I apply(I a, I b) { return static_cast<I>(static_cast<U>(a) + static_cast<U>(b)); } };
struct Sub { static I apply(I a, I b) { return static_cast<I>(static_cast<U>(a) - static_cast<U>(b)); } };
struct Mul { static I apply(I a, I b) { return static_cast<I>(static_cast<U>(a) * static_cast<U>(b)); } };
struct BitAnd { static I apply(I a, I b) { return a & b; } };
struct BitOr { static I apply(I a, I b) { return a | b; } };
struct BitXor { static I apply(I a, I b) { return a ^ b; } };
// A shift count below 0 or above 63 gives 0 rather than an undefined shift. The right shift works
// on the unsigned value, so it fills with zeros even for negative numbers.
struct Shl { static I apply(I a, I b) { return b < 0 || b > 63 ? 0 : static_cast<I>(static_cast<U>(a) << b); } };
struct Shr { static I apply(I a, I b) { return b < 0 || b > 63 ? 0 : static_cast<I>(static_cast<U>(a) >> b); } };
struct Pow {
    static I apply(I base, I exponent) {
        // With a negative exponent, only a base of 1 or -1 keeps a nonzero result; -1 alternates
        // by parity, so (-1)^-3 is -1 and 2^-1 is 0.
        if (exponent < 0) return base == 1 ? 1 : base == -1 ? (exponent % 2 ? -1 : 1) : 0;
        U result = 1, b = static_cast<U>(base);
        // Square-and-multiply over the exponent's bits. For 3^5: e=5 multiplies the result by 3, b
        // becomes 9, e=2 skips, b becomes 81, and e=1 multiplies to 243. Products wrap modulo 2^64
        // before wrapInteger narrows them.
        for (U e = static_cast<U>(exponent); e; e >>= 1) {
            if (e & 1) result *= b;
            b *= b;
        }
        return static_cast<I>(result);
    }
};

template <class Op, Type T>
class IntBinary final : public Expr {
  public:
    IntBinary(ExprNode l, ExprNode r) : Expr(T), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        // The left operand is evaluated into a local first, so it always runs before the right
        // one, whatever order the compiler gives to call arguments.
        I a = left->evalInt(m);
        return wrapInteger(T, Op::apply(a, right->evalInt(m)));
    }
    ExprNode left, right;
};

template <Type T>
class IntDivide final : public Expr {
  public:
    IntDivide(ExprNode l, ExprNode r, bool modulo, int line)
        : Expr(T), left(std::move(l)), right(std::move(r)), modulo(modulo), line(line) {}
    std::int64_t evalInt(Machine& m) override {
        I a = left->evalInt(m);
        I b = right->evalInt(m);
        // A zero divisor stops the program with a RuntimeError that names the source line.
        if (b == 0) throw RuntimeError{line, "division by zero"};
        // A divisor of -1 is handled apart because the most negative Int64 divided by -1
        // overflows. Negating through Sub wraps instead, and the remainder is 0.
        if (b == -1) return wrapInteger(T, modulo ? 0 : Sub::apply(0, a));
        // T is a template constant, so only Dword nodes take this branch. They divide the 64-bit
        // values as unsigned, and the result is not passed through wrapInteger.
        if (T == Type::Dword) {
            U ua = static_cast<U>(a), ub = static_cast<U>(b);
            return static_cast<I>(modulo ? ua % ub : ua / ub);
        }
        // Signed division truncates toward zero: -7 / 2 is -3, and -7 mod 2 is -1.
        return wrapInteger(T, modulo ? a % b : a / b);
    }
    ExprNode left, right;
    bool modulo;
    int line;
};

template <Type T>
double roundTo(double v) {
    // Float results live in doubles but are rounded to single precision after each operation;
    // Double results are left as they are.
    return T == Type::Float ? static_cast<double>(static_cast<float>(v)) : v;
}

enum class FloatOp { Add, Sub, Mul, Div, Mod, Pow };

template <FloatOp Op, Type T>
class FloatBinary final : public Expr {
  public:
    FloatBinary(ExprNode l, ExprNode r) : Expr(T), left(std::move(l)), right(std::move(r)) {}
    double evalFloat(Machine& m) override {
        double a = left->evalFloat(m);
        double b = right->evalFloat(m);
        switch (Op) {
            case FloatOp::Add: return roundTo<T>(a + b);
            case FloatOp::Sub: return roundTo<T>(a - b);
            case FloatOp::Mul: return roundTo<T>(a * b);
            // No zero check is made here, unlike IntDivide, so division and fmod by zero give the
            // floating-point result rather than stopping the program.
            case FloatOp::Div: return roundTo<T>(a / b);
            case FloatOp::Mod: return roundTo<T>(std::fmod(a, b));
            case FloatOp::Pow: return roundTo<T>(std::pow(a, b));
        }
        // Unreachable, because the switch covers every FloatOp.
        return 0;
    }
    ExprNode left, right;
};

enum class Compare { Eq, Ne, Lt, Gt, Le, Ge };

template <Compare C, class V>
bool compare(const V& a, const V& b) {
    switch (C) {
        case Compare::Eq: return a == b;
        case Compare::Ne: return a != b;
        case Compare::Lt: return a < b;
        case Compare::Gt: return a > b;
        case Compare::Le: return a <= b;
        case Compare::Ge: return a >= b;
    }
    return false;
}

template <Compare C>
class IntCompare final : public Expr {
  public:
    IntCompare(ExprNode l, ExprNode r) : Expr(Type::Integer), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        I a = left->evalInt(m);
        // Compares the full 64-bit signed values of both sides.
        return compare<C>(a, right->evalInt(m)) ? 1 : 0;
    }
    ExprNode left, right;
};

// Equality of a dword with an integer compares the 32-bit patterns, so a handle kept in
// an integer variable equals the same handle returned by a command.
template <Compare C>
class PatternCompare final : public Expr {
  public:
    PatternCompare(ExprNode l, ExprNode r) : Expr(Type::Integer), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        // Both sides are cut to their low 32 bits, so an integer -1 equals a dword 4294967295.
        const auto a = static_cast<std::uint32_t>(left->evalInt(m));
        return compare<C>(a, static_cast<std::uint32_t>(right->evalInt(m))) ? 1 : 0;
    }
    ExprNode left, right;
};

template <Compare C>
class FloatCompare final : public Expr {
  public:
    FloatCompare(ExprNode l, ExprNode r) : Expr(Type::Integer), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        double a = left->evalFloat(m);
        return compare<C>(a, right->evalFloat(m)) ? 1 : 0;
    }
    ExprNode left, right;
};

template <Compare C>
class StringCompare final : public Expr {
  public:
    StringCompare(ExprNode l, ExprNode r) : Expr(Type::Integer), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        std::string a = left->evalString(m);
        // std::string compares character by character, so ordering is case-sensitive.
        return compare<C>(a, right->evalString(m)) ? 1 : 0;
    }
    ExprNode left, right;
};

class Concat final : public Expr {
  public:
    Concat(ExprNode l, ExprNode r) : Expr(Type::String), left(std::move(l)), right(std::move(r)) {}
    std::string evalString(Machine& m) override {
        std::string a = left->evalString(m);
        a += right->evalString(m);
        return a;
    }
    ExprNode left, right;
};

enum class Logic { And, Or, Xor };

template <Logic L>
class Logical final : public Expr {
  public:
    Logical(ExprNode l, ExprNode r) : Expr(Type::Integer), left(std::move(l)), right(std::move(r)) {}
    std::int64_t evalInt(Machine& m) override {
        // Both operands are always evaluated, with no short-circuit, so the right side's calls run
        // even when the left side already decides the result.
        bool a = left->evalInt(m) != 0;
        bool b = right->evalInt(m) != 0;
        return (L == Logic::And ? (a && b) : L == Logic::Or ? (a || b) : (a != b)) ? 1 : 0;
    }
    ExprNode left, right;
};

class Not final : public Expr {
  public:
    explicit Not(ExprNode v) : Expr(Type::Integer), value(std::move(v)) {}
    // Gives 1 only for a zero operand; makeUnary has already turned float operands into truth
    // values.
    std::int64_t evalInt(Machine& m) override { return value->evalInt(m) == 0 ? 1 : 0; }
    ExprNode value;
};

template <Type T>
class IntNegate final : public Expr {
  public:
    explicit IntNegate(ExprNode v) : Expr(T), value(std::move(v)) {}
    // Negation is 0 minus the value through Sub, so negating the most negative value wraps back to
    // itself before it is narrowed.
    std::int64_t evalInt(Machine& m) override { return wrapInteger(T, Sub::apply(0, value->evalInt(m))); }
    ExprNode value;
};

template <Type T>
class BitNot final : public Expr {
  public:
    explicit BitNot(ExprNode v) : Expr(T), value(std::move(v)) {}
    std::int64_t evalInt(Machine& m) override { return wrapInteger(T, ~value->evalInt(m)); }
    ExprNode value;
};

class FloatNegate final : public Expr {
  public:
    FloatNegate(ExprNode v, Type t) : Expr(t), value(std::move(v)) {}
    // No rounding step is needed, since negating a value is exact in both precisions.
    double evalFloat(Machine& m) override { return -value->evalFloat(m); }
    ExprNode value;
};

template <template <Type> class Node, class... Args>
ExprNode byIntegerType(Type t, Args&&... args) {
    switch (t) {
        case Type::Dword: return std::make_unique<Node<Type::Dword>>(std::forward<Args>(args)...);
        case Type::Int64: return std::make_unique<Node<Type::Int64>>(std::forward<Args>(args)...);
        default: return std::make_unique<Node<Type::Integer>>(std::forward<Args>(args)...);
    }
}

// Turns the two-parameter IntBinary into the one-parameter template that byIntegerType takes.
template <class Op>
struct IntBinaryOf {
    template <Type T>
    using Node = IntBinary<Op, T>;
};

template <FloatOp Op>
ExprNode floatBinary(Type t, ExprNode l, ExprNode r) {
    // Every type other than Double gets the Float instance.
    if (t == Type::Double) return std::make_unique<FloatBinary<Op, Type::Double>>(std::move(l), std::move(r));
    return std::make_unique<FloatBinary<Op, Type::Float>>(std::move(l), std::move(r));
}

template <Compare C>
ExprNode comparison(ExprNode l, ExprNode r) {
    // Only the left side is tested for string, because makeBinary has already refused a string
    // mixed with any other type.
    if (l->type == Type::String) return std::make_unique<StringCompare<C>>(std::move(l), std::move(r));
    // If either side is a float type, both sides are compared as doubles, so an Int64 above 2^53
    // may compare equal to a nearby value.
    if (isFloatType(l->type) || isFloatType(r->type)) return std::make_unique<FloatCompare<C>>(std::move(l), std::move(r));
    const bool mixed = (l->type == Type::Dword && r->type == Type::Integer) ||
                       (l->type == Type::Integer && r->type == Type::Dword);
    // Only = and <> use the 32-bit pattern; ordering a dword against an integer compares the full
    // 64-bit values.
    if (mixed && (C == Compare::Eq || C == Compare::Ne)) {
        return std::make_unique<PatternCompare<C>>(std::move(l), std::move(r));
    }
    return std::make_unique<IntCompare<C>>(std::move(l), std::move(r));
}

[[noreturn]] void typeError(const std::string& op, Type a, Type b, Position at) {
    throw CompileError{at.line, at.column,
                       "cannot apply '" + op + "' to " + typeName(a) + " and " + typeName(b)};
}

}  // namespace

Type arithmeticType(Type a, Type b) {
    // The wider type wins: Double beats everything. Float with Int64 gives Double. Int64 beats the
    // 32-bit types. Two Dwords stay Dword, and any other mix, such as Dword with Integer, gives
    // Integer.
    if (a == Type::Double || b == Type::Double) return Type::Double;
    if (a == Type::Float || b == Type::Float) {
        return (a == Type::Int64 || b == Type::Int64) ? Type::Double : Type::Float;
    }
    if (a == Type::Int64 || b == Type::Int64) return Type::Int64;
    if (a == Type::Dword && b == Type::Dword) return Type::Dword;
    return Type::Integer;
}

ExprNode makeBinary(const std::string& op, ExprNode l, ExprNode r, Position at) {
    const Type a = l->type, b = r->type;
    // None is the type of a command or function that returns nothing.
    if (a == Type::None || b == Type::None) {
        throw CompileError{at.line, at.column, "a command or function without a value is used as a value"};
    }
    const bool strings = a == Type::String || b == Type::String;
    // A string with any other type is refused here, so every later branch sees either two strings
    // or no string.
    if (strings && a != b) typeError(op, a, b, at);
    // The comparisons come before the string test, so strings can use all six of them.
    if (op == "=") return comparison<Compare::Eq>(std::move(l), std::move(r));
    if (op == "<>") return comparison<Compare::Ne>(std::move(l), std::move(r));
    if (op == "<") return comparison<Compare::Lt>(std::move(l), std::move(r));
    if (op == ">") return comparison<Compare::Gt>(std::move(l), std::move(r));
    if (op == "<=") return comparison<Compare::Le>(std::move(l), std::move(r));
    if (op == ">=") return comparison<Compare::Ge>(std::move(l), std::move(r));
    if (strings) {
        if (op == "+") return std::make_unique<Concat>(std::move(l), std::move(r));
        // Besides the comparisons, + is the only operator defined for strings.
        typeError(op, a, b, at);
    }
    if (op == "and" || op == "or" || op == "xor") {
        // and, or and xor work on truth values, so float operands are first turned into 0 or 1.
        l = truthOf(std::move(l));
        r = truthOf(std::move(r));
        if (op == "and") return std::make_unique<Logical<Logic::And>>(std::move(l), std::move(r));
        if (op == "or") return std::make_unique<Logical<Logic::Or>>(std::move(l), std::move(r));
        return std::make_unique<Logical<Logic::Xor>>(std::move(l), std::move(r));
    }
    Type t = arithmeticType(a, b);
    if (op == "&&" || op == "||" || op == "~~" || op == "<<" || op == ">>") {
        // The bitwise operators are refused when the result type is a float type, that is, when
        // either side is a float.
        if (!isIntegerType(t)) typeError(op, a, b, at);
        if (op == "&&") return byIntegerType<IntBinaryOf<BitAnd>::Node>(t, std::move(l), std::move(r));
        if (op == "||") return byIntegerType<IntBinaryOf<BitOr>::Node>(t, std::move(l), std::move(r));
        if (op == "~~") return byIntegerType<IntBinaryOf<BitXor>::Node>(t, std::move(l), std::move(r));
        if (op == "<<") return byIntegerType<IntBinaryOf<Shl>::Node>(t, std::move(l), std::move(r));
        return byIntegerType<IntBinaryOf<Shr>::Node>(t, std::move(l), std::move(r));
    }
    if (isIntegerType(t)) {
        if (op == "+") return byIntegerType<IntBinaryOf<Add>::Node>(t, std::move(l), std::move(r));
        if (op == "-") return byIntegerType<IntBinaryOf<Sub>::Node>(t, std::move(l), std::move(r));
        if (op == "*") return byIntegerType<IntBinaryOf<Mul>::Node>(t, std::move(l), std::move(r));
        if (op == "^") return byIntegerType<IntBinaryOf<Pow>::Node>(t, std::move(l), std::move(r));
        if (op == "/" || op == "mod") {
            // mod shares IntDivide through a flag, so it gets the same zero and -1 handling as
            // division.
            return byIntegerType<IntDivide>(t, std::move(l), std::move(r), op == "mod", at.line);
        }
    } else {
        if (op == "+") return floatBinary<FloatOp::Add>(t, std::move(l), std::move(r));
        if (op == "-") return floatBinary<FloatOp::Sub>(t, std::move(l), std::move(r));
        if (op == "*") return floatBinary<FloatOp::Mul>(t, std::move(l), std::move(r));
        if (op == "/") return floatBinary<FloatOp::Div>(t, std::move(l), std::move(r));
        if (op == "mod") return floatBinary<FloatOp::Mod>(t, std::move(l), std::move(r));
        if (op == "^") return floatBinary<FloatOp::Pow>(t, std::move(l), std::move(r));
    }
    // Reached by any operator text that none of the branches for the chosen type matched.
    throw CompileError{at.line, at.column, "unknown operator '" + op + "'"};
}

ExprNode makeUnary(const std::string& op, ExprNode v, Position at) {
    const Type t = v->type;
    if (t == Type::None) throw CompileError{at.line, at.column, "a command or function without a value is used as a value"};
    if (t == Type::String) throw CompileError{at.line, at.column, "cannot apply '" + op + "' to string"};
    // not works on the truth of its operand, so not 0.5 gives 0.
    if (op == "not") return std::make_unique<Not>(truthOf(std::move(v)));
    if (op == "-") {
        if (isFloatType(t)) return std::make_unique<FloatNegate>(std::move(v), t);
        return byIntegerType<IntNegate>(t, std::move(v));
    }
    // Every operator other than not and - reaches this path and becomes a bitwise complement,
    // which needs an integer type.
    if (!isIntegerType(t)) throw CompileError{at.line, at.column, "cannot apply '" + op + "' to " + typeName(t)};
    return byIntegerType<BitNot>(t, std::move(v));
}

}  // namespace tavro::hostrt::basic
