// The sector grid: building it, finding the sector of a point, filing objects and
// gathering what a camera sees.
#include "render/world_sectors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/fatal_error.hpp"
#include "core/prefetch.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

// Never destroyed at exit: objects may be released after static destruction has begun.
std::unique_ptr<WorldSectors>& currentGrid = *new std::unique_ptr<WorldSectors>();


std::uint64_t borderedSectorCount(std::uint32_t countX, std::uint32_t countY, std::uint32_t countZ,
                                  const char* command) {
    // Checked factor by factor, so that no product can overflow.
    std::uint64_t total = 1;
    for (std::uint32_t count : {countX, countY, countZ}) {
        total *= std::uint64_t{count} + 2;
        if (total > maxBorderedSectors) {
            core::reportFatalError(std::string(command) + ": a grid of " + std::to_string(countX) + " x " +
                                       std::to_string(countY) + " x " + std::to_string(countZ) +
                                       " cells is too large; the world can have at most " +
                                       std::to_string(maxBorderedSectors) + " sectors.",
                                   1);
        }
    }
    return total;
}

// The origin of the object in world space.
math::Float3 worldOrigin(Object& object) {
    const math::Float4x4& world = object.transform().getWorldMatrix();
    const float w = world.m[3][3];
    return {world.m[3][0] / w, world.m[3][1] / w, world.m[3][2] / w};
}

Sector* targetSector(WorldSectors& grid, Object& object, const math::Float3& point) {
    return object.catchAllSector ? grid.catchAll() : grid.findSector(point);
}

void file(WorldSectors& grid, Object& object, Sector* sector) {
    object.sector = sector;
    object.placeInSector = static_cast<std::uint32_t>(sector->objects.size());
    sector->objects.push_back(&object);
    const std::size_t index = grid.indexOf(*sector);
    if (sector->objects.size() > 1 || sector == grid.catchAll()) return;
    grid.placeInOccupied[index] = static_cast<std::uint32_t>(grid.occupiedSectors.size());
    grid.occupiedSectors.push_back(static_cast<std::uint32_t>(index));
}

void unfile(WorldSectors& grid, Object& object) {
    Sector& sector = *object.sector;
    // The last of the list takes the object's place: leaving costs the same in a crowded
    // sector, where a whole glued chain may move out at once.
    std::vector<Object*>& list = sector.objects;
    Object* lastFiled = list.back();
    list[object.placeInSector] = lastFiled;
    lastFiled->placeInSector = object.placeInSector;
    list.pop_back();
    object.placeInSector = Object::notListed;
    object.sector = nullptr;
    const std::size_t index = grid.indexOf(sector);
    if (!sector.objects.empty() || grid.placeInOccupied[index] == WorldSectors::notOccupied) return;
    // The last of the list takes the emptied sector's place.
    const std::uint32_t place = grid.placeInOccupied[index], last = grid.occupiedSectors.back();
    grid.occupiedSectors[place] = last;
    grid.placeInOccupied[last] = place;
    grid.placeInOccupied[index] = WorldSectors::notOccupied;
    grid.occupiedSectors.pop_back();
}

// Lists the sector at `index` unless it is empty or already listed.
void listSector(WorldSectors& grid, std::size_t index, std::vector<Sector*>& list) {
    if (grid.placeInOccupied[index] == WorldSectors::notOccupied || grid.sectorListedBy[index] == grid.gatherings) {
        return;
    }
    grid.sectorListedBy[index] = grid.gatherings;
    list.push_back(&grid.allSectors[index]);
}

// Cells from `first` up to, not including, `end` on each axis.
struct CellBlock {
    std::uint32_t first[3], end[3];
};

// The box of the cells of the block, from the cell edges: the boxes of a block and of the
// cells in it come from the same values, so a test that settles the block's box holds for
// each cell's.
void blockBox(const WorldSectors& grid, const CellBlock& block, math::Float3& boxMin, math::Float3& boxMax) {
    for (int axis = 0; axis < 3; ++axis) {
        const float low = grid.cellEdges[axis][block.first[axis]], high = grid.cellEdges[axis][block.end[axis]];
        boxMin[axis] = std::min(low, high);
        boxMax[axis] = std::max(low, high);
    }
}

bool cellInFrustum(const WorldSectors& grid, const Camera& camera, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                   PlaneMask planes) {
    math::Float3 boxMin, boxMax;
    blockBox(grid, {{x, y, z}, {x + 1, y + 1, z + 1}}, boxMin, boxMax);
    return boxInFrustum(camera, boxMin, boxMax, planes);
}

// Of a group of at most 2 x 2 x 2 cells, the bordered sectors from the group's first cell
// up to three past it on each axis, at bit x * 16 + y * 4 + z: those the cell at (x, y, z)
// in the group refers to.
constexpr auto groupSectorsReferredBy = [] {
    std::array<std::array<std::array<std::uint64_t, 2>, 2>, 2> masks{};
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) {
            for (int z = 0; z < 2; ++z) {
                for (int a = 0; a < 3; ++a) {
                    for (int b = 0; b < 3; ++b) {
                        for (int c = 0; c < 3; ++c) masks[x][y][z] |= std::uint64_t{1} << ((x + a) * 16 + (y + b) * 4 + z + c);
                    }
                }
            }
        }
    }
    return masks;
}();

// The sectors the cells of the block refer to, those not yet listed.
void listSectorsOf(WorldSectors& grid, const CellBlock& block, std::vector<Sector*>& list) {
    // A cell refers to the bordered sectors from its own index to two past it on each axis.
    for (std::uint32_t x = block.first[0]; x <= block.end[0] + 1; ++x) {
        for (std::uint32_t y = block.first[1]; y <= block.end[1] + 1; ++y) {
            const std::size_t row = grid.borderedIndex(x, y, block.first[2]);
            for (std::uint32_t z = 0; z <= block.end[2] + 1 - block.first[2]; ++z) listSector(grid, row + z, list);
        }
    }
}

// Halves the block until each part is wholly inside or outside the frustum, or two cells
// a side, so that a camera seeing part of a large grid tests few boxes: a part the frustum
// rejects holds only cells it rejects, and one wholly inside only cells it keeps (blockBox).
// `planes`: those the block's cells may have corners behind.
void gatherCells(WorldSectors& grid, const Camera& camera, const CellBlock& block, PlaneMask planes,
                 std::vector<Sector*>& list) {
    math::Float3 boxMin, boxMax;
    blockBox(grid, block, boxMin, boxMax);
    const BoxPlacement placement = placeBox(camera, boxMin, boxMax, planes);
    if (placement == BoxPlacement::Outside) return;
    int widest = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (block.end[axis] - block.first[axis] > block.end[widest] - block.first[widest]) widest = axis;
    }
    if (placement == BoxPlacement::Inside) {
        listSectorsOf(grid, block, list);
        return;
    }
    // At most two cells a side left: each is tested for the planes still in question, as
    // halving them further would test more boxes than there are cells, and the sectors the
    // cells in view refer to, which overlap, are listed once from the group's 4 x 4 x 4.
    if (block.end[widest] - block.first[widest] <= 2) {
        std::uint64_t referred = 0;
        for (std::uint32_t x = block.first[0]; x < block.end[0]; ++x) {
            for (std::uint32_t y = block.first[1]; y < block.end[1]; ++y) {
                for (std::uint32_t z = block.first[2]; z < block.end[2]; ++z) {
                    if (cellInFrustum(grid, camera, x, y, z, planes)) {
                        referred |= groupSectorsReferredBy[x - block.first[0]][y - block.first[1]][z - block.first[2]];
                    }
                }
            }
        }
        for (; referred; referred &= referred - 1) {
            const int bit = __builtin_ctzll(referred);
            listSector(grid,
                       grid.borderedIndex(block.first[0] + std::uint32_t(bit >> 4),
                                          block.first[1] + std::uint32_t((bit >> 2) & 3),
                                          block.first[2] + std::uint32_t(bit & 3)),
                       list);
        }
        return;
    }
    const std::uint32_t middle = block.first[widest] + (block.end[widest] - block.first[widest]) / 2;
    CellBlock lower = block, upper = block;
    lower.end[widest] = middle;
    upper.first[widest] = middle;
    gatherCells(grid, camera, lower, planes, list);
    gatherCells(grid, camera, upper, planes, list);
}

// Each sector holding objects, listed when a cell referring to it is in view: the cells
// from two before it to itself on each axis. Their joint box is tested first.
void gatherOccupied(WorldSectors& grid, const Camera& camera, std::vector<Sector*>& list) {
    const std::uint32_t counts[3] = {grid.countX, grid.countY, grid.countZ};
    for (const std::uint32_t index : grid.occupiedSectors) {
        Sector& sector = grid.allSectors[index];
        const std::int32_t at[3] = {sector.x, sector.y, sector.z};
        CellBlock referring;
        for (int axis = 0; axis < 3; ++axis) {
            referring.first[axis] = static_cast<std::uint32_t>(std::max(at[axis] - 2, 0));
            referring.end[axis] = std::min(static_cast<std::uint32_t>(at[axis]), counts[axis] - 1) + 1;
        }
        math::Float3 boxMin, boxMax;
        blockBox(grid, referring, boxMin, boxMax);
        PlaneMask planes = allFrustumPlanes;
        const BoxPlacement placement = placeBox(camera, boxMin, boxMax, planes);
        bool seen = placement == BoxPlacement::Inside;
        for (std::uint32_t x = referring.first[0]; placement == BoxPlacement::Crossing && !seen && x < referring.end[0]; ++x) {
            for (std::uint32_t y = referring.first[1]; !seen && y < referring.end[1]; ++y) {
                for (std::uint32_t z = referring.first[2]; !seen && z < referring.end[2]; ++z) {
                    seen = cellInFrustum(grid, camera, x, y, z, planes);
                }
            }
        }
        if (seen) list.push_back(&sector);
    }
}

}  // namespace

WorldSectors::WorldSectors(std::uint32_t countX_, std::uint32_t countY_, std::uint32_t countZ_,
                           const math::Float3& size_, const char* command)
    : countX(countX_), countY(countY_), countZ(countZ_), size(size_) {
    allSectors.resize(1 + borderedSectorCount(countX, countY, countZ, command));
    placeInOccupied.resize(allSectors.size(), notOccupied);
    sectorListedBy.resize(allSectors.size());
    for (std::uint32_t x = 0; x < countX + 2; ++x) {
        for (std::uint32_t y = 0; y < countY + 2; ++y) {
            for (std::uint32_t z = 0; z < countZ + 2; ++z) {
                Sector& sector = borderedSector(x, y, z);
                sector.x = static_cast<std::int32_t>(x);
                sector.y = static_cast<std::int32_t>(y);
                sector.z = static_cast<std::int32_t>(z);
            }
        }
    }
    cells.resize(static_cast<std::size_t>(countX) * countY * countZ);
    for (std::uint32_t x = 0; x < countX; ++x) {
        for (std::uint32_t y = 0; y < countY; ++y) {
            for (std::uint32_t z = 0; z < countZ; ++z) {
                SectorCell& c = cell(x, y, z);
                for (std::uint32_t a = 0; a < 3; ++a) {
                    for (std::uint32_t b = 0; b < 3; ++b) {
                        for (std::uint32_t d = 0; d < 3; ++d) c.sectors[a * 9 + b * 3 + d] = &borderedSector(x + a, y + b, z + d);
                    }
                }
            }
        }
    }
    const std::uint32_t counts[3] = {countX, countY, countZ};
    for (int axis = 0; axis < 3; ++axis) {
        third[axis] = size[axis] / 3.0f;
        const float half = static_cast<float>(counts[axis] / 2);
        min[axis] = -size[axis] * half;
        max[axis] = size[axis] * half;
        cellEdges[axis].resize(std::size_t{counts[axis]} + 1);
        cellEdges[axis][0] = min[axis];
        for (std::uint32_t i = 0; i < counts[axis]; ++i) cellEdges[axis][i + 1] = cellEdges[axis][i] + size[axis];
    }
}

bool WorldSectors::findCell(const math::Float3& point, std::int32_t out[3]) const {
    const std::uint32_t counts[3] = {countX, countY, countZ};
    for (int axis = 0; axis < 3; ++axis) {
        // Written so that a NaN coordinate is outside too.
        if (!(point[axis] > min[axis] && point[axis] < max[axis])) return false;
        // Compared as floats before any conversion: sizes that overflow give NaN here.
        const float cellIndex = std::trunc((point[axis] - min[axis]) / size[axis]);
        const float lastCell = static_cast<float>(counts[axis] - 1);
        out[axis] = cellIndex >= lastCell ? static_cast<std::int32_t>(counts[axis] - 1)
                    : cellIndex > 0.0f   ? static_cast<std::int32_t>(cellIndex)
                                         : 0;
    }
    return true;
}

Sector* WorldSectors::findSector(const math::Float3& point) {
    std::int32_t index[3];
    if (!findCell(point, index)) return catchAll();
    std::int32_t part[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float cellStart = static_cast<float>(index[axis]) * size[axis] + min[axis];
        const float t = (point[axis] - cellStart) / third[axis];
        // Rounding can put a point at the very end of a cell into a fourth third.
        part[axis] = t >= 2.0f ? 2 : t >= 1.0f ? 1 : 0;
    }
    return cell(index[0], index[1], index[2]).sectors[part[0] * 9 + part[1] * 3 + part[2]];
}

WorldSectors* worldSectors() { return currentGrid.get(); }

void createWorldSectors(float sizeX, float sizeY, float sizeZ) {
    const WorldSectors* grid = currentGrid.get();
    if (grid && grid->countX == defaultSectorCountX && grid->countY == defaultSectorCountY &&
        grid->countZ == defaultSectorCountZ && grid->size.x == sizeX && grid->size.y == sizeY &&
        grid->size.z == sizeZ) {
        return;
    }
    setWorldSectors(defaultSectorCountX, defaultSectorCountY, defaultSectorCountZ, {sizeX, sizeY, sizeZ},
                    "TAVRO INIT");
}

void setWorldSectors(std::uint32_t countX, std::uint32_t countY, std::uint32_t countZ, const math::Float3& size,
                     const char* command) {
    // Checked before anything is taken apart, so a refused grid leaves the old one whole.
    borderedSectorCount(countX, countY, countZ, command);
    // A cell of no size, a negative one or one that is not finite would leave every object in
    // the catch-all sector without a word: only a mistake gives one.
    for (int axis = 0; axis < 3; ++axis) {
        if (size[axis] > 0.0f && std::isfinite(size[axis])) continue;
        core::reportFatalError(std::string(command) + ": sectors of " + core::numberText(size.x) + " x " +
                                   core::numberText(size.y) + " x " + core::numberText(size.z) +
                                   " cannot be; each size must be finite and above 0.",
                               1);
    }
    std::vector<Object*> filed;
    if (currentGrid) {
        for (Sector& sector : currentGrid->allSectors) filed.insert(filed.end(), sector.objects.begin(), sector.objects.end());
        for (Object* object : filed) {
            object->sector = nullptr;
            object->pendingSector = nullptr;
        }
        currentGrid.reset();
    }
    currentGrid = std::make_unique<WorldSectors>(countX, countY, countZ, size, command);
    setObjectFiling({&placeInSector, &removeFromSector});
    for (Object* object : filed) placeInSector(*object);
}

void destroyWorldSectors() {
    if (!currentGrid) return;
    for (Sector& sector : currentGrid->allSectors) {
        for (Object* object : sector.objects) {
            object->sector = nullptr;
            object->pendingSector = nullptr;
        }
    }
    currentGrid.reset();
}

void placeInSector(Object& object) {
    WorldSectors* grid = currentGrid.get();
    if (!grid) return;
    file(*grid, object, targetSector(*grid, object, object.transform().position()));
}

void updateObjectSector(Object& object) {
    WorldSectors* grid = currentGrid.get();
    if (!grid) return;
    Sector* target = targetSector(*grid, object, worldOrigin(object));
    if (target != object.sector) object.pendingSector = target;
    if (object.pendingSector && object.pendingSector != object.sector) {
        if (object.sector) unfile(*grid, object);
        file(*grid, object, object.pendingSector);
    }
    object.pendingSector = nullptr;
}

void setObjectCatchAllSector(Object& object, bool catchAll) {
    if (object.catchAllSector == catchAll) return;
    object.catchAllSector = catchAll;
    WorldSectors* grid = currentGrid.get();
    if (!grid) return;
    Sector* target = targetSector(*grid, object, worldOrigin(object));
    if (target != object.sector) object.pendingSector = target;
}

void removeFromSector(Object& object) {
    // A filed object's sector is always of the current grid: a new grid or shutdown takes
    // every object out of the old one first.
    if (object.sector && currentGrid) unfile(*currentGrid, object);
    object.sector = nullptr;
    object.pendingSector = nullptr;
}

void refileMovedAndGluedObjects() {
    ObjectLists& lists = objectLists();
    // The list is taken before it is walked, so that an object changed while it is walked
    // waits for the next pass.
    static auto& taken = *new std::vector<Object*>();
    taken.swap(lists.movedObjects);
    const std::size_t count = taken.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The moved objects lie wherever they were allocated: the next ones are asked for
        // while this one is filed, so their misses overlap.
        if (i + 4 < count) core::prefetchWhole(*taken[i + 4]);
        Object* object = taken[i];
        object->inMovedObjects = false;
        object->placeInMoved = Object::notListed;
        updateObjectSector(*object);
    }
    taken.clear();
    for (std::size_t i = 0; i < lists.gluedObjects.size(); ++i) updateObjectSector(*lists.gluedObjects[i]);
}

void gatherVisibleSectors(const Camera& camera, std::vector<Sector*>& list) {
    list.clear();
    WorldSectors* grid = currentGrid.get();
    if (!grid) return;
    list.push_back(grid->catchAll());
    if (grid->countX == 0 || grid->countY == 0 || grid->countZ == 0) return;
    const std::size_t cells = std::size_t{grid->countX} * grid->countY * grid->countZ;
    // Few sectors with objects are quicker tested one by one than the grid walked, which
    // costs a microsecond or two however sparse it is; either way lists the same sectors.
    const std::size_t occupied = grid->occupiedSectors.size();
    if (occupied <= maxSectorsTestedOneByOne && occupied * 4 < cells) {
        gatherOccupied(*grid, camera, list);
        return;
    }
    if (++grid->gatherings == 0) {
        // Numbered afresh once the count has gone round, so no old number matches.
        std::fill(grid->sectorListedBy.begin(), grid->sectorListedBy.end(), 0);
        grid->gatherings = 1;
    }
    gatherCells(*grid, camera, {{0, 0, 0}, {grid->countX, grid->countY, grid->countZ}}, allFrustumPlanes, list);
}

}  // namespace tavro
