#pragma once
// How deeply a program may nest. Parsing, compiling, evaluating and destroying a program
// each recurse once per level, so these limits are what bounds the stack a program can
// make the loader and the interpreter use; a program beyond them is refused before it
// runs, like any other fault found while loading.
#include <cstddef>

namespace tavro::hostrt::basic {

// Depth of the tree of one expression: operators applied to results of operators, as in
// a long sum (compiling, evaluating and destroying it recurse this deep).
constexpr int maxExpressionDepth = 512;

// Parentheses, calls, signs, `not` and powers inside each other in one expression: the
// parser recurses at each, several calls deep, so these are fewer.
constexpr int maxExpressionNesting = 128;

// Levels of statements inside statements: if, for, do, while, repeat, select, and the
// statements of a one-line if.
constexpr int maxStatementDepth = 64;

// Expression nodes that #constant substitutions may add to a program: a constant built
// from constants twice over doubles in size with each step.
constexpr std::size_t maxConstantNodes = std::size_t{1} << 20;

// The most stack any phase of loading, running or destroying a program may take at these
// limits: a quarter of the usual 8 MB main-thread stack, leaving the rest to the plug-in.
// tests/hostrt_basic/nesting_test.cpp measures the deepest programs of every shape
// against it. Measured with GCC 12 -O3: about 145 KB; with AddressSanitizer and UBSan,
// whose frames are ten times larger, about 1850 KB (64 statements around 128 nested
// command calls, the parser's part being the largest).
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
