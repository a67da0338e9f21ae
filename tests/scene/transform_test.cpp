/*
 * Checks Transform as an Entity3D uses it: the order of the local matrix and of Euler angles,
 * moves and turns about the entity's own axes, free rotation, fixed pivots, gluing to a parent,
 * copies, change callbacks and moves made after a rebuild. Matrices use row vectors, so
 * translation sits in row 3 and a product applies its left factor first. The world matrix is the
 * local matrix, times the pivot, times the parent's world while glued. Thing is the smallest
 * Entity3D that counts glue reports and change callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/registries.hpp"
#include "math/math_handles.hpp"
#include "render/camera.hpp"
#include "scene/entity3d.hpp"

namespace tavro {
namespace {

using math::Float3;
using math::Float4x4;

// Fills a matrix row by row from nested lists, through m(r, c).
Float4x4 rows(std::initializer_list<std::initializer_list<float>> values) {
    Float4x4 m;
    int r = 0;
    for (auto row : values) {
        int c = 0;
        for (float v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

// Compares element by element within the tolerance and names any element that differs.
void expectMatrixNear(const Float4x4& actual, const Float4x4& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "element " << r << "," << c;
    }
}

void expectNear(const Float3& actual, const Float3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct Thing : Entity3D {
    int glueChanges = 0;
    int changes = 0;
    // Counts every glue or unglue report; the flag passed in is not looked at.
    void glueChanged(bool) override { ++glueChanges; }
};

TEST(Transform, LocalMatrixIsScaleThenRotationThenTranslation) {
    Thing e;
    e.transform().setPosition(1, 2, 3);
    e.transform().setRotation(0, 90, 0);
    e.transform().setScale(2, 3, 4);
    // diag(2,3,4) x RotY(90) x T(1,2,3), worked by hand.
    expectMatrixNear(e.transform().getWorldMatrix(), rows({{0, 0, -2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {1, 2, 3, 1}}));
}

TEST(Transform, EulerAnglesRotateAboutXThenYThenZ) {
    Thing e;
    e.transform().setRotation(90, 90, 0);
    // RotX(90) x RotY(90).
    expectMatrixNear(e.transform().getRotationMatrix(), rows({{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}));
    // Forward is the rotation matrix's third row, here (0,-1,0).
    expectNear(e.transform().direction(Direction::Forward), {0, -1, 0});

    Thing z;
    z.transform().setRotation(0, 90, 90);
    // RotY(90) x RotZ(90): a vertex turns about Y first.
    expectMatrixNear(z.transform().getRotationMatrix(), rows({{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}));
}

TEST(Transform, MovesFollowTheEntitysOwnAxes) {
    Thing e;
    // Once turned right, Forward is +X, Up stays +Y and Right is -Z, so a move of -3 along Right
    // lands at z = +3.
    e.transform().rotateLocal(LocalAxis::Y, 90);  // turn right
    e.transform().moveAlong(Direction::Forward, 10);
    expectNear(e.transform().position(), {10, 0, 0});
    e.transform().moveAlong(Direction::Up, 2);
    expectNear(e.transform().position(), {10, 2, 0});
    e.transform().moveAlong(Direction::Right, -3);  // move left
    expectNear(e.transform().position(), {10, 2, 3});
}

TEST(Transform, TurnsAndPitchesAccumulateIntoTheFreeRotation) {
    Thing e;
    // A local turn switches to free rotation, yet angle() still recovers the 90 degree yaw;
    // pitching down from facing +X then points Forward at -Y.
    e.transform().rotateLocal(LocalAxis::Y, 90);
    EXPECT_TRUE(e.transform().freeRotation());
    expectNear(e.transform().direction(Direction::Forward), {1, 0, 0});
    EXPECT_NEAR(e.transform().angle().y, 90.0f, 1e-4f);
    e.transform().rotateLocal(LocalAxis::X, 90);  // pitch down
    expectNear(e.transform().direction(Direction::Forward), {0, -1, 0});

    // Leaving free mode: APPLY continues from the recovered angles.
    Thing f;
    f.transform().rotateLocal(LocalAxis::Y, 30);
    // applyRotation leaves free mode and adds to the recovered 30 degrees, giving 45 and Forward
    // (sin 45, 0, cos 45).
    f.transform().applyRotation(0, 15, 0);
    EXPECT_FALSE(f.transform().freeRotation());
    EXPECT_NEAR(f.transform().angle().y, 45.0f, 1e-4f);
    expectNear(f.transform().direction(Direction::Forward), {std::sin(0.785398163f), 0, std::cos(0.785398163f)});
}

TEST(Transform, ZeroAmountsChangeNothing) {
    Thing e;
    // The first read clears the dirty state left from construction, so the check below only sees
    // what the zero moves and unchanged values did.
    e.transform().getWorldMatrix();
    ASSERT_FALSE(e.transform().anyDirty());
    e.transform().moveAlong(Direction::Forward, 0);
    e.transform().rotateLocal(LocalAxis::Y, 0);
    e.transform().setPosition(0, 0, 0);
    e.transform().setRotation(0, 0, 0);
    e.transform().setScale(1, 1, 1);
    EXPECT_FALSE(e.transform().anyDirty());
    EXPECT_FALSE(e.transform().freeRotation());
}

TEST(Transform, ApplyRotationWrapsOnlyAt360) {
    struct Case {
        float start, delta, expected;
    } cases[] = {{350, 20, 10}, {10, -20, -10}, {0, 720, 0}, {-400, 0, -400}, {359, 1, 0}};
    for (const Case& c : cases) {
        Thing e;
        e.transform().setRotation(0, c.start, 0);
        e.transform().applyRotation(0, c.delta, 0);
        EXPECT_FLOAT_EQ(e.transform().angle().y, c.expected) << c.start << " + " << c.delta;
    }
}

TEST(Transform, LookAtGivesPitchAndYawWithoutRoll) {
    struct Case {
        Float3 target;
        Float3 angles;
    } cases[] = {
        {{0, 10, 0}, {270, 0, 0}},   // straight above: looking up
        {{0, -10, 0}, {90, 0, 0}},   // straight below
        {{0, 0, -10}, {0, 180, 0}},  // straight behind
        {{10, 0, 0}, {0, 90, 0}},
        {{0, 0, 0}, {0, 0, 0}},      // zero-length direction
    };
    for (const Case& c : cases) {
        Thing e;
        // The starting angles (1, 2, 3) show that lookAt overwrites every angle; straight up reads
        // as a pitch of 270, and a zero-length direction gives all zeros.
        e.transform().setRotation(1, 2, 3);
        e.transform().lookAt(c.target.x, c.target.y, c.target.z);
        expectNear(e.transform().angle(), c.angles, 1e-3f);
    }
    Thing moved;
    // The direction is taken from the entity's own position, so (5,5,15) seen from (5,5,5) is
    // straight ahead.
    moved.transform().setPosition(5, 5, 5);
    moved.transform().lookAt(5, 5, 15);
    expectNear(moved.transform().angle(), {0, 0, 0}, 1e-4f);
    expectNear(moved.transform().direction(Direction::Forward), {0, 0, 1});
}

TEST(Transform, FixedPivotKeepsTheWorldMatrixAndAppliesAfterLaterChanges) {
    Thing e;
    e.transform().setRotation(0, 45, 0);
    Float4x4 before = e.transform().getWorldMatrix();
    // Fixing the pivot moves the rotation into the pivot and sets the angles to zero while the
    // world matrix stays; a later 45 degree yaw comes on top, 90 degrees in all.
    e.transform().fixPivot(pivotPart::Rotation);
    expectNear(e.transform().angle(), {0, 0, 0});
    expectMatrixNear(e.transform().getWorldMatrix(), before);
    e.transform().setRotation(0, 45, 0);
    expectMatrixNear(e.transform().getWorldMatrix(), axisRotation(LocalAxis::Y, 1.5707963f));

    // A baked 90-degree yaw turns later position changes: +X moves along the baked axis.
    Thing p;
    p.transform().setRotation(0, 90, 0);
    p.transform().fixPivot(pivotPart::Rotation);
    // The position goes through the baked yaw: (1,0,0) times RotY(90) gives (0,0,-1), so x is 0
    // and z is -1.
    p.transform().setPosition(1, 0, 0);
    const Float4x4& w = p.transform().getWorldMatrix();
    EXPECT_NEAR(w(3, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(w(3, 2), -1.0f, 1e-6f);

    Thing all;
    all.transform().setPosition(1, 2, 3);
    all.transform().setScale(2, 2, 2);
    Float4x4 whole = all.transform().getWorldMatrix();
    // Baking all three parts sets position to 0 and scale to 1 while the world matrix stays.
    all.transform().fixPivot(pivotPart::Scale | pivotPart::Rotation | pivotPart::Position);
    expectNear(all.transform().position(), {0, 0, 0});
    expectNear(all.transform().scale(), {1, 1, 1});
    expectMatrixNear(all.transform().getWorldMatrix(), whole);
}

TEST(Transform, GluedChildFollowsItsParentAtOnce) {
    auto parent = std::make_shared<Thing>();
    Thing child;
    child.transform().setPosition(0, 0, 5);
    // The child's world is its local matrix times the parent's world, so the parent's move shows
    // at the next read without touching the child.
    child.transform().setParent(parent, "tavroGlueObjectToCamera");
    parent->transform().setPosition(10, 0, 0);
    const Float4x4& world = child.transform().getWorldMatrix();
    EXPECT_FLOAT_EQ(world(3, 0), 10.0f);
    EXPECT_FLOAT_EQ(world(3, 2), 5.0f);
    EXPECT_FLOAT_EQ(child.transform().position().x, 0.0f) << "the local position is kept";
    // Turning the parent right takes the child's (0,0,5) to (5,0,0); with the parent's 10 that
    // gives x = 15.
    parent->transform().rotateLocal(LocalAxis::Y, 90);
    const Float4x4& turned = child.transform().getWorldMatrix();
    EXPECT_NEAR(turned(3, 0), 15.0f, 1e-5f);  // (0,0,5) turned right lands on +X
    EXPECT_NEAR(turned(3, 2), 0.0f, 1e-5f);

    child.transform().setParent(nullptr, "tavroUnglueObject");
    // A second unglue on an already free transform is not reported, so two reports in all.
    child.transform().setParent(nullptr, "tavroUnglueObject");
    EXPECT_EQ(child.glueChanges, 2) << "glue and unglue are reported once each";
    expectMatrixNear(child.transform().getWorldMatrix(), math::translation(0, 0, 5));
}

// The pivot and the glue parent are kept apart from the rest of a transform; whatever order
// they come in, and in a copy, the world matrix is the local one, times the pivot, times the
// parent's world while glued.
TEST(Transform, PivotAndGlueInAnyOrderGiveTheSameWorldMatrix) {
    const Float4x4 turn = axisRotation(LocalAxis::Y, 1.5707963f);
    // The world matrix of position (1,0,0) with the 90 degree yaw baked into the pivot.
    const Float4x4 local = math::translation(1, 0, 0) * turn;  // (1, 0, 0) turned by the baked yaw
    const Float4x4 parentWorld = math::translation(10, 0, 0);
    auto parent = std::make_shared<Thing>();
    parent->transform().setPosition(10, 0, 0);
    const struct {
        const char* what;
        bool glueFirst;
    } cases[] = {{"pivot, then glue", false}, {"glue, then pivot", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Thing child;
        child.transform().setRotation(0, 90, 0);
        if (c.glueFirst) child.transform().setParent(parent, "tavroGlueObjectToObject");
        child.transform().fixPivot(pivotPart::Rotation);
        child.transform().setPosition(1, 0, 0);
        if (!c.glueFirst) child.transform().setParent(parent, "tavroGlueObjectToObject");
        expectMatrixNear(child.transform().getWorldMatrix(), local * parentWorld);

        Thing copy;
        // Assignment carries the pivot and the parent along, so the copy has the same world
        // matrix.
        copy.transform() = child.transform();
        expectMatrixNear(copy.transform().getWorldMatrix(), local * parentWorld);

        child.transform().setParent(nullptr, "tavroUnglueObject");
        expectMatrixNear(child.transform().getWorldMatrix(), local);
        child.transform().setRotation(0, 90, 0);
        // A second bake stacks another 90 degree turn on the child's pivot; the copy keeps the
        // pivot it had.
        child.transform().fixPivot(pivotPart::Rotation);
        expectMatrixNear(child.transform().getWorldMatrix(), math::translation(1, 0, 0) * turn * turn);
        // The copy has a pivot of its own, untouched by the second bake.
        expectMatrixNear(copy.transform().getWorldMatrix(), local * parentWorld);
        EXPECT_EQ(copy.transform().parent(), parent);
    }

    // Glued and unglued without a pivot: the local matrix alone again.
    Thing plain;
    plain.transform().setPosition(0, 0, 5);
    plain.transform().setParent(parent, "tavroGlueObjectToObject");
    plain.transform().setParent(nullptr, "tavroUnglueObject");
    // Without a pivot, ungluing gives back exactly the translation, with no rounding.
    EXPECT_EQ(plain.transform().getWorldMatrix(), math::translation(0, 0, 5));
}

TEST(Transform, CopyOrientationTakesRotationOnly) {
    Thing source, target;
    source.transform().setPosition(9, 9, 9);
    source.transform().rotateLocal(LocalAxis::X, 30);
    target.transform().setPosition(1, 2, 3);
    // Only the rotation is taken over, and the target goes into free rotation; its own position
    // stays.
    target.transform().copyOrientation(source.transform());
    EXPECT_TRUE(target.transform().freeRotation());
    expectNear(target.transform().angle(), source.transform().angle());
    expectNear(target.transform().direction(Direction::Forward), source.transform().direction(Direction::Forward));
    expectNear(target.transform().position(), {1, 2, 3});
}

TEST(Transform, CopyKeepsTheOwner) {
    Thing a, b;
    a.transform().setPosition(4, 5, 6);
    // Assignment copies the state, but owner() still points at the transform's own entity; a
    // copy-constructed entity also gets a handle of its own.
    b.transform() = a.transform();
    EXPECT_EQ(b.transform().owner(), &b);
    expectNear(b.transform().position(), {4, 5, 6});
    Thing clone(a);
    EXPECT_EQ(clone.transform().owner(), &clone);
    EXPECT_NE(clone.handle(), a.handle());
}

TEST(Transform, ChangeCallbackRunsAtEachChangeNotAtTheRebuild) {
    auto e = std::make_shared<Thing>();
    // The callback is given the owning entity; the cast holds because every owner here is a Thing.
    e->transform().setChangeCallback([](Entity3D& owner) { ++static_cast<Thing&>(owner).changes; });
    // A reference, so each check reads the current count.
    const int& changes = e->changes;
    e->transform().setPosition(1, 0, 0);
    e->transform().setPosition(2, 0, 0);
    EXPECT_EQ(changes, 2) << "told before any matrix is read";
    e->transform().getWorldMatrix();
    e->transform().getWorldMatrix();
    EXPECT_EQ(changes, 2) << "reading rebuilds without a change";
    e->transform().setPosition(2, 0, 0);
    EXPECT_EQ(changes, 2) << "the same position is no change";
    e->transform().setRotation(0, 90, 0);
    EXPECT_EQ(changes, 3);
    // EXPECT_GT allows fixPivot to report more than once.
    e->transform().fixPivot(pivotPart::Rotation);
    EXPECT_GT(changes, 3) << "a fixed pivot is a change";
    const int beforeGlue = changes;
    auto parent = std::make_shared<Thing>();
    e->transform().setParent(parent, "tavroGlueObjectToObject");
    e->transform().setParent(nullptr, "tavroUnglueObject");
    EXPECT_EQ(changes, beforeGlue + 2) << "gluing and ungluing move the world origin";
}

// Compares the bits with memcmp, so 0 and -0 count as different and a NaN matches the same NaN,
// which float comparison would not do.
void expectSameBits(const Float4x4& actual, const Float4x4& expected) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(std::memcmp(&actual.m[r][c], &expected.m[r][c], sizeof(float)), 0)
                << "element " << r << "," << c << ": " << actual(r, c) << " against " << expected(r, c);
        }
    }
}

// A move after a rebuild redoes only the translation row; the whole matrix must have the
// bits of one rebuilt from scratch, zeros' signs and non-finite values included.
TEST(Transform, MovesAfterARebuildGiveTheMatrixOfAFullRebuild) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Transform&)> setUp;
        std::vector<std::function<void(Transform&)>> moves;
    };
    // Builds a move that sets the position to the given point.
    auto to = [](float x, float y, float z) { return [=](Transform& t) { t.setPosition(x, y, z); }; };
    const std::vector<Case> cases = {
        {"Euler angles, moves keeping the signs", [](Transform& t) { t.setRotation(30, 45, 60); },
         {to(1, 2, 3), to(4.5f, 0.25f, 9)}},
        {"Euler angles and scale, moves across zero",
         [](Transform& t) {
             t.setRotation(0, 90, 0);
             // The negative scale and the signed zeros in the moves below check that a sign
             // survives the shortcut.
             t.setScale(2, -3, 0.5f);
             t.setPosition(1, 2, 3);
         },
         {to(-1, 2, -3), to(0, -0.0f, 0), to(-0.0f, 0, -0.0f), to(7, 8, 9)}},
        {"free rotation, moves along its axes",
         [](Transform& t) {
             t.rotateLocal(LocalAxis::Y, 33);
             t.rotateLocal(LocalAxis::X, -71);
             t.setPosition(3, -4, 5);
         },
         {[](Transform& t) { t.moveAlong(Direction::Forward, 2.5f); },
          [](Transform& t) { t.moveAlong(Direction::Right, -40); }, to(0.1f, 0.2f, 0.3f)}},
        {"fixed pivot", [](Transform& t) {
             t.setRotation(10, 20, 30);
             t.setScale(1, 2, 3);
             t.setPosition(1, 1, 1);
             t.fixPivot(pivotPart::Rotation | pivotPart::Scale | pivotPart::Position);
             t.setRotation(0, 45, 0);
         },
         {to(2, 3, 4), to(-2, 3, -4)}},
        {"infinite and NaN places", [](Transform& t) { t.setRotation(90, 0, 180); },
         {to(inf, 0, 1), to(1, 2, 3), to(nan, 1, 1), to(1, 1, 1), to(-inf, -inf, -inf)}},
        {"infinite scale", [](Transform& t) { t.setScale(inf, 1, 1); }, {to(1, 2, 3), to(-1, 2, 3)}},
    };
    // For each case, the moves are applied one after another to one transform, and after each move
    // its matrix is compared with that of a fresh transform that replays the set-up and every move
    // so far before its first read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing moved;
        c.setUp(moved.transform());
        // Without this read the first move would find the matrix dirty and rebuild it in full,
        // skipping the translation-only path under test.
        moved.transform().getWorldMatrix();
        std::vector<std::function<void(Transform&)>> done;
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(i);
            c.moves[i](moved.transform());
            done.push_back(c.moves[i]);
            Thing rebuilt;
            c.setUp(rebuilt.transform());
            for (const auto& move : done) move(rebuilt.transform());
            expectSameBits(moved.transform().getWorldMatrix(), rebuilt.transform().getWorldMatrix());
        }
    }
}

using TransformDeathTest = ::testing::Test;

TEST(TransformDeathTest, GlueCyclesAreRefused) {
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();
    auto c = std::make_shared<Thing>();
    // The chain runs c to b to a, so gluing a to c would close a loop; setParent ends the process
    // with code 1, naming the command as "TAVRO GLUE CAMERA TO CAMERA".
    b->transform().setParent(a, "tavroGlueCameraToCamera");
    c->transform().setParent(b, "tavroGlueCameraToCamera");
    EXPECT_EXIT(a->transform().setParent(c, "tavroGlueCameraToCamera"), ::testing::ExitedWithCode(1),
                "TAVRO GLUE CAMERA TO CAMERA: gluing here would form a cycle");
    // Gluing a transform to itself counts as a cycle as well.
    EXPECT_EXIT(a->transform().setParent(a, "tavroGlueCameraToCamera"), ::testing::ExitedWithCode(1), "cycle");
}

}  // namespace
}  // namespace tavro
