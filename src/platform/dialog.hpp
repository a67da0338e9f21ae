#pragma once
// Message boxes. A real box is shown only in interactive mode (the host asks for it);
// otherwise the box goes to standard error. Every box is recorded so tests can read it.
#include <string>
#include <vector>

namespace tavro::platform {

enum class DialogIcon { None, Information, Warning, Error };

struct DialogRecord {
    std::string text;
    std::string caption;
    DialogIcon icon;
};

void setInteractiveDialogs(bool interactive);

// Shows the box (modal, OK button) and returns when it is dismissed.
void showMessageBox(const std::string& text, const std::string& caption, DialogIcon icon);

const std::vector<DialogRecord>& shownDialogs();
void clearShownDialogs();

const char* dialogIconName(DialogIcon icon);

}  // namespace tavro::platform
