#pragma once
// Checks of the formats whose readers in Assimp believe the counts a header declares: a few
// bytes declaring billions of vertices make them allocate and loop for minutes, and a header
// cut short makes the PLY reader spin. Run by the engine on the file's bytes before the
// reader is asked; each declared count must fit in the bytes that follow the header.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro {

// Whether a file with this name is one the checks below look at (by its extension), so the
// engine reads the bytes only for those.
bool modelFormatHasPrecheck(std::string_view fileName);

// What is wrong with the header of `bytes` (a file named `fileName`); empty when nothing
// is, or when the format has no check.
std::string modelHeaderProblem(std::string_view fileName, std::span<const std::uint8_t> bytes);

}  // namespace tavro
