#pragma once
// Objects placed through the host's commands and views of the sector grid they are filed in.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "objects/object_test_support.hpp"
#include "render/world_sectors.hpp"

namespace tavro::testing {

struct SectorIndices {
    std::int32_t x, y, z;
    bool operator==(const SectorIndices&) const = default;
};

inline SectorIndices objectSector(U object) {
    return {call<std::int32_t>("TAVRO GET OBJECT SECTOR X[", "LD", object),
            call<std::int32_t>("TAVRO GET OBJECT SECTOR Y[", "LD", object),
            call<std::int32_t>("TAVRO GET OBJECT SECTOR Z[", "LD", object)};
}

inline SectorIndices worldSector(float x, float y, float z) {
    return {call<std::int32_t>("TAVRO GET WORLD SECTOR X[", "LFFF", x, y, z),
            call<std::int32_t>("TAVRO GET WORLD SECTOR Y[", "LFFF", x, y, z),
            call<std::int32_t>("TAVRO GET WORLD SECTOR Z[", "LFFF", x, y, z)};
}

inline void setWorldSectors(U countX, U countY, U countZ, float sizeX, float sizeY, float sizeZ) {
    call<void>("TAVRO SET WORLD SECTORS", "DDDFFF", countX, countY, countZ, sizeX, sizeY, sizeZ);
}
inline void setDefaultWorldSectors() { setWorldSectors(10, 2, 10, 600.0f, 600.0f, 600.0f); }

// The new position reaches the moved list when the matrix is rebuilt, as a frame's
// traversal of the object would.
inline void setObjectPosition(U object, float x, float y, float z) {
    call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, x, y, z);
    objectAt(object).transform().getWorldMatrix();
}

// A new object at the point, with the moved list taken by a refile, as after a frame.
inline U restingObjectAt(float x, float y, float z) {
    ensureEngine();
    const U object = host::tavroCreateObject(makeQuad());
    setObjectPosition(object, x, y, z);
    refileMovedAndGluedObjects();
    return object;
}

inline std::size_t timesFiled(const Object& object) {
    std::size_t count = 0;
    for (const Sector& sector : worldSectors()->allSectors) {
        count += static_cast<std::size_t>(std::count(sector.objects.begin(), sector.objects.end(), &object));
    }
    return count;
}

}  // namespace tavro::testing
