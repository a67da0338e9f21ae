// Limb commands: adding and removing limbs, what a limb's meshes show, its box, masks,
// exclusion, sort mode and name, its children and meshes, and placement through the
// shared entity commands.
#include <cfloat>
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/entity_registries.hpp"
#include "host/commands/entity_transform_commands.hpp"
#include "host/commands/object_commands.hpp"
#include "host/host_bridge.hpp"
#include "host/values.hpp"
#include "image/image.hpp"
#include "math/math_handles.hpp"
#include "render/camera.hpp"
#include "scene/limb.hpp"
#include "scene/mesh.hpp"
#include "scene/object.hpp"

namespace tavro::host {
namespace {


// axis 0, 1 or 2 picks X, Y or Z. With world set, the value comes from row 3 of the world matrix,
// so Y reads worldMatrix(3, 1); otherwise it is the stored local position. floatResult packs the
// float into the uint32_t result.
std::uint32_t limbPosition(std::uint32_t limb, int axis, std::int32_t world, const char* fn) {
    Limb& l = limbOf(limb, fn);
    return floatResult(world ? l.worldMatrix(3, axis) : l.transform().position()[axis]);
}

// Writes a whole Float3 into the math value behind handle, with fn naming the command if the
// handle is bad.
void storeVector(std::uint32_t handle, const math::Float3& value, const char* fn) {
    math::resolveValue<math::Float3>(handle, fn) = value;
}

}  // namespace

// Each *_COMMANDS line here has a matching *_TABLE line in limbCommands. Pair commands go both
// ways only for camera, with Limb-Camera and Camera-Limb.
TAVRO_ENTITY_TRANSFORM_COMMANDS(Limb, Limb)
TAVRO_ENTITY_SCALE_COMMANDS(Limb, Limb)
TAVRO_ENTITY_PAIR_COMMANDS(Limb, Limb, Object, Object)
TAVRO_ENTITY_PAIR_COMMANDS(Limb, Limb, Limb, Limb)
TAVRO_ENTITY_PAIR_COMMANDS(Limb, Limb, Camera, Camera)
TAVRO_ENTITY_PAIR_COMMANDS(Camera, Camera, Limb, Limb)

Limb& limbOf(std::uint32_t handle, const char* fn) { return registries().limbs.resolve(handle, fn); }

// 0 for the parent is the root limb.
std::uint32_t tavroAddLimb(std::uint32_t object, std::uint32_t parent, std::uint32_t mesh, std::uint32_t technique,
                           const char* name) {
    // The object is resolved first, then the parent, mesh and technique, and that order decides
    // which bad handle is reported.
    Object& o = objectOf(object, __func__);
    // A zero parent skips the registry lookup entirely.
    auto parentLimb = parent ? registries().limbs.resolveShared(parent, __func__) : nullptr;
    // Mesh and technique have no zero case here and always go through resolveShared.
    auto m = registries().meshes.resolveShared(mesh, __func__);
    auto t = registries().shaderTechniques.resolveShared(technique, __func__);
    // The object builds the limb, and the registry hands out its handle. A name the program omits
    // becomes "Unnamed Limb" through the table.
    return registries().limbs.add(o.addLimb(parentLimb, std::move(m), std::move(t), textOrEmpty(name)));
}

void tavroRemoveLimb(std::uint32_t object, std::uint32_t limb) {
    Object& o = objectOf(object, __func__);
    Limb& l = limbOf(limb, __func__);
    // The ownership check comes before any removal, so a limb of another object is never detached
    // from this one.
    if (!o.owns(&l)) {
        reportFatalError(findCommandName(__func__) + ": the limb does not belong to the object.", objectErrorExitCode);
    }
    // Every handle that removeLimb hands back is dropped from the limb registry.
    for (std::uint32_t removed : o.removeLimb(l)) registries().limbs.remove(removed);
}

std::int32_t tavroLimbExists(std::uint32_t limb) { return registries().limbs.contains(limb) ? 1 : 0; }

// ---- what this limb's meshes show ----

void tavroSetLimbTexture(std::uint32_t limb, std::uint32_t image, std::uint32_t slot) {
    Limb& l = limbOf(limb, __func__);
    // A zero image becomes a null texture, which is then given to each mesh of this limb.
    auto texture = image ? registries().images.resolveShared(image, __func__) : nullptr;
    // Only this limb's own mesh slots are changed, not its children. Empty slots are skipped.
    for (const auto& s : l.meshSlots) {
        if (s.mesh) s.mesh->setTexture(slot, texture);
    }
}

void tavroSetLimbBuffer(std::uint32_t limb, std::uint32_t buffer, std::uint32_t slot) {
    Limb& l = limbOf(limb, __func__);
    std::shared_ptr<SRBuffer> found;
    // A zero buffer skips both lookups and leaves found empty, so the slot is given a null buffer.
    if (buffer) {
        // The result is discarded; this call is made only for its check.
        resolveBuffer(buffer, __func__);  // an unknown handle is fatal
        found = findBuffer(buffer);
    }
    for (const auto& s : l.meshSlots) {
        if (s.mesh) s.mesh->setBuffer(slot, found);
    }
}

void tavroSetLimbShaderTechnique(std::uint32_t limb, std::uint32_t technique) {
    Limb& l = limbOf(limb, __func__);
    // Without a pass, the technique goes to the limb through setTechnique.
    l.setTechnique(registries().shaderTechniques.resolveShared(technique, __func__));
}

void tavroSetLimbShaderTechnique(std::uint32_t limb, std::uint32_t technique, std::uint32_t pass) {
    Limb& l = limbOf(limb, __func__);
    // With a pass, the technique is set for that pass alone through setTechniquePass.
    l.setTechniquePass(pass, registries().shaderTechniques.resolveShared(technique, __func__));
}

// Scaling compounds: each call multiplies what the vertices hold.
void tavroSetLimbTexcoordScaling(std::uint32_t limb, float u, float v, std::int32_t thisLimbOnly) {
    Limb& l = limbOf(limb, __func__);
    // Scaling by 2 twice leaves texcoords at four times their start. The default of 0 from the
    // table scales every limb that forEachLimbBelow visits from here.
    if (thisLimbOnly) l.scaleTexcoords(u, v);
    else forEachLimbBelow(l, [u, v](Limb& each) { each.scaleTexcoords(u, v); });
}

void tavroCalculateSmoothLimbNormals(std::uint32_t limb) { limbOf(limb, __func__).calculateSmoothNormals(); }

// ---- box, masks, exclusion, sorting, name ----

// The meshes' box in mesh space; with `world`, its two corners moved as points by the
// limb's transform.
void tavroGetLimbBoundingBox(std::uint32_t limb, std::uint32_t min, std::uint32_t max, std::int32_t world) {
    Limb& l = limbOf(limb, __func__);
    math::Float3 low, high;
    // The meshes' box comes back through low and high.
    l.meshBox(low, high);
    if (world) {
        // The box uses the transform's getWorldMatrix, while limbPosition reads the limb's
        // worldMatrix.
        const math::Float4x4& m = l.transform().getWorldMatrix();
        low = math::transformCoord(low, m);
        high = math::transformCoord(high, m);
    }
    // Both corners are worked out before either handle is written.
    storeVector(min, low, __func__);
    storeVector(max, high, __func__);
}

void tavroSetExcludeLimb(std::uint32_t limb, std::int32_t exclude) { limbOf(limb, __func__).excluded = exclude != 0; }
// The bool is returned as an int, so the result is 1 or 0.
std::int32_t tavroIsLimbExcluded(std::uint32_t limb) { return limbOf(limb, __func__).excluded; }
void tavroSetLimbCameraMask(std::uint32_t limb, std::uint32_t mask) { limbOf(limb, __func__).cameraMask = mask; }
std::uint32_t tavroGetLimbCameraMask(std::uint32_t limb) { return limbOf(limb, __func__).cameraMask; }
void tavroSetLimbSortMode(std::uint32_t limb, std::uint32_t mode) {
    // A mode above maxSortMode is stored as maxSortMode rather than rejected.
    limbOf(limb, __func__).sortMode = mode > maxSortMode ? maxSortMode : mode;
}

std::uintptr_t tavroGetLimbName(std::uintptr_t previous, std::uint32_t limb) {
    return returnString(previous, limbOf(limb, __func__).name);
}
// The object's lookup by name keeps the name the limb was added with.
void tavroSetLimbName(std::uint32_t limb, const char* name) { limbOf(limb, __func__).rename(textOrEmpty(name)); }

// ---- children and meshes ----

std::uint32_t tavroGetLimbChildCount(std::uint32_t limb) {
    return static_cast<std::uint32_t>(limbOf(limb, __func__).children.size());
}
std::uint32_t tavroGetLimbChild(std::uint32_t limb, std::uint32_t index) {
    Limb& l = limbOf(limb, __func__);
    // An index past the end returns 0 instead of failing: with two children, index 2 gives 0. A
    // child inside the range is turned back into a handle through reRegistered.
    return index < l.children.size() ? registries().limbs.reRegistered(l.children[index]) : 0;
}
std::uint32_t tavroGetLimbMeshCount(std::uint32_t limb) {
    return static_cast<std::uint32_t>(limbOf(limb, __func__).meshSlots.size());
}
std::uint32_t tavroGetLimbMesh(std::uint32_t limb, std::uint32_t index) {
    Limb& l = limbOf(limb, __func__);
    // Same rule as for children. Note that the slot's mesh goes to reRegistered even if that slot
    // is empty.
    return index < l.meshSlots.size() ? registries().meshes.reRegistered(l.meshSlots[index].mesh) : 0;
}

// ---- position: stored, or where the last traversal put the limb ----

std::uint32_t tavroGetLimbPositionXOf(std::uint32_t limb, std::int32_t world) { return limbPosition(limb, 0, world, __func__); }
// Y is axis 1, as X is 0 and Z is 2.
std::uint32_t tavroGetLimbPositionYOf(std::uint32_t limb, std::int32_t world) { return limbPosition(limb, 1, world, __func__); }
std::uint32_t tavroGetLimbPositionZOf(std::uint32_t limb, std::int32_t world) { return limbPosition(limb, 2, world, __func__); }

std::span<const CommandEntry> limbCommands() {
    using U = std::uint32_t;
    // The position getters are declared "F" although their C++ type is uint32_t, because the value
    // is produced by floatResult.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO ADD LIMB[", "DDDDDS", tavroAddLimb, (4, 5), "Unnamed Limb"),
        TAVRO_COMMAND("TAVRO REMOVE LIMB", "DD", tavroRemoveLimb),
        TAVRO_COMMAND("TAVRO LIMB EXISTS[", "DD", tavroLimbExists),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET LIMB TEXTURE", "DDD", tavroSetLimbTexture, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET LIMB BUFFER", "DDD", tavroSetLimbBuffer, (2, 3), 0u),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET LIMB SHADER TECHNIQUE", "DD", tavroSetLimbShaderTechnique, void(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET LIMB SHADER TECHNIQUE", "DDD", tavroSetLimbShaderTechnique, void(U, U, U)),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET LIMB TEXCOORD SCALING", "DFFD", tavroSetLimbTexcoordScaling, (3, 4), 0),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET LIMB BOUNDING BOX", "DDDD", tavroGetLimbBoundingBox, (3, 4), 0),
        TAVRO_COMMAND("TAVRO SET EXCLUDE LIMB", "DD", tavroSetExcludeLimb),
        TAVRO_COMMAND("TAVRO IS LIMB EXCLUDED[", "DD", tavroIsLimbExcluded),
        TAVRO_COMMAND("TAVRO SET LIMB CAMERA MASK", "DD", tavroSetLimbCameraMask),
        TAVRO_COMMAND("TAVRO GET LIMB CAMERA MASK[", "DD", tavroGetLimbCameraMask),
        TAVRO_COMMAND("TAVRO SET LIMB SORT MODE", "DD", tavroSetLimbSortMode),
        TAVRO_COMMAND("TAVRO GET LIMB NAME[", "SD", tavroGetLimbName),
        TAVRO_COMMAND("TAVRO SET LIMB NAME", "DS", tavroSetLimbName),
        TAVRO_COMMAND("TAVRO GET LIMB CHILD COUNT[", "DD", tavroGetLimbChildCount),
        TAVRO_COMMAND("TAVRO GET LIMB CHILD[", "DDD", tavroGetLimbChild),
        TAVRO_COMMAND("TAVRO GET LIMB MESH COUNT[", "DD", tavroGetLimbMeshCount),
        TAVRO_COMMAND("TAVRO GET LIMB MESH[", "DDD", tavroGetLimbMesh),
        TAVRO_COMMAND("TAVRO CALCULATE SMOOTH LIMB NORMALS", "D", tavroCalculateSmoothLimbNormals),
        TAVRO_ENTITY_TRANSFORM_TABLE(Limb, LIMB, RIGHT),
        TAVRO_COMMAND("TAVRO GET LIMB POSITION X[", "FDD", tavroGetLimbPositionXOf),
        TAVRO_COMMAND("TAVRO GET LIMB POSITION Y[", "FDD", tavroGetLimbPositionYOf),
        TAVRO_COMMAND("TAVRO GET LIMB POSITION Z[", "FDD", tavroGetLimbPositionZOf),
        TAVRO_ENTITY_SCALE_TABLE(Limb, LIMB),
        TAVRO_ENTITY_PAIR_TABLE(Limb, LIMB, Object, OBJECT),
        TAVRO_ENTITY_PAIR_TABLE(Limb, LIMB, Limb, LIMB),
        TAVRO_ENTITY_PAIR_TABLE(Limb, LIMB, Camera, CAMERA),
        TAVRO_ENTITY_PAIR_TABLE(Camera, CAMERA, Limb, LIMB));
    // The span refers to the static built on the first call.
    return entries;
}

}  // namespace tavro::host
