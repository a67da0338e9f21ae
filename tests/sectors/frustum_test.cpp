// View volumes: the planes a render leaves on its camera, culling boxes against them, and
// the sectors a camera gathers for its walk.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "sector_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// Forwards the handle and both corners to the host's cull command, D for the handle and F for each
// of the six coordinates; the cases below expect 1 for a culled box and 0 otherwise.
U frustumCull(U camera, math::Float3 min, math::Float3 max) {
    return call<U>("TAVRO FRUSTUM CULL BB[", "DDFFFFFF", camera, min.x, min.y, min.z, max.x, max.y, max.z);
}

// A camera of near range 1 and far range 3000 at the origin, looking down +Z, rendered once.
U renderedCameraAtOrigin() {
    ensureEngine();
    const U camera = host::tavroCreateCamera();
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, 0.0f, 0.0f, 0.0f);
    call<void>("TAVRO SET CAMERA ANGLE", "DFFF", camera, 0.0f, 0.0f, 0.0f);
    // The render is what leaves planes on the camera: a camera that never rendered culls nothing,
    // and a moved camera keeps culling by its old planes until it renders again.
    call<void>("TAVRO RENDER CAMERA", "D", camera);
    return camera;
}

// Returns a reference to the registry's camera, so fields such as frustumPlanes are read as the
// last render left them.
Camera& cameraAt(U handle) { return core::registries().cameras.resolve(handle, "test"); }

TEST(Frustum, ARenderLeavesNormalisedPlanesFacingIntoTheVolume) {
    const U handle = renderedCameraAtOrigin();
    const Camera& camera = cameraAt(handle);
    // Each normal has unit length, so x*px + y*py + z*pz + w is the signed distance of a point
    // from the plane, positive on the inside.
    for (const math::Float4& plane : camera.frustumPlanes) {
        EXPECT_NEAR(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z, 1.0f, 1e-5f);
    }
    // The planes are stored in the order left, right, top, bottom, near, far; the checks below
    // depend on those indices.
    const math::Float4& nearPlane = camera.frustumPlanes[4];
    const math::Float4& farPlane = camera.frustumPlanes[5];
    EXPECT_NEAR(nearPlane.z, 1.0f, 1e-6f);
    // With normal (0, 0, 1) and w = -1, a point at z = 1 gives 1 - 1 = 0 and one at z = 100 gives
    // 99, so distances grow towards the far plane.
    EXPECT_NEAR(nearPlane.w, -1.0f, 1e-5f) << "z = 1 is on the near plane";
    EXPECT_NEAR(farPlane.z, -1.0f, 1e-6f);
    // 1 - f / (f - n) loses most of its digits in single precision.
    EXPECT_NEAR(farPlane.w, 3000.0f, 1.0f);
    const math::Float4& left = camera.frustumPlanes[0];
    const math::Float4& right = camera.frustumPlanes[1];
    // The left plane's normal points towards +x and the right plane's towards -x, both into the
    // volume between them.
    EXPECT_GT(left.x, 0.0f);
    EXPECT_LT(right.x, 0.0f);
    // Top faces down and bottom faces up, again towards the inside.
    EXPECT_LT(camera.frustumPlanes[2].y, 0.0f) << "top";
    EXPECT_GT(camera.frustumPlanes[3].y, 0.0f) << "bottom";
}

TEST(Frustum, CullingRejectsOnlyBoxesWhollyOutsideOnePlane) {
    const U camera = renderedCameraAtOrigin();
    // Boxes are culled only when every corner lies outside one plane. The two near-plane cases
    // show the boundary: a box reaching z = 1.0 has a corner at distance 0 and is kept, while one
    // ending at z = 0.99 has every corner at -0.01 and is culled.
    const struct {
        const char* what;
        math::Float3 min, max;
        U culled;
    } cases[] = {
        {"around the camera", {-1, -1, -1}, {1, 1, 1}, 0},
        {"ahead", {-10, -10, 100}, {10, 10, 120}, 0},
        {"far behind", {-10, -10, -500}, {10, 10, -400}, 1},
        {"touching the near plane from outside", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 1.0f}, 0},
        {"just short of the near plane", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 0.99f}, 1},
        {"beyond the far plane", {-10, -10, 3100}, {10, 10, 3200}, 1},
        {"far off to the left", {-5000, -1, 100}, {-4000, 1, 101}, 1},
        {"far off above", {-1, 4000, 100}, {1, 5000, 101}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(frustumCull(camera, c.min, c.max), c.culled) << c.what;

    // The camera moves behind the box, but its planes still come from the render at the origin, so
    // the box stays culled until the next render.
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, 0.0f, 0.0f, -1000.0f);
    EXPECT_EQ(frustumCull(camera, {-10, -10, -500}, {10, 10, -400}), 1u) << "the planes of the last render count";
    call<void>("TAVRO RENDER CAMERA", "D", camera);
    // After rendering at z = -1000 and looking down +Z, the box lies 400 to 500 units ahead,
    // inside the near and far range.
    EXPECT_EQ(frustumCull(camera, {-10, -10, -500}, {10, 10, -400}), 0u);
}

TEST(Frustum, ACameraThatNeverRenderedCullsNothing) {
    ensureEngine();
    const U camera = host::tavroCreateCamera();
    // A box far beyond any range of a rendered camera is still not culled when the camera has no
    // planes yet.
    EXPECT_EQ(frustumCull(camera, {-10, -10, -500}, {10, 10, -400}), 0u);
    EXPECT_EQ(frustumCull(camera, {1e6f, 1e6f, 1e6f}, {2e6f, 2e6f, 2e6f}), 0u);
}

TEST(Frustum, GatheringListsEachVisibleSectorOnceWithTheCatchAllSectorFirst) {
    const U camera = renderedCameraAtOrigin();
    setDefaultWorldSectors();
    // With the default grid, z = 1000 is ahead of the camera and z = -2500 is behind it, and both
    // points lie inside the grid's z range of -3000 to 3000.
    const U ahead = restingObjectAt(0, 0, 1000), behind = restingObjectAt(0, 0, -2500);
    std::vector<Sector*> visible;
    // Fills the vector with the sectors the camera's last planes reach; the checks below expect
    // the catch-all sector first and no sector twice.
    gatherVisibleSectors(cameraAt(camera), visible);
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), worldSectors()->catchAll());
    EXPECT_EQ(std::set<Sector*>(visible.begin(), visible.end()).size(), visible.size()) << "a sector listed twice";
    // Counts the object's current sector in the list and accepts exactly one occurrence.
    const auto listed = [&visible](U object) {
        return std::count(visible.begin(), visible.end(), objectAt(object).sector) == 1;
    };
    EXPECT_TRUE(listed(ahead));
    EXPECT_FALSE(listed(behind));
    // Fewer listed sectors than the grid holds shows that whole regions were skipped rather than
    // everything being listed.
    EXPECT_LT(visible.size(), worldSectors()->allSectors.size()) << "sectors behind the camera are left out";

    // The list is refilled, not extended, and a turned camera sees the other side.
    call<void>("TAVRO SET CAMERA ANGLE", "DFFF", camera, 0.0f, 180.0f, 0.0f);
    // The new angle takes effect only through a render, because gathering reads the planes stored
    // on the camera.
    call<void>("TAVRO RENDER CAMERA", "D", camera);
    // The same vector is passed again; the catch-all sector appearing only once shows that the old
    // contents were replaced.
    gatherVisibleSectors(cameraAt(camera), visible);
    EXPECT_EQ(visible.front(), worldSectors()->catchAll());
    EXPECT_EQ(std::count(visible.begin(), visible.end(), worldSectors()->catchAll()), 1);
    EXPECT_FALSE(listed(ahead));
    EXPECT_TRUE(listed(behind));
}

// Every cell's box tested on its own, the sectors it refers to that hold objects taken as
// a set with the catch-all sector: what gathering must list, however it gets there.
std::set<Sector*> sectorsOfCellsInView(const Camera& camera) {
    WorldSectors& grid = *worldSectors();
    // The catch-all sector is always expected, whether or not anything is in view.
    std::set<Sector*> expected{grid.catchAll()};
    for (std::uint32_t x = 0; x < grid.countX; ++x) {
        for (std::uint32_t y = 0; y < grid.countY; ++y) {
            for (std::uint32_t z = 0; z < grid.countZ; ++z) {
                // A cell's box starts at the grid minimum plus index times size. In the default
                // grid (min.x -3000, size 600), x = 1 spans -2400 to -1800.
                const math::Float3 boxMin{grid.min.x + float(x) * grid.size.x, grid.min.y + float(y) * grid.size.y,
                                          grid.min.z + float(z) * grid.size.z};
                const math::Float3 boxMax{boxMin.x + grid.size.x, boxMin.y + grid.size.y, boxMin.z + grid.size.z};
                // Each cell is judged on its own box, with no shortcut over neighbouring cells.
                if (!boxInFrustum(camera, boxMin, boxMax)) continue;
                // A cell refers to several sectors, and a sector is expected only if it holds
                // objects, because gathering skips empty sectors.
                for (Sector* sector : grid.cell(x, y, z).sectors) {
                    if (!sector->objects.empty()) expected.insert(sector);
                }
            }
        }
    }
    return expected;
}

TEST(Frustum, GatheringListsTheSectorsOfEveryCellInViewOnce) {
    const U camera = renderedCameraAtOrigin();
    // Sets the near range to 1 and the far range to 3000; the range is applied at each render
    // below.
    call<void>("TAVRO SET CAMERA RANGE", "DFF", camera, 1.0f, 3000.0f);
    // Objects scattered over and beyond every grid below, so that some sectors in view
    // hold objects and others do not.
    std::uint32_t seed = 12345;
    // A fixed seed gives the same points on every run. Each call takes one linear congruential
    // step, keeps the top 24 bits of the seed as a fraction in [0, 1), maps it to [-1, 1) and
    // scales it by reach. For example, seed >> 8 = 2^23 gives 0.5, which maps to 0.
    const auto scatter = [&seed](float reach) {
        seed = seed * 1664525u + 1013904223u;
        return (float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f) * reach;
    };
    std::vector<U> scattered;
    for (int i = 0; i < 400; ++i) {
        // x and z reach 3300 and y reaches 700, beyond the default grid's 3000 and 600, so some
        // objects fall outside the grid and go to the catch-all sector.
        const float x = scatter(3300), y = scatter(700), z = scatter(3300);
        scattered.push_back(restingObjectAt(x, y, z));
    }
    const struct {
        const char* grid;
        U counts[3];
        float size;
    } grids[] = {
        {"the default grid", {10, 2, 10}, 600.0f},
        {"odd counts", {7, 3, 5}, 250.0f},
        {"a large grid", {64, 4, 64}, 100.0f},
        {"one cell", {1, 1, 1}, 1000.0f},
    };
    const struct {
        const char* view;
        math::Float3 position, angle;
    } views[] = {
        {"from the middle ahead", {0, 0, 0}, {0, 0, 0}},
        {"from a corner across", {-2800, 300, -2800}, {10, 45, 0}},
        {"straight down", {100, 900, 100}, {90, 0, 0}},
        {"from outside the grid", {0, 0, -9000}, {0, 0, 0}},
        {"away from the grid", {0, 0, -9000}, {0, 180, 0}},
    };
    // Many sectors with objects, then few: the grid is walked, or each sector tested.
    std::map<std::size_t, int> viewsWithObjects;
    bool walkedTheGrid = false, testedEachSector = false;
    // The first pass keeps all 400 objects. The second deletes from the back until 12 remain, so
    // occupied sectors become few and gathering switches strategy.
    for (const std::size_t population : {scattered.size(), std::size_t{12}}) {
        while (scattered.size() > population) {
            host::tavroDeleteObject(scattered.back());
            scattered.pop_back();
        }
        for (const auto& g : grids) {
            // Changing the grid files every object again, so occupiedSectors reflects the new
            // shape.
            setWorldSectors(g.counts[0], g.counts[1], g.counts[2], g.size, g.size, g.size);
            const WorldSectors& grid = *worldSectors();
            const std::size_t cells = std::size_t{grid.countX} * grid.countY * grid.countZ;
            const std::size_t occupied = grid.occupiedSectors.size();
            (occupied <= maxSectorsTestedOneByOne && occupied * 4 < cells ? testedEachSector : walkedTheGrid) = true;
            for (const auto& v : views) {
                SCOPED_TRACE(std::to_string(population) + " objects, " + g.grid + ", " + v.view);
                call<void>("TAVRO SET CAMERA POSITION", "DFFF", camera, v.position.x, v.position.y, v.position.z);
                call<void>("TAVRO SET CAMERA ANGLE", "DFFF", camera, v.angle.x, v.angle.y, v.angle.z);
                // The render must follow the new position and angle, or gathering would use the
                // planes of the previous view.
                call<void>("TAVRO RENDER CAMERA", "D", camera);
                std::vector<Sector*> visible;
                gatherVisibleSectors(cameraAt(camera), visible);
                ASSERT_FALSE(visible.empty());
                EXPECT_EQ(visible.front(), worldSectors()->catchAll());
                const std::set<Sector*> listed(visible.begin(), visible.end());
                EXPECT_EQ(listed.size(), visible.size()) << "a sector listed twice";
                // Compares the result with the independent per-cell check, so both strategies must
                // give the same set.
                const std::set<Sector*> expected = sectorsOfCellsInView(cameraAt(camera));
                EXPECT_EQ(listed, expected);
                // Counts views in which something besides the catch-all sector is expected, so the
                // comparison is not met trivially.
                viewsWithObjects[population] += expected.size() > 1;
            }
        }
    }
    for (const auto& [population, seen] : viewsWithObjects) {
        // Each population needs at least two views that reach occupied sectors.
        EXPECT_GE(seen, 2) << "views of sectors with some of the " << population << " objects";
    }
    EXPECT_TRUE(walkedTheGrid && testedEachSector) << "both ways of gathering were tried";
    // Deleting the remaining objects and restoring the default grid leave later tests the usual
    // state.
    for (U object : scattered) host::tavroDeleteObject(object);
    setDefaultWorldSectors();
}

TEST(Frustum, ASectorIsGatheredOnlyWhileItHoldsObjects) {
    const U camera = renderedCameraAtOrigin();
    setDefaultWorldSectors();
    // The point is chosen so that its sector holds this object alone; the assertion checks this.
    const U object = restingObjectAt(1234, 321, 2345);
    Sector* const sector = objectAt(object).sector;
    ASSERT_EQ(sector->objects.size(), 1u) << "a sector no other test uses";
    const auto gathered = [&] {
        std::vector<Sector*> visible;
        gatherVisibleSectors(cameraAt(camera), visible);
        return std::count(visible.begin(), visible.end(), sector) == 1;
    };
    EXPECT_TRUE(gathered());
    // Moving the object far outside the grid sends it to the catch-all sector and empties its old
    // sector, so that sector is no longer gathered.
    setObjectPosition(object, 1e5f, 0, 0);
    // Setting the position only queues the object in the moved list; the refile moves it between
    // sectors.
    refileMovedAndGluedObjects();
    EXPECT_FALSE(gathered()) << "moved out";
    setObjectPosition(object, 1234, 321, 2345);
    refileMovedAndGluedObjects();
    EXPECT_TRUE(gathered()) << "moved back";
    // The second object goes in before the first is deleted, so the sector is never empty between
    // the two steps.
    const U second = restingObjectAt(1234, 321, 2345);
    host::tavroDeleteObject(object);
    EXPECT_TRUE(gathered()) << "one of two deleted";
    host::tavroDeleteObject(second);
    EXPECT_FALSE(gathered()) << "both deleted";
    // A new grid rebuilds the sectors, so the sector is fetched again from the new object rather
    // than reusing the old pointer.
    setWorldSectors(10, 2, 10, 500.0f, 500.0f, 500.0f);
    const U third = restingObjectAt(1234, 321, 2345);
    Sector* const refiled = objectAt(third).sector;
    std::vector<Sector*> visible;
    gatherVisibleSectors(cameraAt(camera), visible);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), refiled), 1) << "on a new grid";
    host::tavroDeleteObject(third);
    setDefaultWorldSectors();
}

TEST(Frustum, ABoxIsInsideOnlyWhenNoCornerIsBehindAPlane) {
    const Camera& camera = cameraAt(renderedCameraAtOrigin());
    const struct {
        const char* what;
        math::Float3 min, max;
        BoxPlacement placement;
    } cases[] = {
        {"well ahead", {-10, -10, 100}, {10, 10, 120}, BoxPlacement::Inside},
        {"around the camera", {-1, -1, -1}, {1, 1, 1}, BoxPlacement::Crossing},
        {"through the far plane", {-10, -10, 2900}, {10, 10, 3100}, BoxPlacement::Crossing},
        {"far behind", {-10, -10, -500}, {10, 10, -400}, BoxPlacement::Outside},
        {"beyond the far plane", {-10, -10, 3100}, {10, 10, 3200}, BoxPlacement::Outside},
        {"a NaN corner ahead", {-10, -10, 100}, {10, 10, std::nanf("")}, BoxPlacement::Inside},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh mask of all planes, so one case's result cannot affect the
        // next.
        PlaneMask planes = allFrustumPlanes;
        // A NaN coordinate never compares as lying behind a plane, so the test expects that box to
        // count as Inside.
        EXPECT_EQ(placeBox(camera, c.min, c.max, planes), c.placement) << c.what;
        // boxInFrustum returns true for both Inside and Crossing, and false only for Outside.
        EXPECT_EQ(boxInFrustum(camera, c.min, c.max), c.placement != BoxPlacement::Outside) << c.what;
    }
}

}  // namespace
}  // namespace tavro
