// The sector grid: building it, finding the sector of a point, filing objects and
// gathering what a camera sees.
#include "render/world_sectors.hpp"

#include <algorithm>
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

void eraseFrom(std::vector<Object*>& list, Object* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end()) list.erase(it);
}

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

void file(Object& object, Sector* sector) {
    object.sector = sector;
    sector->objects.push_back(&object);
}

}  // namespace

WorldSectors::WorldSectors(std::uint32_t countX_, std::uint32_t countY_, std::uint32_t countZ_,
                           const math::Float3& size_, const char* command)
    : countX(countX_), countY(countY_), countZ(countZ_), size(size_) {
    allSectors.resize(1 + borderedSectorCount(countX, countY, countZ, command));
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
    file(object, targetSector(*grid, object, object.transform().position()));
}

void updateObjectSector(Object& object) {
    WorldSectors* grid = currentGrid.get();
    if (!grid) return;
    Sector* target = targetSector(*grid, object, worldOrigin(object));
    if (target != object.sector) object.pendingSector = target;
    if (object.pendingSector && object.pendingSector != object.sector) {
        if (object.sector) eraseFrom(object.sector->objects, &object);
        file(object, object.pendingSector);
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
    if (object.sector) eraseFrom(object.sector->objects, &object);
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
    for (Sector& sector : grid->allSectors) sector.gathered = false;
    float boxMinX = grid->min.x;
    for (std::uint32_t x = 0; x < grid->countX; ++x, boxMinX += grid->size.x) {
        float boxMinY = grid->min.y;
        for (std::uint32_t y = 0; y < grid->countY; ++y, boxMinY += grid->size.y) {
            float boxMinZ = grid->min.z;
            for (std::uint32_t z = 0; z < grid->countZ; ++z, boxMinZ += grid->size.z) {
                const math::Float3 boxMin{boxMinX, boxMinY, boxMinZ};
                const math::Float3 boxMax{boxMinX + grid->size.x, boxMinY + grid->size.y, boxMinZ + grid->size.z};
                if (!boxInFrustum(camera, boxMin, boxMax)) continue;
                for (Sector* sector : grid->cell(x, y, z).sectors) {
                    if (sector->gathered) continue;
                    sector->gathered = true;
                    list.push_back(sector);
                }
            }
        }
    }
}

}  // namespace tavro
