// World sector commands: the grid's shape, where points and objects are filed, objects
// kept in the catch-all sector, and culling a box against a camera's last view volume.
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/object_commands.hpp"
#include "render/camera.hpp"
#include "render/frustum.hpp"
#include "render/world_sectors.hpp"
#include "scene/object.hpp"

namespace tavro::host {
namespace {

// Resolves a camera handle through the camera registry, passing the command name for its error
// report.
Camera& cameraOf(std::uint32_t handle, const char* fn) { return core::registries().cameras.resolve(handle, fn); }

// Gives -1 both when no grid has been set and when `findCell` rejects the point. Otherwise it
// gives the cell component for the axis: 0 for x, 1 for y, 2 for z.
std::int32_t worldCellIndex(float x, float y, float z, int axis) {
    std::int32_t cell[3];
    const WorldSectors* grid = worldSectors();
    if (!grid || !grid->findCell({x, y, z}, cell)) return -1;
    return cell[axis];
}

// An object with no sector gives -1. The axis picks `x`, `y` or `z` of the sector in the same 0,
// 1, 2 order as the world cell getters.
std::int32_t objectSectorIndex(std::uint32_t object, int axis, const char* fn) {
    const Sector* sector = objectOf(object, fn).sector;
    if (!sector) return -1;
    const std::int32_t indices[3] = {sector->x, sector->y, sector->z};
    return indices[axis];
}

}  // namespace

void tavroSetWorldSectors(std::uint32_t countX, std::uint32_t countY, std::uint32_t countZ, float sizeX, float sizeY,
                          float sizeZ) {
    // The grid is set up by `setWorldSectors`, with the command's name as the label for its
    // checks.
    setWorldSectors(countX, countY, countZ, {sizeX, sizeY, sizeZ}, "TAVRO SET WORLD SECTORS");
}

// The three getters differ only in the axis index passed on.
std::int32_t tavroGetWorldSectorX(float x, float y, float z) { return worldCellIndex(x, y, z, 0); }
std::int32_t tavroGetWorldSectorY(float x, float y, float z) { return worldCellIndex(x, y, z, 1); }
std::int32_t tavroGetWorldSectorZ(float x, float y, float z) { return worldCellIndex(x, y, z, 2); }

// An unknown object handle fails in `objectOf`, not here.
std::int32_t tavroGetObjectSectorX(std::uint32_t object) { return objectSectorIndex(object, 0, __func__); }
std::int32_t tavroGetObjectSectorY(std::uint32_t object) { return objectSectorIndex(object, 1, __func__); }
std::int32_t tavroGetObjectSectorZ(std::uint32_t object) { return objectSectorIndex(object, 2, __func__); }

void tavroSetObjectToCatchAllSector(std::uint32_t object, std::int32_t catchAll) {
    // Any nonzero value, for example -1 or 2, puts the object into the catch-all sector; 0 takes
    // it out.
    setObjectCatchAllSector(objectOf(object, __func__), catchAll != 0);
}

// 1 when the box is wholly outside the volume the camera saw at its last render.
std::uint32_t tavroFrustumCullBB(std::uint32_t camera, float minX, float minY, float minZ, float maxX, float maxY,
                                 float maxZ) {
    // The result is inverted: a box that `boxInFrustum` reports inside gives 0, and one it reports
    // outside gives 1.
    return boxInFrustum(cameraOf(camera, __func__), {minX, minY, minZ}, {maxX, maxY, maxZ}) ? 0u : 1u;
}

// The getters are registered with a leading L in their type strings, matching the signed -1 result
// they can return.
std::span<const CommandEntry> sectorCommands() {
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO SET WORLD SECTORS", "DDDFFF", tavroSetWorldSectors),
        TAVRO_COMMAND("TAVRO GET WORLD SECTOR X[", "LFFF", tavroGetWorldSectorX),
        TAVRO_COMMAND("TAVRO GET WORLD SECTOR Y[", "LFFF", tavroGetWorldSectorY),
        TAVRO_COMMAND("TAVRO GET WORLD SECTOR Z[", "LFFF", tavroGetWorldSectorZ),
        TAVRO_COMMAND("TAVRO GET OBJECT SECTOR X[", "LD", tavroGetObjectSectorX),
        TAVRO_COMMAND("TAVRO GET OBJECT SECTOR Y[", "LD", tavroGetObjectSectorY),
        TAVRO_COMMAND("TAVRO GET OBJECT SECTOR Z[", "LD", tavroGetObjectSectorZ),
        TAVRO_COMMAND("TAVRO SET OBJECT TO CATCH ALL SECTOR", "DD", tavroSetObjectToCatchAllSector),
        TAVRO_COMMAND("TAVRO FRUSTUM CULL BB[", "DDFFFFFF", tavroFrustumCullBB));
    // The span refers to the static vector, which outlives the call.
    return entries;
}

}  // namespace tavro::host
