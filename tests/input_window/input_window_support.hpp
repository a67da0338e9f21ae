#pragma once
// Real keyboard and mouse events sent through the X server to the engine's render window
// with XTest (xdotool), and frames run until what they did has arrived. Every test of this
// program runs alone: the pointer and the keyboard focus belong to the whole X server.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct SDL_Window;

namespace tavro::testing {

constexpr std::uint32_t backBufferWidth = 640, backBufferHeight = 480;

// Starts the engine once per process; then gives its render window the keyboard focus and
// puts the pointer over it at client point (5, 5), as every test expects to begin.
void ensureFocusedEngine();

// The X window behind the render window, as xdotool names windows.
std::string renderWindowId();
// The X window behind an SDL window; empty when it is not one. (Kept apart from the engine's
// headers: X11's macros clash with their names.)
std::string x11WindowId(SDL_Window* window);

// Whether xdotool can be run; under CI its absence fails the tests instead of skipping them.
bool xdotoolAvailable();
bool runningUnderCi();

// Runs xdotool with `arguments`; false (with a test failure) when it does not succeed.
bool xdotool(const std::string& arguments);

// Keys or buttons held down for a test; released when it ends, also at a failed assertion,
// so that no later test finds them down.
class Held {
  public:
    // `what` as xdotool's keydown / mousedown take it, e.g. "keydown a" and "keyup a".
    Held(std::string down, std::string up);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    explicit operator bool() const { return pressed_; }
    bool release();

  private:
    std::string up_;
    bool pressed_ = false;
};

// Runs frames (TAVRO SYNC 0) until `done` holds after one, at most for three seconds.
template <class Done>
bool syncUntil(Done done);
void syncFrame();
bool secondsPassed(std::uint64_t startMilliseconds, int seconds);
std::uint64_t nowMilliseconds();

template <class Done>
bool syncUntil(Done done) {
    const std::uint64_t start = nowMilliseconds();
    while (!secondsPassed(start, 3)) {
        syncFrame();
        if (done()) return true;
    }
    return false;
}

// The text TAVRO GET CAPTURED STRING returns, through a host string allocator.
std::string capturedString();

}  // namespace tavro::testing

// Skips the test when xdotool is missing, or fails it under CI, where it must be there.
#define REQUIRE_XDOTOOL()                                                                            \
    do {                                                                                             \
        if (!::tavro::testing::xdotoolAvailable()) {                                                 \
            if (::tavro::testing::runningUnderCi()) FAIL() << "xdotool is needed (scripts/install-deps.sh)"; \
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";        \
        }                                                                                            \
    } while (false)
