/*
 * Checks the DXGI format size lookup both ways: SizeofDXFormat and dxgiFormatBits must give the
 * same bit count at both ends of each run of formats sharing a size, dxgiFormatBits gives 0 for
 * numbers outside the table, and SizeofDXFormat ends the program with exit code 99 and a message
 * naming the number in unpadded lower-case hex.
 */
#include <gtest/gtest.h>

#include "gpu/dxgi_format_size.hpp"

namespace tavro::util {
namespace {

struct FormatBits {
    std::uint32_t format;
    std::uint32_t bits;
};

// Both ends of every run of the size table.
constexpr FormatBits formatTable[] = {
    {1, 128},  {4, 128},  {5, 96},   {8, 96},   {9, 64},   {22, 64},  {23, 32},  {47, 32},
    {48, 16},  {59, 16},  {60, 8},   {65, 8},   {66, 64},  {67, 32},  {69, 32},  {70, 64},
    {71, 64},  {72, 64},  {73, 128}, {78, 128}, {79, 64},  {81, 64},  {82, 128}, {84, 128},
    {85, 16},  {86, 16},  {87, 32},  {88, 32},
};

TEST(SizeofDXFormat, EveryRunOfTheTableHasItsSize) {
    for (const FormatBits& row : formatTable) {
        EXPECT_EQ(SizeofDXFormat(row.format), row.bits) << "format " << row.format;
        EXPECT_EQ(dxgiFormatBits(row.format), row.bits) << "format " << row.format;
    }
}

TEST(SizeofDXFormat, NumbersOutsideTheTableHaveNoSize) {
    // Each number here, 0, 89, 115 and the largest 32-bit value, lies outside every run, so
    // dxgiFormatBits returns 0 instead of ending the program.
    for (std::uint32_t format : {0u, 89u, 115u, 0xFFFFFFFFu}) EXPECT_EQ(dxgiFormatBits(format), 0u) << format;
}

struct InvalidFormat {
    std::uint32_t format;
    const char* hex;
};

TEST(SizeofDXFormatDeathTest, NumbersOutsideTheTableAreFatalWithTheirLowerCaseHexValue) {
    for (InvalidFormat row : {InvalidFormat{0, "0x0"}, InvalidFormat{89, "0x59"}, InvalidFormat{0xABCDEF, "0xabcdef"}}) {
        EXPECT_EXIT(SizeofDXFormat(row.format), ::testing::ExitedWithCode(99),
                    std::string("Invalid format identifier \\(") + row.hex + "\\) provided to util::SizeofDXFormat\\.")
            << row.format;
    }
}

}  // namespace
}  // namespace tavro::util
