#pragma once
// The render window's message queue on SDL2: events are taken one at a time and turned
// into the messages the engine's window procedure and frame loop understand.
#include <cstdint>

namespace tavro::platform {

enum class MessageKind {
    Close,          // a close message in the queue (as if posted)
    CloseRequest,   // the window manager's close box, delivered to the window procedure
    KeyDown,
    KeyUp,
    Character,
    MouseMove,
    Activate,
    Other,
};

struct WindowMessage {
    MessageKind kind = MessageKind::Other;
    std::uint32_t windowId = 0;
    std::uint32_t virtualKey = 0;  // KeyDown/KeyUp
    std::uint32_t scanCode = 0;    // KeyDown/KeyUp: SDL scancode
    std::uint32_t character = 0;   // Character: one typed character, 0..255 (Latin-1)
    int x = 0, y = 0;              // MouseMove: client coordinates
    bool active = false;           // Activate
};

// Moves what the system has into the queue; call once before a run of takeMessage.
void pumpSystemEvents();
// Takes the next queued message; false when the queue is empty.
bool takeMessage(WindowMessage& message);
// Puts a close message for the window at the end of the queue.
void postCloseMessage(std::uint32_t windowId);
// Messages waiting in the queue (tests).
int queuedMessageCount();

}  // namespace tavro::platform
