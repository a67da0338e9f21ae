// The preflight of an HLSL compile: the whole text the front end would see, with includes
// and macros, measured before the front end parses it. glslang's parser recurses once per
// bracket level and its preprocessor expands an argument completely before using it, so
// deep nesting overflows the stack and a macro that doubles itself a few dozen times
// exhausts memory in one step. Neither can be stopped from outside once it has started, so
// the preprocessor runs in a child process with a memory and time budget of its own; the
// compile itself runs here only when the child finds the text within bounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glslang/Public/ResourceLimits.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/gfx/hlsl_compiler.hpp"
#include "platform/gfx/hlsl_front_end.hpp"

namespace tavro::gfx {
namespace {

// What the child may use beyond what it inherits; real shaders preprocess in a few
// megabytes and milliseconds.
constexpr rlim_t childMemoryBudget = rlim_t{256} << 20;
constexpr rlim_t childCpuSeconds = 5;
constexpr int childWallMilliseconds = 20000;

rlim_t currentAddressSpace() {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The child's verdict on the preprocessed text: empty when within bounds.
std::string measure(const std::string& text, const std::string& sourceName, ShaderStage stage,
                    const std::string& entryPoint, IncludeHandler* includes) {
    const HlslSource strings(text, sourceName);
    glslang::TShader shader(languageOf(stage));
    configureHlslShader(shader, stage, strings, entryPoint);
    IncludeBridge includer(includes);
    std::string output;
    shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, hlslMessages(), &output, includer);
    // A failed preprocess is the compile's to report, with the same texts it always has.
    if (output.size() > maxPreprocessedBytes) {
        return "the source expands to more than " + std::to_string(maxPreprocessedBytes) +
               " bytes after includes and macros";
    }
    if (bracketDepth(output) > maxBracketDepth) {
        return "brackets ( [ { nest deeper than " + std::to_string(maxBracketDepth) + " levels";
    }
    return {};
}

[[noreturn]] void runChild(int writeEnd, const std::string& text, const std::string& sourceName, ShaderStage stage,
                           const std::string& entryPoint, IncludeHandler* includes) {
    const rlim_t addressSpace = currentAddressSpace() + childMemoryBudget;
    const rlimit memory{addressSpace, addressSpace};
    const rlimit cpu{childCpuSeconds, childCpuSeconds};
    ::setrlimit(RLIMIT_AS, &memory);
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::string verdict;
    try {
        verdict = "=" + measure(text, sourceName, stage, entryPoint, includes);
    } catch (...) {
        _exit(3);  // out of memory: no verdict
    }
    const char* data = verdict.data();
    std::size_t left = verdict.size();
    while (left > 0) {
        const ssize_t written = ::write(writeEnd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    _exit(0);
}

}  // namespace

std::size_t bracketDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote || c == '\n') quote = 0;
            continue;
        }
        switch (c) {
            case '"':
            case '\'': quote = c; break;
            case '(':
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                break;
            case ')':
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::string preflightHlsl(std::string_view source, const std::string& sourceName, ShaderStage stage,
                          const std::string& entryPoint, IncludeHandler* includes) {
    initialiseGlslangOnce();
    const std::string text(source);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "the shader preflight could not start (no pipe)";
    std::fflush(nullptr);  // the child must not write out what the parent has buffered
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return "the shader preflight could not start (no process)";
    }
    if (child == 0) {
        ::close(ends[0]);
        runChild(ends[1], text, sourceName, stage, entryPoint, includes);
    }
    ::close(ends[1]);

    std::string verdict;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(childWallMilliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{ends[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        verdict.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    if (timedOut) ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }

    if (verdict.empty() || verdict[0] != '=') {
        return "the preprocessor ran out of its memory or time budget (a macro that expands without end?)";
    }
    return verdict.substr(1);
}

}  // namespace tavro::gfx
