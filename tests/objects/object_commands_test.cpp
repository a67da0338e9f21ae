// Objects and limbs through the host's commands: creation and defaults, names, the flat
// order, removal, what the meshes show, boxes, masks and sort modes.
#include "object_test_support.hpp"

#include <cfloat>

#include "engine/engine.hpp"
#include "gpu/shader_technique.hpp"
#include "host/commands/buffer_commands.hpp"
#include "image/image.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// Drives objects and limbs through the host commands, both the direct tavro functions and the
// string-named call path, and checks the resulting Object, Limb and Mesh records through the
// registries. Most tests build a Tree so that a command can be seen on one limb, on its branch and
// on the limbs it must leave alone. A FakeHost is installed wherever a command hands a string or
// an array back through the host's core block. limbName copies the returned C string and then
// frees it with free, which matches FakeHost's malloc-based allocator.
std::string limbName(U limb) {
    FakeHost hostSide;  // the string's allocator
    const std::uintptr_t text = tavroGetLimbName(0, limb);
    std::string name(reinterpret_cast<const char*>(text));
    std::free(reinterpret_cast<void*>(text));
    return name;
}

// Root with children A (child A1) and B.
struct Tree {
    // The engine must be running before any command. A is added with parent 0 and B with the
    // root's handle, and both end up as children of the root, so both ways of naming the root are
    // exercised. Adding A before B, and A1 after A, fixes the flat order Root, A, A1, B that later
    // tests rely on.
    Tree() {
        ensureEngine();
        object = tavroCreateObject(makeQuad());
        root = tavroGetObjectRootLimb(object);
        a = addLimb(object, 0, makeQuad(), "A");
        b = addLimb(object, root, makeQuad(), "B");
        a1 = addLimb(object, a, makeQuad(), "A1");
    }
    // These are handles only; every check goes back through the registries to reach the records.
    U object, root, a, b, a1;
};

TEST(ObjectCreation, TheRootLimbShowsTheMeshWithTheDefaultTechnique) {
    ensureEngine();
    const U quad = makeQuad();
    // The registry count is taken first, so that creating an object without the command can be
    // shown to register nothing.
    const std::size_t registered = core::registries().objects.size();
    auto unregistered = Object::create(core::registries().meshes.get(quad));
    EXPECT_EQ(core::registries().objects.size(), registered) << "creation alone registers nothing";

    const U object = tavroCreateObject(quad);
    EXPECT_EQ(tavroObjectExists(object), 1);
    // The same defaults are checked on the unregistered object and on the one the command made, so
    // the command differs only by registering it.
    for (Object* o : {unregistered.get(), &objectAt(object)}) {
        ASSERT_NE(o->rootLimb, nullptr);
        const Limb& root = *o->rootLimb;
        EXPECT_EQ(root.name, "Root");
        ASSERT_EQ(root.meshSlots.size(), 1u);
        EXPECT_EQ(root.meshSlots[0].mesh.get(), &meshAt(quad));
        ASSERT_EQ(root.techniques.size(), 1u);
        EXPECT_EQ(root.techniques[0], defaultPipeline().defaultTechnique);
        EXPECT_EQ(root.cameraMask, 0xFFFFFFFFu);
        EXPECT_EQ(root.excluded, 0);
        EXPECT_EQ(root.alternateVisible, 1);
        EXPECT_EQ(root.sortMode, 0u);
        EXPECT_EQ(root.flatIndex, 0);
        EXPECT_EQ(root.animationState, nullptr);
        EXPECT_TRUE(math::isIdentity(root.animationMatrix));
        // An object's box starts as its mesh's bounds: here the quad's ±0.1 in x and y, with z at
        // 0.
        EXPECT_EQ(o->boundingBoxMin, meshAt(quad).bounds.min);
        EXPECT_EQ(o->boundingBoxMax, meshAt(quad).bounds.max);
        EXPECT_GT(o->boundingRadius, 0.0f);
        EXPECT_TRUE(math::isIdentity(o->rootMatrix));
        EXPECT_EQ(o->cameraMask, 0xFFFFFFFFu);
        // The flat list of a fresh object holds the root alone.
        EXPECT_EQ(std::vector<Limb*>(o->flatLimbs.begin(), o->flatLimbs.end()), std::vector<Limb*>{o->rootLimb.get()});
    }
    const U root = tavroGetObjectRootLimb(object);
    EXPECT_EQ(tavroLimbExists(root), 1);
    EXPECT_EQ(tavroGetObjectLimb(object, "Root"), root);
    // An unknown name yields handle 0 rather than a fatal error.
    EXPECT_EQ(tavroGetObjectLimb(object, "Nothing"), 0u);
    // Leaving out the name argument, in the five-argument form, gives the limb the name Unnamed
    // Limb.
    EXPECT_EQ(limbName(addUnnamedLimb(object, 0, quad)), "Unnamed Limb");
}

TEST(ObjectLimbs, ANameTakenTwiceFindsTheFirstLimb) {
    Tree t;
    // A second limb named A, placed under B and added after the first.
    const U second = addLimb(t.object, t.b, makeQuad(), "A");
    EXPECT_EQ(tavroGetObjectLimb(t.object, "A"), t.a);
    EXPECT_NE(second, t.a);
    EXPECT_EQ(limbName(second), "A");
    EXPECT_EQ(tavroGetLimbChildCount(t.b), 1u) << "the second limb is in the tree all the same";
}

TEST(ObjectLimbs, EnumerationListsTheTreeDepthFirstEachLimbBeforeItsChildren) {
    Tree t;
    std::vector<U> limbs;
    {
        FakeHost hostSide;
        // Three cells of 7 that must not survive: the command empties the array before filling it,
        // so the result has four cells and none of them is 7.
        hostSide.fill(3, 7);  // what the array held before is dropped
        // FakeHost moves its table on every insertion, and insertAtBottom fails the test if called
        // with an address the array has left, so four limbs mean four moves.
        tavroEnumerateObjectLimbs(hostSide.array(), t.object);
        EXPECT_EQ(hostSide.moves(), 4) << "each insertion continues at the address the host returned";
        limbs = hostSide.cells();
    }
    EXPECT_EQ(limbs, (std::vector<U>{t.root, t.a, t.a1, t.b}));
    std::vector<std::string> names;
    for (U limb : limbs) names.push_back(limbName(limb));
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "A1", "B"}));
    std::vector<std::int32_t> indices;
    // flatIndex equals the limb's position in the depth-first order, 0 to 3 here.
    for (U limb : limbs) indices.push_back(limbAt(limb).flatIndex);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(ObjectLimbs, ChildrenAndMeshesByIndexWithZeroOutOfRange) {
    Tree t;
    EXPECT_EQ(tavroGetLimbChildCount(t.root), 2u);
    EXPECT_EQ(tavroGetLimbChild(t.root, 0), t.a);
    EXPECT_EQ(tavroGetLimbChild(t.root, 1), t.b);
    // Child index 2 is one past the root's two children, so it returns 0.
    EXPECT_EQ(tavroGetLimbChild(t.root, 2), 0u);
    EXPECT_EQ(tavroGetLimbChildCount(t.a1), 0u);

    const U mesh = tavroGetLimbMesh(t.a, 0);
    EXPECT_EQ(&meshAt(mesh), limbAt(t.a).meshSlots[0].mesh.get());
    // Deleting the mesh's handle takes the mesh out of the registry while the limb still holds it;
    // asking the limb again brings it back under the same handle.
    tavroDeleteMesh(mesh);
    EXPECT_EQ(tavroMeshExists(mesh), 0);
    EXPECT_EQ(tavroGetLimbMesh(t.a, 0), mesh) << "the limb's mesh is entered again under its handle";
    EXPECT_EQ(tavroMeshExists(mesh), 1);
    EXPECT_EQ(tavroGetLimbMeshCount(t.a), 1u);
    // Mesh index 1 on a limb with one mesh returns 0.
    EXPECT_EQ(tavroGetLimbMesh(t.a, 1), 0u);
}

TEST(ObjectLimbs, RenamingKeepsTheNameTheObjectFindsTheLimbBy) {
    Tree t;
    // Renaming changes the name the limb reports but not the one the object finds it by: B still
    // finds the limb and Renamed finds nothing.
    tavroSetLimbName(t.b, "Renamed");
    EXPECT_EQ(limbName(t.b), "Renamed");
    EXPECT_EQ(tavroGetObjectLimb(t.object, "B"), t.b);
    EXPECT_EQ(tavroGetObjectLimb(t.object, "Renamed"), 0u);
}

// A name finds the first limb added with it, by the name it was added with, in the object
// and in its copies; it goes with that limb's branch and is free again for the next limb.
TEST(ObjectLimbs, ANameFindsItsFirstLimbThroughAdditionsRenamingsCopiesAndRemovals) {
    // The sequence: a second A under B, the first A renamed Z, an instance copy taken, the first
    // A's branch removed, and a third A added under the root.
    Tree t;
    const U secondA = addLimb(t.object, t.b, makeQuad(), "A");
    tavroSetLimbName(t.a, "Z");
    // The copy is taken after the rename, so its copy of A is found by the name A yet reports Z.
    const U copy = tavroInstanceObject(t.object);
    const U copyOfA = tavroGetObjectLimb(copy, "A");
    // Removing A also removes A1 and frees both names in the source; the copy keeps its own names.
    tavroRemoveLimb(t.object, t.a);
    const U thirdA = addLimb(t.object, 0, makeQuad(), "A");
    struct Lookup {
        U object;
        const char* name;
        U expected;
    };
    const Lookup lookups[] = {
        {t.object, "A", thirdA},  // not the second "A": the removed branch took the name
        {t.object, "Z", 0},
        {t.object, "A1", 0},
        {t.object, "B", t.b},
        {t.object, "Root", t.root},
        {copy, "A", copyOfA},
        {copy, "Z", 0},
    };
    // Each lookup's name is printed on failure to tell the rows apart.
    for (const Lookup& lookup : lookups) {
        EXPECT_EQ(tavroGetObjectLimb(lookup.object, lookup.name), lookup.expected) << lookup.name;
    }
    // secondA and thirdA are distinct limbs that both carry the name A; the lookups above show
    // which one the name is bound to.
    EXPECT_NE(secondA, thirdA);
    ASSERT_NE(copyOfA, 0u);
    EXPECT_EQ(limbName(copyOfA), "Z") << "the copy of the renamed limb";
    // The copy's A hangs from the copy's own root, not from the source's root.
    EXPECT_EQ(limbAt(copyOfA).parentLimb, objectAt(copy).rootLimb);
    EXPECT_NE(tavroGetObjectLimb(copy, "A1"), 0u);
    // A1 is copied along with its branch and still hangs under the copy of A.
    EXPECT_EQ(limbAt(tavroGetObjectLimb(copy, "A1")).parentLimb.get(), &limbAt(copyOfA));
}

TEST(ObjectLimbs, RemovingALimbTakesItsBranchOutAndRemovingTheRootEmptiesTheObject) {
    Tree t;
    // Weak pointers watch the two limbs without keeping them alive, so their expiry after removal
    // shows that no registry, parent or flat list still owns them.
    std::weak_ptr<Limb> a = limbAt(t.a).shared_from_this(), a1 = limbAt(t.a1).shared_from_this();
    tavroRemoveLimb(t.object, t.a);
    Object& o = objectAt(t.object);
    EXPECT_EQ(limbNames(o), (std::vector<std::string>{"Root", "B"}));
    EXPECT_EQ(tavroLimbExists(t.a), 0);
    EXPECT_EQ(tavroLimbExists(t.a1), 0);
    EXPECT_EQ(tavroGetObjectLimb(t.object, "A"), 0u);
    EXPECT_EQ(tavroGetObjectLimb(t.object, "A1"), 0u);
    EXPECT_EQ(tavroGetLimbChildCount(t.root), 1u);
    EXPECT_TRUE(a.expired() && a1.expired()) << "nothing holds the removed branch any more";
    // B's flat index drops from 3 to 1 once A and A1 leave the order.
    EXPECT_EQ(limbAt(t.b).flatIndex, 1);

    // Removing the root takes the whole tree out, yet the object handle still resolves, as the
    // lookups that follow show.
    tavroRemoveLimb(t.object, t.root);
    EXPECT_EQ(o.rootLimb, nullptr);
    EXPECT_TRUE(o.flatLimbs.empty());
    EXPECT_EQ(tavroGetObjectLimb(t.object, "Root"), 0u);
    EXPECT_EQ(tavroGetObjectLimb(t.object, "B"), 0u);
    EXPECT_EQ(tavroLimbExists(t.b), 0);
}

TEST(ObjectSettings, SortModesAreClampedToTwo) {
    Tree t;
    // 7 is above the highest mode, so every limb in the flat list stores 2.
    tavroSetObjectSortMode(t.object, 7);
    for (const Limb* limb : objectAt(t.object).flatLimbs) EXPECT_EQ(limb->sortMode, 2u) << limb->name;
    tavroSetObjectSortMode(t.object, 1);
    for (const Limb* limb : objectAt(t.object).flatLimbs) EXPECT_EQ(limb->sortMode, 1u) << limb->name;
    // The limb form sets only that limb; A1 keeps the 1 the object gave it.
    tavroSetLimbSortMode(t.a, 0);
    EXPECT_EQ(limbAt(t.a).sortMode, 0u);
    EXPECT_EQ(limbAt(t.a1).sortMode, 1u) << "a limb's own mode leaves its children";
    // The limb form clamps the same way, with 3 becoming 2.
    tavroSetLimbSortMode(t.a, 3);
    EXPECT_EQ(limbAt(t.a).sortMode, 2u);
}

TEST(ObjectSettings, MasksAndExclusionReadBackAsSet) {
    Tree t;
    tavroSetObjectCameraMask(t.object, 0x5);
    EXPECT_EQ(tavroGetObjectCameraMask(t.object), 0x5u);
    tavroSetLimbCameraMask(t.a, 0x80000000u);
    EXPECT_EQ(tavroGetLimbCameraMask(t.a), 0x80000000u);
    // B's mask is untouched by the change to A's and keeps the all-ones default.
    EXPECT_EQ(tavroGetLimbCameraMask(t.b), 0xFFFFFFFFu);
    // Any nonzero value, 5 or -1, reads back as 1, and each one is followed by 0 to show that the
    // flag clears again.
    for (std::int32_t set : {5, 0, -1, 0}) {
        tavroSetExcludeObject(t.object, set);
        tavroSetExcludeLimb(t.a, set);
        EXPECT_EQ(tavroIsObjectExcluded(t.object), set != 0 ? 1 : 0);
        EXPECT_EQ(tavroIsLimbExcluded(t.a), set != 0 ? 1 : 0);
    }
}

TEST(ObjectMeshes, TexcoordScalingCompoundsAndReachesChildrenUnlessLimited) {
    Tree t;
    Mesh &a = *limbAt(t.a).meshSlots[0].mesh, &a1 = *limbAt(t.a1).meshSlots[0].mesh,
         &b = *limbAt(t.b).meshSlots[0].mesh;
    // The three-argument form scales A and its children. Vertex 2 starts at (1, 1), so two calls
    // by 2 multiply it to (4, 4) on A and A1, while B stays at (1, 1).
    call<void>("TAVRO SET LIMB TEXCOORD SCALING", "DFF", t.a, 2.0f, 2.0f);
    call<void>("TAVRO SET LIMB TEXCOORD SCALING", "DFF", t.a, 2.0f, 2.0f);
    EXPECT_EQ(texcoordOf(a, 2), (math::Float2{4, 4})) << "two scalings by 2 make 4";
    EXPECT_EQ(texcoordOf(a1, 2), (math::Float2{4, 4}));
    EXPECT_EQ(texcoordOf(b, 2), (math::Float2{1, 1}));
    // With the last argument 1, only A is scaled: (4, 4) times (0.5, 3) gives (2, 12), and A1
    // stays at (4, 4).
    tavroSetLimbTexcoordScaling(t.a, 0.5f, 3, 1);
    EXPECT_EQ(texcoordOf(a, 2), (math::Float2{2, 12}));
    EXPECT_EQ(texcoordOf(a1, 2), (math::Float2{4, 4})) << "this limb only";
    // The object form scales every limb: B's vertex 1 at (1, 0) becomes (0.5, 0), and A's vertex 2
    // at (2, 12) becomes (1, 3).
    tavroSetObjectTexcoordScaling(t.object, 0.5f, 0.25f);
    EXPECT_EQ(texcoordOf(b, 1), (math::Float2{0.5f, 0}));
    EXPECT_EQ(texcoordOf(a, 2), (math::Float2{1, 3}));
}

TEST(ObjectMeshes, ATextureSetOnAnInstanceShowsOnItsSourceButOneSetOnACloneDoesNot) {
    ensureEngine();
    const U source = tavroCreateObject(makeQuad());
    Mesh& sourceMesh = *objectAt(source).rootLimb->meshSlots[0].mesh;
    // The instance shares the source's mesh while the clone gets its own, and the two texture
    // checks tell these apart.
    const U instance = tavroInstanceObject(source), clone = tavroCloneObject(source);
    const U image = tavroCreateImage(4, 4), other = tavroCreateImage(4, 4);
    Image* const sourceTexture = sourceMesh.texture(0).get();

    // Setting a texture on the clone's mesh leaves the source's stage 0 as it was.
    tavroSetObjectTexture(clone, image, 0);
    EXPECT_EQ(sourceMesh.texture(0).get(), sourceTexture);
    // Without a stage argument the command sets stage 0, and the source shows the texture through
    // the shared mesh.
    call<void>("TAVRO SET OBJECT TEXTURE", "DD", instance, other);
    EXPECT_EQ(sourceMesh.texture(0).get(), &core::registries().images.resolve(other, "test"));
    EXPECT_EQ(objectAt(clone).rootLimb->meshSlots[0].mesh->texture(0).get(),
              &core::registries().images.resolve(image, "test"));
    // Stage 3 set on the source reads back the same on the instance.
    tavroSetObjectTexture(source, image, 3);
    EXPECT_EQ(objectAt(instance).rootLimb->meshSlots[0].mesh->texture(3), sourceMesh.texture(3));
}

TEST(ObjectMeshes, AClonesMeshesStartWithTheSourcesResources) {
    ensureEngine();
    const U source = tavroCreateObject(makeQuad());
    Mesh& sourceMesh = *objectAt(source).rootLimb->meshSlots[0].mesh;
    const U image = tavroCreateImage(4, 4);
    // Stage 5, buffer slot 2 and a second technique pass give the clone non-default resources to
    // copy.
    tavroSetObjectTexture(source, image, 5);
    const U buffer = tavroCreateArrayBuffer(4, gfx::dxgi::R32_Float, 0);
    tavroSetObjectBuffer(source, buffer, 2);
    auto second = std::make_shared<ShaderTechnique>(nullptr, defaultPipeline().defaultVertexShader,
                                                    defaultPipeline().defaultPixelShader);
    sourceMesh.setTechniquePass(1, second);
    // The clone gets a distinct mesh that starts with the same texture, buffer and technique
    // pointers and the same vertex count.
    const U clone = tavroCloneObject(source);
    const Mesh& copy = *objectAt(clone).rootLimb->meshSlots[0].mesh;
    EXPECT_NE(&copy, &sourceMesh);
    EXPECT_EQ(copy.texture(5), sourceMesh.texture(5));
    EXPECT_EQ(copy.buffer(2), sourceMesh.buffer(2));
    EXPECT_EQ(copy.techniques(), sourceMesh.techniques());
    EXPECT_EQ(copy.vertexCount(), sourceMesh.vertexCount());
    // Handle 0 clears a slot: the two-argument form clears slot 0 and the three-argument form
    // clears slot 2. The copy holds its own reference, so it keeps the buffer.
    call<void>("TAVRO SET OBJECT BUFFER", "DD", source, 0u);
    EXPECT_EQ(sourceMesh.buffer(0), nullptr);
    tavroSetObjectBuffer(source, 0, 2);
    EXPECT_EQ(sourceMesh.buffer(2), nullptr);
    EXPECT_NE(copy.buffer(2), nullptr);
}

TEST(ObjectMeshes, TechniquePassesOfLimbsAndTheirMeshes) {
    Tree t;
    const U first = defaultTechnique();
    auto made = std::make_shared<ShaderTechnique>(nullptr, defaultPipeline().defaultVertexShader,
                                                  defaultPipeline().defaultPixelShader);
    const U second = core::registries().shaderTechniques.add(made);
    const auto& defaultOne = defaultPipeline().defaultTechnique;
    Limb& a = limbAt(t.a);
    Mesh& mesh = *a.meshSlots[0].mesh;

    // Pass 1 follows the single default pass, so it is appended, giving two passes.
    tavroSetLimbShaderTechnique(t.a, second, 1);
    EXPECT_EQ(a.techniques, (std::vector<std::shared_ptr<ShaderTechnique>>{defaultOne, made}));
    // The mesh's technique list follows the limb's after each change.
    EXPECT_EQ(mesh.techniques(), a.techniques);
    // Pass 0 replaces the default in place and leaves the count at two.
    tavroSetLimbShaderTechnique(t.a, second, 0);
    EXPECT_EQ(a.techniques, (std::vector<std::shared_ptr<ShaderTechnique>>{made, made}));
    EXPECT_EQ(mesh.techniques(), a.techniques);
    // With no pass argument, pass 0 is set and the later passes are dropped.
    tavroSetLimbShaderTechnique(t.a, first);
    EXPECT_EQ(a.techniques, std::vector<std::shared_ptr<ShaderTechnique>>{defaultOne}) << "no pass: truncated";
    EXPECT_EQ(mesh.techniques(), a.techniques);

    // The object form sets the pass on every limb in the flat order and on each limb's mesh.
    tavroSetObjectShaderTechnique(t.object, second, 1);
    for (const Limb* limb : objectAt(t.object).flatLimbs) {
        EXPECT_EQ(limb->techniques, (std::vector<std::shared_ptr<ShaderTechnique>>{defaultOne, made})) << limb->name;
        EXPECT_EQ(limb->meshSlots[0].mesh->techniques(), limb->techniques) << limb->name;
    }
    // Without a pass, every limb is cut back to the single given technique.
    tavroSetObjectShaderTechnique(t.object, second);
    for (const Limb* limb : objectAt(t.object).flatLimbs) {
        EXPECT_EQ(limb->techniques, std::vector<std::shared_ptr<ShaderTechnique>>{made}) << limb->name;
    }
}

TEST(ObjectMeshes, TopologyOfEveryMeshOfALimbOrOfItsBranch) {
    Tree t;
    // Reads the topology of each limb's first mesh, in flat order.
    auto topologies = [&t] {
        std::vector<U> values;
        for (const Limb* limb : objectAt(t.object).flatLimbs) values.push_back(limb->meshSlots[0].mesh->topology);
        return values;  // Root, A, A1, B
    };
    // With only the object and a topology, every limb's mesh changes.
    call<void>("TAVRO SET OBJECT TOPOLOGY", "DD", t.object, 1u);
    EXPECT_EQ(topologies(), (std::vector<U>{1, 1, 1, 1}));
    // With a limb given, A and its child A1 change, while Root and B keep 1.
    call<void>("TAVRO SET OBJECT TOPOLOGY", "DDD", t.object, t.a, 2u);
    EXPECT_EQ(topologies(), (std::vector<U>{1, 2, 2, 1}));
    // The four-argument form with 0 in third place changes A alone; A1 keeps 2.
    call<void>("TAVRO SET OBJECT TOPOLOGY", "DDDD", t.object, t.a, 0, 3u);
    EXPECT_EQ(topologies(), (std::vector<U>{1, 3, 2, 1}));
    // With limb 0, only the root changes, to 5.
    call<void>("TAVRO SET OBJECT TOPOLOGY", "DDDD", t.object, 0u, 0, 5u);
    EXPECT_EQ(topologies(), (std::vector<U>{5, 3, 2, 1}));
}

TEST(ObjectBoxes, ObjectBoxSetReadAndMovedIntoTheWorld) {
    ensureEngine();
    const U object = tavroCreateObject(makeQuad());
    const U low = newVector(), high = newVector();
    // The command form here returns the quad's ±0.1 in x and y.
    call<void>("TAVRO GET OBJECT BOUNDING BOX", "DDD", object, low, high);
    EXPECT_EQ(vectorAt(low), (math::Float3{-0.1f, -0.1f, 0}));
    EXPECT_EQ(vectorAt(high), (math::Float3{0.1f, 0.1f, 0}));
    // The box that is set replaces the one taken from the mesh.
    tavroSetObjectBoundingBox(object, -1, -2, -3, 1, 2, 3);
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, 10.0f, 0.0f, 0.0f);
    call<void>("TAVRO SET OBJECT SCALE", "DFFF", object, 2.0f, 2.0f, 2.0f);
    // Flag 0 returns the local box, unaffected by position and scale.
    tavroGetObjectBoundingBox(object, low, high, 0);
    EXPECT_EQ(vectorAt(low), (math::Float3{-1, -2, -3}));
    // Flag 1 returns the world box: each corner is scaled by 2 and then moved 10 in x, so x -1
    // becomes 8 and 1 becomes 12, y ±2 becomes ±4, and z ±3 becomes ±6.
    tavroGetObjectBoundingBox(object, low, high, 1);
    EXPECT_EQ(vectorAt(low), (math::Float3{8, -4, -6}));
    EXPECT_EQ(vectorAt(high), (math::Float3{12, 4, 6}));
}

TEST(ObjectBoxes, LimbBoxOfOneMeshOfSeveralAndOfNone) {
    Tree t;
    Limb& a = limbAt(t.a);
    const U low = newVector(), high = newVector();
    // With one mesh, the limb's box is that mesh's bounds.
    call<void>("TAVRO GET LIMB BOUNDING BOX", "DDD", t.a, low, high);
    EXPECT_EQ(vectorAt(low), (math::Float3{-0.1f, -0.1f, 0}));
    EXPECT_EQ(vectorAt(high), (math::Float3{0.1f, 0.1f, 0}));

    const U other = tavroCreateNullMesh(3, -1, 0.5f, -2, 0, 4, 0, 4);
    // Appending a slot by hand gives the limb a second mesh; the limb's box becomes the per-axis
    // minimum and maximum over both meshes' boxes.
    a.meshSlots.emplace_back(core::registries().meshes.get(other));
    tavroGetLimbBoundingBox(t.a, low, high, 0);
    EXPECT_EQ(vectorAt(low), (math::Float3{-1, -0.1f, -2}));
    EXPECT_EQ(vectorAt(high), (math::Float3{0.1f, 4, 0}));

    // Moving the limb 5 in y shifts the world box, so -0.1 becomes 4.9 and 4 becomes 9.
    call<void>("TAVRO SET LIMB POSITION", "DFFF", t.a, 0.0f, 5.0f, 0.0f);
    tavroGetLimbBoundingBox(t.a, low, high, 1);
    EXPECT_EQ(vectorAt(low), (math::Float3{-1, 4.9f, -2}));
    EXPECT_EQ(vectorAt(high), (math::Float3{0.1f, 9, 0}));

    // With no meshes nothing is merged, so the box keeps its starting values: minimum at FLT_MAX
    // and maximum at -FLT_MAX.
    a.meshSlots.clear();
    tavroGetLimbBoundingBox(t.a, low, high, 0);
    EXPECT_EQ(vectorAt(low), (math::Float3{FLT_MAX, FLT_MAX, FLT_MAX}));
    EXPECT_EQ(vectorAt(high), (math::Float3{-FLT_MAX, -FLT_MAX, -FLT_MAX}));
}

TEST(ObjectMeshes, SmoothNormalsOfTheWholeTreeOrOneBranch) {
    Tree t;
    // Tilted normals, which averaging the quad's two coplanar faces straightens again.
    auto tilt = [](U limb) {
        Mesh& m = *limbAt(limb).meshSlots[0].mesh;
        // Writes go between a lock and an unlock of the vertex data.
        m.lockVertexData();
        const math::Float3 tilted{1, 0, 0};
        for (U v = 0; v < 4; ++v) m.setVertexData(v, m.semanticOffset("NORMAL", 0), &tilted, sizeof tilted);
        m.unlockVertexData();
    };
    auto normalOf = [](U limb) {
        Mesh& m = *limbAt(limb).meshSlots[0].mesh;
        math::Float3 n{};
        m.lockVertexData();
        m.getVertexData(0, m.semanticOffset("NORMAL", 0), &n, sizeof n);
        m.unlockVertexData();
        return n;
    };
    for (U limb : {t.root, t.a, t.a1, t.b}) tilt(limb);
    // Smoothing from A covers A and its child A1 and leaves B tilted.
    tavroCalculateSmoothLimbNormals(t.a);
    // Only the size of z is checked, so the sign of the recomputed normal does not matter.
    EXPECT_NEAR(std::fabs(normalOf(t.a).z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(normalOf(t.a1).z), 1.0f, 1e-6f);
    EXPECT_EQ(normalOf(t.b), (math::Float3{1, 0, 0}));
    // The object form reaches the remaining limbs, B and the root.
    tavroCalculateSmoothObjectNormals(t.object);
    EXPECT_NEAR(std::fabs(normalOf(t.b).z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(normalOf(t.root).z), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace tavro
