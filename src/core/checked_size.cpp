/*
 * Builds the fatal messages for the host's size and validity checks. Each message names a command
 * through commandLabel, which falls back to the command the host is running and then to "The
 * engine". Each failure ends the process through reportFatalError, so none of these calls returns
 * once a check fails.
 */
#include "core/checked_size.hpp"

#include "core/boundary_guard.hpp"
#include "core/fatal_error.hpp"

namespace tavro::core {

std::string commandLabel(const char* functionName) {
    const char* function = functionName ? functionName : runningCommandFunction();
    if (!function) return "The engine";
    std::string name = findCommandName(function);
    // Drops the '[' that marks a command returning a value, so the label reads as a program writes
    // the command.
    if (!name.empty() && name.back() == '[') name.pop_back();
    return name;
}

std::uint64_t requireWithin(std::uint64_t size, std::uint64_t limit, std::string_view what, std::string_view unit,
                            int exitCode, const char* functionName) {
    if (size <= limit) [[likely]] return size;
    const std::string units(unit);
    reportFatalError(commandLabel(functionName) + ": " + std::string(what) + " of " + std::to_string(size) + " " + units +
                         " is more than the limit of " + std::to_string(limit) + " " + units + "!",
                     exitCode);
}

void refuse(std::string_view text, int exitCode, const char* functionName) {
    reportFatalError(commandLabel(functionName) + ": " + std::string(text), exitCode);
}

void refuseIf(bool refused, std::string_view text, int exitCode, const char* functionName) {
    if (refused) [[unlikely]] refuse(text, exitCode, functionName);
}

}  // namespace tavro::core
