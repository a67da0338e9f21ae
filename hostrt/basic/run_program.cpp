// `tavro run FILE.dba`: runs a program of the host language.
#include <cstdio>
#include <filesystem>
#include <string>

#include "basic/diagnostics.hpp"
#include "basic/interpreter.hpp"
#include "cli.hpp"
#include "host_runtime.hpp"

namespace tavro::hostrt {

// The file is the first word not starting with '-'; a second such word, an unknown option, or
// --frames or --screenshot without a following value prints usage and returns 2. When both --lines
// and --no-lines are given, the later one wins.
int runProgram(const CliOptions& options, const std::vector<std::string>& arguments) {
    basic::RunOptions run;
    // Every fatal error of the plug-in names the program's line unless asked not to.
    run.lines = true;
    std::string file;
    bool headless = options.headless;
    auto usage = [] {
        std::fprintf(stderr, "usage: tavro run FILE.dba [--no-lines] [--frames N] [--screenshot FILE.png] [--headless]\n");
        return 2;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--lines") {
            run.lines = true;
        } else if (a == "--no-lines") {
            run.lines = false;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--frames" && i + 1 < arguments.size()) {
            try {
                // std::stol reads a leading number, so "12x" gives 12; text with no number or out
                // of range gives usage.
                run.frames = std::stol(arguments[++i]);
            } catch (const std::exception&) {
                return usage();
            }
        } else if (a == "--screenshot" && i + 1 < arguments.size()) {
            run.screenshot = arguments[++i];
            if (run.screenshot.empty()) {
                std::fprintf(stderr, "tavro: --screenshot needs a file name\n");
                return 2;
            }
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    // Read before the plug-in is loaded: a file that cannot be run stops here.
    std::string source;
    // A file that cannot be read ends the run with exitLoadError before any runtime exists.
    if (!basic::readProgramFile(file, source)) return basic::exitLoadError;
    std::error_code error;
    // The error code is not checked; on failure absolute returns an empty path, so the folder is
    // empty.
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    HostRuntime runtime(options.pluginPath, folder.string());
    // Dialogs follow --headless from this command as well as from the shared options, and also
    // need a display.
    CliOptions dialogs = options;
    dialogs.headless = headless;
    runtime.setInteractiveDialogs(interactiveDisplay(dialogs));
    return basic::runSource(runtime, file, source, run);
}

}  // namespace tavro::hostrt
