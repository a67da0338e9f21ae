// `tavro run` as users start it: file names in messages, exit codes, options, and the
// plug-in's fatal errors naming the program's line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "basic/diagnostics.hpp"
#include "basic_test_support.hpp"

namespace tavro::hostrt::basic::testing {
namespace {

// print ends its output with a line break, so the whole stdout is "hello\n".
TEST(RunCommand, RunsAProgramToItsEnd) {
    const std::string file = writeProgram("hello.dba", "print \"hello\"\nx = 1\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "hello\n");
}

TEST(RunCommand, LoadErrorsNameTheFileLineAndColumn) {
    const std::string file = writeProgram("broken.dba", "print 1\nx = = 2\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, exitLoadError);
    EXPECT_EQ(o.out, "");
    // Column 5 is the second '=': x at 1, a space, '=' at 3, a space, '=' at 5.
    EXPECT_EQ(o.err, file + ":2:5: expected a value, found '='\n");
}

TEST(RunCommand, AFailedAssertExitsWithCodeThree) {
    const std::string file = writeProgram("assert.dba", "print \"before\"\nassert 1 = 0, \"not equal\"\nprint \"after\"\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, exitAssertFailed);
    EXPECT_EQ(o.out, "before\n");
    // Assertion messages carry the file and line but no column.
    EXPECT_EQ(o.err, file + ":2: assertion failed: not equal\n");
}

TEST(RunCommand, AMissingFileOrABadOptionIsRefused) {
    // A missing file, --frames with no count after it, an unknown option and a missing file name
    // each exit with 2.
    EXPECT_EQ(runTavro({"run", "/nonexistent/none.dba"}).exitCode, 2);
    const std::string file = writeProgram("ok.dba", "print 1\n");
    EXPECT_EQ(runTavro({"run", file, "--frames"}).exitCode, 2);
    EXPECT_EQ(runTavro({"run", file, "--bogus"}).exitCode, 2);
    EXPECT_EQ(runTavro({"run"}).exitCode, 2);
}

TEST(RunCommand, OnlyARegularFileIsRunAndAScreenshotNeedsAName) {
    const std::string file = writeProgram("plain.dba", "print 1\n");
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const std::string fifo = folder + "/pipe.dba";
    // The FIFO lives in the shared temporary folder, which is new for each test process.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"run", folder}, "tavro: cannot run " + folder + ": it is a directory\n"},
        // Opening a FIFO must not wait for a writer; reading /dev/zero would never end.
        {{"run", fifo}, "tavro: cannot run " + fifo + ": it is not a regular file\n"},
        {{"run", "/dev/zero"}, "tavro: cannot run /dev/zero: it is not a regular file\n"},
        {{"run", folder + "/none.dba"}, "tavro: cannot read " + folder + "/none.dba: No such file or directory\n"},
        {{"run", file, "--screenshot", ""}, "tavro: --screenshot needs a file name\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // --headless is appended after each case's own arguments, including after the empty
        // screenshot name.
        arguments.push_back("--headless");
        const Outcome o = runTavro(arguments);
        // The message is streamed so a failure shows which case it was.
        EXPECT_EQ(o.exitCode, exitLoadError) << c.message;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message);
    }
    // Reached even when an EXPECT above fails, since EXPECT does not end the test.
    std::filesystem::remove(fifo);
}

TEST(RunCommand, PluginFatalErrorsNameTheProgramLineUnlessToldNotTo) {
    const std::string file = writeProgram("fatal.dba", "print \"start\"\nv = 0\n\nTAVRO SET VECTOR3 v, 1, 2, 3\nprint \"never\"\n");
    // Without any option, and with the old --lines that asked for it, the line is named.
    for (const char* option : {"--headless", "--lines"}) {
        // In the first pass --headless appears twice, so a repeated option must be accepted.
        const Outcome with = runTavro({"run", file, option, "--headless"});
        EXPECT_EQ(with.exitCode, 2) << option;
        EXPECT_EQ(with.out, "start\n") << option;
        EXPECT_NE(with.err.find("Invalid resource pointer (0) sent to TAVRO SET VECTOR3."), std::string::npos) << with.err;
        EXPECT_NE(with.err.find("Error occurred at line 4 of " + file + "."), std::string::npos) << with.err;
    }

    const Outcome without = runTavro({"run", file, "--no-lines", "--headless"});
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_NE(without.err.find("Invalid resource pointer (0)"), std::string::npos) << without.err;
    // With --no-lines the plug-in's message is still printed, only the line reference is gone.
    EXPECT_EQ(without.err.find("Error occurred at line"), std::string::npos) << without.err;
}

TEST(RunCommand, ALaterOptionDecidesBetweenLinesAndNoLines) {
    const std::string file = writeProgram("fatal_order.dba", "v = 0\nTAVRO SET VECTOR3 v, 1, 2, 3\n");
    // Both orders are run, so whichever of --lines and --no-lines comes last decides.
    const Outcome on = runTavro({"run", file, "--no-lines", "--lines", "--headless"});
    EXPECT_NE(on.err.find("Error occurred at line 2 of " + file + "."), std::string::npos) << on.err;
    const Outcome off = runTavro({"run", file, "--lines", "--no-lines", "--headless"});
    EXPECT_EQ(off.err.find("Error occurred at line"), std::string::npos) << off.err;
}

TEST(RunCommand, AFatalErrorInsideAFunctionNamesTheFunctionsLine) {
    // The first call gets a handle from TAVRO CREATE VECTOR3 and succeeds; the second passes 7 and
    // fails.
    const std::string file = writeProgram("fatal_function.dba",
                                          "function setIt(v)\n"
                                          "  TAVRO SET VECTOR3 v, 1, 2, 3\n"
                                          "endfunction\n"
                                          "good = TAVRO CREATE VECTOR3()\n"
                                          "setIt(good)\n"
                                          "setIt(7)\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find("Invalid resource pointer (7) sent to TAVRO SET VECTOR3."), std::string::npos) << o.err;
    // The line reported is the command's line inside the function, 2, not the line of the call, 6.
    EXPECT_NE(o.err.find("Error occurred at line 2 of " + file + "."), std::string::npos) << o.err;
}

TEST(RunCommand, TheFatalProgramOfTheTestSuiteFails) {
    // This program lives in the source tree, not in the temporary folder.
    const Outcome o = runTavro({"run", TAVRO_SOURCE_DIR "/tests/hostrt_basic/programs/invalid_handle.dba", "--lines",
                                "--headless"});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find("Invalid resource pointer (1) sent to TAVRO GET VECTOR3 X[."), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Error occurred at line 7 of"), std::string::npos) << o.err;
}

TEST(RunCommand, DeepRecursionStopsWithAnErrorOnASmallStack) {
    // Each call level takes process stack; the program is stopped before the stack ends.
    const std::string file = writeProgram("deep.dba",
                                          "function f(n)\n"
                                          "  if n = 0 then exitfunction 0\n"
                                          "  r = 1 + (2 * (f(n - 1) + 0))\n"
                                          "endfunction r\n"
                                          "print f(19000)\n");
    const std::string err = writeProgram("deep.err", "");
    // ulimit lowers the shell's stack limit to 1024 KiB before it starts tavro; stdout is thrown
    // away since only the error matters.
    const int status = std::system(("ulimit -s 1024; '" TAVRO_EXE_PATH "' run '" + file + "' --headless 2>'" + err + "' >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // The run must end through the interpreter's runtime error exit, not by a crash, for WIFEXITED
    // to hold and this code to match.
    EXPECT_EQ(WEXITSTATUS(status), exitRuntimeError);
    std::ifstream in(err);
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(message, file + ":3: too many nested function calls in f\n");
}

TEST(RunCommand, FramesEndsAWindowProgramAndScreenshotSavesTheBackBuffer) {
    const std::string file = writeProgram("frames.dba",
                                          "TAVRO INIT 160, 120, 0, \"frames\"\n"
                                          "do\n  TAVRO SYNC\n  inc n\n  print n\n  if TAVRO QUIT() = 1 then exit\nloop\n");
    // The file is created empty first, so only the signature check below shows that a screenshot
    // was written.
    const std::string shot = writeProgram("shot.png", "");
    const Outcome o = runTavro({"run", file, "--frames", "4", "--screenshot", shot, "--headless"});
    // Without a display the test is skipped, not failed, but only when the run also failed.
    if (o.err.find("display") != std::string::npos && o.exitCode != 0) GTEST_SKIP() << "no display: " << o.err;
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The fourth sync ends the program: the print after it does not run.
    EXPECT_EQ(o.out, "1\n2\n3\n");
    FILE* f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    // Bytes 1 to 3 of a PNG file spell "PNG"; byte 0 is not checked.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
}

TEST(RunCommand, CommandsOfSignedCppTypesGiveAndTakeNegativeNumbers) {
    const std::string file = writeProgram("signed.dba",
                                          "TAVRO INIT 160, 120, 0, \"signed\"\n"
                                          "TAVRO SET MOUSE POSITION -20, -30\n"
                                          "print TAVRO GET MOUSEX() * 0.5\n"
                                          "print TAVRO GET MOUSEY() / 2\n"
                                          "if TAVRO GET MOUSEX() < 0 then print \"left\"\n"
                                          "print TAVRO GET MOUSEMOVEX() + TAVRO GET HARDWARE VERSION()\n");
    const Outcome o = runTavro({"run", file, "--headless"});
    if (o.err.find("display") != std::string::npos && o.exitCode != 0) GTEST_SKIP() << "no display: " << o.err;
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // -20 * 0.5 prints as the float -10.0, while -30 / 2 stays an integer, -15.
    EXPECT_EQ(o.out, "-10.0\n-15\nleft\n45056\n");
}

TEST(RunCommand, TheEnginesDebuggerTextReachesStandardErrorOnlyWhenAsked) {
    const std::string file = writeProgram("debug_output.dba",
                                          "TAVRO INIT 160, 120, 0, \"debug output\"\n"
                                          "TAVRO SYNC\nTAVRO SYNC\nprint \"done\"\n");
    // Expected exactly once, even though the program syncs twice.
    const std::string report = "Per Frame buffer size: 208\n\n";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* environment;  // TAVRO_DEBUG_OUTPUT, or null to leave it unset
        bool shown;
    } cases[] = {
        {"by default", {"run", file, "--headless"}, nullptr, false},
        {"with --debug-output", {"run", file, "--headless", "--debug-output"}, nullptr, true},
        {"with --debug-output first", {"--debug-output", "run", file, "--headless"}, nullptr, true},
        {"with TAVRO_DEBUG_OUTPUT=1", {"run", file, "--headless"}, "1", true},
        {"with TAVRO_DEBUG_OUTPUT=0", {"run", file, "--headless"}, "0", false},
        {"with TAVRO_DEBUG_OUTPUT empty", {"run", file, "--headless"}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only cases with a value set the variable; it is cleared right after each run so it
        // cannot reach the next case.
        if (c.environment) setenv("TAVRO_DEBUG_OUTPUT", c.environment, 1);
        const Outcome o = runTavro(c.arguments);
        unsetenv("TAVRO_DEBUG_OUTPUT");
        // GTEST_SKIP here ends the whole test, not just this case.
        if (o.err.find("display") != std::string::npos && o.exitCode != 0) GTEST_SKIP() << "no display: " << o.err;
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, "done\n");
        if (c.shown) {
            // When shown, the report must be the whole of standard error.
            EXPECT_EQ(o.err, report) << "once, on the first pass";
        } else {
            // An empty TAVRO_DEBUG_OUTPUT, like "0", keeps the report off.
            EXPECT_EQ(o.err.find("Per Frame"), std::string::npos) << o.err;
        }
    }
}

}  // namespace
}  // namespace tavro::hostrt::basic::testing
