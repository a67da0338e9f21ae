// Placement of objects and limbs: the moved and glued lists, glue across kinds, copies of
// the placement, and deletion in every order without losing what others still use.
#include "object_test_support.hpp"

#include <algorithm>

#include "render/camera.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// Both helpers return references to the engine's shared lists, so each check sees the lists as
// they are at that moment and not as they were when the helper was first called.
const std::vector<Object*>& moved() { return objectLists().movedObjects; }
const std::vector<Object*>& glued() { return objectLists().gluedObjects; }

// Only addresses are compared, so a pointer to an object that is already gone can still be
// counted. A result of 1 proves an object is listed exactly once, not merely that it is present.
std::size_t countOf(const std::vector<Object*>& list, const Object* object) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), object));
}

// The engine is started first, so a test can make its first object through this helper without any
// other setup.
U newObject() {
    ensureEngine();
    return tavroCreateObject(makeQuad());
}

// A placed object whose first rebuild is behind it, with an empty moved list.
U settledObject() {
    const U object = newObject();
    // Reading the world matrix forces the first rebuild, which queues the object; clearing only
    // after that read leaves the list empty, so later checks count only the test's own changes.
    // Clearing first would leave the object queued.
    objectAt(object).transform().getWorldMatrix();
    clearMovedObjects();
    return object;
}

// The types "DFFF" are one handle followed by three floats.
void setPosition(U object, float x, float y, float z) {
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, x, y, z);
}

TEST(MovedObjects, EachRebuildQueuesTheObjectOnceAndUnchangedValuesQueueNothing) {
    const U handle = settledObject();
    Object& object = objectAt(handle);
    // These three setters are given the values the settled object already has, so no rebuild
    // should queue it.
    setPosition(handle, 0, 0, 0);
    call<void>("TAVRO SET OBJECT ANGLE", "DFFF", handle, 0.0f, 0.0f, 0.0f);
    call<void>("TAVRO SET OBJECT SCALE", "DFFF", handle, 1.0f, 1.0f, 1.0f);
    object.transform().getWorldMatrix();
    EXPECT_TRUE(moved().empty()) << "setting the values it has changes nothing";
    EXPECT_FALSE(object.inMovedObjects);

    // Two different changes, each followed by a rebuild, still leave one entry. The inMovedObjects
    // flag has to agree with the list, and clearing the list resets it.
    setPosition(handle, 1, 0, 0);
    object.transform().getWorldMatrix();
    call<void>("TAVRO TURN OBJECT LEFT", "DF", handle, 10.0f);
    object.transform().getWorldMatrix();
    EXPECT_EQ(moved(), std::vector<Object*>{&object}) << "queued once however often it is rebuilt";
    EXPECT_TRUE(object.inMovedObjects);
    clearMovedObjects();
    EXPECT_FALSE(object.inMovedObjects);
    // After a clear, a new change queues the object again.
    call<void>("TAVRO MOVE OBJECT", "DF", handle, 2.0f);
    object.transform().getWorldMatrix();
    EXPECT_EQ(moved(), std::vector<Object*>{&object});
    // The moved list is shared by every test, so it is emptied here to stop this test's entry
    // reaching the next one.
    clearMovedObjects();
}

TEST(GluedObjects, GlueAndUnglueKeepTheListExact) {
    ensureEngine();
    const U a = newObject(), b = newObject(), camera = tavroCreateCamera();
    const U limb = tavroGetObjectRootLimb(b);
    Object& object = objectAt(a);
    // Other tests' objects may already be glued, so sizes are measured against this starting
    // count.
    const std::size_t before = glued().size();
    for (int round = 0; round < 3; ++round) {
        // Gluing to an object, then a limb, then a camera replaces the glue each time; the object
        // keeps a single list entry.
        call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", a, b);
        call<void>("TAVRO GLUE OBJECT TO LIMB", "DD", a, limb);
        call<void>("TAVRO GLUE OBJECT TO CAMERA", "DD", a, camera);
        EXPECT_EQ(countOf(glued(), &object), 1u) << "round " << round;
        EXPECT_EQ(glued().size(), before + 1);
        call<void>("TAVRO UNGLUE OBJECT", "D", a);
        // A second unglue must not remove anything more or shrink the list below its starting
        // size.
        call<void>("TAVRO UNGLUE OBJECT", "D", a);
        EXPECT_EQ(countOf(glued(), &object), 0u) << "round " << round;
        EXPECT_EQ(glued().size(), before);
    }
    // Limbs and cameras glued to things are no objects and stay off the list.
    call<void>("TAVRO GLUE LIMB TO OBJECT", "DD", limb, a);
    // A camera glued to an object adds nothing to the list, as the limb glued above does not
    // either.
    call<void>("TAVRO GLUE CAMERA TO OBJECT", "DD", camera, a);
    EXPECT_EQ(glued().size(), before);
}

TEST(GluedObjects, AnObjectGluedToACameraFollowsIt) {
    const U object = newObject(), camera = tavroCreateCamera();
    setPosition(object, 0, 1, 0);
    call<void>("TAVRO GLUE OBJECT TO CAMERA", "DD", object, camera);
    // The camera goes to (5, 0, 0) and turns right 90°. The object's own (0, 1, 0) is added on
    // top, giving a translation row of (5, 1, 0), and its forward row (row 2) turns to point along
    // +x.
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, 5.0f, 0.0f, 0.0f);
    call<void>("TAVRO TURN CAMERA Right", "DF", camera, 90.0f);
    const math::Float4x4 world = objectAt(object).transform().getWorldMatrix();
    EXPECT_NEAR(world(3, 0), 5.0f, 1e-5f);
    EXPECT_NEAR(world(3, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(world(2, 0), 1.0f, 1e-5f) << "the object faces where the camera turned";
    // Only the camera moves: 2 along its facing, which is now +x, takes x from 5 to 7. The
    // object's matrix follows without the object being touched.
    call<void>("TAVRO MOVE CAMERA", "DF", camera, 2.0f);
    EXPECT_NEAR(objectAt(object).transform().getWorldMatrix()(3, 0), 7.0f, 1e-5f);
}

TEST(LimbPlacement, StoredPositionOrWhereTheTraversalPutTheLimb) {
    const U object = newObject();
    const U limb = addLimb(object, 0, makeQuad(), "Arm");
    // The limb is stored at (1, 2, 3) under an object placed at (10, 20, 30). The world value
    // expected for each axis is their sum, for example 1 + 10 = 11, because the object is neither
    // turned nor scaled.
    call<void>("TAVRO SET LIMB POSITION", "DFFF", limb, 1.0f, 2.0f, 3.0f);
    setPosition(object, 10, 20, 30);
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::identityMatrix();
    pass.firstList = &first;
    pass.secondList = &second;
    // The traversal is what computes the world placement; the flag-1 queries below read what it
    // left.
    objectAt(object).traverse(pass);
    const struct {
        const char* name;
        float stored, world;
    } axes[] = {{"TAVRO GET LIMB POSITION X[", 1, 11}, {"TAVRO GET LIMB POSITION Y[", 2, 22},
                {"TAVRO GET LIMB POSITION Z[", 3, 33}};
    for (const auto& axis : axes) {
        // With no mode, or with mode 0, the stored local position is returned. Mode 1 returns the
        // world position.
        EXPECT_EQ(asFloat(call<U>(axis.name, "FD", limb)), axis.stored) << axis.name;
        EXPECT_EQ(asFloat(call<U>(axis.name, "FDD", limb, 0)), axis.stored) << axis.name;
        EXPECT_EQ(asFloat(call<U>(axis.name, "FDD", limb, 1)), axis.world) << axis.name;
    }
    // One instance each for the root and the arm, since both were made from a quad.
    EXPECT_EQ(first.size(), 2u);
    for (auto [key, mesh] : first) mesh->draw(math::identityMatrix());  // the queued instances point into the limbs
    // The list is finished after its instances are drawn, the same order drawOnce uses.
    finishDrawList(first);
}

TEST(ObjectCopies, CopiesTakeThePlacementAndReportTheirOwnChanges) {
    const U source = settledObject();
    Object& s = objectAt(source);
    setPosition(source, 1, 2, 3);
    tavroSetObjectCameraMask(source, 6);
    tavroSetExcludeObject(source, 1);
    const U limb = addLimb(source, 0, makeQuad(), "Arm");
    call<void>("TAVRO SET LIMB POSITION", "DFFF", limb, 4.0f, 0.0f, 0.0f);
    tavroSetLimbCameraMask(limb, 9);
    tavroSetLimbSortMode(limb, 1);
    tavroSetExcludeLimb(limb, 1);
    limbAt(limb).alternateVisible = 0;
    limbAt(limb).renderParameter(1).value = 0.75f;

    // The same checks are run on an instance and on a clone.
    for (const U copy : {tavroInstanceObject(source), tavroCloneObject(source)}) {
        // The moved list is cleared at the start of each round, so the second copy is not judged
        // by the move made to the first one.
        clearMovedObjects();
        Object& c = objectAt(copy);
        EXPECT_EQ(c.transform().position(), (math::Float3{1, 2, 3}));
        EXPECT_EQ(c.cameraMask, 6u);
        // The camera mask is copied but exclusion is not: the source was excluded and the copies
        // are not.
        EXPECT_EQ(c.excluded, 0) << "copies start included";
        EXPECT_FALSE(c.inMovedObjects);
        c.transform().getWorldMatrix();
        EXPECT_TRUE(moved().empty()) << "reading a matrix moves nothing";
        setPosition(copy, 5, 6, 7);
        // Only the copy is queued; the source it was taken from stays off the list.
        EXPECT_EQ(moved(), std::vector<Object*>{&c}) << "the copy's move queues the copy";
        EXPECT_EQ(limbNames(c), (std::vector<std::string>{"Root", "Arm"}));
        const U arm = tavroGetObjectLimb(copy, "Arm");
        ASSERT_NE(arm, 0u);
        // The copy's arm gets a new handle, but every setting made on the source's limb is carried
        // over.
        EXPECT_NE(arm, limb);
        const Limb& l = limbAt(arm);
        EXPECT_EQ(l.transform().position(), (math::Float3{4, 0, 0}));
        EXPECT_EQ(l.cameraMask, 9u);
        EXPECT_EQ(l.sortMode, 1u);
        EXPECT_EQ(l.excluded, 1);
        EXPECT_EQ(l.alternateVisible, 0);
        EXPECT_EQ(l.renderParameter(1).value, 0.75f);
        EXPECT_EQ(l.flatIndex, 1);
        // The arm sits second in flat order and hangs from the copy's own root, not from the
        // source's root.
        EXPECT_EQ(l.parentLimb, c.rootLimb);
        EXPECT_EQ(l.techniques, limbAt(limb).techniques);
    }
    clearMovedObjects();
    setPosition(source, 3, 2, 1);
    // Copying leaves the source's own reporting intact.
    EXPECT_EQ(moved(), std::vector<Object*>{&s}) << "the source still reports its own moves";
}

// Draws what one traversal of the object lists; the number of instances drawn.
U drawOnce(Object& object) {
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::identityMatrix();
    pass.firstList = &first;
    pass.secondList = &second;
    object.traverse(pass);
    U drawn = 0;
    // The counts returned by each draw call are added up, so the result is the number of instances
    // actually drawn.
    for (auto [key, mesh] : first) drawn += mesh->draw(math::identityMatrix());
    finishDrawList(first);
    return drawn;
}

TEST(ObjectDeletion, AnInstanceKeepsTheMeshesItSharesWhicheverGoesFirst) {
    ensureEngine();
    for (bool sourceFirst : {true, false}) {
        const U mesh = makeQuad();
        const U source = tavroCreateObject(mesh);
        const U instance = tavroInstanceObject(source);
        // A weak pointer watches the mesh's lifetime without keeping it alive.
        std::weak_ptr<Mesh> shared = core::registries().meshes.get(mesh);
        // Once the mesh handle is deleted, the two objects are left as its only holders, so its
        // lifetime then depends on them alone.
        tavroDeleteMesh(mesh);
        const U gone = sourceFirst ? source : instance, kept = sourceFirst ? instance : source;
        std::weak_ptr<Object> deleted = core::registries().objects.get(gone);
        const U rootOfGone = tavroGetObjectRootLimb(gone);
        tavroDeleteObject(gone);
        EXPECT_EQ(tavroObjectExists(gone), 0);
        EXPECT_EQ(tavroLimbExists(rootOfGone), 0) << "a deleted object's limbs leave the registry";
        EXPECT_TRUE(deleted.expired());
        // This is an ASSERT, so that a mesh that has already gone is never drawn in the next line.
        ASSERT_FALSE(shared.expired()) << (sourceFirst ? "source first" : "instance first");
        EXPECT_EQ(drawOnce(objectAt(kept)), 1u);
        tavroDeleteObject(kept);
        // Deleting the last holder frees the mesh, whichever of the two objects went first.
        EXPECT_TRUE(shared.expired());
    }
}

TEST(ObjectDeletion, GluedObjectsSurviveEitherOrderWithoutDanglingEntries) {
    for (bool parentFirst : {true, false}) {
        const U parent = newObject(), child = newObject();
        call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", child, parent);
        std::weak_ptr<Object> parentObject = core::registries().objects.get(parent);
        std::weak_ptr<Object> childObject = core::registries().objects.get(child);
        // The raw address is only compared against list entries after the child has gone; it is
        // never dereferenced.
        Object* const childAddress = childObject.lock().get();
        objectAt(child).transform().getWorldMatrix();  // both in the moved list
        if (parentFirst) {
            // The parent's Transform is referenced before deletion. The glue keeps it alive, as
            // the next check shows, so the reference is still valid to write through.
            Transform& parentPlacement = objectAt(parent).transform();
            tavroDeleteObject(parent);
            EXPECT_FALSE(parentObject.expired()) << "the glue keeps the parent's placement";
            parentPlacement.setPosition(0, 3, 0);
            // Moving the deleted parent's placement to y = 3 still moves the child, which is glued
            // to it.
            EXPECT_EQ(objectAt(child).transform().getWorldMatrix()(3, 1), 3.0f);
            EXPECT_EQ(drawOnce(objectAt(child)), 1u);
            tavroDeleteObject(child);
        } else {
            tavroDeleteObject(child);
            EXPECT_EQ(objectAt(parent).rootLimb->name, "Root") << "the parent keeps its tree";
            EXPECT_EQ(drawOnce(objectAt(parent)), 1u);
            tavroDeleteObject(parent);
        }
        EXPECT_TRUE(parentObject.expired());
        EXPECT_TRUE(childObject.expired());
        // Neither list may keep the child's address once it is deleted.
        EXPECT_EQ(countOf(glued(), childAddress), 0u);
        EXPECT_EQ(countOf(moved(), childAddress), 0u);
        // Each remaining entry must still carry its flag, so no entry points at freed memory.
        for (Object* o : moved()) EXPECT_TRUE(o->inMovedObjects) << "every entry is a live object";
        clearMovedObjects();
    }
}

}  // namespace
}  // namespace tavro
