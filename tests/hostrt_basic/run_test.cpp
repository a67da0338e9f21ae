// Programs run in this process: printed results, runtime faults, and the boundary with
// commands (string results, host arrays, each value type).
#include <gtest/gtest.h>

#include <ostream>

#include "basic/diagnostics.hpp"
#include "basic_test_support.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

// A program's source paired with the exact standard output it must produce.
struct PrintCase {
    const char* source;
    const char* output;
};

// gtest finds this overload by argument-dependent lookup when it names a parameter, so a failing
// case shows its source escaped; sources contain newlines, quotes and a byte-order mark.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << escaped(c.source); }

class PrintedResults : public ::testing::TestWithParam<PrintCase> {};

// The exit code must be 0, with the error stream attached to the failure. Output is compared
// exactly, so a print ending in ";" must leave out the newline, as the for-loop cases show.
TEST_P(PrintedResults, PrintsExpectedText) {
    const Outcome o = runSource(GetParam().source);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, GetParam().output);
}

// Traced examples: 7 / 2 stays integer (3) while 7 / 2.0 gives 3.5; 2147483647 + 1 wraps to
// -2147483648; -7 mod 3 keeps the dividend's sign (-1); 2 ^ -1 is integer 0; 16777217 stored in f#
// prints 16777216.0; keywords and commands work in any letter case; a byte-order mark and CRLF
// line ends are accepted.
INSTANTIATE_TEST_SUITE_P(
    Language, PrintedResults,
    ::testing::Values(
        PrintCase{"print 1.0", "1.0\n"},
        PrintCase{"print 0.1", "0.1\n"},
        PrintCase{"print 1.0 / 3.0", "0.33333334\n"},
        PrintCase{"print 100000000.0 * 10.0", "1e+09\n"},
        PrintCase{"print 7 / 2; \" \"; 7 / 2.0", "3 3.5\n"},
        PrintCase{"print \"a\";\nprint \"b\"", "ab\n"},
        PrintCase{"print", "\n"},
        PrintCase{"x = 2147483647 : x = x + 1 : print x", "-2147483648\n"},
        PrintCase{"d as dword : d = 0 - 1 : print d", "4294967295\n"},
        PrintCase{"d as dword : d = 0xFFFFFFFF : i = d : print i; \" \"; i = d; d = -1; d <> i", "-1 110\n"},
        PrintCase{"print -7 mod 3", "-1\n"},
        PrintCase{"i = -2.5 : print i", "-2\n"},
        PrintCase{"print 3 * 2 ^ 2", "12\n"},
        PrintCase{"print 2 ^ -1", "0\n"},
        PrintCase{"f# = 16777217 : print f#", "16777216.0\n"},
        PrintCase{"print 1e3", "1000.0\n"},
        PrintCase{"rem print 1\nprint 2 ` 3\nprint 4 // 5", "2\n4\n"},
        PrintCase{"remstart\nprint 1\nremend\nprint 2", "2\n"},
        PrintCase{"\xEF\xBB\xBFprint 1\r\nprint 2\r\n", "1\n2\n"},
        PrintCase{"PRINT \"caps\" : Print Len(\"abc\")", "caps\n3\n"},
        PrintCase{"a = 1 : b = 2 : print a; b", "12\n"},
        PrintCase{"print 1 : end : print 2", "1\n"},
        PrintCase{"for i = 1 to 3 : print i; : next i : print", "123\n"},
        PrintCase{"for i = 1 to 10 step 4 : print i; : next i : print \" \"; i", "159 13\n"},
        PrintCase{"n = 3 : for i = n to 1 step -1 : print i; : next i : print", "321\n"},
        PrintCase{"s = 0 : st = 2 : for i = 0 to 6 step st : inc s, i : next i : print s", "12\n"},
        PrintCase{"goto b\na:\nprint \"a\" : end\nb:\nprint \"b\" : goto a", "b\na\n"},
        PrintCase{"function f(x)\nendfunction x * 2\nprint f(f(3))", "12\n"},
        PrintCase{"print g()\nfunction g()\n  exitfunction 5\nendfunction 1", "5\n"},
        PrintCase{"global c\nfunction bump()\n inc c\nendfunction\nbump() : bump() : print c", "2\n"},
        PrintCase{"x = 5\nfunction f()\nendfunction x\nprint f()", "0\n"},
        PrintCase{"function r$(n)\n if n = 0 then exitfunction \"\"\nendfunction str$(n) + r$(n - 1)\nprint r$(4)",
                  "4321\n"},
        PrintCase{"#constant LIMIT 3\n#constant HALF = 0.5\nfor i = 1 to LIMIT : print i * HALF; \" \"; : next i",
                  "0.5 1.0 1.5 "},
        PrintCase{"dim a(2, 1) : a(2, 1) = 9 : print a(2, 1); array count(a())", "95\n"},
        PrintCase{"dim s$(1) : s$(0) = \"x\" : s$(1) = s$(0) + \"y\" : print s$(1)", "xy\n"},
        PrintCase{"v = TEST NEGATE(5) : print v", "-5\n"},
        PrintCase{"print TEST HALF(5)", "2.5\n"},
        PrintCase{"print TEST HALF(TEST HALF(1.0))", "0.25\n"},
        PrintCase{"print TEST TWICE(3000000000)", "6000000000\n"},
        PrintCase{"print TEST TWICE DOUBLE(0.25)", "0.5\n"},
        PrintCase{"print TEST JOIN(\"a\", \"b\" + str$(1))", "a|b1\n"},
        PrintCase{"print TEST TEXT(7)", "item 7\n"},
        PrintCase{"print test text(3) + \"!\"", "item 3!\n"}));

// The expected exit code and the exact error text, which names test.dba and the line of the
// failing statement.
struct FaultCase {
    const char* source;
    int exitCode;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << escaped(c.source); }

class RuntimeFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RuntimeFaults, StopTheProgramNamingTheLine) {
    const Outcome o = runSource(GetParam().source);
    EXPECT_EQ(o.exitCode, GetParam().exitCode);
    EXPECT_EQ(o.err, GetParam().message);
}

// An array used before its dim or after undim is reported as not existing, runaway recursion stops
// with an error naming the function, and a failed assert exits with its own code.
INSTANTIATE_TEST_SUITE_P(
    Language, RuntimeFaults,
    ::testing::Values(
        FaultCase{"dim a(3)\nprint a(4)", exitRuntimeError, "test.dba:2: array index 4 out of range for a() (0 to 3)\n"},
        FaultCase{"dim a(3)\nx = a(-1)", exitRuntimeError, "test.dba:2: array index -1 out of range for a() (0 to 3)\n"},
        FaultCase{"x = 1\nprint a(0)\ndim a(1)", exitRuntimeError, "test.dba:2: array a() does not exist\n"},
        FaultCase{"dim a(1)\nundim a()\na(0) = 1", exitRuntimeError, "test.dba:3: array a() does not exist\n"},
        FaultCase{"z = 0\n\nprint 10 / z", exitRuntimeError, "test.dba:3: division by zero\n"},
        FaultCase{"z = 0\nprint 10 mod z", exitRuntimeError, "test.dba:2: division by zero\n"},
        FaultCase{"n = -1\ndim a(n)", exitRuntimeError, "test.dba:2: cannot dimension a() with the size -1\n"},
        FaultCase{"return", exitRuntimeError, "test.dba:1: return without gosub\n"},
        FaultCase{"function f(n)\nendfunction f(n + 1)\nx = f(1)", exitRuntimeError,
                  "test.dba:2: too many nested function calls in f\n"},
        FaultCase{"x = 2\nassert x = 3, \"x is \" + str$(x)", exitAssertFailed, "test.dba:2: assertion failed: x is 2\n"}));

// Only integer division by zero is a fault; with a float divisor the result follows floating-point
// rules and prints inf with exit code 0.
TEST(RuntimeFaults, FloatDivisionByZeroIsNotAFault) {
    const Outcome o = runSource("z# = 0\nprint 1 / z#");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, "inf\n");
}

TEST(StringResults, EachCallReleasesThePreviousResultOfItsCallSite) {
    // Counting against the value before the run keeps strings held by earlier tests out of the
    // check.
    const long before = liveTestStrings();
    const Outcome o = runSource("for i = 1 to 50\n s$ = TEST TEXT(i)\nnext i\nprint s$");
    EXPECT_EQ(o.out, "item 50\n");
    // Only the last string of the one call site is still held.
    EXPECT_EQ(liveTestStrings() - before, 1);
}

// TEST FILL resizes a() to the requested count and fills it with 100 + index: after 40 the count
// reported by array count is 39 (the highest index, as 3 x 2 elements give 5 in the printed cases)
// with a(0) = 100 and a(39) = 139; refilling with 5 shrinks the count to 4, with a(4) = 104.
TEST(HostArrays, ACommandThatRefillsAnArrayLeavesItsElementsInTheProgram) {
    // The array grows past its first block, so the host array moves while being filled.
    const Outcome o = runSource(
        "dim a(2)\n"
        "n = TEST FILL(a(), 40)\n"
        "print n; \" \"; array count(a()); \" \"; a(0); \" \"; a(39)\n"
        "n = TEST FILL(a(), 5)\n"
        "print array count(a()); \" \"; a(4)\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "40 39 100 139\n4 104\n");
}

// a() holds 1 to 4, giving 10; inserting a(4) = 10 gives 20; an emptied array sums to 0 rather
// than faulting.
TEST(HostArrays, ElementsArePassedInTheHostLayout) {
    const Outcome o = runSource(
        "dim a(3)\nfor i = 0 to 3 : a(i) = i + 1 : next i\n"
        "print TEST SUM(a())\n"
        "array insert at bottom a() : a(4) = 10\n"
        "print TEST SUM(a())\n"
        "empty array a()\nprint TEST SUM(a())\n");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "10\n20\n0\n");
}

TEST(HostArrays, AnArrayThatDoesNotExistIsAFault) {
    const Outcome o = runSource("x = 1\nprint TEST SUM(a())\ndim a(1)");
    EXPECT_EQ(o.exitCode, exitRuntimeError);
    EXPECT_EQ(o.err, "test.dba:2: array a() does not exist\n");
}

TEST(FrameLimit, EndsTheProgramAfterTheGivenNumberOfSyncs) {
    // TAVRO SYNC before TAVRO INIT does nothing visible, but it is counted; the third
    // sync ends the program before the statements after it.
    RunOptions options;
    options.frames = 3;
    // n starts at 0 without being declared; the third sync ends the run before inc, so only 1 and
    // 2 are printed, and the frame limit counts as a normal exit with code 0.
    const Outcome o = runSource("do\n TAVRO SYNC\n inc n\n print n\nloop", options);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "1\n2\n");
}

}  // namespace
}  // namespace tavro::hostrt::basic::testing
