#pragma once
// One engine per test process: TAVRO INIT runs once, at the first test that needs it.
// Tests that need a fresh process (fatal paths, other start-up arguments) run as death
// tests, which re-execute the test program.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine.hpp"
#include "engine/render_window.hpp"
#include "host/commands/engine_commands.hpp"
#include "support/short_forms.hpp"
#include "support/engine_session.hpp"

namespace tavro::testing {

// The back buffer's pixels as 0xAARRGGBB values, rows top to bottom.
inline std::vector<std::uint32_t> backBufferPixels() {
    Engine& e = engine();
    std::vector<std::uint8_t> bytes = e.context->readTexture(*e.swapChain->backBuffer());
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

inline void pushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = engine().window ? engine().window->handle() : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace tavro::testing
