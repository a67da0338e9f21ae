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
};

struct CompileResult {
    std::shared_ptr<const ShaderBytecode> bytecode;  // null on failure
    // Errors on failure, warnings otherwise; each line "file(line): error: message".
    std::string messages;
    bool succeeded() const { return bytecode != nullptr; }
};

// The stage a profile such as "vs_4_0", "ps_5_0", "hs_5_0" names; false when it names none.
bool stageOfProfile(std::string_view profile, ShaderStage& stage);

// Compiles the entry point of `source`; `sourceName` names the text in messages and is what
// included files' names are reported against. `includes` may be null (includes then fail).
CompileResult compileHlsl(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                          std::string_view profile, IncludeHandler* includes);

// Blanks effect-framework blocks the platform's compiler ignores for a single entry point:
// technique/technique10/technique11 blocks with their passes, annotations `< ... >`, and
// state-object blocks (BlendState x { ... };). Line breaks are kept so messages keep lines.
std::string stripEffectBlocks(std::string_view source);

}  // namespace tavro::gfx
