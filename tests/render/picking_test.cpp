// Rays against objects through the host's commands: the main camera's pick ray, a host ray,
// the results the getters read, and the pick copy following a change of the geometry.
#include <gtest/gtest.h>

#include "support/engine_session.hpp"

#include <bit>
#include <cstring>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "math/command_calls.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

using testing::call;
using U = std::uint32_t;

float asFloat(U bits) { return std::bit_cast<float>(bits); }

// A cube of size 2 at the origin and the main camera at (0, 0, -5) looking at it; the
// window is 800 x 600, so the pick ray of its centre pixel runs along +z.
struct PickScene {
    PickScene() {
        testing::ensureEngine(800, 600);
        EXPECT_EQ(engine().screenWidth, 800u);
        cube = call<U>("TAVRO CREATE OBJECT CUBE[", "DF", 2.0f);
        main = call<U>("TAVRO GET MAIN CAMERA[", "D");
        call<void>("TAVRO SET CAMERA POSITION", "DFFF", main, 0.0f, 0.0f, -5.0f);
        call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", main, 0.0f, 0.0f, 0.0f);
        call<void>("TAVRO SYNC", "0");  // the camera's matrices as they are drawn
    }
    ~PickScene() {
        call<void>("TAVRO DELETE OBJECT", "D", cube);
        // Where a new main camera stands, for the tests that follow.
        call<void>("TAVRO SET CAMERA POSITION", "DFFF", main, 0.0f, 0.0f, -0.5f);
        call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", main, 0.0f, 0.0f, 0.0f);
    }
    float pick(U x, U y) { return asFloat(call<U>("TAVRO PICK OBJECT[", "FDDD", cube, x, y)); }
    float intersect(float ox, float oy, float oz, float dx, float dy, float dz) {
        return asFloat(call<U>("TAVRO INTERSECT OBJECT[", "FDFFFFFF", cube, ox, oy, oz, dx, dy, dz));
    }
    float pickVector(const char* axis) { return asFloat(call<U>(axis, "F")); }
    Mesh& mesh() { return *core::registries().objects.resolve(cube, "test").rootLimb->meshSlots[0].mesh; }

    U cube = 0, main = 0;
};

TEST(Picking, ThroughTheMainCameraTheNearFaceIsHitAndAMissKeepsThePoint) {
    PickScene scene;
    // From the near plane (z = -4) to the near face (z = -1).
    EXPECT_NEAR(scene.pick(400, 300), 3.0f, 1e-4f);
    EXPECT_NEAR(asFloat(call<U>("TAVRO GET PICK DISTANCE[", "F")), 3.0f, 1e-4f);
    EXPECT_NEAR(scene.pickVector("TAVRO GET PICK VECTOR X["), 0.0f, 1e-4f);
    EXPECT_NEAR(scene.pickVector("TAVRO GET PICK VECTOR Y["), 0.0f, 1e-4f);
    EXPECT_NEAR(scene.pickVector("TAVRO GET PICK VECTOR Z["), -1.0f, 1e-4f);

    // The hit triangle lies in the near face.
    const U mesh = call<U>("TAVRO GET INTERSECTED MESH[", "D");
    EXPECT_EQ(&core::registries().meshes.resolve(mesh, "test"), &scene.mesh());
    const MeshPickCopy& copy = scene.mesh().pickCopy();
    for (U corner = 0; corner < 3; ++corner) {
        const U vertex = call<U>("TAVRO GET INTERSECTED VERTEX[", "DD", corner);
        ASSERT_LT(vertex, copy.positions.size());
        EXPECT_EQ(copy.positions[vertex].z, -1.0f) << "corner " << corner;
    }
    EXPECT_EQ(call<U>("TAVRO GET INTERSECTED VERTEX[", "DD", 3u), 0xFFFFFFFFu);

    // A corner pixel misses: distance 0, the point of the last hit stays.
    EXPECT_EQ(scene.pick(5, 5), 0.0f);
    EXPECT_EQ(asFloat(call<U>("TAVRO GET PICK DISTANCE[", "F")), 0.0f);
    EXPECT_NEAR(scene.pickVector("TAVRO GET PICK VECTOR Z["), -1.0f, 1e-4f);
}

TEST(Picking, HostRaysMeasureInMultiplesOfTheirDirection) {
    PickScene scene;
    const float unit = scene.intersect(0, 0, -5, 0, 0, 1);
    EXPECT_NEAR(unit, 4.0f, 1e-4f);
    EXPECT_NEAR(scene.intersect(0, 0, -5, 0, 0, 2), unit / 2, 1e-4f);
    EXPECT_NEAR(scene.intersect(0.5f, 0.5f, 5, 0, 0, -1), 4.0f, 1e-4f) << "from behind, the far face";
    EXPECT_NEAR(scene.intersect(0, 0, 0, 1, 0, 0), 1.0f, 1e-4f) << "from inside, the face ahead";
    EXPECT_EQ(scene.intersect(0, 0, -5, 0, 0, -1), 0.0f) << "away from the cube";
    EXPECT_EQ(scene.intersect(3, 0, -5, 0, 0, 1), 0.0f) << "beside the cube";
    const float before[] = {scene.pickVector("TAVRO GET PICK VECTOR X["), scene.pickVector("TAVRO GET PICK VECTOR Z[")};
    scene.intersect(0, 0, -5, 0, 0, 1);
    EXPECT_EQ(scene.pickVector("TAVRO GET PICK VECTOR X["), before[0]) << "INTERSECT leaves the pick point";
    EXPECT_EQ(scene.pickVector("TAVRO GET PICK VECTOR Z["), before[1]);
}

TEST(Picking, TheNextRaySeesChangedVerticesAndTheObjectBoxComesFirst) {
    PickScene scene;
    EXPECT_NEAR(scene.intersect(0, 0, -5, 0, 0, 1), 4.0f, 1e-4f);
    // Every vertex half a unit further away.
    Mesh& mesh = scene.mesh();
    const U position = mesh.semanticOffset("POSITION", 0);
    ASSERT_TRUE(mesh.lockVertexData());
    for (U v = 0; v < mesh.vertexCount(); ++v) {
        float z = 0;
        mesh.getVertexData(v, position + 8, &z, 4);
        z += 0.5f;
        mesh.setVertexData(v, position + 8, &z, 4);
    }
    mesh.unlockVertexData();
    EXPECT_NEAR(scene.intersect(0, 0, -5, 0, 0, 1), 4.5f, 1e-4f);

    // A stored box the ray misses hides geometry that sticks out of it.
    call<void>("TAVRO SET OBJECT BOUNDING BOX", "DFFFFFF", scene.cube, 5.0f, 5.0f, 5.0f, 6.0f, 6.0f, 6.0f);
    EXPECT_EQ(scene.intersect(0, 0, -5, 0, 0, 1), 0.0f);
}

}  // namespace
}  // namespace tavro
