#pragma once
// How deeply a program may nest. Parsing, compiling, evaluating and destroying a program
// each recurse once per level, so these limits are what bounds the stack a program can
// make the loader and the interpreter use; a program beyond them is refused before it
// runs, like any other fault found while loading.
#include <cstddef>

namespace tavro::hostrt::basic {

// Levels of one expression: operators, parentheses, signs, `not`, arguments of calls.
constexpr int maxExpressionDepth = 512;

// Levels of statements inside statements: if, for, do, while, repeat, select, and the
// statements of a one-line if.
constexpr int maxStatementDepth = 128;

// Expression nodes that #constant substitutions may add to a program: a constant built
// from constants twice over doubles in size with each step.
constexpr std::size_t maxConstantNodes = std::size_t{1} << 20;

// The most stack any phase of loading, running or destroying a program takes at these
// limits, in the sanitizer build (which takes the most); measured by
// tests/hostrt_basic/nesting_test.cpp over the deepest programs of every shape. It is a
// quarter of the usual 8 MB main-thread stack, leaving the rest to the plug-in.
constexpr std::size_t nestingStackBound = std::size_t{2} << 20;

// One level of recursion of the parser or the compiler, counted for as long as the object lives.
class NestingLevel {
  public:
    explicit NestingLevel(int& depth) : depth_(depth) { ++depth_; }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

  private:
    int& depth_;
};

}  // namespace tavro::hostrt::basic
