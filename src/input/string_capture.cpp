/*
 * Edits a text buffer from keyboard events while a capture runs. queueEvent, guarded by a mutex,
 * only collects events. processQueue swaps them out under the lock and applies them in order:
 * editing keys move the caret or delete, and characters insert, erase or end the capture according
 * to actions_. The caret is an offset into text_; the rows and columns derived from it are
 * 1-based, with '\n' separating rows.
 */
#include "input/string_capture.hpp"

#include <algorithm>

#include "platform/virtual_keys.hpp"

namespace tavro {
namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

StringCapture::StringCapture() { text_.reserve(reservedLength); }

void StringCapture::queueEvent(std::uint32_t message, std::uint32_t code, std::uint32_t lParam) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (capturing_) pending_.push_back({message, code, lParam});
}

void StringCapture::processQueue() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping hands the queue over without copying and keeps the lock short. The emptied
        // processing_ becomes the new pending_, so both buffers keep their storage.
        std::swap(pending_, processing_);
    }
    // Stops as soon as a character ends the capture.
    for (std::size_t i = 0; capturing_ && i < processing_.size(); ++i) {
        const Event& e = processing_[i];
        if (e.message == captureMessage::KeyDown) {
            applyEditingKey(e.code);
        } else if (e.message == captureMessage::Character) {
            const Event* next = i + 1 < processing_.size() ? &processing_[i + 1] : nullptr;
            if (!applyCharacter(static_cast<std::uint8_t>(e.code & 0xFF), next)) break;
        }
    }
    // Whatever follows the character that ended the capture is dropped with the rest.
    processing_.clear();
}

void StringCapture::applyEditingKey(std::uint32_t virtualKey) {
    switch (virtualKey) {
        case platform::vk::End: {
            // End moves to the next line break or the end of the text; Home moves to just after
            // the previous one.
            const auto it = std::find_if(text_.begin() + static_cast<std::ptrdiff_t>(caret_), text_.end(), isLineBreak);
            caret_ = static_cast<std::size_t>(it - text_.begin());
            return;
        }
        case platform::vk::Home: {
            std::size_t start = caret_;
            while (start > 0 && !isLineBreak(text_[start - 1])) --start;
            caret_ = start;
            return;
        }
        case platform::vk::Left:
            if (caret_ > 0) --caret_;
            return;
        case platform::vk::Right:
            caret_ = std::min(caret_ + 1, text_.size());
            return;
        case platform::vk::Up:
            if (const std::uint32_t row = caretRow(); row > 1) setCaretPosition(row - 1, caretColumn());
            return;
        case platform::vk::Down:
            // A row past the last lands on the last line, since lineStartOfRow stops there.
            setCaretPosition(caretRow() + 1, caretColumn());
            return;
        case platform::vk::Delete:
            if (caret_ < text_.size()) text_.erase(caret_, 1);
            return;
        default:
            return;
    }
}

bool StringCapture::applyCharacter(std::uint8_t character, const Event* next) {
    if (character == 8) {  // backspace
        if (caret_ > 0) text_.erase(--caret_, 1);
        return true;
    }
    if (character == 13) {
        // A return that comes as 13 and 10 makes one line break: the 10's.
        if (next && isCharacter(*next, 10)) return true;
        const std::int32_t onReturn = actions_[13], onLineFeed = actions_[10];
        // A lone 13 stands for both entries: it ends the capture if either does, and inserts '\n'
        // only when neither is set to Ignore.
        if (onReturn == characterAction::EndCapture || onLineFeed == characterAction::EndCapture) {
            capturing_ = false;
            return false;
        }
        if (onReturn != characterAction::Ignore && onLineFeed != characterAction::Ignore) insertAtCaret('\n');
        return true;
    }
    switch (actions_[character]) {
        case characterAction::Insert:
            insertAtCaret(static_cast<char>(character));
            return true;
        case characterAction::EndCapture:
            capturing_ = false;
            return false;
        default:
            // Any other action value leaves the character out.
            return true;
    }
}

// The caret ends up after the new character.
void StringCapture::insertAtCaret(char c) { text_.insert(caret_++, 1, c); }

void StringCapture::begin(std::string_view initialText) {
    text_.clear();
    for (std::size_t i = 0; i < initialText.size(); ++i) {
        // CR LF pairs become one '\n'; a lone '\r' is kept.
        if (initialText[i] == '\r' && i + 1 < initialText.size() && initialText[i + 1] == '\n') continue;
        text_ += initialText[i];
    }
    caret_ = 0;
    capturing_ = true;
}

std::uint32_t StringCapture::caretRow() const {
    // Row 1 is the first line, and each '\n' before the caret adds one.
    return 1 + static_cast<std::uint32_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(caret_), '\n'));
}

std::uint32_t StringCapture::caretColumn() const {
    std::size_t start = caret_;
    while (start > 0 && !isLineBreak(text_[start - 1])) --start;
    return 1 + static_cast<std::uint32_t>(caret_ - start);
}

void StringCapture::setCaretOffset(std::uint32_t offset) {
    // On an empty text "before the last character" is the start.
    caret_ = offset < text_.size() ? offset : (text_.empty() ? 0 : text_.size() - 1);
}

std::size_t StringCapture::lineStartOfRow(std::uint32_t row) const {
    std::size_t start = 0;
    // Row 0 and row 1 both give offset 0.
    for (std::uint32_t r = 1; r < row; ++r) {
        const std::size_t lineBreak = text_.find('\n', start);
        if (lineBreak == std::string::npos) break;  // fewer lines: the last one
        start = lineBreak + 1;
    }
    return start;
}

void StringCapture::setCaretPosition(std::uint32_t row, std::uint32_t column) {
    // Column 0 is taken as the line start, so that the caret stays on the row.
    column = std::max<std::uint32_t>(column, 1);
    const std::int64_t start = static_cast<std::int64_t>(lineStartOfRow(row));
    const std::int64_t length = static_cast<std::int64_t>(text_.size());
    std::int64_t position = start + column - 1;
    // Example: in ab, newline, cd, row 2 column 5 starts at 3, runs off the end at 5 and puts the
    // caret at 4, before the d. Row 1 column 5 stops at the newline at 2 and gives 1.
    for (std::int64_t i = start; i - start + 1 < column; ++i) {
        if (i >= length) {
            position = length - 1;
            break;
        }
        if (text_[static_cast<std::size_t>(i)] == '\n') {
            position = i - 1;
            break;
        }
    }
    // An empty text or an empty first line would put the caret at -1.
    caret_ = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, length));
}

void StringCapture::setCharacterAction(std::uint32_t character, std::int32_t action) {
    // Codes wrap into the 256-entry table: 300 sets entry 44.
    actions_[character % 256] = action;
}

}  // namespace tavro
