// The sector grid: which cell and sector a point falls in, how new, moved, glued and
// deleted objects are filed, the catch-all sector and a new grid taking every object along.
#include <limits>

#include "sector_test_support.hpp"

namespace tavro {
namespace {

using namespace testing;

// Ensures the engine is running and resets the grid to the default shape, since earlier tests may
// have changed it.
void startWithDefaultGrid() {
    ensureEngine();
    setDefaultWorldSectors();
}

TEST(WorldSectors, TheEngineStartsWithTheDefaultGridAroundTheOrigin) {
    ensureEngine();
    const WorldSectors& grid = *worldSectors();
    EXPECT_EQ(grid.countX, 10u);
    EXPECT_EQ(grid.countY, 2u);
    EXPECT_EQ(grid.countZ, 10u);
    // Each axis has two more sectors than cells, and the catch-all sector comes first: 1 + 12 * 4
    // * 12.
    EXPECT_EQ(grid.allSectors.size(), 1u + 12 * 4 * 12);
    EXPECT_EQ(grid.min.x, -3000.0f);
    EXPECT_EQ(grid.max.y, 600.0f);
    // The third is one third of a cell: 600 / 3 = 200.
    EXPECT_EQ(grid.third.z, 200.0f);
    EXPECT_EQ(grid.allSectors.front().x, -1) << "the catch-all sector comes first";
    const Sector& second = grid.allSectors[1];
    const Sector& third = grid.allSectors[2];
    EXPECT_EQ((SectorIndices{second.x, second.y, second.z}), (SectorIndices{0, 0, 0}));
    EXPECT_EQ((SectorIndices{third.x, third.y, third.z}), (SectorIndices{0, 0, 1})) << "z innermost";
    const Sector& last = grid.allSectors.back();
    EXPECT_EQ((SectorIndices{last.x, last.y, last.z}), (SectorIndices{11, 3, 11}));

    WorldSectors& writable = *worldSectors();
    // Cell (x, y, z) refers to the 27 sectors from (x, y, z) to (x + 2, y + 2, z + 2), with z
    // innermost. For example, reference 13 of cell (4, 1, 7) is sector (5, 2, 8).
    for (const SectorIndices cell : {SectorIndices{0, 0, 0}, SectorIndices{4, 1, 7}, SectorIndices{9, 1, 9}}) {
        const auto& refs = writable.cell(cell.x, cell.y, cell.z).sectors;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                for (int c = 0; c < 3; ++c) {
                    const Sector& s = *refs[a * 9 + b * 3 + c];
                    EXPECT_EQ((SectorIndices{s.x, s.y, s.z}), (SectorIndices{cell.x + a, cell.y + b, cell.z + c}))
                        << "reference " << a * 9 + b * 3 + c << " of cell " << cell.x << ", " << cell.y << ", " << cell.z;
                }
            }
        }
    }
}

// The cell is floor((p - min) / 600). The sector is the cell plus the third of the cell the point
// lies in. For (599, -1, -599): x is in cell 5 at offset 599, which is third 2, giving sector 7; y
// is in cell 0 at offset 599, giving sector 2; z is in cell 4 at offset 1, giving sector 4. Points
// on either face of the world box fall outside, at -1.
TEST(WorldSectors, PointsFallInTheCellAndObjectsInTheSectorOfTheirThird) {
    startWithDefaultGrid();
    const struct {
        float x, y, z;
        SectorIndices cell, sector;
    } cases[] = {
        {0, 0, 0, {5, 1, 5}, {5, 1, 5}},
        {300, 300, 300, {5, 1, 5}, {6, 2, 6}},
        {599, -1, -599, {5, 0, 4}, {7, 2, 4}},
        {-2999, 0, 2999, {0, 1, 9}, {0, 1, 11}},
        {3000, 0, 0, {-1, -1, -1}, {-1, -1, -1}},
        {-3000, 0, 0, {-1, -1, -1}, {-1, -1, -1}},
        {0, 600, 0, {-1, -1, -1}, {-1, -1, -1}},
        {0, 0, 5000, {-1, -1, -1}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ", " << c.z << ")");
        EXPECT_EQ(worldSector(c.x, c.y, c.z), c.cell);
        const U object = restingObjectAt(c.x, c.y, c.z);
        EXPECT_EQ(objectSector(object), c.sector);
        // Each point, including those outside the grid, is filed exactly once.
        EXPECT_EQ(timesFiled(objectAt(object)), 1u);
    }
}

TEST(WorldSectors, ASmallGridUsesOnlyThePairOfCellsAroundTheOrigin) {
    startWithDefaultGrid();
    setWorldSectors(3, 3, 3, 100.0f, 100.0f, 100.0f);
    const WorldSectors& grid = *worldSectors();
    // With three cells of 100, the world box spans only -100 to 100, so only cells 0 and 1 are
    // ever used.
    EXPECT_EQ(grid.min.x, -100.0f);
    EXPECT_EQ(grid.max.x, 100.0f);
    for (float x = -99.5f; x < 100.0f; x += 0.5f) {
        const std::int32_t cell = worldSector(x, 0, 0).x;
        EXPECT_TRUE(cell == 0 || cell == 1) << x << " gives " << cell;
    }
    EXPECT_EQ(worldSector(99.9f, 0, 0).x, 1);
    EXPECT_EQ(worldSector(100, 0, 0).x, -1);
    EXPECT_EQ(objectSector(restingObjectAt(100, 0, 0)).x, -1);
    // x = 99 is in cell 1 at offset 99; with a third of 33.3 that is third 2, giving sector 3. y =
    // 0 and z = 0 give cell 1 at offset 0, which is sector 1.
    EXPECT_EQ(objectSector(restingObjectAt(99, 0, 0)), (SectorIndices{3, 1, 1}));

    // Sizes whose world box overflows floats still give every point one cell and every
    // object one sector. (Sizes that are not finite are refused: refused_values_death_test.)
    const float huge = std::numeric_limits<float>::max();
    // The world box overflows floats, yet the origin must still land in a cell of index 0 to 3.
    setWorldSectors(4, 4, 4, huge, huge, huge);
    const SectorIndices origin = worldSector(0, 0, 0);
    for (const std::int32_t index : {origin.x, origin.y, origin.z}) EXPECT_TRUE(index >= 0 && index < 4) << index;
    EXPECT_EQ(timesFiled(objectAt(restingObjectAt(0, 0, 0))), 1u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(worldSector(nan, 0, 0).x, -1);
    EXPECT_EQ(objectSector(restingObjectAt(nan, 0, 0)).x, -1);

    // A count of zero on one axis gives no cells, so every point and object ends up outside the
    // grid.
    setWorldSectors(0, 4, 4, 100.0f, 100.0f, 100.0f);
    EXPECT_EQ(worldSector(0, 0, 0).x, -1) << "an axis without cells leaves everything outside";
    EXPECT_EQ(objectSector(restingObjectAt(0, 0, 0)).x, -1);
    setDefaultWorldSectors();
}

TEST(WorldSectors, EveryWayOfMakingAnObjectFilesItWhereItStands) {
    startWithDefaultGrid();
    const U original = restingObjectAt(300, 300, 300);
    const struct {
        const char* what;
        U (*make)(U original);
    } cases[] = {
        {"a new object", [](U) { return host::tavroCreateObject(makeQuad()); }},
        {"a primitive", [](U) { return call<U>("TAVRO CREATE OBJECT CUBE[", "DF", 1.0f); }},
        {"an instance", [](U o) { return host::tavroInstanceObject(o); }},
        {"a clone", [](U o) { return host::tavroCloneObject(o); }},
    };
    // The new object and the primitive are placed at the origin, while the instance and the clone
    // stand at the original's position, (300, 300, 300).
    const SectorIndices expected[] = {{5, 1, 5}, {5, 1, 5}, {6, 2, 6}, {6, 2, 6}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const U made = cases[i].make(original);
        EXPECT_EQ(objectSector(made), expected[i]) << cases[i].what;
        EXPECT_EQ(timesFiled(objectAt(made)), 1u) << cases[i].what;
        // Filing happens at creation, so no change of sector is left pending.
        EXPECT_EQ(objectAt(made).pendingSector, nullptr) << cases[i].what;
    }
    call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", original, 1u);
    EXPECT_EQ(objectSector(host::tavroInstanceObject(original)).x, -1) << "a copy of a catch-all object starts there";
}

TEST(WorldSectors, MovedObjectsAreRefiledOnlyWhenTheirSectorChanges) {
    startWithDefaultGrid();
    const U first = restingObjectAt(10, 10, 10), second = restingObjectAt(20, 20, 20);
    Object& a = objectAt(first);
    Sector* sector = a.sector;
    ASSERT_EQ(sector, objectAt(second).sector);
    // Records the object's place in its sector's list to check that a move within the sector
    // leaves it there.
    const auto aAt = std::find(sector->objects.begin(), sector->objects.end(), &a) - sector->objects.begin();

    setObjectPosition(first, 30, 30, 30);
    // Setting the position puts the object in the moved list; the refile empties that list and
    // clears the flag.
    ASSERT_TRUE(a.inMovedObjects);
    refileMovedAndGluedObjects();
    EXPECT_FALSE(a.inMovedObjects);
    EXPECT_TRUE(objectLists().movedObjects.empty());
    EXPECT_EQ(a.sector, sector);
    EXPECT_EQ(sector->objects[aAt], &a) << "a move within the sector leaves the list as it was";

    // (300, 300, 300) belongs to sector (6, 2, 6), but the object stays in its old sector until
    // the refile.
    setObjectPosition(first, 300, 300, 300);
    EXPECT_EQ(objectSector(first), (SectorIndices{5, 1, 5})) << "filed again only by the refile";
    refileMovedAndGluedObjects();
    EXPECT_EQ(objectSector(first), (SectorIndices{6, 2, 6}));
    EXPECT_EQ(timesFiled(a), 1u);
    EXPECT_EQ(std::count(sector->objects.begin(), sector->objects.end(), &a), 0);
    // A refiled object is appended to the end of its new sector's list.
    EXPECT_EQ(a.sector->objects.back(), &a);
}

TEST(WorldSectors, GluedObjectsAreRefiledWheneverTheirParentsMove) {
    startWithDefaultGrid();
    const U parent = restingObjectAt(0, 0, 0), child = restingObjectAt(0, 0, 0);
    call<void>("TAVRO GLUE OBJECT TO OBJECT", "DD", child, parent);
    refileMovedAndGluedObjects();
    ASSERT_EQ(objectSector(child), (SectorIndices{5, 1, 5}));
    // For a parent at x = -500: cell (2500 / 600) = 4 at offset 100, which is third 0, giving
    // sector 4. At x = 5000 the point is outside the grid.
    for (const auto& [x, sectorX] : {std::pair{300.0f, 6}, std::pair{-500.0f, 4}, std::pair{5000.0f, -1}}) {
        setObjectPosition(parent, x, 0, 0);
        // Only the parent is in the moved list; the refile takes the glued child along with it.
        EXPECT_FALSE(objectAt(child).inMovedObjects) << "only the glue brings it along";
        refileMovedAndGluedObjects();
        EXPECT_EQ(objectSector(child).x, sectorX) << x;
    }
    // A new grid files by stored positions, whatever the glue does to the world origin.
    setObjectPosition(parent, 300, 0, 0);
    refileMovedAndGluedObjects();
    ASSERT_EQ(objectSector(child).x, 6);
    setDefaultWorldSectors();
    // The child's own stored position is the origin, so on the new grid it files at sector 5, not
    // with its parent at 6.
    EXPECT_EQ(objectSector(child).x, 5);
    EXPECT_EQ(objectSector(parent).x, 6);
    call<void>("TAVRO UNGLUE OBJECT", "D", child);
}

TEST(WorldSectors, ANewGridFilesEveryObjectAgainInTheOrderOfTheOldSectors) {
    startWithDefaultGrid();
    const U near = restingObjectAt(10, 10, 10), far = restingObjectAt(300, 300, 300);
    const U stray = restingObjectAt(9000, 0, 0), kept = restingObjectAt(20, 20, 20);
    call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", kept, 1u);
    setObjectPosition(kept, 30, 30, 30);
    refileMovedAndGluedObjects();
    ASSERT_EQ(objectSector(kept).x, -1);

    // On this grid all four objects land in the catch-all sector, which shows the order in which
    // they are taken across.
    setWorldSectors(1, 1, 1, 100.0f, 100.0f, 100.0f);
    Sector* catchAll = worldSectors()->catchAll();
    for (U object : {near, far, stray, kept}) EXPECT_EQ(objectAt(object).sector, catchAll);
    const auto& list = catchAll->objects;
    const auto at = [&list](U object) { return std::find(list.begin(), list.end(), &objectAt(object)) - list.begin(); };
    EXPECT_LT(at(stray), at(kept)) << "the old catch-all sector's objects come first, in their order";
    EXPECT_LT(at(kept), at(near));
    EXPECT_LT(at(near), at(far)) << "then the bordered sectors, x outermost";

    setDefaultWorldSectors();
    EXPECT_EQ(objectSector(near), (SectorIndices{5, 1, 5}));
    EXPECT_EQ(objectSector(far), (SectorIndices{6, 2, 6}));
    EXPECT_EQ(objectSector(stray).x, -1);
    // The catch-all flag set on kept survives a change of grid, so kept stays outside the bordered
    // sectors.
    EXPECT_EQ(objectSector(kept).x, -1) << "the flag stays";
    for (U object : {near, far, stray, kept}) {
        EXPECT_EQ(timesFiled(objectAt(object)), 1u);
        EXPECT_EQ(objectAt(object).pendingSector, nullptr);
    }
}

TEST(WorldSectors, TheCatchAllFlagTakesEffectAtTheNextRefileAfterAMove) {
    startWithDefaultGrid();
    const U object = restingObjectAt(10, 0, 0);
    Object& o = objectAt(object);
    call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", object, 1u);
    // Setting the flag only records the target sector in pendingSector.
    EXPECT_EQ(o.pendingSector, worldSectors()->catchAll());
    refileMovedAndGluedObjects();
    // An object that does not move is not refiled, so the pending change waits.
    EXPECT_EQ(objectSector(object), (SectorIndices{5, 1, 5})) << "a resting object is not refiled";

    // The move puts the object in the moved list, and the refile applies the pending catch-all
    // sector and clears it.
    setObjectPosition(object, 20, 0, 0);
    refileMovedAndGluedObjects();
    EXPECT_EQ(objectSector(object).x, -1);
    EXPECT_EQ(o.pendingSector, nullptr);
    EXPECT_EQ(timesFiled(o), 1u);

    call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", object, 1u);
    EXPECT_EQ(o.pendingSector, nullptr) << "the same flag changes nothing";
    call<void>("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", object, 0u);
    // Clearing the flag points pendingSector at the bordered sector that (10, 0, 0) belongs to,
    // but the object stays in the catch-all sector until its next move and refile.
    EXPECT_EQ(o.pendingSector, &worldSectors()->borderedSector(5, 1, 5));
    EXPECT_EQ(objectSector(object).x, -1);
    setObjectPosition(object, 30, 0, 0);
    refileMovedAndGluedObjects();
    EXPECT_EQ(objectSector(object), (SectorIndices{5, 1, 5}));
}

TEST(WorldSectors, DeletedObjectsLeaveTheirSectors) {
    startWithDefaultGrid();
    const U gone = restingObjectAt(40, 40, 40), staying = restingObjectAt(50, 50, 50);
    Sector* sector = objectAt(gone).sector;
    ASSERT_EQ(sector, objectAt(staying).sector);
    // The object is queued as moved before deletion, so the refile below must not touch it.
    setObjectPosition(gone, 60, 60, 60);  // queued in the moved list as well
    host::tavroDeleteObject(gone);
    EXPECT_EQ(std::count(sector->objects.begin(), sector->objects.end(), &objectAt(staying)), 1);
    refileMovedAndGluedObjects();

    const U camera = host::tavroCreateCamera();
    // The camera renders at its starting pose before gathering, because gathering reads the stored
    // planes.
    call<void>("TAVRO RENDER CAMERA", "D", camera);
    std::vector<Sector*> visible;
    gatherVisibleSectors(core::registries().cameras.resolve(camera, "test"), visible);
    std::size_t seen = 0;
    for (Sector* s : visible) {
        for (Object* object : s->objects) {
            // No object filed in a visible sector may be one that has been deleted.
            EXPECT_TRUE(core::registries().objects.contains(object->handle())) << "a filed object that was deleted";
            ++seen;
        }
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace tavro
