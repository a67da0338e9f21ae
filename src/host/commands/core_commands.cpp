// Host bridge commands: source-line registration and the About boxes.
#include <string>

#include "engine/engine.hpp"
#include "engine/render_window.hpp"
#include "core/source_lines.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/core_commands.hpp"
#include "host/values.hpp"
#include "platform/dialog.hpp"
#include "platform/resources.hpp"

namespace tavro::host {

void registerSourceFile(std::uint32_t id, const char* name) {
    core::sourceLines().sourceFiles.emplace(id, textOrEmpty(name));  // the first name stays
}

void registerLineNumber(std::uint32_t id, std::uint32_t line) {
    // Records the file id and line the host program last reported, replacing the previous pair.
    core::sourceLines().currentSourceFile = id;
    core::sourceLines().currentSourceLine = line;
}

void tavroAbout() {
    // The text includes the build date through __DATE__, fixed at compile time.
    std::string text =
        "TAVRO Plugin version 0.1\r\n"
        "A real-time 3D and 2D rendering engine for DarkBASIC Professional programs, "
        "wrapping the Vorrin engine.\r\n\r\n"
        "This library uses the Open Asset Import Library (assimp) for importing various 3D mesh formats. "
        "Use TAVRO ABOUT ASSIMP to display the assimp licence.\r\n\r\n"
        "Built on " __DATE__ " for Linux (OpenGL 4.5, SDL2).";
    platform::showMessageBox(text, "About TAVRO Plugin", platform::DialogIcon::Information);
}

void tavroAboutAssimp() {
    // The licence text is read from a resource file located by findResource and shown whole in a
    // message box.
    std::string licence(platform::findResource("assimp_license.txt"));
    platform::showMessageBox(licence, "Open Asset Import Library (assimp)", platform::DialogIcon::Information);
}

std::span<const CommandEntry> coreCommands() {
    // A plain static array serves here since no entry needs overloads or defaults; the "0"
    // signature marks commands that take no arguments and return nothing.
    static const CommandEntry entries[] = {
        TAVRO_COMMAND("REGISTER VORRIN SOURCE FILE", "DS", registerSourceFile),
        TAVRO_COMMAND("REGISTER VORRIN LINE NUMBER", "DD", registerLineNumber),
        TAVRO_COMMAND("TAVRO ABOUT", "0", tavroAbout),
        TAVRO_COMMAND("TAVRO ABOUT ASSIMP", "0", tavroAboutAssimp),
    };
    return entries;
}

}  // namespace tavro::host
