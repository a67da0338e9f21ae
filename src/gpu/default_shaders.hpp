#pragma once
// The engine's own shaders, compiled from embedded sources while the engine starts.
#include <memory>

namespace tavro {

class VertexShader;
class PixelShader;

// Sprite shaders (ss.fx) then the default and depth-only object shaders (ds.fx), each
// written to the temporary folder, compiled as shader model 4.0 and deleted again.
void compileDefaultShaders();
// The 3D line shaders (ls.fx) the same way, when they are not there yet.
void compileLineShaders();
void releaseDefaultShaders();

// The drawables' shaders (drawables.fx) the same way: one vertex shader reading each
// drawable's record at t24, and a pixel shader per kind of quad.
struct DrawableShaders {
    std::shared_ptr<VertexShader> vertex;
    std::shared_ptr<PixelShader> rect, circle, image, text;
};
DrawableShaders compileDrawableShaders();

}  // namespace tavro
