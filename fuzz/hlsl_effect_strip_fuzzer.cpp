// Effect-block stripping runs on every shader source before glslang: it may only blank
// characters, never move them, and line breaks stay where they were.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gfx/hlsl_compiler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    std::string stripped = tavro::gfx::stripEffectBlocks(source);
    if (stripped.size() != source.size()) std::abort();
    for (std::size_t i = 0; i < size; ++i) {
        const bool lineBreak = source[i] == '\n' || source[i] == '\r';
        if (stripped[i] != source[i] && (lineBreak || stripped[i] != ' ')) std::abort();
    }
    return 0;
}
