/*
 * Routes every message box through one function. Each box is first appended to an in-memory record
 * list and echoed to standard error. A real SDL box follows only in interactive mode, a flag the
 * host sets. shownDialogs and clearShownDialogs read and reset the record list.
 */
#include "platform/dialog.hpp"

#include <SDL.h>

#include <cstdio>

namespace tavro::platform {
namespace {
// Off by default, so no modal box blocks unless the host turns it on.
bool interactive = false;
std::vector<DialogRecord>& records() {
    static auto& list = *new std::vector<DialogRecord>();  // outlives static destruction
    return list;
}
}  // namespace

void setInteractiveDialogs(bool value) { interactive = value; }

const char* dialogIconName(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Information: return "information";
        case DialogIcon::Warning: return "warning";
        case DialogIcon::Error: return "error";
        case DialogIcon::None: break;
    }
    // DialogIcon::None, and any value outside the enum, give "none".
    return "none";
}

void showMessageBox(const std::string& text, const std::string& caption, DialogIcon icon) {
    // The box is recorded even when no real box will be shown.
    records().push_back({text, caption, icon});
    std::fprintf(stderr, "[%s] %s\n%s\n", dialogIconName(icon), caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (!interactive) return;
    // None and Information both use SDL's information box.
    Uint32 flags = icon == DialogIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == DialogIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    // With no parent window this blocks until the user dismisses the box.
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
}

const std::vector<DialogRecord>& shownDialogs() { return records(); }
void clearShownDialogs() { records().clear(); }

}  // namespace tavro::platform
