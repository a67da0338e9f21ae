#pragma once
// Counts and sizes the host sends, checked where they are turned into memory or GPU
// objects: products are taken in 64 bits (two 32-bit values never wrap there), and a size
// past what it feeds ends the program with a message naming the command, the size and
// the limit, before anything is allocated.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::core {

// a × b, exact for any two 32-bit values.
constexpr std::uint64_t sizeProduct(std::uint32_t a, std::uint32_t b) { return std::uint64_t{a} * b; }
// a × b for sizes that are themselves products: the largest 64-bit value instead of a
// wrap, which every limit then refuses.
constexpr std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? ~std::uint64_t{0} : result;
}

// The host's name of the command whose exported function is `functionName`, without the
// '[' that marks commands with a result; null gives the command the host is running, and
// "The engine" between commands.
std::string commandLabel(const char* functionName);

// `size` when it is at most `limit`. Otherwise fatal (`exitCode`) with
// "<command>: <what> of <size> <unit> is more than the limit of <limit> <unit>!", e.g.
// "TAVRO CREATE MESH: a vertex buffer of 4294967328 bytes is more than the limit of
// 2147483648 bytes!". `functionName` as for commandLabel.
std::uint64_t requireWithin(std::uint64_t size, std::uint64_t limit, std::string_view what, std::string_view unit,
                            int exitCode, const char* functionName = nullptr);

// Fatal (`exitCode`) with "<command>: <text>"; for the checks that are no plain upper
// bound (an alignment, an index naming nothing). refuseIf when `refused`, for sites
// where building the text every time costs nothing that matters.
[[noreturn]] void refuse(std::string_view text, int exitCode, const char* functionName = nullptr);
void refuseIf(bool refused, std::string_view text, int exitCode, const char* functionName = nullptr);

}  // namespace tavro::core
