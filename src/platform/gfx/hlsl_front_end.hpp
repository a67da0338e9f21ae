#pragma once
// What the compile and its preflight share of glslang's HLSL front end: the shader's
// settings, and the includer.
//
// The includer bridges glslang's includer to the engine's include handler, and bounds what includes can
// do to one compile: how deep they nest (a file that includes itself would recurse without
// end, `#pragma once` notwithstanding) and how many bytes they bring in altogether (files
// that each include another twice would double the text at every level).
#include <glslang/Public/ShaderLang.h>

#include <cstddef>
#include <string>

#include "platform/gfx/hlsl_compiler.hpp"

namespace tavro::gfx {

class IncludeBridge : public glslang::TShader::Includer {
  public:
    explicit IncludeBridge(IncludeHandler* handler) : handler_(handler) {}

    IncludeResult* includeLocal(const char* name, const char*, size_t depth) override;
    IncludeResult* includeSystem(const char* name, const char*, size_t depth) override;
    void releaseInclude(IncludeResult* result) override;

    // Why the last include was refused when it was not simply missing; empty otherwise.
    const std::string& failure() const { return failure_; }

  private:
    IncludeResult* open(IncludeType type, const char* name);

    IncludeHandler* handler_;
    std::string failedLocal_;
    std::string failure_;
    std::size_t openCount_ = 0;
    std::size_t includedBytes_ = 0;
};

EShLanguage languageOf(ShaderStage stage);
void initialiseGlslangOnce();
// The one source string of a compile as glslang keeps it: by pointer, so it must outlive the
// shader along with the text and name it points at.
struct HlslSource {
    HlslSource(const std::string& text, const std::string& name)
        : strings{text.c_str()}, lengths{static_cast<int>(text.size())}, names{name.c_str()} {}
    const char* strings[1];
    int lengths[1];
    const char* names[1];
};

// The settings every HLSL compile of the engine uses.
void configureHlslShader(glslang::TShader& shader, ShaderStage stage, const HlslSource& source,
                         const std::string& entryPoint);
EShMessages hlslMessages();

}  // namespace tavro::gfx
