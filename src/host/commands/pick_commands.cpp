// Picking and ray intersection: PICK OBJECT through the main camera, INTERSECT OBJECT with
// the host's ray, and the getters of the last results.
#include <string>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "core/registries.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/object_commands.hpp"
#include "host/values.hpp"
#include "render/camera.hpp"
#include "render/picking.hpp"
#include "scene/mesh.hpp"

namespace tavro::host {
namespace {

// The noHit value never reaches the host; a miss reads there as a distance of 0.
float distanceForHost(float distance) { return distance == noHit ? 0.0f : distance; }

std::string vectorText(const math::Float3& v) {
    std::string text;
    for (int axis = 0; axis < 3; ++axis) {
        // Builds text of the form "(a, b, c)", with each axis written by numberText.
        text += axis == 0 ? "(" : ", ";
        text += core::numberText(v[axis]);
    }
    return text += ")";
}

// A ray that is not finite, or has no direction, would read as a plain miss.
void checkRay(const math::Float3& origin, const math::Float3& direction, const char* fn, const char* source) {
    // A usable ray returns early. Anything else is reported as fatal with code 1, and the message
    // names the command and gives both vectors.
    if (usableRay(origin, direction)) return;
    reportFatalError(findCommandName(fn) + ": " + source + " from " + vectorText(origin) + " along " +
                         vectorText(direction) + " is no ray; its values must be finite and its direction not zero.",
                     1);
}

}  // namespace

std::uint32_t tavroPickObject(std::uint32_t object, std::int32_t x, std::int32_t y) {
    Object& o = objectOf(object, __func__);
    const EngineState& e = engineState();
    const Camera* main = engineCameras().mainCamera.get();
    // With no main camera, or a screen that is zero in either dimension, no ray is built and the
    // result is 0, whose bit pattern is 0.0f.
    if (!main || e.screenWidth == 0 || e.screenHeight == 0) return 0;
    math::Float3 origin, direction;
    pickRay(*main, x, y, e.screenWidth, e.screenHeight, origin, direction);
    // The ray is checked here, but pickObject below gets the camera and pixel rather than this
    // ray.
    checkRay(origin, direction, __func__, "the main camera's ray through the pixel");
    return floatResult(pickObject(o, *main, x, y, e.screenWidth, e.screenHeight));
}

std::uint32_t tavroIntersectObject(std::uint32_t object, float originX, float originY, float originZ, float directionX,
                           float directionY, float directionZ) {
    Object& o = objectOf(object, __func__);
    checkRay({originX, originY, originZ}, {directionX, directionY, directionZ}, __func__, "the ray");
    const float distance = intersectObject(o, {originX, originY, originZ}, {directionX, directionY, directionZ});
    // Stored as well as returned, so a later GET PICK DISTANCE gives the same value, including 0
    // for a miss.
    pickResults().distance = distanceForHost(distance);
    return floatResult(distanceForHost(distance));
}

// These getters read whatever the last pick or intersection left in the shared results.
std::uint32_t tavroGetPickVectorX() { return floatResult(pickResults().point.x); }
std::uint32_t tavroGetPickVectorY() { return floatResult(pickResults().point.y); }
std::uint32_t tavroGetPickVectorZ() { return floatResult(pickResults().point.z); }
std::uint32_t tavroGetPickDistance() { return floatResult(pickResults().distance); }

std::uint32_t tavroGetIntersectedMesh() {
    // The results hold only a weak reference, so if that mesh has since been released the result
    // is 0.
    std::shared_ptr<Mesh> mesh = pickResults().mesh.lock();
    return mesh ? core::registries().meshes.reRegistered(std::move(mesh)) : 0;
}

std::uint32_t tavroGetIntersectedVertex(std::uint32_t index) {
    // Only indices 0 to 2 exist; any other index returns 0xFFFFFFFF.
    return index < 3 ? pickResults().vertices[index] : 0xFFFFFFFF;
}

std::span<const CommandEntry> pickCommands() {
    // Every getter here is declared "F" or "D" with no parameters except the vertex index, and the
    // float results cross as bit patterns from floatResult.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND("TAVRO PICK OBJECT[", "FDDD", tavroPickObject),
        TAVRO_COMMAND("TAVRO INTERSECT OBJECT[", "FDFFFFFF", tavroIntersectObject),
        TAVRO_COMMAND("TAVRO GET PICK VECTOR X[", "F", tavroGetPickVectorX),
        TAVRO_COMMAND("TAVRO GET PICK VECTOR Y[", "F", tavroGetPickVectorY),
        TAVRO_COMMAND("TAVRO GET PICK VECTOR Z[", "F", tavroGetPickVectorZ),
        TAVRO_COMMAND("TAVRO GET PICK DISTANCE[", "F", tavroGetPickDistance),
        TAVRO_COMMAND("TAVRO GET INTERSECTED MESH[", "D", tavroGetIntersectedMesh),
        TAVRO_COMMAND("TAVRO GET INTERSECTED VERTEX[", "DD", tavroGetIntersectedVertex));
    return entries;
}

}  // namespace tavro::host
