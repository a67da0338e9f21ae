#pragma once
// Meshes of the basic shapes: a quad, a box (and a cube), a UV sphere and a capped
// cylinder or cone, each a 32-bit indexed triangle list around the origin. A shape fills
// only what its layout has of POSITION, COLOR (opaque white), TEXCOORD, NORMAL, TANGENT
// and BINORMAL at semantic index 0; every other byte stays zero. Every triangle is
// clockwise seen from outside, the engine's front face, and the mesh's box is the shape's
// extent.
#include <cstdint>
#include <memory>

#include "scene/mesh.hpp"

namespace tavro {

class Image;
class VertexLayout;

struct PrimitiveOptions {
    // Null: the mesh's built-in layout.
    std::shared_ptr<VertexLayout> layout;
    // Texture slot 0 of a mesh whose layout has texture coordinates.
    std::shared_ptr<Image> defaultTexture;
};

// In the XY plane at z = 0, facing +Z, or -Z when `facesNegativeZ`.
std::shared_ptr<Mesh> createQuadMesh(float width, float height, bool facesNegativeZ, const PrimitiveOptions& options);
// 24 vertices, four to a face, so that each face has its own normals and texture corners.
std::shared_ptr<Mesh> createBoxMesh(float width, float height, float depth, const PrimitiveOptions& options);
std::shared_ptr<Mesh> createCubeMesh(float size, const PrimitiveOptions& options);
// `slices` around Y and `stacks` from pole to pole: a vertex at each pole and stacks - 1
// rings of `slices` vertices between them.
std::shared_ptr<Mesh> createSphereMesh(float radius, std::uint32_t slices, std::uint32_t stacks,
                                       const PrimitiveOptions& options);
// Along Y from -height/2 to height/2: stacks + 1 rings of `slices` vertices, the radius
// going linearly from bottom to top, and a centre vertex closing each end. A radius of
// zero at one end makes a cone; zero at both ends throws ex::GenericException.
std::shared_ptr<Mesh> createCylinderMesh(float bottomRadius, float topRadius, float height, std::uint32_t slices,
                                         std::uint32_t stacks, const PrimitiveOptions& options);

}  // namespace tavro
