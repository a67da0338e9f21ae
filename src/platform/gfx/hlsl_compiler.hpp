#pragma once
// HLSL source to shader bytecode: glslang's HLSL front end makes SPIR-V, SPIRV-Cross reads
// the reflection. Accepts what the platform's compiler accepts for one entry point,
// ignoring effect-file blocks (techniques, passes, annotations, sampler-state initialisers).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/shader_bytecode.hpp"

namespace tavro::gfx {

enum class IncludeType { Local, System };

// Supplies the text of `#include` files. Calls come in nested open/close pairs: a file is
// closed after everything it included. The buffer stays owned by the handler until close.
class IncludeHandler {
  public:
    virtual ~IncludeHandler() = default;
    // False when the file cannot be found; the compile then fails naming it.
    virtual bool open(IncludeType type, const std::string& fileName, const char*& data, std::size_t& size) = 0;
    virtual void close(const char* data) = 0;
    // After a failed open: why a file that exists could not be used (it is a folder, a
    // device, too large); empty when it was simply not found.
    virtual std::string lastError() const { return {}; }
};

// Bounds every compile keeps to, whatever its source. Real shaders stay far below them;
// beyond them the front end would overflow its stack or expand text without end.
inline constexpr std::size_t maxIncludeDepth = 32;              // files open inside each other
inline constexpr std::size_t maxIncludedBytes = 16u << 20;      // all included text of one compile
inline constexpr std::size_t maxPreprocessedBytes = 16u << 20;  // the text after includes and macros
inline constexpr std::size_t maxBracketDepth = 256;             // ( [ { open inside each other

struct CompileResult {
    std::shared_ptr<const ShaderBytecode> bytecode;  // null on failure
    // Errors on failure, warnings otherwise; each line "file(line): error: message".
    std::string messages;
    bool succeeded() const { return bytecode != nullptr; }
};

// The stage a profile names; false unless it is one of the stage's shader models: vs and ps
// take 4_0_level_9_1, 4_0_level_9_3, 4_0, 4_1 and 5_0; gs and cs take 4_0, 4_1 and 5_0; hs
// and ds take 5_0.
bool stageOfProfile(std::string_view profile, ShaderStage& stage);
// The stage's valid profiles for messages: "vs_4_0_level_9_1, ..., vs_5_0".
std::string validProfiles(ShaderStage stage);

// Compiles the entry point of `source`; `sourceName` names the text in messages and is what
// included files' names are reported against. `includes` may be null (includes then fail).
CompileResult compileHlsl(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                          std::string_view profile, IncludeHandler* includes);

// The deepest nesting of ( [ { in preprocessed HLSL, string and character literals skipped.
std::size_t bracketDepth(std::string_view text);

// Runs the preprocessor over `source` and its includes and checks the result against the
// bounds above before the front end parses it. It runs in a child process with its own
// memory and time budget, since a macro can expand without end inside a single step of the
// preprocessor. Empty when the source keeps to the bounds; otherwise the reason. Errors
// the preprocessor itself reports are left for the compile to report.
std::string preflightHlsl(std::string_view source, const std::string& sourceName, ShaderStage stage,
                          const std::string& entryPoint, IncludeHandler* includes);

// Blanks effect-framework blocks the platform's compiler ignores for a single entry point:
// technique/technique10/technique11 blocks with their passes, annotations `< ... >`, and
// state-object blocks (BlendState x { ... };). Line breaks are kept so messages keep lines.
std::string stripEffectBlocks(std::string_view source);

}  // namespace tavro::gfx
