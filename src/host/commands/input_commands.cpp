// Keyboard, mouse and text capture commands. The input object exists from TAVRO INIT on;
// before it every one of them is a fatal error naming the command.
#include "host/commands/input_commands.hpp"

#include <string>

#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "input/input.hpp"
#include "platform/dialog.hpp"

namespace tavro::host {
namespace {

// Every yes/no command answers through here, so a true result reaches the program as 1 and never
// as another nonzero value.
std::int32_t flag(bool value) { return value ? 1 : 0; }

// Key codes and buttons outside the tables read as up. Asking for one can only be a
// mistake (a key that never reads as pressed), so the program is told, once for keys and
// once for buttons: a loop polling it each frame would otherwise bury everything else.
void warnOnceOutOfRange(bool& warned, const std::string& text, const char* caption) {
    // After the first report for a flag, every later call returns here, so a loop that polls a bad
    // code each frame raises the box only once.
    if (warned) return;
    // The flag is raised before the box is shown, so the report is tried at most once for each
    // flag.
    warned = true;
    // The box is only a warning: the caller returns and the query still runs with the out-of-range
    // value.
    platform::showMessageBox(text, caption, platform::DialogIcon::Warning);
}

// Shared by the four key commands. It resolves the input object first and then checks the key, so
// with no input object the fatal error wins over the range warning.
Input& keyInput(std::uint32_t key, const char* fn) {
    Input& input = requireInput(fn);
    // One static for all four key commands, so a bad code given to IS KEY DOWN silences a later
    // bad code given to IS KEY HIT as well.
    static bool warned = false;
    // The key is unsigned, so only an upper bound exists. Valid codes run from 0 to keyCount - 1,
    // the same bound the message prints.
    if (key >= Input::keyCount) {
        // findCommandName turns the C++ name in fn into the program's command name, so the message
        // names the command the program called.
        warnOnceOutOfRange(warned,
                           findCommandName(fn) + ": the key code " + std::to_string(key) +
                               " is out of range; key codes are 0 to " + std::to_string(Input::keyCount - 1) +
                               ", and others read as up.",
                           "Key code out of range");
    }
    // The input is returned even after a warning, and the Input query itself answers for the bad
    // code.
    return input;
}

// Mirrors keyInput for the three mouse button commands, with a separate bound.
Input& buttonInput(std::uint32_t button, const char* fn) {
    Input& input = requireInput(fn);
    // This flag is separate from the key flag, so a key warning never hides a later button
    // warning.
    static bool warned = false;
    if (button >= Input::buttonCount) {
        warnOnceOutOfRange(warned,
                           findCommandName(fn) + ": the mouse button " + std::to_string(button) +
                               " is out of range; buttons are 0 to " + std::to_string(Input::buttonCount - 1) +
                               ", and others read as up.",
                           "Mouse button out of range");
    }
    return input;
}

}  // namespace

// __func__ passes this function's own name, which becomes the command name in any fatal error or
// range warning.
std::int32_t tavroIsKeyDown(std::uint32_t key) { return flag(keyInput(key, __func__).isKeyDown(key)); }
std::int32_t tavroIsKeyHit(std::uint32_t key) { return flag(keyInput(key, __func__).isKeyHit(key)); }
std::int32_t tavroIsKeyReleased(std::uint32_t key) { return flag(keyInput(key, __func__).isKeyReleased(key)); }
std::int32_t tavroIsKeyActive(std::uint32_t key) { return flag(keyInput(key, __func__).isKeyActive(key)); }
std::int32_t tavroIsMouseButtonDown(std::uint32_t button) { return flag(buttonInput(button, __func__).isButtonDown(button)); }
std::int32_t tavroIsMouseButtonHit(std::uint32_t button) { return flag(buttonInput(button, __func__).isButtonHit(button)); }
std::int32_t tavroIsMouseButtonReleased(std::uint32_t button) {
    return flag(buttonInput(button, __func__).isButtonReleased(button));
}

// Position values come straight from the input object, with no range check.
std::int32_t tavroGetMouseX() { return requireInput(__func__).mouseX(); }
std::int32_t tavroGetMouseY() { return requireInput(__func__).mouseY(); }
std::int32_t tavroGetMouseZ() { return requireInput(__func__).mouseZ(); }
std::int32_t tavroGetMouseMoveX() { return requireInput(__func__).readMoveX(); }
std::int32_t tavroGetMouseMoveY() { return requireInput(__func__).readMoveY(); }
std::int32_t tavroGetMouseMoveZ() { return requireInput(__func__).readMoveZ(); }
void tavroSetMousePosition(std::int32_t x, std::int32_t y, std::int32_t client) {
    // Any nonzero client counts, not only 1.
    requireInput(__func__).setMousePosition(x, y, client != 0);
}

void tavroBeginStringCapture(const char* initialText) {
    // When the program omits the argument, the table below supplies an empty initial text.
    requireInput(__func__).capture().begin(textOrEmpty(initialText));
}
void tavroEndStringCapture() { requireInput(__func__).capture().end(); }
std::int32_t tavroIsCapturingString() { return flag(requireInput(__func__).capture().capturing()); }
// previous is the caller's earlier string result. It is handed to returnString together with the
// current captured text.
std::uintptr_t tavroGetCapturedString(std::uintptr_t previous) {
    return returnString(previous, requireInput(__func__).capture().text());
}
std::uint32_t tavroGetCapturedStringLength() {
    // The length is the size of the text that capture() holds, narrowed to 32 bits.
    return static_cast<std::uint32_t>(requireInput(__func__).capture().text().size());
}
// The caret can be read as one offset or as a row and column. Both come from the capture object.
std::uint32_t tavroGetCaptureCaretOffset() { return requireInput(__func__).capture().caret(); }
std::uint32_t tavroGetCaptureCaretRow() { return requireInput(__func__).capture().caretRow(); }
std::uint32_t tavroGetCaptureCaretColumn() { return requireInput(__func__).capture().caretColumn(); }
// The offset is passed unchanged. Any limit on it is left to the capture object.
void tavroSetCaptureCaretOffset(std::uint32_t offset) { requireInput(__func__).capture().setCaretOffset(offset); }
void tavroSetCaptureCaretPosition(std::uint32_t row, std::uint32_t column) {
    requireInput(__func__).capture().setCaretPosition(row, column);
}
void tavroSetCaptureCharacterAction(std::uint32_t character, std::int32_t action) {
    // The character and action are forwarded as given, with the action still signed.
    requireInput(__func__).capture().setCharacterAction(character, action);
}

std::span<const CommandEntry> inputCommands() {
    // Each name ending in "[" belongs to a command that returns a value, and its signature starts
    // with the return's letter. For example, "DD" is an integer result from one integer argument.
    // Void commands list only their arguments, and "0" means none. String getters do not show
    // their previous-string parameter.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO IS KEY DOWN[", "DD", tavroIsKeyDown),
        TAVRO_COMMAND("TAVRO IS KEY HIT[", "DD", tavroIsKeyHit),
        TAVRO_COMMAND("TAVRO IS KEY RELEASED[", "DD", tavroIsKeyReleased),
        TAVRO_COMMAND("TAVRO IS KEY ACTIVE[", "DD", tavroIsKeyActive),
        TAVRO_COMMAND("TAVRO IS MOUSE BUTTON DOWN[", "DD", tavroIsMouseButtonDown),
        TAVRO_COMMAND("TAVRO IS MOUSE BUTTON HIT[", "DD", tavroIsMouseButtonHit),
        TAVRO_COMMAND("TAVRO IS MOUSE BUTTON RELEASED[", "DD", tavroIsMouseButtonReleased),
        TAVRO_COMMAND("TAVRO GET MOUSEX[", "D", tavroGetMouseX),
        TAVRO_COMMAND("TAVRO GET MOUSEY[", "D", tavroGetMouseY),
        TAVRO_COMMAND("TAVRO GET MOUSEZ[", "D", tavroGetMouseZ),
        TAVRO_COMMAND("TAVRO GET MOUSEMOVEX[", "D", tavroGetMouseMoveX),
        TAVRO_COMMAND("TAVRO GET MOUSEMOVEY[", "D", tavroGetMouseMoveY),
        TAVRO_COMMAND("TAVRO GET MOUSEMOVEZ[", "D", tavroGetMouseMoveZ),
        // Without the third argument the position is over the client area.
        TAVRO_COMMAND_DEFAULTS("TAVRO SET MOUSE POSITION", "DDD", tavroSetMousePosition, (2, 3), 1),
        TAVRO_COMMAND_DEFAULTS("TAVRO BEGIN STRING CAPTURE", "S", tavroBeginStringCapture, (0, 1), ""),
        TAVRO_COMMAND("TAVRO END STRING CAPTURE", "0", tavroEndStringCapture),
        TAVRO_COMMAND("TAVRO IS CAPTURING STRING[", "D", tavroIsCapturingString),
        TAVRO_COMMAND("TAVRO GET CAPTURED STRING[", "S", tavroGetCapturedString),
        TAVRO_COMMAND("TAVRO GET CAPTURED STRING LENGTH[", "D", tavroGetCapturedStringLength),
        TAVRO_COMMAND("TAVRO GET CAPTURE CARET OFFSET[", "D", tavroGetCaptureCaretOffset),
        TAVRO_COMMAND("TAVRO GET CAPTURE CARET ROW[", "D", tavroGetCaptureCaretRow),
        TAVRO_COMMAND("TAVRO GET CAPTURE CARET COLUMN[", "D", tavroGetCaptureCaretColumn),
        TAVRO_COMMAND("TAVRO SET CAPTURE CARET OFFSET", "D", tavroSetCaptureCaretOffset),
        TAVRO_COMMAND("TAVRO SET CAPTURE CARET POSITION", "DD", tavroSetCaptureCaretPosition),
        TAVRO_COMMAND("TAVRO SET CAPTURE CHARACTER ACTION", "DD", tavroSetCaptureCharacterAction));
    // The span refers to a function-local static, so it stays valid after the first call builds
    // it.
    return entries;
}

}  // namespace tavro::host
