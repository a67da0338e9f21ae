// Nesting limits: programs nested beyond them are refused while loading, with the line and
// column of the first level too deep; programs at the limits load, run and are destroyed
// within the stack the limits promise (limits.hpp), whatever shape the nesting takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "basic/diagnostics.hpp"
#include "basic/limits.hpp"
#include "basic_test_support.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

std::string repeat(const std::string& text, int count) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// ---- expressions, `levels` deep by the limit that applies to each shape ----

struct ExpressionShape {
    const char* name;
    const char* target;  // assigned the expression
    int deepest;         // the limit that applies
    std::function<std::string(int levels)> make;
};

// The assignment's expression is one level of nesting; each shape adds one per
// parenthesis, call, sign, `not` or power. A long sum nests nothing but is a deep tree.
const std::vector<ExpressionShape>& expressionShapes() {
    constexpr int nesting = maxExpressionNesting;
    static const std::vector<ExpressionShape> shapes = {
        {"parentheses", "x", nesting, [](int n) { return repeat("(", n - 1) + "y" + repeat(")", n - 1); }},
        {"right sum", "x", nesting, [](int n) { return repeat("y + (", n - 1) + "y + y" + repeat(")", n - 1); }},
        {"left sum", "x", maxExpressionDepth, [](int n) { return "y" + repeat(" + y", n - 1); }},
        {"mixed float sum", "x#", nesting,
         [](int n) {
             std::string e;
             for (int i = 0; i < n - 1; ++i) e += i % 2 ? "1.5 + (" : "y + (";
             return e + "y + 0.5" + repeat(")", n - 1);
         }},
        {"text", "s$", nesting, [](int n) { return repeat("t$ + (", n - 1) + "t$ + t$" + repeat(")", n - 1); }},
        {"not", "x", nesting, [](int n) { return repeat("not ", n - 1) + "y"; }},
        {"minus", "x", nesting, [](int n) { return repeat("- ", n - 1) + "y"; }},
        {"powers", "x", nesting, [](int n) { return "y" + repeat(" ^ y", n - 1); }},
        {"built-in calls", "x", nesting, [](int n) { return repeat("abs(", n - 1) + "y" + repeat(")", n - 1); }},
        {"function calls", "x", nesting, [](int n) { return repeat("same(", n - 1) + "y" + repeat(")", n - 1); }},
        {"command calls", "x", nesting,
         [](int n) { return repeat("TEST NEGATE(", n - 1) + "y" + repeat(")", n - 1); }},
        {"text command calls", "s$", nesting,
         [](int n) { return repeat("TEST JOIN(t$, ", n - 1) + "t$" + repeat(")", n - 1); }},
    };
    return shapes;
}

const char* const declarations = "y = 1\nt$ = \"t\"\n";
const char* const sameFunction = "function same(v)\nendfunction v\n";

// ---- statements: `levels` levels of statements, the innermost holding `inner` ----

struct StatementShape {
    const char* name;
    std::function<std::string(int levels, const std::string& inner)> make;
};

// Each shape runs its body once, so that running the program reaches the innermost line.
std::string nest(int blocks, const std::string& inner, const std::string& open, const std::string& close) {
    return repeat(open, blocks) + inner + "\n" + repeat(close, blocks);
}

const std::vector<StatementShape>& statementShapes() {
    static const std::vector<StatementShape> shapes = {
        {"if", [](int n, const std::string& in) { return nest(n - 1, in, "if y = 1\n", "endif\n"); }},
        {"if else", [](int n, const std::string& in) { return nest(n - 1, in, "if y = 0\nelse\n", "endif\n"); }},
        {"for", [](int n, const std::string& in) { return nest(n - 1, in, "for i = 1 to 1\n", "next\n"); }},
        {"do", [](int n, const std::string& in) { return nest(n - 1, in, "do\n", "exit\nloop\n"); }},
        {"while", [](int n, const std::string& in) { return nest(n - 1, in, "while y = 1\n", "exit\nendwhile\n"); }},
        {"repeat", [](int n, const std::string& in) { return nest(n - 1, in, "repeat\n", "until y = 1\n"); }},
        {"select", [](int n, const std::string& in) { return nest(n - 1, in, "select y\ncase 1\n", "endcase\nendselect\n"); }},
        {"one-line if", [](int n, const std::string& in) { return repeat("if y = 1 then ", n - 1) + in + "\n"; }},
    };
    return shapes;
}

// ---- refused beyond the limits ----

struct TooDeep {
    std::string name;
    std::string source;
    std::string message;
};

std::vector<TooDeep> tooDeepPrograms() {
    const std::string statements = "statements nested too deeply (the limit is " + std::to_string(maxStatementDepth) +
                                   " levels)";
    const std::string expressions = "expression nested too deeply (the limit is " +
                                    std::to_string(maxExpressionNesting) + " levels of parentheses, calls, signs, not and ^)";
    const std::string deepLine = std::to_string(maxStatementDepth + 1);
    std::vector<TooDeep> cases = {
        // Reproducers of stack overflows: far beyond the limits.
        {"10000 nested ifs", repeat("if 1\n", 10000) + repeat("endif\n", 10000), deepLine + ":1: " + statements},
        {"100000 nested fors", repeat("for i = 1 to 2\n", 100000) + repeat("next\n", 100000), deepLine + ":1: " + statements},
        {"10000 one-line ifs", repeat("if 1 then ", 10000) + "x = 1\n",
         "1:" + std::to_string(maxStatementDepth * 10 + 1) + ": " + statements},
        {"100000 powers", "x = 2" + repeat(" ^ 2", 100000) + "\n",
         "1:" + std::to_string(3 + maxExpressionNesting * 4) + ": " + expressions},
        {"100000 parentheses", "x = " + repeat("(", 100000) + "1" + repeat(")", 100000) + "\n",
         "1:" + std::to_string(5 + maxExpressionNesting) + ": " + expressions},
    };
    for (const StatementShape& s : statementShapes()) {
        cases.push_back({std::string("one level too many: ") + s.name,
                         s.make(maxStatementDepth + 1, "x = 1"), ""});
    }
    for (const ExpressionShape& e : expressionShapes()) {
        cases.push_back({std::string("one level too many: ") + e.name,
                         std::string(e.target) + " = " + e.make(e.deepest + 1) + "\n", ""});
    }
    return cases;
}

TEST(NestingLimits, DeepProgramsAreRefusedAtTheFirstLevelTooDeep) {
    for (const TooDeep& c : tooDeepPrograms()) {
        const std::string source = std::string(declarations) + sameFunction + c.source;
        const std::string fault = loadSource(source);
        if (!c.message.empty()) {
            // Two lines of declarations and two of the function come first.
            const std::size_t colon = c.message.find(':');
            const std::string expected =
                std::to_string(std::stoi(c.message.substr(0, colon)) + 4) + c.message.substr(colon);
            EXPECT_EQ(fault, expected) << c.name;
        } else {
            EXPECT_TRUE(fault.find("nested too deeply (the limit is ") != std::string::npos) << c.name << ": " << fault;
        }
    }
}

TEST(NestingLimits, ADeeplyNestedFileIsAFaultOfTheRunCommand) {
    const std::string file = writeProgram("deep_ifs.dba", repeat("if 1\n", 10000) + repeat("endif\n", 10000));
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, exitLoadError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, file + ":" + std::to_string(maxStatementDepth + 1) + ":1: statements nested too deeply (the limit is " +
                         std::to_string(maxStatementDepth) + " levels)\n");
}

// ---- the deepest programs allowed: they load and run, in bounded stack ----

struct Measured {
    std::string name;
    std::size_t bytes = 0;
};

// Loads, runs and destroys `source` on a thread of its own; returns the stack it took.
Measured measure(const std::string& name, const std::string& source, int expectedExit = 0) {
    std::string fault;
    int exitCode = -1;
    const std::size_t used = stackUsedBy([&] {
        try {
            Interpreter interpreter(sharedRuntime(), "deep.dba", source, &testCommands());
            exitCode = interpreter.run({});
        } catch (const CompileError& e) {
            fault = std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
        }
    });
    EXPECT_EQ(fault, "") << name;
    EXPECT_EQ(exitCode, expectedExit) << name;
    return {name, used};
}

void report(const std::vector<Measured>& all) {
    const Measured& deepest = *std::max_element(all.begin(), all.end(), [](const Measured& a, const Measured& b) {
        return a.bytes < b.bytes;
    });
    for (const Measured& m : all) {
        EXPECT_LE(m.bytes, nestingStackBound) << m.name;
        if (std::getenv("TAVRO_STACK_REPORT")) std::printf("[ stack    ] %s: %zu KB\n", m.name.c_str(), m.bytes >> 10);
    }
    std::printf("[ stack    ] deepest: %s, %zu KB of %zu KB allowed\n", deepest.name.c_str(), deepest.bytes >> 10,
                nestingStackBound >> 10);
    ::testing::Test::RecordProperty("deepestStackBytes", std::to_string(deepest.bytes));
}

TEST(NestingLimits, TheDeepestAllowedProgramsRunWithinTheStackBound) {
    std::vector<Measured> all;
    for (const StatementShape& s : statementShapes()) {
        for (const ExpressionShape& e : expressionShapes()) {
            const std::string inner = std::string(e.target) + " = " + e.make(e.deepest);
            const std::string source = std::string(declarations) + s.make(maxStatementDepth, inner) + "end\n" + sameFunction;
            all.push_back(measure(std::string(s.name) + " around " + e.name, source));
        }
    }
    report(all);
}

TEST(NestingLimits, LongFlatProgramsAreNotNested) {
    std::vector<Measured> all;
    // A case with many values is one comparison per value, not a chain of them.
    std::string values = "1";
    for (int i = 2; i <= 100000; ++i) values += ", " + std::to_string(i);
    all.push_back(measure("100000 case values",
                          "y = 99999\nselect y\ncase " + values + "\nassert 1, \"\"\nendcase\ncase default\n"
                          "assert 0, \"no case matched\"\nendselect\n"));
    // Functions each calling the next: compiled one after another.
    std::string chain;
    for (int i = 0; i < 5000; ++i) chain += "function f" + std::to_string(i) + "()\n  f" + std::to_string(i + 1) + "()\nendfunction\n";
    all.push_back(measure("5000 functions calling the next", "end\n" + chain + "function f5000()\nendfunction\n"));
    // Result types that need the next function's: worked out with a list, not nested.
    std::string results;
    for (int i = 0; i < 5000; ++i) {
        results += "function g" + std::to_string(i) + "()\nendfunction g" + std::to_string(i + 1) + "() + 1\n";
    }
    all.push_back(measure("5000 result types through the next function",
                          "end\n" + results + "function g5000()\nendfunction 1.5\n"));
    // 100000 statements one after another, and else-if parts.
    all.push_back(measure("100000 statements", repeat("inc x\n", 100000) + "assert x = 100000, \"all ran\"\n"));
    all.push_back(measure("20000 elseif parts", "if y = 1\n" + repeat("elseif y = 2\n  x = 1\n", 20000) + "endif\n"));
    report(all);
}

TEST(NestingLimits, ResultTypesComeFromTheFunctionsTheirExpressionsCall) {
    // h0's type needs h1's, which needs h2's (a float): each is typed before the one
    // calling it, then the calling one again.
    const Outcome o = runSource("print h0()\nfunction h0()\nendfunction h1() + 1\nfunction h1()\nendfunction h2() * 2\n"
                                "function h2()\nendfunction 0.25\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "1.5\n");
}

TEST(NestingLimits, ConstantsCannotExpandWithoutEnd) {
    std::string source = "#constant c0 = 1\n";
    for (int i = 1; i <= 40; ++i) {
        source += "#constant c" + std::to_string(i) + " = c" + std::to_string(i - 1) + " + c" + std::to_string(i - 1) + "\n";
    }
    const std::string fault = loadSource(source + "x = c40\n");
    EXPECT_NE(fault.find("constants expand to more than " + std::to_string(maxConstantNodes) + " parts of expressions"),
              std::string::npos)
        << fault;
    // A constant keeps the depth of its expression where it is used.
    std::string deep = "#constant d0 = 1\n";
    for (int i = 1; i <= maxExpressionDepth; ++i) {
        deep += "#constant d" + std::to_string(i) + " = d" + std::to_string(i - 1) + " + 1\n";
    }
    EXPECT_NE(loadSource(deep + "x = d" + std::to_string(maxExpressionDepth) + "\n").find("expression nested too deeply"),
              std::string::npos);
}

}  // namespace
}  // namespace tavro::hostrt::basic::testing
