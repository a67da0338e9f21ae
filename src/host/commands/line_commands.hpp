#pragma once
// 3D line commands, for callers inside the engine and tests.
#include <cstdint>

namespace tavro::host {

// A segment for the early set, drawn before the scene of the next camera pass.
void tavroDraw3DLine(float x1, float y1, float z1, float x2, float y2, float z2, std::uint32_t colour);
// late != 0: the late set, drawn after the scene by cameras with 3D lines on.
void tavroDraw3DLine(float x1, float y1, float z1, float x2, float y2, float z2, std::uint32_t colour,
                     std::int32_t late);

}  // namespace tavro::host
