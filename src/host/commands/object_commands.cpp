// Object commands: creation, copies and deletion, limb lookup, what every mesh of the tree
// shows (textures, buffers, technique passes, texture coordinates, topology, normals),
// boxes, masks, exclusion and sort modes, and placement through the shared entity commands.
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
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

// Every limb of the object's tree, each before its children.
template <class Visit>
void forEachLimb(Object& object, Visit visit) {
    // This walks the stored flat list, not the tree itself, so a visitor must not add or remove
    // limbs while it runs, or the range loop's iterators break.
    for (Limb* limb : object.flatLimbs) visit(*limb);
}

template <class Visit>
void forEachMesh(Object& object, Visit visit) {
    // Empty mesh slots are skipped. A mesh that fills two slots, or sits under two limbs, is
    // visited once for each.
    forEachLimb(object, [&visit](Limb& limb) {
        for (const auto& slot : limb.meshSlots) {
            if (slot.mesh) visit(*slot.mesh);
        }
    });
}


// When `recursive` is set, the change goes through forEachLimbBelow; otherwise it touches only the
// meshes in this limb's own slots.
void setTopologyBelow(Limb& limb, bool recursive, std::uint32_t topology) {
    auto apply = [topology](Limb& l) {
        for (const auto& slot : l.meshSlots) {
            if (slot.mesh) slot.mesh->topology = topology;
        }
    };
    if (recursive) forEachLimbBelow(limb, apply);
    else apply(limb);
}

// The registry takes ownership of the object, and the returned handle is its new entry.
std::uint32_t registerObject(std::shared_ptr<Object> object) { return registries().objects.add(std::move(object)); }

void storeVector(std::uint32_t handle, const math::Float3& value, const char* fn) {
    // Overwrites the Float3 that the handle names; `fn` names the command in the lookup.
    math::resolveValue<math::Float3>(handle, fn) = value;
}

}  // namespace

// Each macro generates commands for the given entity or pair, and each one has a matching
// TAVRO_ENTITY_*_TABLE row in objectCommands below.
TAVRO_ENTITY_TRANSFORM_COMMANDS(Object, Object)
TAVRO_ENTITY_SCALE_COMMANDS(Object, Object)
TAVRO_ENTITY_PAIR_COMMANDS(Object, Object, Object, Object)
TAVRO_ENTITY_PAIR_COMMANDS(Object, Object, Limb, Limb)
TAVRO_ENTITY_PAIR_COMMANDS(Object, Object, Camera, Camera)
TAVRO_ENTITY_PAIR_COMMANDS(Camera, Camera, Object, Object)

Object& objectOf(std::uint32_t handle, const char* fn) { return registries().objects.resolve(handle, fn); }

// ---- creation, copies and deletion ----

std::uint32_t tavroCreateObject(std::uint32_t mesh) {
    // A mesh handle of 0 creates an object with no mesh. Any other handle must resolve, and the
    // object holds a shared reference to that mesh.
    return registerObject(Object::create(mesh ? registries().meshes.resolveShared(mesh, __func__) : nullptr));
}

// The result of instance() gets its own registry entry and handle, separate from the source
// object.
std::uint32_t tavroInstanceObject(std::uint32_t object) { return registerObject(objectOf(object, __func__).instance()); }

std::uint32_t tavroCloneObject(std::uint32_t object) {
    // Unlike instance(), clone() is given the engine's default image.
    return registerObject(objectOf(object, __func__).clone(engine().defaultImage));
}

void tavroDeleteObject(std::uint32_t object) {
    // The object may outlive its entry (something glued to it holds it); its limbs leave
    // the tree and the registry now.
    for (std::uint32_t limb : objectOf(object, __func__).detachTree()) registries().limbs.remove(limb);
    // The object has to be removed after its limbs, because objectOf above resolves it through
    // this same entry.
    registries().objects.remove(object);
}

// Returns 1 or 0 and never resolves the handle, so an unknown handle is not an error here.
std::int32_t tavroObjectExists(std::uint32_t object) { return registries().objects.contains(object) ? 1 : 0; }

// ---- limbs ----

std::uint32_t tavroGetObjectRootLimb(std::uint32_t object) {
    return registries().limbs.reRegistered(objectOf(object, __func__).rootLimb);
}

std::uint32_t tavroGetObjectLimb(std::uint32_t object, const char* name) {
    return registries().limbs.reRegistered(objectOf(object, __func__).findLimb(textOrEmpty(name)));
}

void tavroEnumerateObjectLimbs(std::uintptr_t array, std::uint32_t object) {
    // Order matters: the object is resolved first, then the address is checked, and only then is
    // the host array emptied.
    Object& o = objectOf(object, __func__);
    checkAddress(static_cast<std::int64_t>(array), __func__);
    hostEmptyArray(array);
    std::uint32_t index = 0;
    for (Limb* limb : o.flatLimbs) {
        // The insert can hand back a different array address, so every element is written through
        // the returned value.
        array = hostArrayInsertAtBottom(array);
        *hostArrayElement(array, index++) = registries().limbs.reRegistered(limb->shared_from_this());
    }
}

// ---- what the meshes show ----

void tavroSetObjectTexture(std::uint32_t object, std::uint32_t image, std::uint32_t slot) {
    Object& o = objectOf(object, __func__);
    // An image of 0 passes a null texture, which every mesh in the tree receives in that slot.
    auto texture = image ? registries().images.resolveShared(image, __func__) : nullptr;
    forEachMesh(o, [&](Mesh& mesh) { mesh.setTexture(slot, texture); });
}

void tavroSetObjectBuffer(std::uint32_t object, std::uint32_t buffer, std::uint32_t slot) {
    Object& o = objectOf(object, __func__);
    std::shared_ptr<SRBuffer> found;
    if (buffer) {
        // Called only to check the handle; the shared buffer itself comes from findBuffer. A
        // buffer of 0 gives every mesh a null buffer in the slot.
        resolveBuffer(buffer, __func__);  // an unknown handle is fatal
        found = findBuffer(buffer);
    }
    forEachMesh(o, [&](Mesh& mesh) { mesh.setBuffer(slot, found); });
}

void tavroSetObjectShaderTechnique(std::uint32_t object, std::uint32_t technique) {
    Object& o = objectOf(object, __func__);
    auto t = registries().shaderTechniques.resolveShared(technique, __func__);
    // Techniques are set on each limb rather than on each mesh.
    forEachLimb(o, [&t](Limb& limb) { limb.setTechnique(t); });
}

void tavroSetObjectShaderTechnique(std::uint32_t object, std::uint32_t technique, std::uint32_t pass) {
    Object& o = objectOf(object, __func__);
    auto t = registries().shaderTechniques.resolveShared(technique, __func__);
    // Same as above, but only the given pass of each limb receives the technique.
    forEachLimb(o, [&t, pass](Limb& limb) { limb.setTechniquePass(pass, t); });
}

void tavroSetObjectTexcoordScaling(std::uint32_t object, float u, float v) {
    // Each limb applies the u and v factors through its own scaleTexcoords.
    forEachLimb(objectOf(object, __func__), [u, v](Limb& limb) { limb.scaleTexcoords(u, v); });
}

void tavroSetObjectTopology(std::uint32_t object, std::uint32_t topology) {
    // Writes the topology straight into every non-empty mesh slot of every limb.
    forEachMesh(objectOf(object, __func__), [topology](Mesh& mesh) { mesh.topology = topology; });
}

void tavroSetObjectTopology(std::uint32_t object, std::uint32_t limb, std::int32_t recursive, std::uint32_t topology) {
    Object& o = objectOf(object, __func__);
    // A limb of 0 stands for the object's root limb. If the object has no root, nothing changes.
    if (limb == 0) {
        if (o.rootLimb) setTopologyBelow(*o.rootLimb, recursive != 0, topology);
        return;
    }
    // Any other limb is resolved through the limb registry, and `recursive` is any nonzero value.
    setTopologyBelow(registries().limbs.resolve(limb, __func__), recursive != 0, topology);
}

void tavroSetObjectTopology(std::uint32_t object, std::uint32_t limb, std::uint32_t topology) {
    // The three-argument form is always recursive.
    tavroSetObjectTopology(object, limb, 1, topology);
}

void tavroCalculateSmoothObjectNormals(std::uint32_t object) {
    Object& o = objectOf(object, __func__);
    // Goes only through the root limb, so an object without one is left unchanged.
    if (o.rootLimb) o.rootLimb->calculateSmoothNormals();
}

// ---- box, masks, exclusion, sorting ----

// With `world`, the box's two corners are moved as points by the object's world matrix
// (a rotation may leave them unordered).
void tavroGetObjectBoundingBox(std::uint32_t object, std::uint32_t min, std::uint32_t max, std::int32_t world) {
    Object& o = objectOf(object, __func__);
    math::Float3 low = o.boundingBoxMin, high = o.boundingBoxMax;
    if (world) {
        // For example, a world matrix that translates by (5, 0, 0) turns the corner (-1, -1, -1)
        // into (4, -1, -1).
        const math::Float4x4& m = o.transform().getWorldMatrix();
        low = math::transformCoord(low, m);
        high = math::transformCoord(high, m);
    }
    storeVector(min, low, __func__);
    storeVector(max, high, __func__);
}

void tavroSetObjectBoundingBox(std::uint32_t object, float minX, float minY, float minZ, float maxX, float maxY,
                               float maxZ) {
    Object& o = objectOf(object, __func__);
    o.boundingBoxMin = {minX, minY, minZ};
    o.boundingBoxMax = {maxX, maxY, maxZ};
    // The radius is rebuilt from the new corners so that it never describes the old box.
    o.boundingRadius = boxRadius(o.boundingBoxMin, o.boundingBoxMax);
}

void tavroSetObjectCameraMask(std::uint32_t object, std::uint32_t mask) { objectOf(object, __func__).cameraMask = mask; }
std::uint32_t tavroGetObjectCameraMask(std::uint32_t object) { return objectOf(object, __func__).cameraMask; }

void tavroSetExcludeObject(std::uint32_t object, std::int32_t exclude) {
    // Stored as 0 or 1, so any nonzero input reads back as 1; for example, 5 is stored as 1.
    objectOf(object, __func__).excluded = exclude != 0 ? 1 : 0;
}
std::int32_t tavroIsObjectExcluded(std::uint32_t object) { return objectOf(object, __func__).excluded; }

void tavroSetObjectSortMode(std::uint32_t object, std::uint32_t mode) {
    // A mode above maxSortMode is stored as maxSortMode, and smaller modes pass through unchanged.
    // The same value is written to every limb.
    const std::uint32_t clamped = mode > maxSortMode ? maxSortMode : mode;
    forEachLimb(objectOf(object, __func__), [clamped](Limb& limb) { limb.sortMode = clamped; });
}

std::span<const CommandEntry> objectCommands() {
    using U = std::uint32_t;
    using I = std::int32_t;
    // A name ending in "[" returns a value, and the first letter of its signature is that value's
    // type. Overloads share a name and differ only in their signature string.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO CREATE OBJECT[", "DD", tavroCreateObject),
        TAVRO_COMMAND("TAVRO INSTANCE OBJECT[", "DD", tavroInstanceObject),
        TAVRO_COMMAND("TAVRO CLONE OBJECT[", "DD", tavroCloneObject),
        TAVRO_COMMAND("TAVRO DELETE OBJECT", "D", tavroDeleteObject),
        TAVRO_COMMAND("TAVRO OBJECT EXISTS[", "DD", tavroObjectExists),
        TAVRO_COMMAND("TAVRO GET OBJECT ROOT LIMB[", "DD", tavroGetObjectRootLimb),
        TAVRO_COMMAND("TAVRO GET OBJECT LIMB[", "DDS", tavroGetObjectLimb),
        TAVRO_COMMAND("TAVRO ENUMERATE OBJECT LIMBS", "H*D", tavroEnumerateObjectLimbs),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET OBJECT TEXTURE", "DDD", tavroSetObjectTexture, (2, 3), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET OBJECT BUFFER", "DDD", tavroSetObjectBuffer, (2, 3), 0u),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET OBJECT SHADER TECHNIQUE", "DD", tavroSetObjectShaderTechnique, void(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET OBJECT SHADER TECHNIQUE", "DDD", tavroSetObjectShaderTechnique,
                               void(U, U, U)),
        TAVRO_COMMAND("TAVRO SET OBJECT TEXCOORD SCALING", "DFF", tavroSetObjectTexcoordScaling),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET OBJECT TOPOLOGY", "DD", tavroSetObjectTopology, void(U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET OBJECT TOPOLOGY", "DDD", tavroSetObjectTopology, void(U, U, U)),
        TAVRO_COMMAND_OVERLOAD("TAVRO SET OBJECT TOPOLOGY", "DDDD", tavroSetObjectTopology, void(U, U, I, U)),
        TAVRO_COMMAND("TAVRO CALCULATE SMOOTH OBJECT NORMALS", "D", tavroCalculateSmoothObjectNormals),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET OBJECT BOUNDING BOX", "DDDD", tavroGetObjectBoundingBox, (3, 4), 0),
        TAVRO_COMMAND("TAVRO SET OBJECT BOUNDING BOX", "DFFFFFF", tavroSetObjectBoundingBox),
        TAVRO_COMMAND("TAVRO SET OBJECT CAMERA MASK", "DD", tavroSetObjectCameraMask),
        TAVRO_COMMAND("TAVRO GET OBJECT CAMERA MASK[", "DD", tavroGetObjectCameraMask),
        TAVRO_COMMAND("TAVRO SET EXCLUDE OBJECT", "DD", tavroSetExcludeObject),
        TAVRO_COMMAND("TAVRO IS OBJECT EXCLUDED[", "DD", tavroIsObjectExcluded),
        TAVRO_COMMAND("TAVRO SET OBJECT SORT MODE", "DD", tavroSetObjectSortMode),
        TAVRO_ENTITY_TRANSFORM_TABLE(Object, OBJECT, RIGHT),
        TAVRO_ENTITY_SCALE_TABLE(Object, OBJECT),
        TAVRO_ENTITY_PAIR_TABLE(Object, OBJECT, Object, OBJECT),
        TAVRO_ENTITY_PAIR_TABLE(Object, OBJECT, Limb, LIMB),
        TAVRO_ENTITY_PAIR_TABLE(Object, OBJECT, Camera, CAMERA),
        TAVRO_ENTITY_PAIR_TABLE(Camera, CAMERA, Object, OBJECT));
    return entries;
}

}  // namespace tavro::host
