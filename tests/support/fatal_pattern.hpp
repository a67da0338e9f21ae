#pragma once
// What a fatal error box prints on standard error, as a death-test pattern that matches
// exactly that caption and text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace tavro::testing {

inline std::string fatalPattern(std::string_view caption, std::string_view text) {
    std::string pattern;
    const std::string literal = "[error] " + std::string(caption) + "\n" + std::string(text) + "\n";
    for (char c : literal) {
        if (std::string_view(".()[]\\^$*+?{}|").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// One fatal path of a table of cases: what runs, and the exit code and text it must end with.
struct FatalCase {
    const char* what;
    std::function<void()> run;
    int exitCode;
    std::string text;
    std::string caption = "Error";
};

inline void expectFatal(const FatalCase& c) {
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(c.exitCode), fatalPattern(c.caption, c.text)) << c.what;
}

}  // namespace tavro::testing
