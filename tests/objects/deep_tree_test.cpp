// Trees and chains far deeper than any call stack holds: a chain of 50,000 limbs added one
// by one, drawn (its deepest limb read back), picked, copied, walked by the commands that
// take a whole branch, cut and deleted; a limb chain and a glue chain let go of by their
// last owner. Each of these walked the tree by recursion once.
#include "support/frame_target.hpp"
#include "object_test_support.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "image/image.hpp"
#include "platform/gfx/format.hpp"
#include "render/picking.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

constexpr U chainLength = 50000;
// Each limb this far along X from the one above: the deepest ends 1 from the root.
constexpr float step = 1.0f / float(chainLength);

std::shared_ptr<Image> solid(float r, float g, float b) {
    const float colour[4] = {r, g, b, 1};
    return Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, colour, ImageAccess::GpuReadOnly);
}

struct Chain {
    U object = 0, root = 0, deepest = 0, link = 0, tip = 0;
};

// The root and every limb but the deepest show one excluded quad; the deepest shows a green
// one of its own.
Chain buildChain() {
    Chain chain;
    chain.object = tavroCreateObject(makeQuad());
    chain.root = tavroGetObjectRootLimb(chain.object);
    tavroSetExcludeLimb(chain.root, 1);
    chain.link = makeQuad();
    chain.tip = makeQuad();
    U parent = 0;
    for (U i = 0; i < chainLength; ++i) {
        const bool last = i + 1 == chainLength;
        parent = addUnnamedLimb(chain.object, parent, last ? chain.tip : chain.link);
        call<void>("TAVRO SET LIMB POSITION", "DFFF", parent, step, 0.0f, 0.0f);
        if (!last) tavroSetExcludeLimb(parent, 1);
    }
    chain.deepest = parent;
    tavroSetLimbTexture(chain.deepest, core::registries().images.add(solid(0, 1, 0)), 0);
    return chain;
}

TEST(DeepTree, AChainOf50000LimbsIsDrawnPickedCopiedAndDeleted) {
    ensureEngine();
    const Chain chain = buildChain();
    Object& object = objectAt(chain.object);
    ASSERT_EQ(object.flatLimbs.size(), std::size_t{chainLength} + 1);
    EXPECT_EQ(object.flatLimbs[chainLength], &limbAt(chain.deepest)) << "a chain grows at the end of the flat order";
    EXPECT_EQ(limbAt(chain.deepest).flatIndex, static_cast<std::int32_t>(chainLength));
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", chain.object, -0.5f, 0.25f, 0.5f);

    // Drawn: the deepest limb lands 1 to the right of the root.
    FrameTarget target(100);
    DrawList first, second;
    LimbTraversal pass;
    pass.viewProjection = math::identityMatrix();
    pass.firstList = &first;
    pass.secondList = &second;
    object.traverse(pass);
    ASSERT_EQ(first.size(), 1u) << "only the deepest limb's mesh is shown";
    EXPECT_EQ(first[0].mesh, &meshAt(chain.tip));
    EXPECT_EQ(first[0].mesh->draw(pass.viewProjection), 1u);
    finishDrawList(first);
    EXPECT_NEAR(limbAt(chain.deepest).worldMatrix(3, 0), 0.5f, 1e-3f);
    EXPECT_EQ(target.at(0.5f, 0.25f), 0xFF00FF00u);
    EXPECT_EQ(target.at(-0.5f, 0.25f), 0xFF0000FFu) << "the excluded root is not drawn";

    // Picked: the ray meets the quads at the object's depth.
    const float distance = intersectObject(object, {0.5f, 0.25f, -5.0f}, {0, 0, 1});
    EXPECT_NEAR(distance, 5.5f, 1e-3f);

    // The commands that walk a whole branch reach its end.
    call<void>("TAVRO SET OBJECT TOPOLOGY", "DD", chain.object, 2u);
    EXPECT_EQ(meshAt(chain.tip).topology, 2u);
    tavroCalculateSmoothLimbNormals(chain.root);

    // Copied: instance and clone have the whole chain, the deepest limb where it was.
    for (const bool cloned : {false, true}) {
        const U copy = cloned ? tavroCloneObject(chain.object) : tavroInstanceObject(chain.object);
        Object& c = objectAt(copy);
        ASSERT_EQ(c.flatLimbs.size(), std::size_t{chainLength} + 1) << cloned;
        Limb& deepestCopy = *c.flatLimbs[chainLength];
        EXPECT_NE(&deepestCopy, &limbAt(chain.deepest));
        EXPECT_EQ(deepestCopy.parentLimb.get(), c.flatLimbs[chainLength - 1]) << "the copy is a chain of its own";
        EXPECT_EQ(deepestCopy.meshSlots[0].mesh.get() == &meshAt(chain.tip), !cloned);
        DrawList copyFirst, copySecond;
        pass.firstList = &copyFirst;
        pass.secondList = &copySecond;
        c.traverse(pass);
        finishDrawList(copyFirst);
        EXPECT_NEAR(deepestCopy.worldMatrix(3, 0), 0.5f, 1e-3f) << cloned;
        tavroDeleteObject(copy);
    }

    // Cut near the root: the branch leaves the tree and the registry.
    const U second_ = tavroGetLimbChild(chain.root, 0);
    const U third = tavroGetLimbChild(second_, 0);
    tavroRemoveLimb(chain.object, third);
    EXPECT_EQ(object.flatLimbs.size(), 2u);
    EXPECT_EQ(tavroLimbExists(chain.deepest), 0);
    tavroDeleteObject(chain.object);
    EXPECT_EQ(tavroObjectExists(chain.object), 0);
}

// A tree the engine did not take apart (a model's nodes before they become an object) goes
// with its last owner, limb after limb.
TEST(DeepTree, AChainOfLimbsGoesWithItsLastOwner) {
    ensureEngine();
    std::weak_ptr<Limb> deepest;
    {
        auto root = std::make_shared<Limb>(defaultPipeline().defaultTechnique, "Root");
        Limb* end = root.get();
        for (U i = 0; i < 100000; ++i) {
            auto child = std::make_shared<Limb>(defaultPipeline().defaultTechnique, "Node");
            Limb* next = child.get();
            end->children.push_back(std::move(child));
            end = next;
        }
        deepest = end->weak_from_this();
    }
    EXPECT_TRUE(deepest.expired());
}

// Objects glued one to the next, each deleted while the next holds it: the last deletion
// lets go of the whole chain.
TEST(DeepTree, AGlueChainGoesWithItsLastLink) {
    ensureEngine();
    constexpr U links = 100000;
    const U mesh = makeQuad();
    std::weak_ptr<Object> first;
    U previous = 0;
    for (U i = 0; i < links; ++i) {
        const U link = tavroCreateObject(mesh);
        if (previous) {
            call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", link, previous);
            tavroDeleteObject(previous);
        } else {
            first = core::registries().objects.get(link);
        }
        previous = link;
    }
    EXPECT_FALSE(first.expired()) << "the chain holds its first link";
    const std::size_t glued = objectLists().gluedObjects.size();
    tavroDeleteObject(previous);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(objectLists().gluedObjects.size(), glued - (links - 1)) << "every link left the glued list";
}

}  // namespace
}  // namespace tavro
