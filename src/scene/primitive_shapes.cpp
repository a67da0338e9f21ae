// The shapes are built on the CPU in full and handed to the mesh as its buffers' first
// contents, so making one costs no lock of the GPU buffers (the sphere's and cylinder's
// tangents aside, which the mesh derives from its own data).
#include "scene/primitive_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "core/checked_size.hpp"
#include "core/generic_exception.hpp"
#include "gpu/vertex_layout.hpp"
#include "math/scalar.hpp"
#include "math/vector.hpp"

namespace tavro {
namespace {

using math::Float2;
using math::Float3;

constexpr std::uint32_t none = VertexLayout::noSuchElement;
constexpr std::uint32_t opaqueWhite = 0xFFFFFFFF;

// The vertex bytes of one shape in its layout; elements the layout lacks are skipped.
class ShapeVertices {
  public:
    ShapeVertices(const VertexLayout& layout, std::uint32_t count)
        : stride_(layout.vertexSize()),
          bytes_(std::size_t(stride_) * count, 0),
          position_(layout.findOffset("POSITION", 0)),
          colour_(layout.findOffset("COLOR", 0)),
          uv_(layout.findOffset("TEXCOORD", 0)),
          normal_(layout.findOffset("NORMAL", 0)),
          tangent_(layout.findOffset("TANGENT", 0)),
          binormal_(layout.findOffset("BINORMAL", 0)) {}

    // Everything the layout has of one vertex but its tangent frame.
    void set(std::uint32_t vertex, const Float3& position, const Float2& uv, const Float3& normal) {
        write(vertex, position_, &position, sizeof position);
        write(vertex, colour_, &opaqueWhite, sizeof opaqueWhite);
        write(vertex, uv_, &uv, sizeof uv);
        write(vertex, normal_, &normal, sizeof normal);
    }
    void setTangentFrame(std::uint32_t vertex, const Float3& tangent, const Float3& binormal) {
        write(vertex, tangent_, &tangent, sizeof tangent);
        write(vertex, binormal_, &binormal, sizeof binormal);
    }

    std::span<const std::uint8_t> bytes() const { return bytes_; }

  private:
    // A layout may give an element fewer bytes than the value has; what does not fit in
    // the vertex is left out rather than spilling into the next one.
    void write(std::uint32_t vertex, std::uint32_t offset, const void* value, std::uint32_t width) {
        if (offset == none || offset >= stride_) return;
        std::memcpy(bytes_.data() + std::size_t(vertex) * stride_ + offset, value, std::min(width, stride_ - offset));
    }

    std::uint32_t stride_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t position_, colour_, uv_, normal_, tangent_, binormal_;
};

const VertexLayout& layoutOf(const PrimitiveOptions& options) {
    return options.layout ? *options.layout : *Mesh::builtInLayout();
}

enum class Tangents { AsGiven, FromTriangles };

std::shared_ptr<Mesh> makeMesh(const ShapeVertices& vertices, std::uint32_t vertexCount,
                               std::span<const std::uint32_t> indices, const MeshBounds& extent, Tangents tangents,
                               const PrimitiveOptions& options) {
    Mesh::Options meshOptions;
    meshOptions.layout = options.layout;
    meshOptions.defaultTexture = options.defaultTexture;
    meshOptions.initialVertices = vertices.bytes();
    meshOptions.initialIndices = indices;
    auto mesh = std::make_shared<Mesh>(vertexCount, static_cast<std::uint32_t>(indices.size()), meshOptions);
    if (tangents == Tangents::FromTriangles) mesh->generateTangents();
    mesh->identifyOverlappingVertices();
    // Last: every unlock above refits the box to the vertices, which for a sphere or a
    // cylinder of few slices falls short of the round shape.
    mesh->bounds = extent;
    return mesh;
}

// Two triangles (a, b, c), (a, c, d) for each face of four vertices, the faces' vertices
// following one another.
std::vector<std::uint32_t> quadFaceIndices(std::uint32_t faces) {
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t(faces) * 6);
    for (std::uint32_t base = 0; base < faces * 4; base += 4) {
        for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + corner);
    }
    return indices;
}

// The texture coordinates of a point on a sphere around the origin from its direction.
Float2 sphericalUv(const Float3& direction) {
    auto angle = [](float c) { return std::asin(std::clamp(c, -1.0f, 1.0f)) / math::pi + 0.5f; };
    return {angle(direction.x), angle(direction.y)};
}

struct FaceCorner {
    Float3 sign;  // of the half extents
    Float2 uv;
};
struct BoxFace {
    Float3 normal, tangent, binormal;
    FaceCorner corners[4];
};

// -Z, +Y, +Z, -Y, -X, +X; each face's corners clockwise seen from outside.
constexpr BoxFace boxFaces[6] = {
    {{0, 0, -1},
     {-1, 0, 0},
     {0, 1, 0},
     {{{-1, -1, -1}, {0, 1}}, {{-1, 1, -1}, {0, 0}}, {{1, 1, -1}, {1, 0}}, {{1, -1, -1}, {1, 1}}}},
    {{0, 1, 0},
     {1, 0, 0},
     {0, 0, 1},
     {{{-1, 1, -1}, {0, 1}}, {{-1, 1, 1}, {0, 0}}, {{1, 1, 1}, {1, 0}}, {{1, 1, -1}, {1, 1}}}},
    {{0, 0, 1},
     {1, 0, 0},
     {0, 1, 0},
     {{{-1, 1, 1}, {1, 0}}, {{-1, -1, 1}, {1, 1}}, {{1, -1, 1}, {0, 1}}, {{1, 1, 1}, {0, 0}}}},
    {{0, -1, 0},
     {1, 0, 0},
     {0, 0, -1},
     {{{-1, -1, -1}, {0, 0}}, {{1, -1, -1}, {1, 0}}, {{1, -1, 1}, {1, 1}}, {{-1, -1, 1}, {0, 1}}}},
    {{-1, 0, 0},
     {0, 0, -1},
     {0, 1, 0},
     {{{-1, -1, 1}, {0, 1}}, {{-1, 1, 1}, {0, 0}}, {{-1, 1, -1}, {1, 0}}, {{-1, -1, -1}, {1, 1}}}},
    {{1, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {{{1, -1, -1}, {0, 1}}, {{1, 1, -1}, {0, 0}}, {{1, 1, 1}, {1, 0}}, {{1, -1, 1}, {1, 1}}}},
};

}  // namespace

std::shared_ptr<Mesh> createQuadMesh(float width, float height, bool facesNegativeZ, const PrimitiveOptions& options) {
    const float x = width * 0.5f, y = height * 0.5f;
    // Seen from the side it faces, the corners run clockwise from the bottom right (+Z) or
    // bottom left (-Z) of the plane's own axes.
    const FaceCorner plusZ[4] = {
        {{1, -1, 0}, {1, 1}}, {{1, 1, 0}, {1, 0}}, {{-1, 1, 0}, {0, 0}}, {{-1, -1, 0}, {0, 1}}};
    const FaceCorner minusZ[4] = {
        {{-1, -1, 0}, {0, 1}}, {{-1, 1, 0}, {0, 0}}, {{1, 1, 0}, {1, 0}}, {{1, -1, 0}, {1, 1}}};
    const FaceCorner* corners = facesNegativeZ ? minusZ : plusZ;
    const Float3 normal{0, 0, facesNegativeZ ? -1.0f : 1.0f}, tangent{facesNegativeZ ? -1.0f : 1.0f, 0, 0};

    ShapeVertices vertices(layoutOf(options), 4);
    for (std::uint32_t v = 0; v < 4; ++v) {
        vertices.set(v, {corners[v].sign.x * x, corners[v].sign.y * y, 0}, corners[v].uv, normal);
        vertices.setTangentFrame(v, tangent, {0, 1, 0});
    }
    return makeMesh(vertices, 4, quadFaceIndices(1), MeshBounds{{-x, -y, 0}, {x, y, 0}}, Tangents::AsGiven, options);
}

std::shared_ptr<Mesh> createBoxMesh(float width, float height, float depth, const PrimitiveOptions& options) {
    const Float3 half{width * 0.5f, height * 0.5f, depth * 0.5f};
    ShapeVertices vertices(layoutOf(options), 24);
    std::uint32_t v = 0;
    for (const BoxFace& face : boxFaces) {
        for (const FaceCorner& corner : face.corners) {
            vertices.set(v, corner.sign * half, corner.uv, face.normal);
            vertices.setTangentFrame(v, face.tangent, face.binormal);
            ++v;
        }
    }
    return makeMesh(vertices, 24, quadFaceIndices(6), MeshBounds{-half, half}, Tangents::AsGiven, options);
}

std::shared_ptr<Mesh> createCubeMesh(float size, const PrimitiveOptions& options) {
    return createBoxMesh(size, size, size, options);
}

std::shared_ptr<Mesh> createSphereMesh(float radius, std::uint32_t slices, std::uint32_t stacks,
                                       const PrimitiveOptions& options) {
    const std::uint32_t rings = stacks > 0 ? stacks - 1 : 0;
    const std::uint64_t ringVertices = core::sizeProduct(slices, rings);
    Mesh::requireBufferSizes(layoutOf(options).vertexSize(), ringVertices + 2, core::saturatingProduct(ringVertices, 6),
                             nullptr);
    const auto vertexCount = static_cast<std::uint32_t>(ringVertices + 2);
    const std::uint32_t top = 0, bottom = vertexCount - 1;
    auto ring = [&](std::uint32_t k, std::uint32_t j) { return 1 + k * slices + j % slices; };

    ShapeVertices vertices(layoutOf(options), vertexCount);
    vertices.set(top, {0, radius, 0}, {0.5f, 0}, {0, 1, 0});
    const float around = 2 * math::pi / float(slices), polar = math::pi / float(stacks);
    for (std::uint32_t k = 0; slices && k < rings; ++k) {
        // From the ring next to the -Y pole up to the one next to the +Y pole.
        const float theta = math::pi - float(k + 1) * polar;
        for (std::uint32_t j = 0; j < slices; ++j) {
            const float phi = float(j) * around;
            const Float3 p{radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                           radius * std::sin(theta) * std::sin(phi)};
            const Float3 normal = math::normalize(p);
            vertices.set(ring(k, j), p, sphericalUv(normal), normal);
        }
    }
    const Float3 bottomNormal = math::normalize(Float3{0, -radius, 0});
    vertices.set(bottom, {0, -radius, 0}, sphericalUv(bottomNormal), bottomNormal);

    // Going up a ring is +Y and going round is +Z at phi = 0 (outward +X), so (ring k, j),
    // (ring k + 1, j), (ring k, j + 1) is clockwise seen from outside.
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t(slices) * rings * 6);
    if (rings > 0) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            for (std::uint32_t i : {bottom, ring(0, j), ring(0, j + 1)}) indices.push_back(i);
        }
        for (std::uint32_t k = 0; slices && k + 1 < rings; ++k) {
            for (std::uint32_t j = 0; j < slices; ++j) {
                for (std::uint32_t i :
                     {ring(k, j), ring(k + 1, j), ring(k, j + 1), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)}) {
                    indices.push_back(i);
                }
            }
        }
        for (std::uint32_t j = 0; j < slices; ++j) {
            for (std::uint32_t i : {ring(rings - 1, j), top, ring(rings - 1, j + 1)}) indices.push_back(i);
        }
    }
    const float r = std::abs(radius);
    return makeMesh(vertices, vertexCount, indices, MeshBounds{{-r, -r, -r}, {r, r, r}}, Tangents::FromTriangles,
                    options);
}

std::shared_ptr<Mesh> createCylinderMesh(float bottomRadius, float topRadius, float height, std::uint32_t slices,
                                         std::uint32_t stacks, const PrimitiveOptions& options) {
    if (bottomRadius == 0 && topRadius == 0) {
        throw ex::GenericException("Cannot create a cylinder with bottom- / top radii of zero!");
    }
    const std::uint64_t allRingVertices = core::sizeProduct(slices, stacks) + slices;
    Mesh::requireBufferSizes(layoutOf(options).vertexSize(), allRingVertices + 2,
                             core::saturatingProduct(allRingVertices, 6), nullptr);
    const auto ringVertices = static_cast<std::uint32_t>(allRingVertices);
    const std::uint32_t vertexCount = ringVertices + 2;
    const std::uint32_t bottomCentre = ringVertices, topCentre = ringVertices + 1;
    auto ring = [&](std::uint32_t k, std::uint32_t j) { return k * slices + j % slices; };

    ShapeVertices vertices(layoutOf(options), vertexCount);
    const float around = 2 * math::pi / float(slices);
    // The rings are laid out with negated radii: vertex j sits at phi + pi, facing
    // -(cos phi, sin phi). The side leans by the radii's difference over the height.
    // Without slices the rings are empty: not walked, so the largest stack count ends.
    for (std::uint32_t k = 0; slices && k <= stacks; ++k) {
        const float y = -height * 0.5f + float(k) * (height / float(stacks));
        const float r = -(bottomRadius + float(k) * ((topRadius - bottomRadius) / float(stacks)));
        for (std::uint32_t j = 0; j < slices; ++j) {
            const float phi = float(j) * around;
            const float c = std::cos(phi), s = std::sin(phi);
            const Float3 p{r * c, y, r * s};
            const Float3 normal = math::normalize(Float3{-height * c, bottomRadius - topRadius, -height * s});
            vertices.set(ring(k, j), p, sphericalUv(math::normalize(p)), normal);
        }
    }
    const Float3 bottom{0, -height * 0.5f, 0}, top{0, height * 0.5f, 0};
    vertices.set(bottomCentre, bottom, sphericalUv(math::normalize(bottom)), {0, -1, 0});
    vertices.set(topCentre, top, sphericalUv(math::normalize(top)), {0, 1, 0});

    // Up a ring is +Y and round is -Z at phi = 0 (outward -X): (ring k, j), (ring k + 1, j),
    // (ring k, j + 1) is clockwise seen from outside, and so are the caps' fans below.
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t(slices) * (stacks + 1) * 6);
    for (std::uint32_t k = 0; slices && k < stacks; ++k) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            for (std::uint32_t i :
                 {ring(k, j), ring(k + 1, j), ring(k, j + 1), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)}) {
                indices.push_back(i);
            }
        }
    }
    for (std::uint32_t j = 0; j < slices; ++j) {
        for (std::uint32_t i : {bottomCentre, ring(0, j), ring(0, j + 1)}) indices.push_back(i);
        for (std::uint32_t i : {topCentre, ring(stacks, j + 1), ring(stacks, j)}) indices.push_back(i);
    }
    const float r = std::max(std::abs(bottomRadius), std::abs(topRadius)), y = std::abs(height) * 0.5f;
    return makeMesh(vertices, vertexCount, indices, MeshBounds{{-r, -y, -r}, {r, y, r}}, Tangents::FromTriangles,
                    options);
}

}  // namespace tavro
