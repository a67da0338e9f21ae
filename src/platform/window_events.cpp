#include "platform/window_events.hpp"

#include <SDL.h>

#include "platform/virtual_keys.hpp"

namespace tavro::platform {
namespace {

Uint32 closeEventType() {
    static Uint32 type = SDL_RegisterEvents(1);
    return type;
}

void translate(const SDL_Event& e, WindowMessage& m) {
    m = WindowMessage{};
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            m.kind = e.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            m.windowId = e.key.windowID;
            m.virtualKey = virtualKeyFromSdl(e.key.keysym.sym);
            m.scanCode = e.key.keysym.scancode;
            return;
        case SDL_TEXTINPUT:
            m.kind = MessageKind::Character;
            m.windowId = e.text.windowID;
            m.character = static_cast<unsigned char>(e.text.text[0]);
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
    SDL_Event e;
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
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace tavro::platform
