/*
 * Turns SDL events into WindowMessage values, one per takeMessage call. One SDL event can yield
 * several messages, such as a key press plus its control character or a text event with several
 * characters. The extras wait in followingMessages, which takeMessage drains before it takes
 * another SDL event. postCloseMessage pushes a registered user event that comes back as a Close
 * message in queue order.
 */
#include "platform/window_events.hpp"

#include <SDL.h>

#include <deque>

#include "platform/virtual_keys.hpp"

namespace tavro::platform {
namespace {

Uint32 closeEventType() {
    // Registered on first use and cached, so posting and translating agree on the one event type.
    static Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Messages that one SDL event gives after its first, taken before the next event.
std::deque<WindowMessage> followingMessages;

WindowMessage characterMessage(std::uint32_t windowId, std::uint32_t character) {
    WindowMessage m;
    m.kind = MessageKind::Character;
    m.windowId = windowId;
    m.character = character;
    return m;
}

// The control character a key types; SDL's text events carry printable characters only.
std::uint32_t controlCharacterOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
        case SDLK_ESCAPE: return 27;
        default: return 0;
    }
}

// Characters are single bytes to the window procedure: each code point of the UTF-8 text up
// to 0xFF (Latin-1) becomes one; others have no byte and are left out.
void queueTypedCharacters(const SDL_TextInputEvent& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.text);
    // Each lead byte sets the sequence length and its payload bits, then continuation bits are
    // shifted in. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, kept; E2 82 AC gives 0x20AC,
    // dropped.
    while (*p) {
        std::uint32_t codePoint = *p;
        int length = 1;
        if (codePoint >= 0xF0) codePoint &= 0x07, length = 4;
        else if (codePoint >= 0xE0) codePoint &= 0x0F, length = 3;
        else if (codePoint >= 0xC0) codePoint &= 0x1F, length = 2;
        for (int i = 1; i < length && (p[i] & 0xC0) == 0x80; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3F);
        // Advancing stops at the terminating NUL, so a sequence cut short at the end never steps
        // past it.
        for (int i = 0; i < length && *p; ++i) ++p;
        if (codePoint <= 0xFF) followingMessages.push_back(characterMessage(text.windowID, codePoint));
    }
}

void translate(const SDL_Event& e, WindowMessage& m) {
    // Starting from a fresh message makes unhandled events arrive as Other, with window id 0
    // unless a case sets it.
    m = WindowMessage{};
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            m.kind = e.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            m.windowId = e.key.windowID;
            m.virtualKey = virtualKeyFromSdl(e.key.keysym.sym);
            m.scanCode = e.key.keysym.scancode;
            if (e.type == SDL_KEYDOWN) {
                // The control character is queued behind the KeyDown, so the caller sees the key
                // first and its character on the next take.
                if (std::uint32_t c = controlCharacterOf(e.key.keysym.sym)) {
                    followingMessages.push_back(characterMessage(m.windowId, c));
                }
            }
            return;
        case SDL_TEXTINPUT:
            queueTypedCharacters(e.text);
            // followingMessages is empty whenever translate runs, so the first decoded character
            // is returned now and the rest follow; text with no Latin-1 character leaves an Other
            // message.
            if (!followingMessages.empty()) {
                m = followingMessages.front();
                followingMessages.pop_front();
            }
            return;
        case SDL_MOUSEMOTION:
            m.kind = MessageKind::MouseMove;
            m.windowId = e.motion.windowID;
            m.x = e.motion.x;
            m.y = e.motion.y;
            return;
        case SDL_WINDOWEVENT:
            m.windowId = e.window.windowID;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.kind = MessageKind::CloseRequest;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                m.kind = MessageKind::Activate;
                m.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            }
            return;
        default:
            if (e.type == closeEventType()) {
                m.kind = MessageKind::Close;
                m.windowId = e.user.windowID;
            }
            return;
    }
}

}  // namespace

void pumpSystemEvents() { SDL_PumpEvents(); }

bool takeMessage(WindowMessage& message) {
    if (!followingMessages.empty()) {
        message = followingMessages.front();
        followingMessages.pop_front();
        return true;
    }
    SDL_Event e;
    // Only events already pumped are taken; SDL_GETEVENT removes one event of any type without
    // pumping.
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return false;
    translate(e, message);
    return true;
}

void postCloseMessage(std::uint32_t windowId) {
    SDL_Event e{};
    e.type = closeEventType();
    e.user.windowID = windowId;
    SDL_PushEvent(&e);
}

int queuedMessageCount() {
    return static_cast<int>(followingMessages.size()) +
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace tavro::platform
