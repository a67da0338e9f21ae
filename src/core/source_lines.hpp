#pragma once
// The host program's source-line table: which file and line is executing, as the host
// registers them, so that fatal errors can name the line.
#include <cstdint>
#include <map>
#include <string>

namespace tavro::core {

struct SourceLineTable {
    std::map<std::uint32_t, std::string> sourceFiles;
    std::uint32_t currentSourceFile = 0;
    std::uint32_t currentSourceLine = 0;  // 0: no line information

    void clear() { *this = SourceLineTable{}; }
};

SourceLineTable& sourceLines();

}  // namespace tavro::core
