// `tavro`: the host runtime stand-in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli.hpp"
#include "host_runtime.hpp"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: tavro [--plugin PATH] [--headless] [--debug-output] COMMAND ...\n"
                 "  commands                 list the plug-in's command table\n"
                 "  call \"NAME\" [values...]  call one command with literal values\n"
                 "  demo [--frames N] [--screenshot FILE.png]\n"
                 "  run FILE.dba [options]   run a program\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavro::hostrt;
    CliOptions options;
    options.pluginPath = defaultPluginPath();
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --plugin counts as an option only before the command word; after it, the flag and its
        // value pass through to the command. --headless and --debug-output are taken at any
        // position, so a command never sees them.
        if (words.empty() && a == "--plugin" && i + 1 < argc) options.pluginPath = argv[++i];
        else if (a == "--headless") options.headless = true;
        // The plug-in writes its debugger text to standard error when the environment asks.
        else if (a == "--debug-output") setenv("TAVRO_DEBUG_OUTPUT", "1", 1);
        else words.push_back(a);
    }
    // With no command word, usage is printed and the exit code is 2, the same as for an unknown
    // command or an escaped exception.
    if (words.empty()) {
        usage();
        return 2;
    }
    std::string verb = words[0];
    // The command's own arguments, e.g. `call "PRINT" 5` gives verb "call" and rest {"PRINT",
    // "5"}.
    std::vector<std::string> rest(words.begin() + 1, words.end());
    // Each handler's return value becomes the exit code; any exception a handler lets out is
    // printed after "tavro:" and gives exit code 2.
    try {
        if (verb == "commands") return listCommands(options);
        if (verb == "call") return callCommand(options, rest);
        if (verb == "demo") return runDemo(options, rest);
        if (verb == "run") return runProgram(options, rest);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro: %s\n", e.what());
        return 2;
    }
    usage();
    return 2;
}
