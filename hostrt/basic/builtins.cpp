/*
 * Turns calls to the language's built-in functions into evaluation nodes and formats values as
 * text. makeBuiltin looks the name up in a static signature table and picks the entry whose
 * parameter count equals the argument count. It then checks that each argument is a string or a
 * number as wanted and narrows the result type, since abs, min and max follow their arguments,
 * before building a StringBuiltin or a NumericBuiltin. The numeric node answers both evalInt and
 * evalFloat, each falling back to the other for functions it does not handle itself. Trigonometry
 * works in degrees, and most float results are rounded to single precision.
 */
#include "builtins.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>

#include "diagnostics.hpp"
#include "machine.hpp"
#include "nodes.hpp"

namespace tavro::hostrt::basic {
namespace {

// Multiplying a radian result by this gives degrees, and dividing a degree argument by it gives
// radians; e.g. sin(90) divides 90 by about 57.2958, giving pi/2.
constexpr double degrees = 180.0 / std::numbers::pi;

// One value for each way of evaluating. A name can map to several: abs to AbsInt or AbsFloat, str$
// and mid$ by argument count, and min and max to their Int or Float form, chosen in makeBuiltin.
enum class Fn {
    Int, AbsInt, AbsFloat, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Atanfull, Wrapvalue, Rnd, Timer, Val, Len, Asc,
    Str, StrDecimals, Left, Right, Mid, MidLength, Upper, Lower, Chr, Hex, Bin, MinInt, MaxInt, MinFloat, MaxFloat,
    Floor, Ceil, Exp, Log, Argb, Rgba
};

// One overload of a built-in. Entries sharing a name differ in their parameter count, which is how
// makeBuiltin tells them apart.
struct Signature {
    const char* name;
    Fn fn;
    std::vector<Type> parameters;  // Integer: any number taken as integer; Float: any number
    Type result;                   // None: the argument's own type
    // Added after programs were written that may use the name for a function or an
    // array of their own: such a program keeps its meaning, its own name wins.
    bool yields = false;
};

// Built once, on the first call. makeBuiltin keeps the last entry whose count fits, but entries
// sharing a name never share a count, so order does not matter.
const std::vector<Signature>& signatures() {
    static const std::vector<Signature> list = {
        {"int", Fn::Int, {Type::Float}, Type::Integer},
        {"abs", Fn::AbsFloat, {Type::Float}, Type::None},
        {"sqrt", Fn::Sqrt, {Type::Float}, Type::Float},
        {"sin", Fn::Sin, {Type::Float}, Type::Float},
        {"cos", Fn::Cos, {Type::Float}, Type::Float},
        {"tan", Fn::Tan, {Type::Float}, Type::Float},
        {"asin", Fn::Asin, {Type::Float}, Type::Float},
        {"acos", Fn::Acos, {Type::Float}, Type::Float},
        {"atan", Fn::Atan, {Type::Float}, Type::Float},
        {"atanfull", Fn::Atanfull, {Type::Float, Type::Float}, Type::Float},
        {"wrapvalue", Fn::Wrapvalue, {Type::Float}, Type::Float},
        {"rnd", Fn::Rnd, {Type::Integer}, Type::Integer},
        {"timer", Fn::Timer, {}, Type::Integer},
        {"val", Fn::Val, {Type::String}, Type::Float},
        {"len", Fn::Len, {Type::String}, Type::Integer},
        {"asc", Fn::Asc, {Type::String}, Type::Integer},
        {"str$", Fn::Str, {Type::Float}, Type::String},
        {"str$", Fn::StrDecimals, {Type::Float, Type::Integer}, Type::String},
        {"left$", Fn::Left, {Type::String, Type::Integer}, Type::String},
        {"right$", Fn::Right, {Type::String, Type::Integer}, Type::String},
        {"mid$", Fn::Mid, {Type::String, Type::Integer}, Type::String},
        {"mid$", Fn::MidLength, {Type::String, Type::Integer, Type::Integer}, Type::String},
        {"upper$", Fn::Upper, {Type::String}, Type::String},
        {"lower$", Fn::Lower, {Type::String}, Type::String},
        {"chr$", Fn::Chr, {Type::Integer}, Type::String},
        {"hex$", Fn::Hex, {Type::Integer}, Type::String},
        {"bin$", Fn::Bin, {Type::Integer}, Type::String},
        {"min", Fn::MinFloat, {Type::Float, Type::Float}, Type::None, true},
        {"max", Fn::MaxFloat, {Type::Float, Type::Float}, Type::None, true},
        {"floor", Fn::Floor, {Type::Float}, Type::Float, true},
        {"ceil", Fn::Ceil, {Type::Float}, Type::Float, true},
        {"exp", Fn::Exp, {Type::Float}, Type::Float, true},
        {"log", Fn::Log, {Type::Float}, Type::Float, true},
        // Colours in the two layouts the engine reads, the arguments in the order of their
        // bytes so that the name says which one is made: argb() for images, pixel maps,
        // fonts, backdrops and colour tags; rgba() for drawn lines, rectangles and circles.
        {"argb", Fn::Argb, {Type::Integer, Type::Integer, Type::Integer, Type::Integer}, Type::Dword, true},
        {"rgba", Fn::Rgba, {Type::Integer, Type::Integer, Type::Integer, Type::Integer}, Type::Dword, true},
    };
    return list;
}

// Rounds a result to float precision; the value still travels as a double.
float asFloat(double v) { return static_cast<float>(v); }

// A colour channel: values outside 0..255 are held at the nearest end instead of
// spilling into the neighbouring channel.
std::uint32_t channel(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// A built-in with a numeric result; `type` is the result type makeBuiltin settled on.
class NumericBuiltin final : public Expr {
  public:
    NumericBuiltin(Fn fn, Type t, std::vector<ExprNode> args) : Expr(t), fn(fn), args(std::move(args)) {}

    std::int64_t evalInt(Machine& m) override {
        switch (fn) {
            // The float argument goes through truncateToInteger, then wrapInteger fits it to the
            // Integer kind whatever the argument's kind was.
            case Fn::Int: return wrapInteger(Type::Integer, truncateToInteger(args[0]->evalFloat(m)));
            case Fn::AbsInt: {
                std::int64_t v = args[0]->evalInt(m);
                // Negating in unsigned arithmetic avoids signed overflow on the most negative
                // value: INT64_MIN becomes 2^63, which reads back as INT64_MIN, and wrapInteger
                // then fits it to the result kind.
                return wrapInteger(type, v < 0 ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v);
            }
            case Fn::Rnd: {
                std::int64_t n = args[0]->evalInt(m);
                if (n <= 0) return 0;
                // The range includes n, so rnd(6) gives one of the seven values 0..6. A zero or
                // negative n gives 0 without drawing from m.random.
                return std::uniform_int_distribution<std::int64_t>(0, n)(m.random);
            }
            case Fn::Timer: return wrapInteger(Type::Integer, m.elapsedMilliseconds());
            case Fn::MinInt: {
                // The first argument is read into a local before the second is evaluated, so side
                // effects happen left to right; the order of std::min's own arguments would be
                // unspecified.
                const std::int64_t a = args[0]->evalInt(m);
                return wrapInteger(type, std::min(a, args[1]->evalInt(m)));
            }
            case Fn::MaxInt: {
                const std::int64_t a = args[0]->evalInt(m);
                return wrapInteger(type, std::max(a, args[1]->evalInt(m)));
            }
            case Fn::Argb:
            case Fn::Rgba: {
                std::uint32_t bytes = 0;
                // Each channel is clamped and shifted in, so the first argument ends in the top
                // byte: argb(255, 16, 32, 48) gives 0xFF102030. Argb and Rgba share this code, so
                // which layout comes out depends only on the order the caller writes.
                for (const ExprNode& a : args) bytes = bytes << 8 | channel(a->evalInt(m));
                return bytes;
            }
            // Counts bytes, not characters.
            case Fn::Len: return static_cast<std::int64_t>(args[0]->evalString(m).size());
            case Fn::Asc: {
                std::string s = args[0]->evalString(m);
                // An empty string gives 0. The byte is read as unsigned, so bytes above 127 give
                // 128..255 rather than negatives.
                return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
            }
            // Float-valued functions asked for an integer are computed in evalFloat and converted.
            default: return truncateToInteger(evalFloat(m));
        }
    }

    double evalFloat(Machine& m) override {
        switch (fn) {
            // Not rounded by asFloat, so a Double argument keeps its full precision.
            case Fn::AbsFloat: return std::fabs(args[0]->evalFloat(m));
            case Fn::Sqrt: return asFloat(std::sqrt(args[0]->evalFloat(m)));
            // The argument is in degrees and is converted to radians before the call.
            case Fn::Sin: return asFloat(std::sin(args[0]->evalFloat(m) / degrees));
            case Fn::Cos: return asFloat(std::cos(args[0]->evalFloat(m) / degrees));
            case Fn::Tan: return asFloat(std::tan(args[0]->evalFloat(m) / degrees));
            // The inverse functions return radians, converted to degrees. Inputs outside -1..1
            // give NaN from the library.
            case Fn::Asin: return asFloat(std::asin(args[0]->evalFloat(m)) * degrees);
            case Fn::Acos: return asFloat(std::acos(args[0]->evalFloat(m)) * degrees);
            case Fn::Atan: return asFloat(std::atan(args[0]->evalFloat(m)) * degrees);
            // The first argument takes atan2's y role: atanfull(1, 0) gives 90.
            case Fn::Atanfull: {
                double x = args[0]->evalFloat(m);
                return asFloat(std::atan2(x, args[1]->evalFloat(m)) * degrees);
            }
            case Fn::Wrapvalue: {
                // fmod keeps the sign of its first operand, so negatives are shifted up: -30 gives
                // 330, and 725 gives 5.
                double v = std::fmod(args[0]->evalFloat(m), 360.0);
                if (v < 0) v += 360.0;
                return asFloat(v);
            }
            case Fn::Val: {
                std::string s = args[0]->evalString(m);
                // strtod reads the longest numeric prefix: "12abc" gives 12, and text with no
                // number gives 0.
                return asFloat(std::strtod(s.c_str(), nullptr));
            }
            case Fn::MinFloat: {
                const double a = args[0]->evalFloat(m);
                // Left unrounded, so a Double operand keeps its precision.
                return std::min(a, args[1]->evalFloat(m));
            }
            case Fn::MaxFloat: {
                const double a = args[0]->evalFloat(m);
                return std::max(a, args[1]->evalFloat(m));
            }
            case Fn::Floor: return asFloat(std::floor(args[0]->evalFloat(m)));
            case Fn::Ceil: return asFloat(std::ceil(args[0]->evalFloat(m)));
            case Fn::Exp: return asFloat(std::exp(args[0]->evalFloat(m)));
            case Fn::Log: return asFloat(std::log(args[0]->evalFloat(m)));
            // Integer-only functions such as len, rnd, timer and the colours, when asked for a
            // float.
            default: return static_cast<double>(evalInt(m));
        }
    }

    Fn fn;
    std::vector<ExprNode> args;
};

// Works byte by byte in the C locale. Each char is cast to unsigned char before toupper, because
// negative char values would be undefined there.
std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A zero or negative count gives 0, anything else at most `limit`, so a length given to substr
// never runs past the string.
std::size_t clampCount(std::int64_t n, std::size_t limit) {
    return n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), limit);
}

// A built-in whose result is a string.
class StringBuiltin final : public Expr {
  public:
    StringBuiltin(Fn fn, std::vector<ExprNode> args) : Expr(Type::String), fn(fn), args(std::move(args)) {}

    std::string evalString(Machine& m) override {
        switch (fn) {
            case Fn::Str: {
                const Type t = args[0]->type;
                // With one argument, the number is formatted by its own kind: an integer prints
                // without ".0", and a Dword prints as unsigned.
                if (isFloatType(t)) return formatFloat(t, args[0]->evalFloat(m));
                return formatInteger(t, args[0]->evalInt(m));
            }
            case Fn::StrDecimals: {
                double v = args[0]->evalFloat(m);
                // Decimals are held to 0..30; str$(3.14159, 2) gives "3.14".
                return formatFloat(v, static_cast<int>(std::clamp<std::int64_t>(args[1]->evalInt(m), 0, 30)));
            }
            case Fn::Left: {
                std::string s = args[0]->evalString(m);
                // A count beyond the length gives the whole string; a negative count gives "".
                return s.substr(0, clampCount(args[1]->evalInt(m), s.size()));
            }
            case Fn::Right: {
                std::string s = args[0]->evalString(m);
                std::size_t n = clampCount(args[1]->evalInt(m), s.size());
                // Takes the last n bytes. n is at most s.size(), so the subtraction cannot wrap.
                return s.substr(s.size() - n);
            }
            case Fn::Mid:
            case Fn::MidLength: {
                std::string s = args[0]->evalString(m);
                std::int64_t position = args[1]->evalInt(m);
                // Without a length, mid$ takes one character. Positions count from 1.
                std::int64_t length = fn == Fn::Mid ? 1 : args[2]->evalInt(m);
                // A position outside 1..length gives "". For mid$("abc", 2, 5), `from` is 1 and
                // the length is cut to 2, giving "bc".
                if (position < 1 || static_cast<std::uint64_t>(position) > s.size()) return {};
                std::size_t from = static_cast<std::size_t>(position - 1);
                return s.substr(from, clampCount(length, s.size() - from));
            }
            case Fn::Upper: return upperCase(args[0]->evalString(m));
            case Fn::Lower: return lowerCase(args[0]->evalString(m));
            // Only the low 8 bits are used, so chr$(321) equals chr$(65).
            case Fn::Chr: return std::string(1, static_cast<char>(args[0]->evalInt(m) & 0xFF));
            case Fn::Hex: {
                char buffer[32];
                // The value is cut to 32 bits first, so negatives show as two's complement: -1
                // gives "FFFFFFFF". Digits are upper case, with no leading zeros.
                std::snprintf(buffer, sizeof buffer, "%X", static_cast<std::uint32_t>(args[0]->evalInt(m)));
                return buffer;
            }
            case Fn::Bin: {
                const auto v = static_cast<std::uint32_t>(args[0]->evalInt(m));
                std::string out(32, '0');
                // Always 32 digits, with bit 0 in the rightmost place; 5 gives 29 zeros and then
                // "101".
                for (int i = 0; i < 32; ++i) out[31 - i] = (v >> i) & 1 ? '1' : '0';
                return out;
            }
            default: return {};
        }
    }

    Fn fn;
    std::vector<ExprNode> args;
};

}  // namespace

// Entries marked `yields` are left out, so a program's own function or array with one of those
// names is not taken for the built-in.
bool isBuiltinName(const std::string& name) {
    for (const Signature& s : signatures()) {
        if (name == s.name && !s.yields) return true;
    }
    return false;
}

ExprNode makeBuiltin(const std::string& name, std::vector<ExprNode>& args, Position at) {
    const Signature* chosen = nullptr;
    bool known = false;
    for (const Signature& s : signatures()) {
        if (name != s.name) continue;
        known = true;
        // `known` is set even when no count fits, so a wrong number of arguments gives an error
        // rather than null.
        if (s.parameters.size() == args.size()) chosen = &s;
    }
    if (!known) {
        // rgb is not in the table. It is rejected with a pointer to argb and rgba instead of being
        // passed on as an unknown name.
        if (name == "rgb") {
            throw CompileError{at.line, at.column,
                               "rgb() does not say which colour layout it makes: argb(a, r, g, b) for images, pixel maps, "
                               "fonts, backdrops and colour tags (0xAARRGGBB), rgba(r, g, b, a) for drawn lines, "
                               "rectangles and circles (0xRRGGBBAA)"};
        }
        // Null lets the caller try the name's other meanings.
        return nullptr;
    }
    if (!chosen) {
        throw CompileError{at.line, at.column, name + "() does not take " + std::to_string(args.size()) + " values"};
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Type want = chosen->parameters[i];
        const Type have = args[i]->type;
        // Any numeric kind fits an Integer or Float parameter; the conversion happens when the
        // node calls evalInt or evalFloat.
        const bool fits = want == Type::String ? have == Type::String : isNumericType(have);
        if (!fits) {
            throw CompileError{at.line, at.column, name + "() needs " + (want == Type::String ? "a string" : "a number") +
                                                       " as value " + std::to_string(i + 1) + ", not " + typeName(have)};
        }
    }
    Fn fn = chosen->fn;
    Type result = chosen->result;
    // The result of abs takes the argument's kind; integer kinds switch to AbsInt, so abs of an
    // Integer stays an Integer.
    if (fn == Fn::AbsFloat) {
        result = args[0]->type;
        if (isIntegerType(result)) fn = Fn::AbsInt;
    }
    if (fn == Fn::MinFloat || fn == Fn::MaxFloat) {
        // Two integers give an integer (the wider of the two kinds), else a float.
        const Type a = args[0]->type, b = args[1]->type;
        if (isIntegerType(a) && isIntegerType(b)) {
            // min(Integer, Integer) gives Integer, min(Integer, Dword) gives Int64, and
            // min(Integer, Float) gives Float; any Double operand gives Double.
            result = a == b ? a : Type::Int64;
            fn = fn == Fn::MinFloat ? Fn::MinInt : Fn::MaxInt;
        } else {
            result = a == Type::Double || b == Type::Double ? Type::Double : Type::Float;
        }
    }
    if (result == Type::String) return std::make_unique<StringBuiltin>(fn, std::move(args));
    return std::make_unique<NumericBuiltin>(fn, result, std::move(args));
}

std::string formatInteger(Type type, std::int64_t v) {
    // A Dword prints as unsigned 32 bits, so a stored -1 gives "4294967295".
    if (type == Type::Dword) return std::to_string(static_cast<std::uint32_t>(v));
    return std::to_string(v);
}

std::string formatFloat(Type type, double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same value.
    char buffer[64];
    // Float-kind values are formatted as float, giving the shortest float digits: 0.1 gives "0.1",
    // not the longer double expansion of its float value.
    const auto end = type == Type::Double ? std::to_chars(buffer, buffer + sizeof buffer, v).ptr
                                          : std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v)).ptr;
    std::string s(buffer, end);
    // Whole values gain ".0", so 3 gives "3.0". Exponent forms such as "1e+20" are left as they
    // are.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string formatFloat(double v, int decimals) {
    char buffer[128];
    // Fixed notation, rounded by printf to the given number of decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

}  // namespace tavro::hostrt::basic
