#pragma once
// Source-line registration and the About boxes.
#include <cstdint>

namespace tavro::host {

void registerSourceFile(std::uint32_t id, const char* name);
void registerLineNumber(std::uint32_t id, std::uint32_t line);
void tavroAbout();
void tavroAboutAssimp();

}  // namespace tavro::host
