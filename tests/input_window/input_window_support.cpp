/*
 * Helpers for the tests that drive real input through the X server. They start the engine once,
 * run xdotool commands through the shell, and hold keys through Held until release or scope end.
 * They also run frames until a condition holds, and read the captured string by installing a
 * malloc-based string allocator. Every helper works on the single engine and render window of the
 * process.
 */
#include "input_window_support.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/engine.hpp"
#include "engine/render_window.hpp"
#include "host/commands/engine_commands.hpp"
#include "host/commands/input_commands.hpp"
#include "host/host_bridge.hpp"

namespace tavro::testing {
namespace {

// Frees the previous block, then allocates `size` bytes, or stores 0 when size is 0.
// capturedString installs it, so whatever the host returns through it must be released with
// std::free.
void allocateHostString(std::uintptr_t* block, std::uintptr_t size) {
    std::free(reinterpret_cast<void*>(*block));
    *block = size ? reinterpret_cast<std::uintptr_t>(std::malloc(size)) : 0;
}

}  // namespace

bool runningUnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

bool xdotoolAvailable() {
    // The static caches the shell lookup, so it runs once per process.
    static const bool available = std::system("command -v xdotool >/dev/null 2>&1") == 0;
    return available;
}

bool xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

std::string renderWindowId() {
    // When there is no window, or it is not an X window, the test fails but still gets "0", so the
    // xdotool command lines stay well formed.
    const std::string id = engine().window ? x11WindowId(engine().window->native().sdlWindow()) : "";
    if (id.empty()) ADD_FAILURE() << "the render window is not an X window";
    return id.empty() ? "0" : id;
}

void ensureFocusedEngine() {
    static bool started = false;
    // Initialization happens only on the first call. Every later call only refocuses the window
    // and moves the pointer.
    if (!started) {
        started = true;
        host::tavroInit(backBufferWidth, backBufferHeight, 0, "input window tests", 0xB000, 0);
        host::tavroSetEscapeKey(0);
        syncFrame();
    }
    xdotool("windowfocus --sync " + renderWindowId());
    // Without --sync: it waits long when the pointer is there already. The frames below wait.
    xdotool("mousemove --window " + renderWindowId() + " 5 5");
    // Waits through frames until the engine itself reports (5, 5), not just until xdotool returns.
    EXPECT_TRUE(syncUntil([] { return host::tavroGetMouseX() == 5 && host::tavroGetMouseY() == 5; }))
        << "the pointer did not reach the render window";
}

// The destructor releases only when the down command succeeded.
Held::Held(std::string down, std::string up) : up_(std::move(up)) { pressed_ = xdotool(down); }
Held::~Held() {
    if (pressed_) release();
}
bool Held::release() {
    // Clears the flag before releasing, so a failed release is not retried by the destructor.
    pressed_ = false;
    return xdotool(up_);
}

void syncFrame() {
    host::tavroSync(0);
    SDL_Delay(2);  // lets the X server's events reach the queue between frames
}

std::uint64_t nowMilliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// True only once strictly more than `seconds` seconds have passed. The steady clock keeps now at
// or after start, so the unsigned subtraction does not wrap.
bool secondsPassed(std::uint64_t start, int seconds) { return nowMilliseconds() - start > 1000u * seconds; }

std::string capturedString() {
    // The first bytes of this static block carry the allocator's function pointer to
    // receiveCoreData.
    alignas(16) static unsigned char block[1024] = {};
    void (*alloc)(std::uintptr_t*, std::uintptr_t) = &allocateHostString;
    std::memcpy(block, &alloc, sizeof alloc);
    host::receiveCoreData(block);
    const std::uintptr_t result = host::tavroGetCapturedString(0);
    // Copies the text before the free, then clears the block pointer, so no later call uses this
    // allocator.
    std::string text(reinterpret_cast<const char*>(result));
    std::free(reinterpret_cast<void*>(result));
    host::receiveCoreData(nullptr);
    return text;
}

}  // namespace tavro::testing
