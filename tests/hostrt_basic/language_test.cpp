// The parts of the language a programmer reaches for: user types, min/max and the other
// maths functions, colours in the engine's two layouts, `sync rate` (with a clock the
// test moves), statements that would do nothing refused, the closest command names for
// an unknown one, and every fault of a program reported at once.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "basic/diagnostics.hpp"
#include "basic/frame_pacer.hpp"
#include "basic_test_support.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

struct ProgramCase {
    const char* source;
    const char* expected;  // printed output, or the faults as line:column: message lines
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << escaped(c.source); }

class Prints : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Prints, TheExpectedText) {
    const Outcome o = runSource(GetParam().source);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    UserTypes, Prints,
    ::testing::Values(
        // Fields of every kind start empty and keep what is stored in them.
        ProgramCase{"type Vec\n x as float\n y#\nendtype\nv as Vec\nprint v.x; \" \"; v.y#\nv.x = 1.5\nv.y# = -2\n"
                    "print v.x; \" \"; v.y#",
                    "0.0 0.0\n1.5 -2.0\n"},
        ProgramCase{"type T\n n\n s$\n d as dword\nendtype\nt as T\nt.n = 2.9\nt.s$ = \"a\"\nt.d = -1\n"
                    "print t.n; \" \"; t.s$; \" \"; t.d",
                    "2 a 4294967295\n"},
        // Nested types, arrays of types, whole values copied field by field.
        ProgramCase{"type Vec\n x as float\nendtype\ntype Thing\n pos as Vec\n name as string\nendtype\n"
                    "p as Thing\np.pos.x = 3\np.name = \"hero\"\ndim all(2) as Thing\nall(1) = p\n"
                    "p.name = \"changed\"\nprint all(1).pos.x; \" \"; all(1).name; \" \"; all(0).name; \".\"",
                    "3.0 hero .\n"},
        ProgramCase{"type Vec\n x as float\nendtype\ntype Thing\n pos as Vec\nendtype\np as Thing\nv as Vec\n"
                    "v.x = 7\np.pos = v\nprint p.pos.x",
                    "7.0\n"},
        ProgramCase{"type P\n a\n b$\nendtype\ndim ps(1) as P\nps(0).a = 4\nps(0).b$ = \"x\"\nq as P\nq = ps(0)\n"
                    "ps(1) = q\nprint ps(1).a; ps(1).b$",
                    "4x\n"},
        // Array operations act on every field.
        ProgramCase{"type P\n a\n b$\nendtype\ndim ps(2) as P\nprint array count(ps())\narray insert at bottom ps()\n"
                    "ps(3).b$ = \"new\"\nps(3).a = 9\nprint array count(ps()); ps(3).a; ps(3).b$\nempty array ps()\n"
                    "print array count(ps())\nundim ps()\ndim ps(1) as P\nprint ps(1).a",
                    "2\n39new\n-1\n0\n"},
        // Fields in expressions, inc and dec, loops, functions reading globals of a type.
        ProgramCase{"type P\n n\nendtype\ndim ps(4) as P\nfor i = 0 to 4\n ps(i).n = i * i\nnext i\ninc ps(2).n, 10\n"
                    "dec ps(3).n\ntotal = 0\nfor i = 0 to 4\n total = total + ps(i).n\nnext i\nprint total",
                    "39\n"},
        ProgramCase{"type P\n n\nendtype\nglobal g as P\ng.n = 5\nfunction twice()\n r = g.n * 2\nendfunction r\n"
                    "print twice()",
                    "10\n"},
        ProgramCase{"type P\n n\nendtype\nfunction f()\n local l as P\n l.n = 3\n r = l.n + 1\nendfunction r\nprint f()",
                    "4\n"},
        // A typed variable belongs to its scope: the same name elsewhere is a plain variable.
        ProgramCase{"type P\n n\nendtype\nfunction f()\n p as P\n p.n = 2\n r = p.n\nendfunction r\np = 5\n"
                    "print f() + p",
                    "7\n"},
        ProgramCase{"type P\n n\nendtype\np as P\np.n = 1\nfunction g()\n p = 40\n q as P\n q.n = 2\n"
                    "r = p + q.n\nendfunction r\nprint g() + p.n",
                    "43\n"},
        // Variables called `type` and `sync` are still variables.
        ProgramCase{"type = 3\nprint type", "3\n"},
        ProgramCase{"sync = 2\nprint sync", "2\n"}));

INSTANTIATE_TEST_SUITE_P(
    Maths, Prints,
    ::testing::Values(ProgramCase{"print min(3, 7); \" \"; max(3, 7); \" \"; min(-2, -9); \" \"; max(-2, -9)", "3 7 -9 -2\n"},
                      ProgramCase{"print min(2.5, 1); \" \"; max(2.5, 1); \" \"; min(1, 2.5)", "1.0 2.5 1.0\n"},
                      ProgramCase{"x as dword\nx = 4000000000\nprint min(x, -1); \" \"; max(x, -1)", "-1 4000000000\n"},
                      ProgramCase{"print floor(1.5); \" \"; floor(-1.5); \" \"; ceil(1.2); \" \"; ceil(-1.2); \" \"; floor(3)",
                                  "1.0 -2.0 2.0 -1.0 3.0\n"},
                      ProgramCase{"print exp(0); \" \"; log(1); \" \"; str$(exp(1), 4); \" \"; str$(log(10), 4)",
                                  "1.0 0.0 2.7183 2.3026\n"},
                      // A program's own function or array of the same name keeps its meaning.
                      ProgramCase{"function max(a, b)\nendfunction 42\nprint max(1, 2)", "42\n"},
                      ProgramCase{"dim min(3)\nmin(2) = 8\nprint min(2)", "8\n"},
                      ProgramCase{"floor = 4\nprint floor", "4\n"}));

INSTANTIATE_TEST_SUITE_P(
    Colours, Prints,
    ::testing::Values(ProgramCase{"print hex$(argb(255, 16, 32, 48))", "FF102030\n"},
                      ProgramCase{"print hex$(rgba(16, 32, 48, 255))", "102030FF\n"},
                      // Channels beyond a byte are held at 0 or 255, not spilled into the next.
                      ProgramCase{"print hex$(argb(300, -5, 256, 7)); \" \"; hex$(rgba(0, 0, 1000, 0))", "FF00FF07 FF00\n"},
                      ProgramCase{"c as dword\nc = argb(255, 255, 255, 255)\nprint c", "4294967295\n"},
                      ProgramCase{"function argb(r, g, b)\nendfunction r + g + b\nprint argb(1, 2, 3)", "6\n"}));

class Refused : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Refused, BeforeAnythingRuns) {
    const Outcome o = runSource(std::string("print \"ran\"\n") + GetParam().source);
    EXPECT_EQ(o.exitCode, exitLoadError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    UserTypes, Refused,
    ::testing::Values(
        ProgramCase{"type V\n x\nendtype\nv as V\nprint v", "6:7: v is of type V: use its fields, as v.field\n"},
        ProgramCase{"type V\n x\nendtype\nv as V\nv.y = 1", "6:1: v has no field y\n"},
        ProgramCase{"r = 1\nprint r.x", "3:7: r is not a variable of a type, so it has no field x\n"},
        ProgramCase{"type V\n x\nendtype\ndim a(2) as V\nprint a(1).z", "6:7: a() has no field z\n"},
        ProgramCase{"type V\n x\nendtype\ndim a(2) as V\nprint a(1) + 1", "6:7: a is of type V: use its fields, as a.field\n"},
        ProgramCase{"type V\n x\nendtype\nv as V\nv = 4", "6:1: cannot assign a single value to v (V): assign its fields one by one\n"},
        ProgramCase{"type V\n x\nendtype\ntype W\n y\nendtype\nv as V\nw as W\nv = w",
                    "10:1: cannot assign W to v (V): assign its fields one by one\n"},
        ProgramCase{"type V\n x\nendtype\nv as V = 3", "5:8: a variable of type V takes its values field by field\n"},
        ProgramCase{"type V\n x\nendtype\nfunction f(a as V)\nendfunction",
                    "5:17: a value of type V cannot be used here: pass or return its fields\n"},
        ProgramCase{"v as Nothing", "2:6: unknown type 'Nothing'\n"},
        ProgramCase{"type V\n x\n x\nendtype", "4:2: type V has field x twice\n"},
        ProgramCase{"type V\n x\nendtype\ntype V\n y\nendtype", "5:6: type V is declared twice\n"},
        ProgramCase{"type V\nendtype", "2:1: type V has no fields\n"},
        ProgramCase{"type V\n x\n", "2:1: type V has no endtype\n"},
        // A type used inside itself is not known yet.
        ProgramCase{"type V\n inner as V\nendtype", "3:11: unknown type 'V'\n"},
        ProgramCase{"type integer\n x\nendtype", "2:6: 'integer' is a built-in type\n"}));

INSTANTIATE_TEST_SUITE_P(
    StatementsThatWouldDoNothing, Refused,
    ::testing::Values(
        ProgramCase{"wait key",
                    "2:1: 'wait key' is not supported: a program sees keys and buttons once per frame, so wait in a "
                    "loop, for example: repeat : TAVRO SYNC : until TAVRO IS KEY HIT(key) = 1\n"},
        ProgramCase{"WAIT MOUSE",
                    "2:1: 'wait MOUSE' is not supported: a program sees keys and buttons once per frame, so wait in a "
                    "loop, for example: repeat : TAVRO SYNC : until TAVRO IS KEY HIT(key) = 1\n"},
        ProgramCase{"sync", "2:1: 'sync' is not a statement of this language: TAVRO SYNC shows a frame, and 'sync rate n' "
                            "holds it to n frames a second\n"},
        ProgramCase{"Sync On", "2:1: 'Sync' is not a statement of this language: TAVRO SYNC shows a frame, and 'sync rate n' "
                               "holds it to n frames a second\n"},
        ProgramCase{"c = rgb(1, 2, 3)",
                    "2:5: rgb() does not say which colour layout it makes: argb(a, r, g, b) for images, pixel maps, "
                    "fonts, backdrops and colour tags (0xAARRGGBB), rgba(r, g, b, a) for drawn lines, rectangles and "
                    "circles (0xRRGGBBAA)\n"},
        ProgramCase{"c = argb(1, 2, 3)", "2:5: argb() does not take 3 values\n"},
        ProgramCase{"sync rate \"fast\"", "2:11: sync rate needs a number of frames a second\n"}));

INSTANTIATE_TEST_SUITE_P(
    Suggestions, Refused,
    ::testing::Values(
        // Words in another order, a word missing, a letter wrong: the closest names.
        ProgramCase{"TAVRO POSITION OBJECT obj, 1, 2, 3",
                    "2:1: unknown command 'TAVRO POSITION OBJECT' \u2014 did you mean TAVRO APPLY OBJECT POSITION or TAVRO "
                    "SET OBJECT POSITION?\n"},
        ProgramCase{"TAVRO SET OBJECT POSITON obj, 1, 2, 3",
                    "2:1: unknown command 'TAVRO SET OBJECT POSITON' \u2014 did you mean TAVRO SET OBJECT POSITION?\n"},
        ProgramCase{"x = TAVRO GET VECTR3 X(v)",
                    "2:5: unknown command 'TAVRO GET VECTR3 X' \u2014 did you mean TAVRO GET VECTOR3 X?\n"},
        // Nothing close: no guess.
        ProgramCase{"TAVRO FROB WIDGET 1", "2:1: unknown command 'TAVRO FROB WIDGET'\n"}));

INSTANTIATE_TEST_SUITE_P(
    EveryFault, Refused,
    ::testing::Values(
        // Faults of reading: each statement after a faulty one is still read.
        ProgramCase{"x = (1 +\ny = 2 3\nprint 1 2",
                    "2:9: expected a value, found end of line\n3:7: expected end of statement, found '3'\n"
                    "4:9: expected end of statement, found '2'\n"},
        ProgramCase{"x = (1 +\nTAVRO SYNCC\nz = 1 1",
                    "2:9: expected a value, found end of line\n"
                    "3:1: unknown command 'TAVRO SYNCC'\n"
                    "4:7: expected end of statement, found '1'\n"},
        // A block whose opening statement had a fault: its closing word is not a second fault.
        ProgramCase{"for i = 1 to\n print i\nnext i\nif x = (\n print 2\nendif\ny = 1 1",
                    "2:13: expected a value, found end of line\n5:9: expected a value, found end of line\n"
                    "8:7: expected end of statement, found '1'\n"},
        // Faults of names and types, in every statement and function.
        ProgramCase{"s$ = 1\ngoto nowhere\nx = \"a\"\nfunction f()\n t$ = 2\nendfunction",
                    "2:1: cannot assign integer to s$ (string)\n3:1: unknown label nowhere\n"
                    "4:1: cannot assign string to x (integer)\n6:2: cannot assign integer to t$ (string)\n"}));

TEST(EveryFault, StopsAfterTwentyWithANote) {
    std::string source;
    for (int i = 0; i < 30; ++i) source += "x = (\n";
    const Outcome o = runSource(source);
    EXPECT_EQ(o.exitCode, exitLoadError);
    std::string expected;
    for (int line = 1; line <= static_cast<int>(maxReportedFaults); ++line) {
        expected += std::to_string(line) + ":6: expected a value, found end of line\n";
    }
    expected += " stopped after 20 faults; the rest are not shown\n";
    EXPECT_EQ(o.err, expected);
}

TEST(EveryFault, TheCommandLineNamesTheFileOnEachLine) {
    const std::string file = writeProgram("faults.dba", "x = (\ny = (\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, exitLoadError);
    EXPECT_EQ(o.err, file + ":1:6: expected a value, found end of line\n" + file +
                         ":2:6: expected a value, found end of line\n");
}

// ---- sync rate: a clock that moves only when the program works or waits ----

// Each reading of the time is a frame's work: the clock moves on by `work`. A wait moves
// it to the time waited for.
class TestClock final : public FrameClock {
  public:
    explicit TestClock(std::chrono::milliseconds work) : work_(work) {}
    std::chrono::nanoseconds now() override {
        time_ += work_;
        return time_;
    }
    void sleepUntil(std::chrono::nanoseconds when) override {
        ++sleeps;
        if (when > time_) time_ = when;
    }
    std::chrono::nanoseconds time() const { return time_; }
    int sleeps = 0;

  private:
    std::chrono::nanoseconds work_;
    std::chrono::nanoseconds time_{std::chrono::seconds(1000)};
};

struct RateCase {
    const char* source;   // runs TAVRO SYNC `frames` times
    int workMs;           // per frame
    long expectedMs;      // the time the clock moved: the first frame's work, then the frames' intervals
    int expectedSleeps;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << escaped(c.source) << " with " << c.workMs << " ms a frame"; }

class SyncRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SyncRate, HoldsFramesToTheRate) {
    TestClock clock{std::chrono::milliseconds(GetParam().workMs)};
    RunOptions options;
    options.clock = &clock;
    const std::chrono::nanoseconds start = clock.time();
    const Outcome o = runSource(GetParam().source, options);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock.time() - start).count(), GetParam().expectedMs);
    EXPECT_EQ(clock.sleeps, GetParam().expectedSleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SyncRate,
    ::testing::Values(
        // 101 frames at 50 a second: 100 intervals of 20 ms, whatever the work of a frame.
        RateCase{"sync rate 50\nfor i = 0 to 100\n TAVRO SYNC\nnext i", 5, 5 + 2000, 100},
        RateCase{"sync rate 50\nfor i = 0 to 100\n TAVRO SYNC\nnext i", 15, 15 + 2000, 100},
        // No limit: the time is not even read.
        RateCase{"for i = 0 to 100\n TAVRO SYNC\nnext i", 5, 0, 0},
        RateCase{"sync rate 0\nfor i = 0 to 100\n TAVRO SYNC\nnext i", 5, 0, 0},
        // Frames slower than the rate are not held, and no burst follows to catch up.
        RateCase{"sync rate 50\nfor i = 0 to 100\n TAVRO SYNC\nnext i", 30, 3030, 0},
        // The limit lifted half way.
        RateCase{"sync rate 10\nfor i = 0 to 10\n TAVRO SYNC\nnext i\nsync rate 0\nfor i = 1 to 10\n TAVRO SYNC\nnext i",
                 1, 1 + 1000, 10}));

TEST(SyncRateFaults, ANegativeRateStopsTheProgramAtItsLine) {
    const Outcome o = runSource("n = -5\nsync rate n\nprint \"never\"");
    EXPECT_EQ(o.exitCode, exitRuntimeError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "test.dba:2: sync rate needs 0 (no limit) or more frames a second, not -5\n");
}

TEST(FramePacerCadence, AFrameALittleLateKeepsTheCadence) {
    // Frames at 10 a second; the third comes 30 ms late, within a frame: the next one is
    // still due at 400 ms, not 30 ms later.
    struct Scripted final : FrameClock {
        std::chrono::nanoseconds t{0};
        std::chrono::nanoseconds waitedFor{-1};
        std::chrono::nanoseconds now() override { return t; }
        void sleepUntil(std::chrono::nanoseconds when) override {
            waitedFor = when;
            t = when;
        }
    } clock;
    using std::chrono::milliseconds;
    FramePacer pacer(clock);
    pacer.setRate(10);
    pacer.beforeFrame();  // 0: the first frame goes at once
    pacer.beforeFrame();  // waits until 100
    EXPECT_EQ(clock.waitedFor, milliseconds(100));
    clock.t = milliseconds(230);
    clock.waitedFor = milliseconds(-1);
    pacer.beforeFrame();  // due at 200, 30 ms late: no wait
    EXPECT_EQ(clock.waitedFor, milliseconds(-1));
    pacer.beforeFrame();
    EXPECT_EQ(clock.waitedFor, milliseconds(300));
    clock.t = milliseconds(900);  // far behind: the cadence starts again
    pacer.beforeFrame();
    pacer.beforeFrame();
    EXPECT_EQ(clock.waitedFor, milliseconds(1000));
}

}  // namespace
}  // namespace tavro::hostrt::basic::testing
