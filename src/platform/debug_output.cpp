/*
 * Shares one mutex-guarded channel between threads. debugOutput hands each text to every attached
 * listener and then, if the environment asks for it, to standard error, all under the lock.
 * Attaching and detaching take the same lock, so the list never changes during a delivery.
 */
#include "platform/debug_output.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tavro::platform {
namespace {

// Meshes are examined on loader threads too: the listeners and standard error are shared.
struct Channel {
    std::mutex mutex;
    std::vector<DebugOutputListener*> listeners;
};

Channel& channel() {
    static auto& c = *new Channel();  // outlives static destruction
    return c;
}

}  // namespace

bool debugOutputToStandardError() {
    const char* asked = std::getenv("TAVRO_DEBUG_OUTPUT");
    // The variable is read on every call, so setting it mid-run takes effect at the next text.
    return asked && *asked && std::strcmp(asked, "0") != 0;
}

void debugOutput(std::string_view text) {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    // Listeners run with the lock held, so a listener must not itself write, attach or detach, or
    // it blocks on the mutex.
    for (DebugOutputListener* listener : c.listeners) listener->onDebugOutput(text);
    if (debugOutputToStandardError()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void attachDebugOutputListener(DebugOutputListener& listener) {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    c.listeners.push_back(&listener);
}

void detachDebugOutputListener(DebugOutputListener& listener) {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    // The erase-remove drops every entry for this listener, so attaching it twice and detaching
    // once leaves it attached zero times.
    c.listeners.erase(std::remove(c.listeners.begin(), c.listeners.end(), &listener), c.listeners.end());
}

}  // namespace tavro::platform
