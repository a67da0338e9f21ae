// The plug-in driven only through its command table and type strings, as a host does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host_runtime.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace tavro::hostrt {
namespace {

// One plug-in per process: its engine starts once and shuts down when the tests end,
// as a host's program end calls Destructor.
std::unique_ptr<HostRuntime> sharedRuntime;

// Built on first use with the default plug-in path and the current directory as folder, then
// reused by every test. Engine state, such as a finished INIT, therefore carries from one test to
// the next.
HostRuntime& runtime() {
    if (!sharedRuntime) {
        sharedRuntime = std::make_unique<HostRuntime>(defaultPluginPath(), std::filesystem::current_path().string());
    }
    return *sharedRuntime;
}

struct RuntimeEnvironment : ::testing::Environment {
    // Resetting at environment teardown runs the runtime's destructor once, after all tests.
    void TearDown() override { sharedRuntime.reset(); }
};
// gtest takes ownership of the environment, and registering it during static initialisation puts
// it in place before any test runs.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

struct ProcessResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

ProcessResult runTavro(const std::string& arguments) {
    // Runs the executable headless with standard error merged into the pipe, so messages from
    // either stream can be searched.
    std::string command = std::string(TAVRO_EXE_PATH) + " --headless " + arguments + " 2>&1";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed popen leaves exit code -1 and no output.
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    int status = pclose(pipe);
    // A process that did not exit normally, for example one killed by a signal, also reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(HostRuntime, ReadsTheWholeTableWithContiguousIdsAndResolvedFunctions) {
    const auto& commands = runtime().commands();
    ASSERT_FALSE(commands.empty());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Ids run from 99 without gaps, and each symbol resolved to a function.
        EXPECT_EQ(commands[i].id, 99u + i);
        EXPECT_NE(commands[i].function, nullptr) << commands[i].symbol;
    }
    ProcessResult listing = runTavro("commands");
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    // The listing prints one line per command, so its line count must equal the table size.
    std::size_t lines = std::count(listing.output.begin(), listing.output.end(), '\n');
    EXPECT_EQ(lines, commands.size());
    // Listing fields are separated by tabs: name, type string and symbol.
    EXPECT_NE(listing.output.find("TAVRO GET HARDWARE VERSION[\tD\t?tavroGetHardwareVersion@@YAKXZ"), std::string::npos);
}

TEST(HostRuntime, OverloadsAreChosenByArgumentCount) {
    // Lookup ignores case, and the argument count picks the overload. TAVRO SYNC has no
    // two-argument form.
    const Command* sync0 = runtime().find("tavro sync", 0);
    const Command* sync1 = runtime().find("TAVRO SYNC", 1);
    ASSERT_NE(sync0, nullptr);
    ASSERT_NE(sync1, nullptr);
    EXPECT_NE(sync0, sync1);
    EXPECT_EQ(runtime().find("TAVRO SYNC", 2), nullptr);
    EXPECT_EQ(runtime().overloads("TAVRO INIT").size(), 3u);
}

TEST(HostRuntime, StartsTheEngineAndPassesEveryValueKind) {
    HostRuntime& rt = runtime();
    // INIT at 800 x 600 starts the engine, with 0 and "x" filling its third and fourth values.
    rt.call(*rt.find("TAVRO INIT", 4),
            {Value::ofDword(800), Value::ofDword(600), Value::ofDword(0), Value::ofString("x")});
    EXPECT_EQ(rt.call(*rt.find("TAVRO GET HARDWARE VERSION", 0), {}).dword, 45056u);
    rt.call(*rt.find("TAVRO SYNC", 0), {});
    EXPECT_EQ(rt.call(*rt.find("TAVRO QUIT", 0), {}).integer, 0);

    const Command& delta = *rt.find("TAVRO GET HIGH RESOLUTION DELTA TIME", 2);
    Value tick = rt.call(*rt.find("TAVRO GET HIGH RESOLUTION TICK", 0), {});
    EXPECT_GT(tick.int64, 0);
    // Equal ticks give exactly zero, and swapping the ends of a non-zero span must negate the
    // result.
    Value zero = rt.call(delta, {Value::ofInt64(tick.int64), Value::ofInt64(tick.int64)});
    EXPECT_EQ(zero.real64, 0.0);
    Value later = rt.call(delta, {Value::ofInt64(0), Value::ofInt64(tick.int64)});
    EXPECT_GT(later.real64, 0.0);
    Value earlier = rt.call(delta, {Value::ofInt64(tick.int64), Value::ofInt64(0)});
    EXPECT_DOUBLE_EQ(earlier.real64, -later.real64);
}

TEST(HostRuntime, HostArraysKeepTheirLayoutAcrossGrowth) {
    HostRuntime& rt = runtime();
    // arrayCount and arrayElement are static and work from the array's address alone.
    std::uintptr_t array = rt.createArray(3);
    EXPECT_EQ(HostRuntime::arrayCount(array), 3u);
    *HostRuntime::arrayElement(array, 2) = 77;
    // Each insertion returns the address to use from then on, and element 2 must keep its 77
    // across ten growths.
    for (int i = 0; i < 10; ++i) array = rt.arrayInsertAtBottom(array);
    EXPECT_EQ(HostRuntime::arrayCount(array), 13u);
    EXPECT_EQ(*HostRuntime::arrayElement(array, 2), 77u);
    *HostRuntime::arrayElement(array, 12) = 5;
    EXPECT_EQ(*HostRuntime::arrayElement(array, 12), 5u);
    // emptyArray sets the count to 0 while keeping the array, and freeArray then releases it.
    rt.emptyArray(array);
    EXPECT_EQ(HostRuntime::arrayCount(array), 0u);
    rt.freeArray(array);
}

TEST(HostExecutable, FatalErrorCallsTheHostsQuitAndEndsWithTheSitesCode) {
    // The five-value INIT overload is given 0x9300, which it rejects as a feature level. The
    // plug-in then asks the runtime to quit, and the process ends with 1.
    ProcessResult r = runTavro("call \"TAVRO INIT\" 800 600 0 x 0x9300");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Invalid feature level provided to TAVRO INIT."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the plug-in asked the runtime to quit"), std::string::npos) << r.output;
}

TEST(HostExecutable, BadHandlesEndTheProgramNamingTheCommandAsTheHostSpellsIt) {
    struct Case {
        std::string call, text;
    } cases[] = {
        {"call \"TAVRO SET CAMERA FOV\" 0 45", "Invalid resource pointer (0) sent to TAVRO SET CAMERA FOV."},
        {"call \"TAVRO GET CAMERA FOV\" 1", "Invalid resource pointer (1) sent to TAVRO GET CAMERA FOV[."},
        {"call \"TAVRO GET CAMERA FOV\" 65535", "Invalid resource pointer (65535) sent to TAVRO GET CAMERA FOV[."},
        {"call \"TAVRO GET CAMERA FOV\" 65536", "No such Camera exists!"},
    };
    // 0, 1 and 65535 fall in the reserved range and name the command, with '[' only on the
    // value-returning GET. 65536 passes that check and fails the camera lookup. Every case exits
    // with 2.
    for (const Case& c : cases) {
        ProcessResult r = runTavro(c.call);
        EXPECT_EQ(r.exitCode, 2) << c.call << "\n" << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
}

TEST(HostRuntime, FloatResultsCrossAsBitsAndComeBackAsFloats) {
    HostRuntime& rt = runtime();
    // INIT runs only when the version reads 0, so the test works whether or not an earlier test
    // already started the engine.
    if (rt.call(*rt.find("TAVRO GET HARDWARE VERSION", 0), {}).dword == 0) {
        rt.call(*rt.find("TAVRO INIT", 4), {Value::ofDword(800), Value::ofDword(600), Value::ofDword(0), Value::ofString("x")});
    }
    Value camera = rt.call(*rt.find("TAVRO GET MAIN CAMERA", 0), {});
    rt.call(*rt.find("TAVRO SET CAMERA FOV", 2), {camera, Value::ofFloat(45.0f)});
    Value fov = rt.call(*rt.find("TAVRO GET CAMERA FOV", 1), {camera});
    // The float result comes back as bits and is turned back into a Float value, so 45.0f survives
    // exactly.
    EXPECT_EQ(fov.type, ValueType::Float);
    EXPECT_EQ(fov.real, 45.0f);
}

TEST(SymbolTypeCodes, ReadsTheResultAndEachParameterWithBackReferences) {
    const struct {
        const char* symbol;
        std::vector<std::string> codes;
    } cases[] = {
        {"?tavroGetMouseMoveX@@YAHXZ", {"H"}},
        {"?tavroGetHardwareVersion@@YAKXZ", {"K"}},
        {"?f@@YAXHKM@Z", {"X", "H", "K", "M"}},
        {"?f@@YAIIJ@Z", {"I", "I", "J"}},
        {"?f@@YA_J_J_K@Z", {"_J", "_J", "_K"}},
        {"?f@@YAKKPADH0@Z", {"K", "K", "PAD", "H", "PAD"}},
        {"?f@@YAXPEAD0PEBD10@Z", {"X", "PEAD", "PEAD", "PEBD", "PEBD", "PEAD"}},
        {"?f@@YAXPAVImage@@0@Z", {"X", "PAVImage@@", "PAVImage@@"}},
        {"?f@@YANNM@Z", {"N", "N", "M"}},
        // Not function symbols this host reads.
        {"tavroGetMouseX", {}},
        {"?f@@YAH", {}},
        {"?f@@YAXH", {}},
        {"?f@@YAX0@Z", {}},
        {"?f@@YAXP", {}},
    };
    // Each case lists the result code then each parameter code, with digit back-references
    // expanded. Truncated symbols, undecorated names and a back-reference with nothing to refer to
    // all give an empty list.
    for (const auto& c : cases) EXPECT_EQ(symbolTypeCodes(c.symbol), c.codes) << c.symbol;
    // C, F, H, J and _J count as signed. Unsigned, floating, pointer and void codes do not.
    for (const char* code : {"C", "F", "H", "J", "_J"}) EXPECT_TRUE(isSignedIntegerCode(code)) << code;
    for (const char* code : {"E", "G", "I", "K", "_K", "M", "N", "PAD", "X"}) EXPECT_FALSE(isSignedIntegerCode(code)) << code;
}

// The letters of a type string, one per value ("H*" is one), result first when there is one.
std::vector<std::string> typeLetters(const std::string& types) {
    std::vector<std::string> letters;
    // A type string of "0" means no values at all.
    if (types == "0") return letters;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // An H followed by * is taken as one letter, so "SH*D" gives S, H* and D.
        if (types[i] == 'H' && i + 1 < types.size() && types[i + 1] == '*') letters.emplace_back("H*"), ++i;
        else letters.emplace_back(1, types[i]);
    }
    return letters;
}

TEST(HostRuntime, EveryValueOfEveryCommandCrossesWithTheSignednessOfItsCppType) {
    // A type letter with the C++ type's code, and how the host passes the value.
    const struct {
        const char* letter;
        const char* code;
        ValueType type;
        ffi_type* passedAs;
    } boundary[] = {
        {"D", "H", ValueType::Long, &ffi_type_sint32},     {"D", "K", ValueType::Dword, &ffi_type_uint32},
        {"L", "H", ValueType::Long, &ffi_type_sint32},     {"F", "M", ValueType::Float, &ffi_type_float},
        {"F", "K", ValueType::Float, &ffi_type_uint32},    {"S", "PAD", ValueType::String, &ffi_type_pointer},
        {"S", "K", ValueType::String, &ffi_type_pointer},  {"R", "_J", ValueType::Int64, &ffi_type_sint64},
        {"O", "N", ValueType::Double, &ffi_type_double},   {"H", "K", ValueType::Array, &ffi_type_pointer},
        {"H*", "K", ValueType::ArrayOut, &ffi_type_pointer},
    };
    // Counted so the test fails if no command exercises a signed result or a signed parameter.
    std::size_t signedResults = 0, signedParameters = 0;
    for (const Command& c : runtime().commands()) {
        SCOPED_TRACE(c.name + " " + c.types + " " + c.symbol);
        const std::vector<std::string> codes = symbolTypeCodes(c.symbol);
        ASSERT_FALSE(codes.empty());
        const std::vector<std::string> letters = typeLetters(c.types);
        // A string result has a hidden previous parameter in its symbol but no letter of its own.
        const bool stringResult = c.returnsValue && letters[0] == "S";
        // Codes after the result: the previous string of a string result, then the parameters.
        const std::size_t firstParameter = 1 + (stringResult ? 1 : 0);
        ASSERT_EQ(codes.size(), firstParameter + c.parameters.size());
        ASSERT_EQ(letters.size(), c.parameters.size() + (c.returnsValue ? 1 : 0));
        // Finds the row for this letter and C++ code and checks the value type and ffi type the
        // runtime chose. A pair not in the table is a failure.
        auto expect = [&](const std::string& letter, const std::string& code, ValueType actual, ffi_type* passed,
                          const char* what) {
            for (const auto& b : boundary) {
                if (letter == b.letter && code == b.code) {
                    EXPECT_EQ(actual, b.type) << what;
                    EXPECT_EQ(passed, b.passedAs) << what;
                    return;
                }
            }
            ADD_FAILURE() << what << ": letter " << letter << " with the C++ type " << code << " is not a known pair";
        };
        if (c.returnsValue) {
            expect(letters[0], codes[0], c.result, c.cif.rtype, "the result");
            signedResults += c.result == ValueType::Long;
        } else {
            // Commands without a result must have a void C++ result and a void ffi return.
            EXPECT_EQ(codes[0], "X");
            EXPECT_EQ(c.cif.rtype, &ffi_type_void);
        }
        const std::size_t firstLetter = c.returnsValue ? 1 : 0;
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            const std::string what = "value " + std::to_string(i + 1);
            expect(letters[firstLetter + i], codes[firstParameter + i], c.parameters[i],
                   c.cif.arg_types[firstParameter - 1 + i], what.c_str());
            signedParameters += c.parameters[i] == ValueType::Long;
        }
    }
    EXPECT_GT(signedResults, 0u);
    EXPECT_GT(signedParameters, 0u);
}

TEST(HostRuntime, NegativeResultsAndParametersOfSignedCommandsStayNegative) {
    HostRuntime& rt = runtime();
    if (rt.call(*rt.find("TAVRO GET HARDWARE VERSION", 0), {}).dword == 0) {
        rt.call(*rt.find("TAVRO INIT", 4), {Value::ofDword(800), Value::ofDword(600), Value::ofDword(0), Value::ofString("x")});
    }
    // x is set as the signed -20 and y as the dword 0xFFFFFFE2. In two's complement y reads back
    // as -30, so the dword's bits reach a signed parameter unchanged.
    rt.call(*rt.find("TAVRO SET MOUSE POSITION", 2), {Value::ofLong(-20), Value::ofDword(0xFFFFFFE2u)});
    const Value x = rt.call(*rt.find("TAVRO GET MOUSEX", 0), {});
    const Value y = rt.call(*rt.find("TAVRO GET MOUSEY", 0), {});
    EXPECT_EQ(x.type, ValueType::Long);
    EXPECT_EQ(x.integer, -20);
    EXPECT_EQ(y.integer, -30) << "a value made as a dword crosses with the same bits";
    EXPECT_EQ(y.dword, 0xFFFFFFE2u);
    const Value version = rt.call(*rt.find("TAVRO GET HARDWARE VERSION", 0), {});
    // An unsigned result stays a Dword.
    EXPECT_EQ(version.type, ValueType::Dword);
    EXPECT_EQ(version.dword, 45056u);
    // Puts the mouse back at 0, 0 so that later tests in the shared process start from there.
    rt.call(*rt.find("TAVRO SET MOUSE POSITION", 2), {Value::ofLong(0), Value::ofLong(0)});
}

TEST(HostExecutable, ACommandBeforeTavroInitIsNamedAsTheProgramWritesIt) {
    const struct {
        const char* call;
        const char* name;
    } cases[] = {
        {"call \"TAVRO GET MOUSEX\"", "TAVRO GET MOUSEX"},
        {"call \"TAVRO CREATE IMAGE\" 8 8", "TAVRO CREATE IMAGE"},
        {"call \"TAVRO SET MOUSE POSITION\" 1 2", "TAVRO SET MOUSE POSITION"},
    };
    // Each call runs in a fresh process before INIT. The error must name the command without the
    // table's '[' marker.
    for (const auto& c : cases) {
        ProcessResult r = runTavro(c.call);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("TAVRO INIT has not been called. (" + std::string(c.name) + ")\n"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find(std::string(c.name) + "["), std::string::npos) << r.output;
    }
}

TEST(HostExecutable, UnknownCommandOrWrongCountIsRefused) {
    // An unknown name exits with 2, and so does a known name given a count with no overload. The
    // lower-case call is still found and exits with 0.
    EXPECT_EQ(runTavro("call \"TAVRO NO SUCH THING\"").exitCode, 2);
    EXPECT_EQ(runTavro("call \"TAVRO SYNC\" 1 2").exitCode, 2);
    ProcessResult time = runTavro("call \"tavro get system time\"");
    EXPECT_EQ(time.exitCode, 0) << time.output;
}

TEST(HostExecutable, DemoRunsFramesAndSavesTheBackBuffer) {
    std::string shot = (std::filesystem::temp_directory_path() / "tavro_demo_test.png").string();
    // Removed first, so a file found afterwards must have been written by this run.
    std::filesystem::remove(shot);
    ProcessResult r = runTavro("demo --frames 5 --screenshot " + shot);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // The first, centre and last pixels must all hold the same RGBA value.
    for (int i : {0, 400 * 300, 800 * 600 - 1}) {
        EXPECT_EQ(pixels[i * 4 + 0], 0x82);
        EXPECT_EQ(pixels[i * 4 + 1], 0xCA);
        EXPECT_EQ(pixels[i * 4 + 2], 0xFF);
        EXPECT_EQ(pixels[i * 4 + 3], 0xFF);
    }
    stbi_image_free(pixels);
    std::filesystem::remove(shot);
}

}  // namespace
}  // namespace tavro::hostrt
