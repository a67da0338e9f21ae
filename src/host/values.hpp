#pragma once
// Value conversions at the host boundary.
#include <bit>
#include <cstdint>

namespace tavro::host {

// Float results cross as their IEEE-754 bit pattern.
inline std::uint32_t floatResult(float value) { return std::bit_cast<std::uint32_t>(value); }

// Text parameters may be null when a host passes no string; read them as empty.
inline const char* textOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace tavro::host
