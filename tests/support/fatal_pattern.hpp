#pragma once
// What a fatal error box prints on standard error, as a death-test pattern that matches
// exactly that caption and text.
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

}  // namespace tavro::testing
