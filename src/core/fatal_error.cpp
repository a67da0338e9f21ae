/*
 * Carries the fatal error path and the lookup of host command names. A fatal error shows a message
 * box with the current source line appended, calls the installed host Quit, flushes every C stream
 * and leaves with _exit, so no destructors or atexit handlers run. Command names come from the
 * string table loader the command surface installs; without a loader, each lookup gives back the
 * function name.
 */
#include "core/fatal_error.hpp"

#include <sstream>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/boundary_guard.hpp"
#include "core/source_lines.hpp"
#include "platform/dialog.hpp"

namespace tavro::core {

std::string numberText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

namespace {
StringResourceLoader stringResourceLoader = nullptr;
HostQuit hostQuit = nullptr;
}  // namespace

void installStringResourceLoader(StringResourceLoader loader) { stringResourceLoader = loader; }
void installHostQuit(HostQuit quit) { hostQuit = quit; }

SourceLineTable& sourceLines() {
    static auto& table = *new SourceLineTable();  // fatal errors may come during static destruction
    return table;
}

std::string withSourceLine(std::string_view text) {
    const SourceLineTable& e = sourceLines();
    std::string message(text);
    // A current source line of zero or less means none is known, so the text stays as given.
    if (e.currentSourceLine > 0) {
        auto it = e.sourceFiles.find(e.currentSourceFile);
        // A line without a registered file still names the line.
        std::string file = it != e.sourceFiles.end() ? it->second : "<unknown source>";
        message += "\r\n\r\nError occurred at line " + std::to_string(e.currentSourceLine) + " of " + file + ".";
    }
    return message;
}

void reportFatalError(std::string_view text, int exitCode) { reportFatalError(text, "Error", exitCode); }

void reportFatalError(std::string_view text, std::string_view caption, int exitCode) {
    platform::showMessageBox(withSourceLine(text), std::string(caption), platform::DialogIcon::Error);
    if (hostQuit) hostQuit();
    // _exit skips stdio's own flushing, so buffered output is written here first.
    std::fflush(nullptr);
    _exit(exitCode);
}

std::string findCommandName(std::string_view functionName) {
    // Scans ids 0 to 0x7FFF, skipping ids the loader has no string for. An entry's command name is
    // its text before the first '%', and its function name runs from two characters after the
    // second '%' to the next '@'; the first exact match wins.
    for (std::uint32_t id = 0; id <= 0x7FFF; ++id) {
        const char* loaded = stringResourceLoader ? stringResourceLoader(id) : nullptr;
        if (!loaded) continue;
        char buffer[2048];
        // Entries are cut to 2047 characters, so a function name past that point never matches.
        std::strncpy(buffer, loaded, sizeof buffer - 1);
        buffer[sizeof buffer - 1] = '\0';
        std::string_view text(buffer);
        std::size_t first = text.find('%');
        if (first == std::string_view::npos) continue;
        std::string_view candidate = text.substr(0, first);
        std::size_t second = text.find('%', first + 1);
        if (second == std::string_view::npos) continue;
        std::size_t nameStart = second + 2;  // skips the '?'
        if (nameStart > text.size()) continue;
        std::size_t at = text.find('@', nameStart);
        if (at == std::string_view::npos) continue;
        if (text.substr(nameStart, at - nameStart) == functionName) return std::string(candidate);
    }
    return std::string(functionName);
}

std::string findCommandNameAsWritten(std::string_view functionName) {
    std::string name = findCommandName(functionName);
    if (!name.empty() && name.back() == '[') name.pop_back();
    return name;
}

void reportEscapedException(const char* message) {
    reportFatalError(message && *message ? message : "An unknown engine error occurred.", 1);
}

}  // namespace tavro::core
