// Skinned meshes posed on the CPU by the traversal: each vertex follows its bones, the
// boxes follow the vertices, and a mesh is posed once per time stamp.
#include "animation_test_support.hpp"

#include "scene/mesh_skin.hpp"

namespace tavro {
namespace {

using namespace testing;

// "Body" shows a skinned triangle whose bones are "Bone", a limb traversed after it, and
// the root. Vertex 0 hangs on the bone, vertex 1 half on the bone and half on the root,
// vertex 2 on nothing. The bone turns 90 degrees about Y and moves 10 along X in 10 ticks.
struct SkinnedObject : AnimatedObject {
    SkinnedObject() : AnimatedObject({"Body", "Bone"}) {
        mesh = triangleMesh(true);
        mesh->skinned = true;
        auto skin = std::make_shared<MeshSkin>();
        skin->bindPositions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        skin->influences.resize(3);
        skin->influences[0].weights = {1, 0, 0, 0};
        skin->influences[0].bones = {0, 0, 0, 0};
        skin->influences[0].count = 1;
        skin->influences[1].weights = {0.5f, 0.5f, 0, 0};
        skin->influences[1].bones = {0, 1, 0, 0};
        skin->influences[1].count = 2;
        skin->boneLimbs = {static_cast<std::uint32_t>(limb("Bone").flatIndex),
                           static_cast<std::uint32_t>(limb("Root").flatIndex)};
        skin->boneNames = {"Bone", "Root"};
        skin->boneTableSlot = 1;
        mesh->skin = skin;
        limb("Body").meshSlots[0].mesh = mesh;
        // Slot 0 belongs to another mesh of the model.
        limb("Bone").editBoneOffsets() = {math::scaling(100, 100, 100), math::translation(-1, 0, 0)};

        const U swing = addAnimation({channel("Bone", {key(0, 0, 0, 0), key(10, 10, 0, 0)}, {yawKey(0, 0), yawKey(10, 90)})},
                                     10, 10);
        setEngineTime(1000);
        setObjectAnimation(handle, swing, 0);
        playObjectAnimation(handle, 0);
    }

    math::Float3 vertex(U index) {
        math::Float3 p;
        EXPECT_TRUE(mesh->lockVertexData());
        mesh->getVertexData(index, mesh->semanticOffset("POSITION", 0), &p, sizeof p);
        mesh->unlockVertexData();
        return p;
    }

    std::shared_ptr<Mesh> mesh;
    Frame frame;
};

void expectNear(const math::Float3& actual, const math::Float3& expected, const char* what) {
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[axis], expected[axis], 1e-4f) << what << ", axis " << axis;
}

TEST(MeshSkinning, VerticesFollowTheirBonesAsTheyAreNow) {
    SkinnedObject o;
    // Bone at tick 5: turned 45 degrees, at x = 5. Its offset moves the bind pose 1 to -x.
    o.frame.run(1500, *o.object);
    const float c = std::sqrt(0.5f);
    expectNear(o.vertex(0), {5, 0, 0}, "on the bone");
    // (0, 1, 0) - (1, 0, 0), turned: (-c, 1, c), moved: (5 - c, 1, c); half of it and half
    // of the unmoved (0, 1, 0).
    expectNear(o.vertex(1), {(5 - c) / 2, 1, c / 2}, "half on the bone");
    expectNear(o.vertex(2), {0, 0, 1}, "on nothing");
    EXPECT_EQ(o.mesh->skin->lastSkinned, 1500u);

    o.frame.run(2000, *o.object);  // tick 10: turned 90 degrees, at x = 10
    expectNear(o.vertex(0), {10, 0, 0}, "on the bone");
    expectNear(o.vertex(1), {5, 1, 0.5f}, "half on the bone");
}

TEST(MeshSkinning, BoxesFollowThePosedVertices) {
    SkinnedObject o;
    o.frame.run(2000, *o.object);
    // The box of a mesh always holds its origin.
    expectNear(o.mesh->bounds.min, {0, 0, 0}, "mesh box");
    expectNear(o.mesh->bounds.max, {10, 1, 1}, "mesh box");
    EXPECT_GE(o.object->boundingBoxMax.x, 10 - 1e-4f) << "the next frame's culling box";
    EXPECT_GE(o.object->worldBoxMax.x, 10 - 1e-4f);
    EXPECT_GE(o.limb("Body").boundingBoxMax.x, 10 - 1e-4f);
}

TEST(MeshSkinning, AMeshIsPosedOncePerTimeStampAndNotWhileTheHostHoldsItsLock) {
    SkinnedObject o;
    o.frame.run(1500, *o.object);
    o.mesh->skin->bindPositions[2] = {0, 0, 7};
    o.frame.run(1500, *o.object);
    expectNear(o.vertex(2), {0, 0, 1}, "posed at this time already");
    o.frame.run(1600, *o.object);
    expectNear(o.vertex(2), {0, 0, 7}, "the next time stamp");

    ASSERT_TRUE(o.mesh->lockVertexData());
    o.frame.run(1700, *o.object);
    EXPECT_EQ(o.mesh->skin->lastSkinned, 1600u);
    EXPECT_TRUE(o.mesh->vertexDataLocked());
    o.mesh->unlockVertexData();
    o.frame.run(1800, *o.object);
    EXPECT_EQ(o.mesh->skin->lastSkinned, 1800u);
}

}  // namespace
}  // namespace tavro
