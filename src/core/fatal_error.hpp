#pragma once
// The fatal error path: a message box naming the host program's line when it is known,
// the host's Quit, then the end of the process with the site's exit code.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::core {

[[noreturn]] void reportFatalError(std::string_view text, int exitCode);
[[noreturn]] void reportFatalError(std::string_view text, std::string_view caption, int exitCode);

// The host's name of the command whose exported function is `functionName` (the first
// overload's name, with its '[' marker), or the function name when no entry has it.
std::string findCommandName(std::string_view functionName);
// The same name as a program writes it: without the '[' that marks a command returning a
// value, for messages that tell a user which command of theirs went wrong.
std::string findCommandNameAsWritten(std::string_view functionName);

// A float as messages show it: up to six significant digits, "nan" and "inf" spelled so.
std::string numberText(float value);

// `text` with the registered source line appended when there is one.
std::string withSourceLine(std::string_view text);

// What the fatal path needs from the command surface above it, installed by that surface:
// the string table the command names are read from, and the host's Quit.
using StringResourceLoader = const char* (*)(std::uint32_t id);
using HostQuit = void (*)();
void installStringResourceLoader(StringResourceLoader loader);
void installHostQuit(HostQuit quit);

}  // namespace tavro::core
