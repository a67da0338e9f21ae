#pragma once
// The world split into a grid of cells so that a camera only walks the objects of the
// cells it can see. Each cell is cut into thirds per axis and refers to the 27 sectors of
// a grid that is one sector larger on every side; an object is filed in the sector picked
// by its cell and the third its origin falls in, so the sectors a cell refers to hold every
// object whose origin lies within two thirds of a cell of the cell's box: objects up to that
// size are found from every cell they reach into. Everything outside the world box, and
// objects asked to stay there, are filed in the catch-all sector, which every camera walks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "math/vector.hpp"

namespace tavro {

class Camera;
class Object;

struct Sector {
    // In the order they were filed, except that an object leaving gives its place to the
    // last one (Object::placeInSector).
    std::vector<Object*> objects;
    // Indices in the bordered grid; -1 for the catch-all sector.
    std::int32_t x = -1, y = -1, z = -1;
};

struct SectorCell {
    // The bordered sector (x + a, y + b, z + c) of the cell (x, y, z) at a * 9 + b * 3 + c.
    std::array<Sector*, 27> sectors{};
};

// More bordered sectors than this is taken for a mistake rather than a world.
constexpr std::uint64_t maxBorderedSectors = std::uint64_t{1} << 24;

// Gathering tests the sectors holding objects one by one while there are at most this
// many of them, and fewer than a quarter of the cells; otherwise it walks the grid.
constexpr std::size_t maxSectorsTestedOneByOne = 64;

constexpr std::uint32_t defaultSectorCountX = 10, defaultSectorCountY = 2, defaultSectorCountZ = 10;
constexpr float defaultSectorSize = 600.0f;

class WorldSectors {
  public:
    // Counts of 0 give an axis without cells: everything ends up in the catch-all sector.
    // `command` names the caller in the fatal error of a grid too large to hold.
    WorldSectors(std::uint32_t countX, std::uint32_t countY, std::uint32_t countZ, const math::Float3& size,
                 const char* command);
    WorldSectors(const WorldSectors&) = delete;
    WorldSectors& operator=(const WorldSectors&) = delete;

    // The sector an object at `point` is filed in.
    Sector* findSector(const math::Float3& point);
    // The cell holding `point`; false outside the world box.
    bool findCell(const math::Float3& point, std::int32_t cell[3]) const;

    SectorCell& cell(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        return cells[(static_cast<std::size_t>(x) * countY + y) * countZ + z];
    }
    Sector& borderedSector(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return allSectors[borderedIndex(x, y, z)]; }
    Sector* catchAll() { return &allSectors.front(); }
    std::size_t indexOf(const Sector& sector) const { return static_cast<std::size_t>(&sector - allSectors.data()); }
    std::size_t borderedIndex(std::uint32_t x, std::uint32_t y, std::uint32_t z) const {
        return 1 + (static_cast<std::size_t>(x) * (countY + 2) + y) * (countZ + 2) + z;
    }

    std::uint32_t countX, countY, countZ;
    std::vector<SectorCell> cells;
    // The catch-all sector first, then the bordered grid with x outermost and z innermost.
    // Never resized after construction: objects and cells point into it.
    std::vector<Sector> allSectors;
    math::Float3 size, third, min, max;
    // Where the cells start and end along each axis, count + 1 values: the first is `min`,
    // each next one the one before plus the size.
    std::array<std::vector<float>, 3> cellEdges;
    // The bordered sectors that hold objects, in no order: a sparse world is gathered from
    // them rather than by walking the grid.
    std::vector<std::uint32_t> occupiedSectors;
    // Beside allSectors, index for index, so that gathering reads a word per sector instead
    // of the sectors themselves: where the sector stands in occupiedSectors (notOccupied
    // while it holds no objects, and always for the catch-all sector), and the number of
    // the gathering that last listed it.
    static constexpr std::uint32_t notOccupied = ~0u;
    std::vector<std::uint32_t> placeInOccupied;
    std::vector<std::uint32_t> sectorListedBy;
    std::uint32_t gatherings = 0;
};

// The grid of the process, or null before the engine starts and after it shuts down.
WorldSectors* worldSectors();

// At engine start: a grid of the default counts with cells of these sizes, unless one with
// exactly that shape is already there.
void createWorldSectors(float sizeX, float sizeY, float sizeZ);
// A new grid; every filed object is filed again by its stored position. A grid too large,
// or a size that is not finite and above 0, ends the program naming `command`.
void setWorldSectors(std::uint32_t countX, std::uint32_t countY, std::uint32_t countZ, const math::Float3& size,
                     const char* command);
// At shutdown: objects still filed only lose their references.
void destroyWorldSectors();

// A new object, filed by its stored position (or in the catch-all sector).
void placeInSector(Object& object);
// Works out the sector of the object's world origin and moves it there.
void updateObjectSector(Object& object);
// The object moves to the catch-all sector, or back, at its next update.
void setObjectCatchAllSector(Object& object, bool catchAll);
// Takes the object out of its sector's list (it is going away).
void removeFromSector(Object& object);
// Before a frame's cameras walk the sectors: every moved object (the list is emptied) and
// every glued object is filed where its origin now is.
void refileMovedAndGluedObjects();

// The catch-all sector, then each once, the sectors holding objects that the camera's
// frustum reaches: those of every cell whose box the frustum does not reject. The list is
// emptied and refilled, so a caller can keep it from frame to frame.
void gatherVisibleSectors(const Camera& camera, std::vector<Sector*>& list);

}  // namespace tavro
