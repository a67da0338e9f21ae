#include "render/picking.hpp"

#include <cfloat>
#include <cmath>
#include <vector>

#include "gpu/vertex_layout.hpp"
#include "math/matrix.hpp"
#include "render/camera.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

using math::Float3;
using math::Float4x4;

// t of the hit of the ray with triangle (p0, p1, p2), either face, or false.
bool rayTriangle(const Float3& origin, const Float3& direction, const Float3& p0, const Float3& p1, const Float3& p2,
                 float& t) {
    const Float3 normal = math::normalize(math::cross(p2 - p0, p1 - p0));
    const float facing = math::dot(normal, direction);
    if (facing == 0 || !(facing == facing)) return false;
    t = -(math::dot(normal, origin) - math::dot(normal, p0)) / facing;
    if (!(t > 0)) return false;
    const Float3 hit = origin + direction * t;
    // Inside when, for every edge, the point lies on the side of the opposite corner.
    auto sameSide = [](const Float3& point, const Float3& corner, const Float3& a, const Float3& b) {
        return math::dot(math::cross(b - a, point - a), math::cross(b - a, corner - a)) >= 0;
    };
    return sameSide(hit, p0, p1, p2) && sameSide(hit, p1, p0, p2) && sameSide(hit, p2, p0, p1);
}

// Whether the ray meets one of the twelve triangles of the box placed by `m`.
bool rayHitsBox(const Float3& origin, const Float3& direction, const Float3& low, const Float3& high, const Float4x4& m) {
    Float3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = math::transform(Float3{i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z}, m);
    }
    // Two triangles for each face, by corner bits.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    float t = 0;
    for (const auto& f : faces) {
        if (rayTriangle(origin, direction, corners[f[0]], corners[f[1]], corners[f[2]], t)) return true;
        if (rayTriangle(origin, direction, corners[f[0]], corners[f[2]], corners[f[3]], t)) return true;
    }
    return false;
}

struct Walk {
    Float3 origin, direction;
    float best = noHit;
};

void testMesh(Walk& walk, Mesh& mesh, const Float4x4& m) {
    const MeshPickCopy& copy = mesh.pickCopy();
    // Each vertex placed once, not once for every triangle using it; the list is kept
    // between tests.
    static std::vector<Float3> placed;
    placed.resize(copy.positions.size());
    for (std::size_t v = 0; v < placed.size(); ++v) placed[v] = math::transform(copy.positions[v], m);
    std::uint32_t found[3] = {0, 0, 0};
    bool improved = false;
    for (std::size_t i = 0; i + 2 < copy.indices.size(); i += 3) {
        const std::uint32_t a = copy.indices[i], b = copy.indices[i + 1], c = copy.indices[i + 2];
        if (a >= placed.size() || b >= placed.size() || c >= placed.size()) continue;
        float t = 0;
        if (!rayTriangle(walk.origin, walk.direction, placed[a], placed[b], placed[c], t)) continue;
        if (t < walk.best) {
            walk.best = t;
            found[0] = a, found[1] = b, found[2] = c;
            improved = true;
        }
    }
    if (!improved) return;
    PickResults& results = pickResults();
    results.mesh = mesh.shared_from_this();
    results.vertices = {found[0], found[1], found[2]};
}

void testLimbMeshes(Walk& walk, Limb& limb, const Float4x4& m) {
    Float3 low, high;
    if (!limb.meshBox(low, high) || !rayHitsBox(walk.origin, walk.direction, low, high, m)) return;
    for (const auto& slot : limb.meshSlots) {
        if (slot.mesh && !slot.mesh->isNull) testMesh(walk, *slot.mesh, m);
    }
}

// A limb whose children are being tested, with its matrix.
struct PickFrame {
    Limb* limb;
    std::size_t nextChild;
    Float4x4 placed;
};

// Each limb placed as the last frame drew it, its meshes tested after its children's (so
// that of two hits at one distance the same one wins as ever), with a stack of its own:
// trees may be tens of thousands of limbs deep.
void testTree(Walk& walk, Limb& root, const Float4x4& objectWorld) {
    auto place = [](Limb& limb, const Float4x4& parent) {
        return limb.transform().getWorldMatrix() * limb.animationMatrix * parent;
    };
    std::vector<PickFrame> stack;
    stack.push_back({&root, 0, place(root, objectWorld)});
    while (!stack.empty()) {
        PickFrame& top = stack.back();
        if (top.nextChild < top.limb->children.size()) {
            Limb& child = *top.limb->children[top.nextChild++];
            const Float4x4 placed = place(child, top.placed);
            stack.push_back({&child, 0, placed});  // `top` is not used past this
            continue;
        }
        testLimbMeshes(walk, *top.limb, top.placed);
        stack.pop_back();
    }
}

}  // namespace

bool usableRay(const Float3& origin, const Float3& direction) {
    const float values[6] = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
    for (float value : values) {
        if (!std::isfinite(value)) return false;
    }
    return direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f;
}

PickResults& pickResults() {
    static PickResults results;
    return results;
}

float intersectObject(Object& object, const Float3& origin, const Float3& direction) {
    const Float4x4& world = object.transform().getWorldMatrix();
    const Float4x4 objectWorld = math::isIdentity(object.rootMatrix) ? world : object.rootMatrix * world;
    if (!object.rootLimb || !rayHitsBox(origin, direction, object.boundingBoxMin, object.boundingBoxMax, objectWorld)) {
        return noHit;
    }
    Walk walk{origin, direction};
    testTree(walk, *object.rootLimb, objectWorld);
    return walk.best;
}

void pickRay(const Camera& camera, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
             Float3& origin, Float3& direction) {
    const float ndcX = float(x) / float(width) * 2.0f - 1.0f;
    const float ndcY = (1.0f - float(y) / float(height)) * 2.0f - 1.0f;
    const Float4x4 unproject = math::inverse(camera.view * camera.projection);
    origin = math::transformCoord(Float3{ndcX, ndcY, 0.0f}, unproject);
    const Float3 far = math::transformCoord(Float3{ndcX, ndcY, 1.0f}, unproject);
    direction = math::normalize(far - origin);
}

float pickObject(Object& object, const Camera& camera, std::int32_t x, std::int32_t y, std::uint32_t width,
                 std::uint32_t height) {
    Float3 origin, direction;
    pickRay(camera, x, y, width, height, origin, direction);
    const float distance = intersectObject(object, origin, direction);
    PickResults& results = pickResults();
    if (distance == noHit) {
        results.distance = 0;
        return 0;
    }
    results.distance = distance;
    results.point = origin + direction * distance;
    return distance;
}

}  // namespace tavro
