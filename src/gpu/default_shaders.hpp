#pragma once
// The engine's own shaders, compiled from embedded sources while the engine starts.
namespace tavro {

// Sprite shaders (ss.fx) then the default and depth-only object shaders (ds.fx), each
// written to the temporary folder, compiled as shader model 4.0 and deleted again.
void compileDefaultShaders();
// The 3D line shaders (ls.fx) the same way, when they are not there yet.
void compileLineShaders();
void releaseDefaultShaders();

}  // namespace tavro
