#pragma once
// One engine per test process, started at the first test that needs it. Tests that change
// engine-wide state for good (display mode, fullscreen, close request, input forwarding)
// or that need no engine at all run in a fresh process: gtest's death tests re-execute
// the program, and the body reports what it found on stderr.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/render_window.hpp"
#include "host/commands/engine_commands.hpp"
#include "support/short_forms.hpp"

namespace tavro::testing {

inline const bool freshProcessDeathTests = [] {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return true;
}();

constexpr std::uint32_t engineWidth = 640, engineHeight = 480;

inline void ensureEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    host::tavroInit(engineWidth, engineHeight, 0, "window tests");
}

// Failures found in a fresh process, printed for the parent test to show.
class Checks {
  public:
    void expect(bool condition, const std::string& what) {
        if (!condition) failures_.push_back(what);
    }
    template <class A, class B>
    void expectEq(const A& actual, const B& expected, const std::string& what) {
        if (!(actual == expected)) {
            failures_.push_back(what + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected));
        }
    }
    [[noreturn]] void finish() const {
        for (const std::string& f : failures_) std::fprintf(stderr, "check failed: %s\n", f.c_str());
        std::fflush(stderr);
        std::_Exit(failures_.empty() ? 0 : 1);
    }

  private:
    std::vector<std::string> failures_;
};

template <class Body>
void runInFreshProcess(Body body) {
    Checks checks;
    body(checks);
    checks.finish();
}

inline std::uint32_t windowId() { return engine().window ? engine().window->handle() : 0; }

inline void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = windowId();
    SDL_PushEvent(&e);
}

// Lets the window system deliver what earlier calls queued.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
        host::tavroSync(0);
    }
}

}  // namespace tavro::testing

#define EXPECT_IN_FRESH_PROCESS(...) \
    EXPECT_EXIT((::tavro::testing::runInFreshProcess(__VA_ARGS__)), ::testing::ExitedWithCode(0), "")
