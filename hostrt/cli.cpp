/*
 * Command-line actions that load the plug-in through HostRuntime: listing its commands, calling
 * one command with values typed as text, and deciding whether dialogs may open. callCommand finds
 * the command by name and value count, converts each literal by that command's parameter type, and
 * prints the result when the command returns one.
 */
#include "cli.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "host_runtime.hpp"

namespace tavro::hostrt {
namespace {

// Integers are read with base 0, so "0x10" is 16 and "010" is 8; a Dword goes through stoll and is
// cut to 32 bits, so "-1" becomes 4294967295. Bad text throws from the std conversions.
Value parseLiteral(ValueType type, const std::string& text) {
    switch (type) {
        case ValueType::Dword: return Value::ofDword(static_cast<std::uint32_t>(std::stoll(text, nullptr, 0)));
        case ValueType::Long: return Value::ofLong(static_cast<std::int32_t>(std::stol(text, nullptr, 0)));
        case ValueType::Float: return Value::ofFloat(std::stof(text));
        case ValueType::String: return Value::ofString(text);
        case ValueType::Int64: return Value::ofInt64(std::stoll(text, nullptr, 0));
        case ValueType::Double: return Value::ofDouble(std::stod(text));
        case ValueType::Array:
        case ValueType::ArrayOut: break;
    }
    throw std::invalid_argument("host arrays cannot be given on the command line");
}

// %.9g and %.17g print enough digits to read the same float or double back.
std::string formatValue(const Value& v) {
    switch (v.type) {
        case ValueType::Dword: return std::to_string(v.dword);
        case ValueType::Long: return std::to_string(v.integer);
        case ValueType::Float: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v.real));
            return buffer;
        }
        case ValueType::String: return v.text;
        case ValueType::Int64: return std::to_string(v.int64);
        case ValueType::Double: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.17g", v.real64);
            return buffer;
        }
        case ValueType::Array:
        case ValueType::ArrayOut: return std::to_string(v.array);
    }
    return {};
}

}  // namespace

// Interactive only when not headless and DISPLAY is set and not empty.
bool interactiveDisplay(const CliOptions& options) {
    const char* display = std::getenv("DISPLAY");
    return !options.headless && display && *display;
}

int listCommands(const CliOptions& options) {
    HostRuntime runtime(options.pluginPath, std::filesystem::current_path().string());
    for (const Command& c : runtime.commands()) {
        // Tab-separated id, name with "[" marking a command that returns a value, types and
        // symbol.
        std::printf("%u\t%s%s\t%s\t%s\n", c.id, c.name.c_str(), c.returnsValue ? "[" : "", c.types.c_str(),
                    c.symbol.c_str());
    }
    return 0;
}

int callCommand(const CliOptions& options, const std::vector<std::string>& words) {
    if (words.empty()) {
        std::fprintf(stderr, "usage: tavro call \"COMMAND NAME\" [values...]\n");
        return 2;
    }
    HostRuntime runtime(options.pluginPath, std::filesystem::current_path().string());
    runtime.setInteractiveDialogs(interactiveDisplay(options));
    std::vector<std::string> literals(words.begin() + 1, words.end());
    const Command* command = runtime.find(words[0], literals.size());
    if (!command) {
        std::fprintf(stderr, "tavro: no command \"%s\" takes %zu values\n", words[0].c_str(), literals.size());
        return 2;
    }
    std::vector<Value> arguments;
    for (std::size_t i = 0; i < literals.size(); ++i) arguments.push_back(parseLiteral(command->parameters[i], literals[i]));
    // Receives the string the command returns, released once the result has been printed.
    std::uintptr_t previous = 0;
    Value result = runtime.call(*command, arguments, &previous);
    if (command->returnsValue) std::printf("%s\n", formatValue(result).c_str());
    if (previous) HostRuntime::releaseString(previous);
    return 0;
}

}  // namespace tavro::hostrt
