// The typed engine parameters and their two fatal errors.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/engine_parameters.hpp"
#include "math/command_calls.hpp"

namespace tavro {
namespace {

using testing::call;

// A fresh table has six entries: two Booleans, then four Dwords. Indices 3, 4 and 5 start at 512,
// 512 and 16.
TEST(EngineParameters, InitialTable) {
    const EngineParameters fresh;
    const ParameterType types[] = {ParameterType::Boolean, ParameterType::Boolean, ParameterType::Dword,
                                   ParameterType::Dword,   ParameterType::Dword,   ParameterType::Dword};
    // The loop relies on count matching the six types listed above.
    for (std::uint32_t i = 0; i < EngineParameters::count; ++i) EXPECT_EQ(fresh.type(i), types[i]) << i;
    EXPECT_EQ(fresh.dword(3), 512u);
    EXPECT_EQ(fresh.dword(4), 512u);
    EXPECT_EQ(fresh.dword(5), 16u);
}

TEST(EngineParameters, BooleanSetterStoresWhetherTheValueIsNonZero) {
    // A value of 5 is stored as true; any nonzero value counts.
    call<void>("TAVRO SET BOOLEAN PARAMETER", "DD", std::uint32_t{0}, std::uint32_t{5});
    EXPECT_TRUE(engineParameters().boolean(0));
    call<void>("TAVRO SET BOOLEAN PARAMETER", "DD", std::uint32_t{1}, std::uint32_t{1});
    // Writing 1 and then 0 leaves false, so the last write wins.
    call<void>("TAVRO SET BOOLEAN PARAMETER", "DD", std::uint32_t{1}, std::uint32_t{0});
    EXPECT_FALSE(engineParameters().boolean(1));
    EXPECT_EQ(engineParameters().dword(3), 512u) << "others untouched";
}

// The second character of types chooses which kind of argument is passed.
struct FatalCase {
    const char* command;
    const char* types;
    std::uint32_t index;
    int exitCode;
    const char* output;  // caption line, then the text
};

class ParameterDeathTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(ParameterDeathTest, EndsTheProgram) {
    const FatalCase& c = GetParam();
    // A 'D' passes a uint 1, an 'L' passes an int 100, and anything else passes a float 1.0.
    EXPECT_EXIT(
        {
            if (c.types[1] == 'D') call<void>(c.command, c.types, c.index, std::uint32_t{1});
            else if (c.types[1] == 'L') call<void>(c.command, c.types, c.index, std::int32_t{100});
            else call<void>(c.command, c.types, c.index, 1.0f);
        },
        ::testing::ExitedWithCode(c.exitCode), c.output);
}

// A type mismatch exits with 48 and an undefined index exits with 49. Each output is a regex, so
// the dots are escaped.
INSTANTIATE_TEST_SUITE_P(
    Setters, ParameterDeathTest,
    ::testing::Values(
        FatalCase{"TAVRO SET INTEGER PARAMETER", "DL", 3, 48,
                  "Incorrect parameter data type\nParameter '3' is not a integer but a dword\\."},
        FatalCase{"TAVRO SET FLOAT PARAMETER", "DF", 0, 48,
                  "Incorrect parameter data type\nParameter '0' is not a float but a boolean\\."},
        FatalCase{"TAVRO SET BOOLEAN PARAMETER", "DD", 5, 48,
                  "Incorrect parameter data type\nParameter '5' is not a boolean but a dword\\."},
        FatalCase{"TAVRO SET FLOAT PARAMETER", "DF", 6, 49,
                  "Unrecognized parameter\nAttempt to set undefined boolean parameter '6'\\."},
        FatalCase{"TAVRO SET INTEGER PARAMETER", "DL", 4294967295u, 49,
                  "Unrecognized parameter\nAttempt to set undefined boolean parameter '-1'\\."}));

}  // namespace
}  // namespace tavro
