#pragma once
// The engine's default pipeline states and techniques, made while the engine starts.
namespace tavro {

// Depth-stencil states for 3D and for overlays, resolved at once.
void createDefaultDepthStencilStates();
// Wireframe rasterizer, alpha blending, the wrap sampler on pixel slot 0 and the clamp
// sampler on slot 15 of every graphics stage.
void createDefaultStates();
// The default, depth-only and sprite techniques (after the default shaders exist).
void createEngineTechniques();
void releaseDefaultPipeline();

}  // namespace tavro
