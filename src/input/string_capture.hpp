#pragma once
// Typed text with a caret, for text fields of host programs. The window procedure queues
// the render window's characters and editing keys while a capture runs; the input update of
// each frame applies them to the text in order.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// The kinds of window message a capture takes: an editing key (its virtual-key code) or a
// typed character (its code).
namespace captureMessage {
constexpr std::uint32_t KeyDown = 0x100, Character = 0x102;
}

// What a typed character does; values other than these ignore the character.
namespace characterAction {
constexpr std::int32_t Insert = 0, Ignore = 1, EndCapture = 2;
}

class StringCapture {
  public:
    // Room the text has before it first grows.
    static constexpr std::size_t reservedLength = 8192;

    StringCapture();

    // Called by the window procedure; dropped unless a capture runs.
    void queueEvent(std::uint32_t message, std::uint32_t code, std::uint32_t lParam);
    // Called by the input update: applies what was queued since the last call.
    void processQueue();

    // Starts a capture of `initialText` with every "\r\n" made "\n", caret at the start.
    // The character actions stay as they were set.
    void begin(std::string_view initialText);
    // Stops the capture; the text stays until the next begin.
    void end() { capturing_ = false; }
    bool capturing() const { return capturing_; }

    const std::string& text() const { return text_; }
    std::uint32_t caret() const { return static_cast<std::uint32_t>(caret_); }
    // Both count from 1: the caret's line, and its place in that line.
    std::uint32_t caretRow() const;
    std::uint32_t caretColumn() const;
    // An offset at or past the end puts the caret before the last character.
    void setCaretOffset(std::uint32_t offset);
    // A column past the end of the line puts the caret before the line's last character;
    // rows past the last line mean the last line.
    void setCaretPosition(std::uint32_t row, std::uint32_t column);

    void setCharacterAction(std::uint32_t character, std::int32_t action);
    std::int32_t characterActionOf(std::uint8_t character) const { return actions_[character]; }

  private:
    struct Event {
        std::uint32_t message, code, lParam;
    };
    static bool isCharacter(const Event& e, std::uint32_t code) {
        return e.message == captureMessage::Character && (e.code & 0xFF) == code;
    }
    void applyEditingKey(std::uint32_t virtualKey);
    // False when the character ended the capture.
    bool applyCharacter(std::uint8_t character, const Event* next);
    void insertAtCaret(char c);
    std::size_t lineStartOfRow(std::uint32_t row) const;

    std::string text_;
    std::size_t caret_ = 0;
    std::array<std::int32_t, 256> actions_{};
    std::atomic<bool> capturing_{false};

    std::mutex queueMutex_;
    std::vector<Event> pending_, processing_;
};

}  // namespace tavro
