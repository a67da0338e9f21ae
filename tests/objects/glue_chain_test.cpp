// Long chains of glued objects: every link's world matrix and sector follow a move of the
// root, of a link in the middle, a turn, an unglue and a deletion, however the reads and the
// changes interleave (each link's world matrix is kept until something changes).
#include "object_test_support.hpp"

#include "render/world_sectors.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

constexpr U links = 4000;
constexpr float spacing = 0.5f;  // each link this far along the X of the one before

struct GluedChain {
    std::vector<U> handles;
    GluedChain() {
        const U mesh = makeQuad();
        for (U i = 0; i < links; ++i) {
            const U link = tavroCreateObject(mesh);
            if (i > 0) {
                call<void>("TAVRO SET OBJECT POSITION", "DFFF", link, spacing, 0.0f, 0.0f);
                call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", link, handles.back());
            }
            handles.push_back(link);
        }
    }
    ~GluedChain() {
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
            if (tavroObjectExists(*it)) tavroDeleteObject(*it);
        }
    }
    Object& at(U index) const { return objectAt(handles[index]); }
    math::Float3 origin(U index) const {
        const math::Float4x4& m = at(index).transform().getWorldMatrix();
        return {m(3, 0), m(3, 1), m(3, 2)};
    }
};

void expectAt(const math::Float3& got, const math::Float3& want, const char* when, U index) {
    EXPECT_NEAR(got.x, want.x, 2e-3f) << when << ", link " << index;
    EXPECT_NEAR(got.y, want.y, 2e-3f) << when << ", link " << index;
    EXPECT_NEAR(got.z, want.z, 2e-3f) << when << ", link " << index;
}

// Every link filed where its world origin now is, as the next camera pass files it.
void expectFiled(const GluedChain& chain, const char* when) {
    refileMovedAndGluedObjects();
    WorldSectors* grid = worldSectors();
    ASSERT_NE(grid, nullptr);
    for (U i = 0; i < links; i += 97) {
        EXPECT_EQ(chain.at(i).sector, grid->findSector(chain.origin(i))) << when << ", link " << i;
    }
}

TEST(GlueChain, EveryLinkFollowsTheChangesAboveIt) {
    ensureEngine();
    GluedChain chain;
    const U middle = links / 2, last = links - 1;
    auto along = [](U index, float x0, float y0, float z0) { return math::Float3{x0 + spacing * float(index), y0, z0}; };

    for (U i : {0u, 1u, middle, last}) expectAt(chain.origin(i), along(i, 0, 0, 0), "built", i);
    expectFiled(chain, "built");

    // The root moves: every link moves with it (the last link read first, then the rest).
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", chain.handles[0], 100.0f, 5.0f, -700.0f);
    expectAt(chain.origin(last), along(last, 100, 5, -700), "root moved", last);
    for (U i = 0; i < links; i += 131) expectAt(chain.origin(i), along(i, 100, 5, -700), "root moved", i);
    expectFiled(chain, "root moved");

    // A link in the middle moves: the links below it follow, those above stay.
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", chain.handles[middle], spacing, 0.0f, 3.0f);
    expectAt(chain.origin(middle - 1), along(middle - 1, 100, 5, -700), "middle moved", middle - 1);
    expectAt(chain.origin(middle), along(middle, 100, 5, -697), "middle moved", middle);
    expectAt(chain.origin(last), along(last, 100, 5, -697), "middle moved", last);
    expectFiled(chain, "middle moved");

    // The root turns a quarter about Y: the chain, along X before, now runs along -Z.
    call<void>("TAVRO SET OBJECT ANGLE", "DFFF", chain.handles[0], 0.0f, 90.0f, 0.0f);
    for (U i : {1u, middle - 1}) {
        expectAt(chain.origin(i), {100 + 0.0f, 5, -700 - spacing * float(i)}, "root turned", i);
    }
    expectAt(chain.origin(last), {100 + 3.0f, 5, -700 - spacing * float(last)}, "root turned", last);
    expectFiled(chain, "root turned");

    // The middle link lets go: it stands at its own position, and the rest below follow it.
    call<void>("TAVRO UNGLUE OBJECT", "D", chain.handles[middle]);
    expectAt(chain.origin(middle), {spacing, 0, 3}, "middle unglued", middle);
    expectAt(chain.origin(last), {spacing * float(last - middle + 1), 0, 3}, "middle unglued", last);
    expectAt(chain.origin(1), {100, 5, -700 - spacing}, "middle unglued", 1);
    expectFiled(chain, "middle unglued");

    // The link below the middle is deleted: its entry goes, the chain below still holds it.
    tavroDeleteObject(chain.handles[middle + 1]);
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", chain.handles[middle], -50.0f, 0.0f, 0.0f);
    expectAt(chain.origin(last), {-50 + spacing * float(last - middle), 0, 0}, "a link deleted", last);
    expectFiled(chain, "a link deleted");
}

}  // namespace
}  // namespace tavro
