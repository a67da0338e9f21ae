// The first demo: an 800 x 600 window that syncs until Escape or the close box,
// printing the frame rate once a second.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli.hpp"
#include "host_runtime.hpp"

namespace tavro::hostrt {

// Options are parsed before the plug-in loads, so an unknown word or a flag without a value prints
// the usage and returns 2 at once. frames stays -1 without --frames, which makes the loop below
// run until quit reports nonzero.
int runDemo(const CliOptions& options, const std::vector<std::string>& arguments) {
    long frames = -1;
    std::string screenshot;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--frames" && i + 1 < arguments.size()) frames = std::stol(arguments[++i]);
        else if (arguments[i] == "--screenshot" && i + 1 < arguments.size() && !arguments[i + 1].empty()) screenshot = arguments[++i];
        else {
            std::fprintf(stderr, "usage: tavro demo [--frames N] [--screenshot FILE.png]\n");
            return 2;
        }
    }
    HostRuntime runtime(options.pluginPath, std::filesystem::current_path().string());
    runtime.setInteractiveDialogs(interactiveDisplay(options));
    // Looks a command up by name and exact parameter count and throws when it is absent, so the
    // references below are always bound.
    auto command = [&](const char* name, std::size_t count) -> const Command& {
        const Command* c = runtime.find(name, count);
        if (!c) throw std::runtime_error(std::string("the plug-in has no ") + name);
        return *c;
    };
    const Command& init = command("TAVRO INIT", 4);
    const Command& sync = command("TAVRO SYNC", 0);
    const Command& quit = command("TAVRO QUIT", 0);
    const Command& fps = command("TAVRO GET SCREEN FPS", 0);
    const Command& tick = command("TAVRO GET SYSTEM TIME", 0);

    runtime.call(init, {Value::ofDword(800), Value::ofDword(600), Value::ofDword(0), Value::ofString("Tavro demo")});
    // Each print moves the deadline 1000 past the time read at that moment, so prints stay at
    // least that far apart even when a frame runs long.
    std::uint32_t nextPrint = runtime.call(tick, {}).dword + 1000;
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        runtime.call(sync, {});
        if (runtime.call(quit, {}).integer) break;
        std::uint32_t now = runtime.call(tick, {}).dword;
        if (now >= nextPrint) {
            std::printf("FPS: %u\n", runtime.call(fps, {}).dword);
            std::fflush(stdout);
            nextPrint = now + 1000;
        }
    }
    // The screenshot is saved only after the loop ends, from whatever the last sync left in the
    // back buffer; a failed save returns 1.
    if (!screenshot.empty() && !runtime.saveBackBuffer(screenshot)) {
        std::fprintf(stderr, "tavro: could not save %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace tavro::hostrt
