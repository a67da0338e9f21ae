#pragma once
// One engine per test process: TAVRO INIT runs at the first test that needs it. Death tests
// re-execute the test program (no fork of a process that holds a GL context), so each runs
// with an engine of its own.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "host/commands/engine_commands.hpp"
#include "support/short_forms.hpp"

namespace tavro::testing {

// Flags set during static initialisation may be overwritten by the test library's own
// defaults, so the style is set when the tests start.
class ReexecutingDeathTests : public ::testing::Environment {
  public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
[[maybe_unused]] static ::testing::Environment* const reexecutingDeathTests =
    ::testing::AddGlobalTestEnvironment(new ReexecutingDeathTests);

inline void ensureEngine(std::uint32_t width = 320, std::uint32_t height = 240) {
    if (!engine().device) host::tavroInit(width, height, 0, "x");
}

}  // namespace tavro::testing
