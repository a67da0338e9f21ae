#pragma once
// Each subsystem's commands, in the order their ids are given out. A new subsystem adds
// its list here and in command_table.cpp.
#include <span>

#include "host/command_table.hpp"

namespace tavro::host {

std::span<const CommandEntry> coreCommands();    // host bridge: registration, about boxes
std::span<const CommandEntry> engineCommands();  // start, frame loop and timing
std::span<const CommandEntry> windowCommands();  // render window and display modes
std::span<const CommandEntry> parameterCommands();  // engine parameters and file paths
std::span<const CommandEntry> vertexLayoutCommands();  // vertex layouts and CPU vertices
std::span<const CommandEntry> mathCommands();  // vectors and matrices
std::span<const CommandEntry> imageCommands();  // images
std::span<const CommandEntry> pixelMapCommands();  // pixel maps
std::span<const CommandEntry> cameraCommands();  // cameras
std::span<const CommandEntry> shaderCommands();  // shaders
std::span<const CommandEntry> constantBufferCommands();  // constant buffers
std::span<const CommandEntry> techniqueCommands();  // shader techniques
std::span<const CommandEntry> stateCommands();  // blend, depth-stencil, rasterizer and sampler states
std::span<const CommandEntry> bufferCommands();  // shader-resource buffers
std::span<const CommandEntry> computeCommands();  // compute shaders
std::span<const CommandEntry> meshCommands();  // meshes
std::span<const CommandEntry> objectCommands();  // objects
std::span<const CommandEntry> limbCommands();  // limbs
std::span<const CommandEntry> lineCommands();  // 3D lines
std::span<const CommandEntry> primitiveCommands();  // objects of primitive shapes
std::span<const CommandEntry> sectorCommands();  // world sectors and frustum culling
std::span<const CommandEntry> animationCommands();  // skeletal animations of objects
std::span<const CommandEntry> modelCommands();   // objects from model files
std::span<const CommandEntry> pickCommands();    // picking and ray intersection
std::span<const CommandEntry> inputCommands();  // keyboard, mouse and text capture
std::span<const CommandEntry> spriteCommands();  // sprites and sprite layers
std::span<const CommandEntry> drawableCommands();  // one-frame lines, rectangles, circles, images, texts, sprites
std::span<const CommandEntry> fontCommands();  // fonts and text
std::span<const CommandEntry> labelCommands();  // labels

}  // namespace tavro::host
