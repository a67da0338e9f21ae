// The render traversal of limb trees: queued instances and their matrices, sort keys,
// camera masks, exclusion, the order of children, the draw lists and what meshes take
// from limbs each frame, and a two-limb object drawn and read back.
#include "support/frame_target.hpp"
#include "object_test_support.hpp"

#include <cfloat>
#include <map>

#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/pipeline_states.hpp"
#include "gpu/shader_technique.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

constexpr std::uint64_t maxDepth = 16777215;

// One camera's lists and pass, reused across frames as the camera pass reuses them.
struct Frame {
    // Points the pass at this Frame's own two lists, so a copied Frame would still fill the
    // original's lists; every Frame here is built in place and never copied. The default camera 0
    // and identity view-projection leave positions unchanged.
    explicit Frame(std::uint32_t cameraId = 0, const math::Float4x4& viewProjection = math::identityMatrix()) {
        pass.cameraId = cameraId;
        pass.viewProjection = viewProjection;
        pass.firstList = &first;
        pass.secondList = &second;
    }
    // Traverses, then forgets the queued instances (they point into the limbs).
    void run(Object& object) {
        // The traversal fills first and second; the loop after it snapshots, per mesh, the
        // instances queued so far. The map is never cleared, so a second run on the same Frame
        // overwrites the entries of meshes it lists again and keeps the others.
        object.traverse(pass);
        for (auto* list : {&first, &second}) {
            for (auto [key, mesh] : *list) instances[mesh] = mesh->queuedInstances();
        }
    }
    // Draws every listed mesh and then finishes each list, which empties it and clears each mesh's
    // drawnThisFrame. The tests pair each run with an end before a later traversal reuses the same
    // meshes.
    void end() {
        for (auto* list : {&first, &second}) {
            for (auto [key, mesh] : *list) mesh->draw(math::identityMatrix());
            finishDrawList(*list);
        }
    }
    DrawList first, second;
    LimbTraversal pass;
    std::map<Mesh*, std::vector<MeshInstance>> instances;
};

std::vector<Mesh*> meshesOf(const DrawList& list) {
    std::vector<Mesh*> meshes;
    for (const DrawListEntry& entry : list) meshes.push_back(entry.mesh);
    return meshes;
}

// Only slot 0 is read; every limb built in these tests has one quad mesh there.
Mesh* meshOfLimb(U limb) { return limbAt(limb).meshSlots[0].mesh.get(); }

TEST(LimbTraversal, InstancesPointAtTheWorldMatrixOfTheirLimb) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    const U arm = addLimb(object, 0, makeQuad(), "Arm");
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, 1.0f, 2.0f, 3.0f);
    call<void>("TAVRO SET OBJECT ANGLE", "DFFF", object, 0.0f, 90.0f, 0.0f);
    call<void>("TAVRO SET LIMB POSITION", "DFFF", arm, 0.0f, 0.0f, 5.0f);
    Object& o = objectAt(object);
    Frame frame;
    frame.run(o);
    const math::Float4x4 objectWorld = o.transform().getWorldMatrix();
    const Limb& root = *o.rootLimb;
    Limb& limb = limbAt(arm);
    // The arm's quad is its own mesh, so exactly one instance is queued for it.
    ASSERT_EQ(frame.instances[meshOfLimb(arm)].size(), 1u);
    const MeshInstance& entry = frame.instances[meshOfLimb(arm)][0];
    // The instance holds the address of the limb's world matrix, not a copy, so the drawn matrix
    // is whatever the limb holds when the mesh is drawn.
    EXPECT_EQ(entry.world, &limb.worldMatrix);
    EXPECT_EQ(limb.accumulatedMatrix, limb.transform().getWorldMatrix());
    EXPECT_EQ(limb.worldMatrix, limb.accumulatedMatrix * objectWorld);
    // Forward of an object turned 90 degrees about Y is +X: the limb 5 ahead sits at x = 6.
    EXPECT_NEAR(limb.worldMatrix(3, 0), 6.0f, 1e-5f);
    EXPECT_NEAR(limb.worldMatrix(3, 2), 3.0f, 1e-5f);
    EXPECT_EQ(frame.instances[meshOfLimb(tavroGetObjectRootLimb(object))][0].world, &root.worldMatrix);
    // The limb's world box is where the traversal left it, and widened the object's.
    EXPECT_NEAR(limb.boundingBoxMin.x, 6.0f, 1e-5f);
    EXPECT_NEAR(limb.boundingBoxMin.z, 2.9f, 1e-5f);
    EXPECT_NEAR(limb.boundingBoxMax.z, 3.1f, 1e-5f);
    // The root's quad sits at the object's x of 1 and the arm's at 6; the object's box spans both.
    EXPECT_NEAR(o.worldBoxMin.x, 1.0f, 1e-5f);
    EXPECT_NEAR(o.worldBoxMax.x, 6.0f, 1e-5f);
    frame.end();
}

TEST(LimbTraversal, ChildrenAccumulateTheirParentsMatrices) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    const U arm = addLimb(object, 0, makeQuad(), "Arm");
    const U hand = addLimb(object, arm, makeQuad(), "Hand");
    call<void>("TAVRO SET LIMB POSITION", "DFFF", arm, 1.0f, 0.0f, 0.0f);
    call<void>("TAVRO SET LIMB ANGLE", "DFFF", arm, 0.0f, 0.0f, 90.0f);
    call<void>("TAVRO SET LIMB POSITION", "DFFF", hand, 2.0f, 0.0f, 0.0f);
    // Set directly rather than by a command, so the traversal must still pick it up. Its 7 along Z
    // reaches the hand through the arm.
    limbAt(arm).animationMatrix = math::translation(0, 0, 7);
    Frame frame;
    frame.run(objectAt(object));
    // The hand 2 along the arm's X, which the roll turned to +Y; then the arm's place.
    EXPECT_NEAR(limbAt(hand).worldMatrix(3, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(limbAt(hand).worldMatrix(3, 1), 2.0f, 1e-5f);
    EXPECT_NEAR(limbAt(hand).worldMatrix(3, 2), 7.0f, 1e-5f) << "the arm's animation matrix carries over";
    frame.end();
}

// Thin wrappers over the position commands, so the case table below stays short.
void placeObject(U object, float x, float y, float z) {
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, x, y, z);
}
void placeLimb(U limb, float x, float y, float z) { call<void>("TAVRO SET LIMB POSITION", "DFFF", limb, x, y, z); }

// Matrices of limbs that did not move are kept from the frame before; each of these changes
// must still reach the hand (object at x 1, arm 2 up, hand 3 ahead) by the next traversal,
// for every camera that draws it.
TEST(LimbTraversal, EveryChangeAStillLimbDependsOnReachesItsWorldMatrix) {
    ensureEngine();
    struct Scene {
        U object, arm, hand, other;
    };
    using Step = void (*)(const Scene&);
    // A case's before step runs ahead of the first, caching traversal; its change runs between
    // that frame and the checked ones. The stale-matrix path is exercised only when a later
    // traversal must notice the change.
    const Step nothing = [](const Scene&) {};
    const struct {
        const char* what;
        Step before, change;
        math::Float3 hand;
    } cases[] = {
        {"nothing", nothing, nothing, {1, 2, 3}},
        {"object moved", nothing, [](const Scene& s) { placeObject(s.object, 5.0f, 0.0f, 0.0f); }, {5, 2, 3}},
        // A yaw of 90 degrees turns ahead (+Z) into +X.
        {"object turned", nothing,
         [](const Scene& s) { call<void>("TAVRO SET OBJECT ANGLE", "DFFF", s.object, 0.0f, 90.0f, 0.0f); }, {4, 2, 0}},
        {"arm moved", nothing, [](const Scene& s) { placeLimb(s.arm, 0.0f, 4.0f, 0.0f); }, {1, 4, 3}},
        {"hand moved", nothing, [](const Scene& s) { placeLimb(s.hand, 0.0f, 0.0f, 7.0f); }, {1, 2, 7}},
        {"arm animated", nothing, [](const Scene& s) { limbAt(s.arm).animationMatrix = math::translation(0, 0, 10); },
         {1, 2, 13}},
        {"root matrix set", nothing,
         [](const Scene& s) { objectAt(s.object).rootMatrix = math::translation(0, 10, 0); }, {1, 12, 3}},
        {"glued object's parent moved",
         [](const Scene& s) { call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", s.object, s.other); },
         [](const Scene& s) { placeObject(s.other, 0.0f, 0.0f, 20.0f); }, {1, 2, 23}},
        {"arm glued to a moved object", nothing,
         [](const Scene& s) {
             // Glued to the other object, now at z 20, the arm's place is added on top: the hand
             // reads 1, 2, 23 as the table expects.
             call<void>("TAVRO GLUE LIMB TO OBJECT", "DD", s.arm, s.other);
             placeObject(s.other, 0.0f, 0.0f, 20.0f);
         },
         {1, 2, 23}},
        // The baked yaw turns the arm's new place (0, 0, 5) and the hand's 3 ahead onto +X.
        {"arm's turn fixed as its pivot, then the arm moved",
         [](const Scene& s) { call<void>("TAVRO SET LIMB ANGLE", "DFFF", s.arm, 0.0f, 90.0f, 0.0f); },
         [](const Scene& s) {
             // Fixing the pivot keeps the 90-degree yaw inside the arm. The new place (0,0,5)
             // turns to (5,0,0) and the hand's 3 ahead to +3 X; with the object's 1 the hand lands
             // at x 9, and y drops to 0 because the arm's old 2 up is replaced.
             call<void>("TAVRO FIX LIMB PIVOT", "D", s.arm);
             placeLimb(s.arm, 0.0f, 0.0f, 5.0f);
         },
         {9, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case builds fresh objects, so glue, pivots and cached matrices from an earlier
        // case cannot leak into the next.
        Scene s;
        s.other = tavroCreateObject(makeQuad());
        s.object = tavroCreateObject(makeQuad());
        s.arm = addLimb(s.object, 0, makeQuad(), "Arm");
        s.hand = addLimb(s.object, s.arm, makeQuad(), "Hand");
        placeObject(s.object, 1.0f, 0.0f, 0.0f);
        placeLimb(s.arm, 0.0f, 2.0f, 0.0f);
        placeLimb(s.hand, 0.0f, 0.0f, 3.0f);
        c.before(s);
        Frame before;
        before.run(objectAt(s.object));
        before.end();
        c.change(s);
        // Camera 1 traverses right after camera 0 with nothing changed in between, so it must keep
        // the freshly computed matrix rather than lose it.
        for (std::uint32_t camera : {0u, 1u}) {
            SCOPED_TRACE(camera);
            Frame frame(camera);
            frame.run(objectAt(s.object));
            const auto& queued = frame.instances[meshOfLimb(s.hand)];
            ASSERT_EQ(queued.size(), 1u);
            const math::Float4x4& world = *queued[0].world;
            EXPECT_EQ(queued[0].world, &limbAt(s.hand).worldMatrix);
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(world(3, axis), c.hand[axis], 1e-5f) << "axis " << axis;
            frame.end();
        }
    }
}

// The source is traversed first so its limbs hold cached matrices. The instance, placed at x 9,
// must build its own: its arm reads 9, 2 and not the source's 0, 2.
TEST(LimbTraversal, AnInstanceHasItsOwnMatricesFromItsFirstTraversal) {
    ensureEngine();
    const U source = tavroCreateObject(makeQuad());
    const U arm = addLimb(source, 0, makeQuad(), "Arm");
    placeLimb(arm, 0.0f, 2.0f, 0.0f);
    Frame first;
    first.run(objectAt(source));
    first.end();
    const U copy = host::tavroInstanceObject(source);
    placeObject(copy, 9.0f, 0.0f, 0.0f);
    Frame frame;
    frame.run(objectAt(copy));
    const Limb& copiedArm = *objectAt(copy).findLimb("Arm");
    EXPECT_NEAR(copiedArm.worldMatrix(3, 0), 9.0f, 1e-5f);
    EXPECT_NEAR(copiedArm.worldMatrix(3, 1), 2.0f, 1e-5f);
    // The same Frame runs the source again; its own arm must still read x 0.
    frame.run(objectAt(source));
    EXPECT_NEAR(limbAt(arm).worldMatrix(3, 0), 0.0f, 1e-5f) << "the source stays where it was";
    frame.end();
}

TEST(LimbTraversal, SortKeysCombineTheTechniqueStateAndTheDepth) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    Limb& root = *objectAt(object).rootLimb;
    auto technique = std::make_shared<ShaderTechnique>(nullptr, defaultPipeline().defaultVertexShader,
                                                       defaultPipeline().defaultPixelShader);
    // A fresh render state gets its own id, and the assert below makes sure those bits actually
    // show in the key.
    technique->rasterizerState = std::make_shared<RenderState>();
    root.setTechnique(technique);
    // Technique id above bit 16, rasterizer state id below, as the expected keys pack it.
    const std::uint64_t state = (std::uint64_t{technique->id} << 16) | technique->rasterizerState->id;
    ASSERT_NE(technique->rasterizerState->id, 0);
    // Depth 0..1 over z 0..10.
    const math::Float4x4 viewProjection = math::scaling(1, 1, 0.1f);
    const struct {
        float z;
        std::uint32_t sortMode;
        std::uint64_t key;
        bool second;
    } cases[] = {
        {5, 0, (state << 32) | std::uint64_t(0.5f * float(maxDepth)), false},
        {5, 1, ((maxDepth - std::uint64_t(0.5f * float(maxDepth))) << 32) | state, true},
        {5, 2, (state << 32) | std::uint64_t(0.5f * float(maxDepth)), true},
        {-3, 0, (state << 32) | 0, false},
        {25, 1, (std::uint64_t{0} << 32) | state, true},
    };
    for (const auto& c : cases) {
        call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, 0.0f, 0.0f, c.z);
        tavroSetLimbSortMode(tavroGetObjectRootLimb(object), c.sortMode);
        Frame frame(0, viewProjection);
        frame.run(objectAt(object));
        Mesh* mesh = root.meshSlots[0].mesh.get();
        ASSERT_EQ(frame.instances[mesh].size(), 1u);
        EXPECT_EQ(frame.instances[mesh][0].sortKey, c.key) << "z " << c.z << " mode " << c.sortMode;
        EXPECT_EQ(frame.first.size(), c.second ? 0u : 1u);
        EXPECT_EQ(frame.second.size(), c.second ? 1u : 0u);
        const DrawList& listed = c.second ? frame.second : frame.first;
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0], (DrawListEntry{c.key, mesh})) << "the list sorts by the same key";
        frame.end();
    }
}

TEST(LimbTraversal, VisibilityByCameraBitExclusionAndAlternateFlag) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    const U arm = addLimb(object, 0, makeQuad(), "Arm");
    const U root = tavroGetObjectRootLimb(object);
    Mesh *rootMesh = meshOfLimb(root), *armMesh = meshOfLimb(arm);
    const struct {
        const char* what;
        std::uint32_t rootMask;
        std::int32_t rootExcluded, rootAlternate;
        std::uint32_t cameraId;
        bool alternate;
        std::uint32_t objectMask;
        bool rootShown, armShown;
    } cases[] = {
        {"every camera", 0xFFFFFFFF, 0, 1, 3, false, 0xFFFFFFFF, true, true},
        {"bit 3 set", 1u << 3, 0, 1, 3, false, 0xFFFFFFFF, true, true},
        {"bit 4 clear", 1u << 3, 0, 1, 4, false, 0xFFFFFFFF, false, true},
        {"camera 35 is bit 3", 1u << 3, 0, 1, 35, false, 0xFFFFFFFF, true, true},
        {"excluded root, child still drawn", 0xFFFFFFFF, 1, 1, 0, false, 0xFFFFFFFF, false, true},
        {"alternate hides", 0xFFFFFFFF, 0, 0, 0, true, 0xFFFFFFFF, false, true},
        {"alternate ignores masks", 0, 0, 1, 0, true, 0, true, true},
        {"object mask hides the tree", 0xFFFFFFFF, 0, 1, 1, false, 1u, false, false},
    };
    // Every case sets all four fields again on the same object, so no case depends on the one
    // before it.
    for (const auto& c : cases) {
        tavroSetLimbCameraMask(root, c.rootMask);
        tavroSetExcludeLimb(root, c.rootExcluded);
        limbAt(root).alternateVisible = c.rootAlternate;
        tavroSetObjectCameraMask(object, c.objectMask);
        Frame frame(c.cameraId);
        frame.pass.alternateVisibility = c.alternate;
        frame.run(objectAt(object));
        EXPECT_EQ(frame.instances.count(rootMesh), c.rootShown ? 1u : 0u) << c.what;
        EXPECT_EQ(frame.instances.count(armMesh), c.armShown ? 1u : 0u) << c.what;
        frame.end();
    }
    // The mask is restored first, so only the exclusion can explain the empty list.
    tavroSetObjectCameraMask(object, 0xFFFFFFFF);
    tavroSetExcludeObject(object, 1);
    Frame frame;
    frame.run(objectAt(object));
    EXPECT_TRUE(frame.first.empty()) << "an excluded object shows nothing";
}

struct FrustumLog {
    std::vector<math::Float3> mins, maxs;
    float rejectBelowX;
};
// The traversal hands the context back as a const pointer; the log is cast out of it to record
// each world box. A box is kept only when its min X reaches rejectBelowX.
bool logFrustum(const void* context, const math::Float3& min, const math::Float3& max) {
    auto* log = static_cast<FrustumLog*>(const_cast<void*>(context));
    log->mins.push_back(min);
    log->maxs.push_back(max);
    return min.x >= log->rejectBelowX;
}

TEST(LimbTraversal, ChildrenComeFirstAndTheFrustumSeesWorldBoxes) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    const U a = addLimb(object, 0, makeQuad(), "A");
    const U b = addLimb(object, 0, makeQuad(), "B");
    const U a1 = addLimb(object, a, makeQuad(), "A1");
    call<void>("TAVRO SET LIMB POSITION", "DFFF", a1, 3.0f, 0.0f, 0.0f);
    Frame frame;
    frame.run(objectAt(object));
    // Children come before their parent and siblings in the order added: A1, then A, B and the
    // root last.
    EXPECT_EQ(meshesOf(frame.first), (std::vector<Mesh*>{meshOfLimb(a1), meshOfLimb(a), meshOfLimb(b),
                                               meshOfLimb(tavroGetObjectRootLimb(object))}));
    frame.end();

    FrustumLog log{{}, {}, 1.0f};
    Frame culled;
    culled.pass.frustum = &logFrustum;
    culled.pass.frustumContext = &log;
    culled.run(objectAt(object));
    // With the threshold at 1 only A1's box (2.9 to 3.1) passes; the others sit around x 0.
    EXPECT_EQ(meshesOf(culled.first), std::vector<Mesh*>{meshOfLimb(a1)}) << "only A1 is right of x = 1";
    // Four calls, one per limb, the first with A1's box because children are visited first.
    ASSERT_EQ(log.mins.size(), 4u);
    EXPECT_NEAR(log.mins[0].x, 2.9f, 1e-6f);
    EXPECT_NEAR(log.maxs[0].x, 3.1f, 1e-6f);
    EXPECT_NEAR(objectAt(object).worldBoxMin.x, 2.9f, 1e-6f) << "culled limbs leave the object's box";
    culled.end();
}

TEST(LimbTraversal, AMeshSharedByTwoLimbsIsListedOnceWithTheFirstLimbsPasses) {
    ensureEngine();
    const U shared = makeQuad();
    const U object = tavroCreateObject(shared);
    // Root and arm share one mesh, so one list entry must carry both limbs' instances.
    const U arm = addLimb(object, 0, shared, "Arm");
    auto other = std::make_shared<ShaderTechnique>(nullptr, defaultPipeline().defaultVertexShader,
                                                   defaultPipeline().defaultPixelShader);
    // The arm gets a distinct technique list, so the test can see which limb's passes the mesh
    // takes.
    limbAt(arm).techniques = {other, defaultPipeline().defaultTechnique};
    Mesh& mesh = meshAt(shared);
    mesh.setTechnique(defaultPipeline().defaultTechnique);
    Frame frame;
    for (int round = 0; round < 2; ++round) {
        frame.run(objectAt(object));
        EXPECT_EQ(meshesOf(frame.first), std::vector<Mesh*>{&mesh}) << "round " << round;
        EXPECT_EQ(mesh.queuedInstances().size(), 2u) << "one instance per limb";
        // The arm is traversed before the root, and the mesh keeps the passes of the first limb
        // that queues it in the frame.
        EXPECT_EQ(mesh.techniques(), limbAt(arm).techniques) << "the child, traversed first, gives its passes";
        EXPECT_TRUE(mesh.drawnThisFrame);
        EXPECT_EQ(mesh.draw(math::identityMatrix()), 2u);
        finishDrawList(frame.first);
        // Finishing the list resets the mesh, so the next traversal copies a limb's passes again.
        EXPECT_FALSE(mesh.drawnThisFrame);
        EXPECT_TRUE(frame.first.empty());
        // Another camera's traversal copies again once the frame is over.
        mesh.setTechnique(defaultPipeline().defaultTechnique);
    }
    EXPECT_GE(frame.first.capacity(), 1u) << "the list keeps its storage between frames";
}

// Shared with the evaluator below, which is a plain function pointer and cannot capture.
int evaluations = 0;
// Clears refreshOnce after counting, so a refresh request is evaluated only once while a playing
// state is evaluated on every traversal.
void countEvaluation(Limb&, AnimationState& state) {
    ++evaluations;
    state.refreshOnce = false;
}

TEST(LimbTraversal, PlayingOrRefreshingAnimationStatesAreEvaluated) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    Limb& root = *objectAt(object).rootLimb;
    AnimationState state;
    root.animationState = &state;
    Frame frame;
    frame.run(objectAt(object));  // no evaluator installed: nothing happens
    frame.end();
    setAnimationEvaluator(&countEvaluation);
    const struct {
        bool playing, refreshOnce;
        int evaluated;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    for (const auto& c : cases) {
        evaluations = 0;
        // The first field is playing, the second refreshOnce.
        state = {c.playing, c.refreshOnce};
        frame.run(objectAt(object));
        frame.end();
        frame.run(objectAt(object));
        frame.end();
        // Two frames: playing counts 2, refreshing once counts 1, idle counts 0.
        EXPECT_EQ(evaluations, c.evaluated * (c.playing ? 2 : 1)) << c.playing << c.refreshOnce;
    }
    // The evaluator is global, so it and the stack state's address are removed before later tests
    // traverse.
    setAnimationEvaluator(nullptr);
    root.animationState = nullptr;
}

// ---- drawn and read back ----

using Target = testing::FrameTarget;

// A 4x4 texture filled with one opaque colour, read by the shader on the quads below.
std::shared_ptr<Image> solid(float r, float g, float b) {
    const float colour[4] = {r, g, b, 1};
    return Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, colour, ImageAccess::GpuReadOnly);
}

TEST(LimbTraversal, ATwoLimbObjectIsDrawnWhereItsLimbsAre) {
    ensureEngine();
    constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    const U object = tavroCreateObject(makeQuad());
    const U arm = addLimb(object, 0, makeQuad(), "Arm");
    tavroSetLimbTexture(tavroGetObjectRootLimb(object), core::registries().images.add(solid(1, 0, 0)), 0);
    tavroSetLimbTexture(arm, core::registries().images.add(solid(0, 1, 0)), 0);
    // With the identity view-projection the positions are screen coordinates. The root's quad is
    // centred at (-0.5, 0.25) and the arm's 1 to the right at (0.5, 0.25).
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, -0.5f, 0.25f, 0.5f);
    call<void>("TAVRO SET LIMB POSITION", "DFFF", arm, 1.0f, 0.0f, 0.0f);
    Target target(100);
    Frame frame;
    frame.run(objectAt(object));
    ASSERT_EQ(frame.first.size(), 2u);
    U drawn = 0;
    for (auto [key, mesh] : frame.first) drawn += mesh->draw(frame.pass.viewProjection);
    finishDrawList(frame.first);
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(target.at(-0.5f, 0.25f), red);
    EXPECT_EQ(target.at(0.5f, 0.25f), green);
    // Between the quads and below them nothing is drawn, and the target reads blue.
    EXPECT_EQ(target.at(0.0f, 0.25f), blue);
    EXPECT_EQ(target.at(-0.5f, -0.25f), blue);
}

}  // namespace
}  // namespace tavro
