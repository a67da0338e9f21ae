// Faults found before a program runs: each is reported as line:column: message with
// exit code 2, and nothing of the program runs (no output before the fault).
#include <gtest/gtest.h>

#include <ostream>

#include "basic/diagnostics.hpp"
#include "basic_test_support.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

struct LoadCase {
    const char* source;
    const char* message;
};

// Googletest finds this overload by argument-dependent lookup and uses it to name a parameter in
// test names and failure output, showing only the escaped source.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << escaped(c.source); }

class LoadErrors : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadErrors, AreReportedWithLineAndColumnBeforeAnythingRuns) {
    // The leading print is the proof that nothing ran: if execution began before the fault was
    // found, "ran" would reach o.out and the empty-output check would fail.
    const std::string source = std::string("print \"ran\"\n") + GetParam().source;
    const Outcome o = runSource(source);
    EXPECT_EQ(o.exitCode, exitLoadError);
    EXPECT_EQ(o.out, "");
    // The table's messages have no newline, so one is added here; err must then hold exactly one
    // line, and any second reported fault fails the comparison.
    EXPECT_EQ(o.err, std::string(GetParam().message) + "\n");
}

// Columns point at where reading failed: in "x = 1 +" the '+' is column 7, so the missing value is
// reported at 2:8, the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Syntax, LoadErrors,
    ::testing::Values(
        LoadCase{"print \"open", "2:7: unterminated string"},
        LoadCase{"x = 3 $ 4", "2:7: unexpected character '$'"},
        LoadCase{"x = (1 + 2", "2:11: expected ')', found end of line"},
        LoadCase{"x = 1 +", "2:8: expected a value, found end of line"},
        LoadCase{"if x = 1\nprint x", "2:1: if without endif"},
        LoadCase{"for i = 1 to 3\nprint i", "2:1: for without next"},
        LoadCase{"for i = 1 to 3\nnext j", "3:6: next j does not match for i"},
        LoadCase{"do\nprint 1", "2:1: 'do' without 'loop'"},
        LoadCase{"endif", "2:1: 'endif' without its opening statement"},
        LoadCase{"remstart\nprint 1", "2:1: remstart without remend"},
        LoadCase{"exit", "2:1: exit outside a loop"},
        LoadCase{"goto nowhere", "2:1: unknown label nowhere"},
        LoadCase{"a:\na:", "3:1: label a is defined twice"},
        LoadCase{"function f()\nendfunction\nfunction f()\nendfunction", "4:1: function f is defined twice"},
        LoadCase{"if 1 then\nfunction f()\nendfunction\nendif", "3:1: a function cannot be defined inside a block"},
        LoadCase{"x = 1 y = 2", "2:7: expected end of statement, found 'y'"},
        LoadCase{"#include \"x.dba\"", "2:1: unknown directive #include"},
        LoadCase{"x = 3d", "2:5: malformed number '3d'"},
        LoadCase{"x = 1.5e", "2:8: malformed number"},
        LoadCase{"2x = 1", "2:1: malformed number '2x'"},
        LoadCase{"#constant A 1\n#constant a 2", "3:11: constant a is defined twice"}));

// The column is that of the offending operator or call, not of the statement: in x = "a" + 1 the
// '+' sits at column 9.
INSTANTIATE_TEST_SUITE_P(
    TypesAndNames, LoadErrors,
    ::testing::Values(
        LoadCase{"s$ = 1", "2:1: cannot assign integer to s$ (string)"},
        LoadCase{"x = \"a\"", "2:1: cannot assign string to x (integer)"},
        LoadCase{"x = \"a\" + 1", "2:9: cannot apply '+' to string and integer"},
        LoadCase{"x = \"a\" * \"b\"", "2:9: cannot apply '*' to string and string"},
        LoadCase{"x = 1.5 && 1", "2:9: cannot apply '&&' to float and integer"},
        LoadCase{"x = nothing(1)", "2:5: unknown function or array nothing()"},
        LoadCase{"x = len(1)", "2:5: len() needs a string as value 1, not integer"},
        LoadCase{"x = sqrt(1, 2)", "2:5: sqrt() does not take 2 values"},
        LoadCase{"function f(a)\nendfunction a\nx = f()", "4:5: function f takes 1 values, not 0"},
        LoadCase{"function f(a$)\nendfunction\nf(1)", "4:3: cannot assign integer to parameter 1 of f (string)"},
        LoadCase{"function f()\nendfunction\nx = f()", "4:1: a command or function without a value is used as a value"},
        LoadCase{"global g as float\nglobal g as string", "3:8: global g is already declared as float"},
        LoadCase{"dim a(2)\nx = a()", "3:5: array a() needs an index here"},
        LoadCase{"dim a(2)\na(1)", "3:1: an array element alone is not a statement (did you mean to assign to it?)"},
        LoadCase{"x = array count(b())", "2:17: b() is not an array"},
        LoadCase{"if \"a\" then print 1", "2:4: a condition must be a number"},
        LoadCase{"assert 1, 2", "2:11: assert needs a string message"}));

// Argument faults of host commands point at the argument itself: in "x = TEST SUM(5)" the 5 is
// column 14.
INSTANTIATE_TEST_SUITE_P(
    Commands, LoadErrors,
    ::testing::Values(
        LoadCase{"TAVRO SYNC 1, 2, 3", "2:1: TAVRO SYNC does not take 3 values (it takes 1 or 0)"},
        LoadCase{"TAVRO FROB WIDGET 1", "2:1: unknown command 'TAVRO FROB WIDGET'"},
        LoadCase{"x = TAVRO FROB(1)", "2:5: unknown command 'TAVRO FROB'"},
        LoadCase{"x = TAVRO SYNC()", "2:5: TAVRO SYNC does not return a value"},
        LoadCase{"TAVRO SET WINDOW CAPTION 5", "2:1: TAVRO SET WINDOW CAPTION needs a string as value 1, not integer"},
        LoadCase{"TAVRO SET WINDOW SIZE \"a\", 2", "2:1: TAVRO SET WINDOW SIZE needs a number as value 1, not string"},
        LoadCase{"x = TEST SUM(5)", "2:14: expected an array for a host array value written as name()"},
        LoadCase{"dim s$(1)\nx = TEST SUM(s$())", "3:14: a string array cannot be passed to a command"},
        // Forms with as many values are told apart by the types of the values.
        LoadCase{"TAVRO SET VERTEX FLOAT 1, \"POSITION\", \"x\"",
                 "2:1: TAVRO SET VERTEX FLOAT has no form taking (number, string, string); it takes "
                 "(number, string, number) or (number, number, number)"},
        LoadCase{"x# = TAVRO GET VERTEX FLOAT(1, none())\nfunction none()\nendfunction",
                 "2:6: TAVRO GET VERTEX FLOAT has no form taking (number, nothing); it takes (number, string) or "
                 "(number, number)"},
        LoadCase{"dim a(2)\nx = TAVRO GET VERTEX DWORD(1, a())",
                 "3:5: TAVRO GET VERTEX DWORD has no form taking (number, array); it takes (number, string) or "
                 "(number, number)"}));

// Three shapes, each 5000 levels deep: parentheses, a chain of additions and repeated not.
// loadSource returns the fault text, so each check only needs the message to appear somewhere in
// it.
TEST(Nesting, DeepExpressionsAreRefusedInsteadOfExhaustingTheStack) {
    const std::string open(5000, '(');
    const std::string close(5000, ')');
    EXPECT_NE(loadSource("x = " + open + "1" + close).find("expression nested too deeply"), std::string::npos);
    std::string sum = "x = 1";
    for (int i = 0; i < 5000; ++i) sum += " + 1";
    EXPECT_NE(loadSource(sum).find("expression nested too deeply"), std::string::npos);
    std::string nots = "x = ";
    for (int i = 0; i < 5000; ++i) nots += "not ";
    EXPECT_NE(loadSource(nots + "1").find("expression nested too deeply"), std::string::npos);
    // Within the bounds, a long sum still works.
    std::string fine = "x = 0";
    // 500 additions must load with no fault, so the refusal above comes from depth and does not
    // fire on every long sum.
    for (int i = 0; i < 500; ++i) fine += " + 1";
    // An empty string from loadSource means the program loaded without any fault.
    EXPECT_EQ(loadSource(fine), "");
}

// The program must run to exit code 0 and print 1, so the name with the extra words WITHOUT
// DETERMINANT has to be read as one whole command.
TEST(CommandNames, TheLongestMatchingNameWins) {
    // TAVRO GET MATRIX INVERSE and TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT both exist.
    const Outcome o = runSource(
        "m = TAVRO GET IDENTITY MATRIX()\n"
        "r = TAVRO GET MATRIX INVERSE WITHOUT DETERMINANT(m)\n"
        "print TAVRO IS MATRIX IDENTITY(r)");
    // o.err is streamed on failure so that an unexpected load fault shows its text.
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "1\n");
}

// The Syntax cases refuse "3d" as a malformed number; here 3DLINES, as a word inside a command
// name, must load without any fault.
TEST(CommandNames, AWordMayBeginWithADigit) {
    EXPECT_EQ(loadSource("c = 70000\nTAVRO SET CAMERA ENABLE 3DLINES c, 1"), "");
}

TEST(CommandNames, KeywordsInsideACommandNameBelongToTheCommand) {
    // "TO" is a keyword of for loops and a word of this command. Only loaded: cameras
    // need a window.
    EXPECT_EQ(loadSource("c = 70000\nTAVRO SET CAMERA TO CAMERA ORIENTATION c, c"), "");
}

}  // namespace
}  // namespace tavro::hostrt::basic::testing
