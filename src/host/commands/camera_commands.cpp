// Camera commands: creation, projection, viewport, backdrops, rendering, and placement
// through the shared entity commands.
#include <bit>

#include "platform/gfx/format.hpp"
#include "engine/engine.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/command_defaults.hpp"
#include "host/commands/buffer_commands.hpp"
#include "host/commands/camera_commands.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/entity_registries.hpp"
#include "host/commands/entity_transform_commands.hpp"
#include "core/registries.hpp"
#include "render/camera.hpp"
#include "image/image.hpp"
#include "render/camera_pass.hpp"

namespace tavro::host {

namespace {

// Looks up a camera by handle in the camera registry and returns a reference, so the commands
// below use the result without a null test; the calling command's name goes along as fn.
Camera& camera(std::uint32_t handle, const char* fn) { return registries().cameras.resolve(handle, fn); }


// Registers a newly built camera and returns the handle the host program uses for it from then on.
std::uint32_t addCamera(std::shared_ptr<Camera> c) { return registries().cameras.add(std::move(c)); }

// Reads one viewport field as a float result: which is 0 for the left edge, 1 for the top, 2 for
// the width and 3 for the height, the order of the values array below.
std::uint32_t viewportValue(const Camera* c, int which) {
    // With no camera, as when the engine has no main camera, the result is 0.0 rather than an
    // error.
    if (!c) return floatResult(0);
    const float values[] = {c->viewport.topLeftX, c->viewport.topLeftY, c->viewport.width, c->viewport.height};
    return floatResult(values[which]);
}

// In the handle form the camera is resolved first, so the pointer passed on is never null.
std::uint32_t viewportValue(std::uint32_t handle, int which, const char* fn) { return viewportValue(&camera(handle, fn), which); }
// This form serves the commands without a handle and reads the engine's main camera, which may be
// absent.
std::uint32_t mainViewportValue(int which) { return viewportValue(engineCameras().mainCamera.get(), which); }

}  // namespace

// These create the shared entity transform and pair command sets for cameras; the matching _TABLE
// macros near the end of cameraCommands take the same Camera names.
TAVRO_ENTITY_TRANSFORM_COMMANDS(Camera, Camera)
TAVRO_ENTITY_PAIR_COMMANDS(Camera, Camera, Camera, Camera)

std::uint32_t tavroGetCameraForwardVectorX(std::uint32_t h) {
    // The third argument picks the component of the forward direction: 0 for X, 1 for Y and 2 for
    // Z in these three commands.
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 0, __func__);
}
std::uint32_t tavroGetCameraForwardVectorY(std::uint32_t h) {
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 1, __func__);
}
std::uint32_t tavroGetCameraForwardVectorZ(std::uint32_t h) {
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 2, __func__);
}

// ---- creation and lookup ----

std::uint32_t tavroCreateCamera(float nearRange, float farRange, float fov, float aspect) {
    // All three checks run before anything is built, so a camera is registered only after its near
    // and far range, field of view and aspect have passed.
    checkCameraRange(nearRange, farRange, __func__);
    checkCameraFov(fov, __func__);
    checkCameraAspect(aspect, __func__);
    const Engine& e = engine();
    // The perspective camera also takes the engine's screen width and height as they are at
    // creation; this command reads them only once.
    return addCamera(Camera::createPerspective(fov, aspect, nearRange, farRange, e.screenWidth, e.screenHeight));
}

std::uint32_t tavroCreateOrthoCamera(float left, float right, float bottom, float top, float nearRange, float farRange) {
    // The orthographic box is checked as a whole and then passed on in the same left, right,
    // bottom, top, near, far order; no screen size is used.
    checkOrthographicBox(left, right, bottom, top, nearRange, farRange, __func__);
    return addCamera(Camera::createOrthographic(left, right, bottom, top, nearRange, farRange));
}

// Returns 0 when the engine has no main camera.
std::uint32_t tavroGetMainCamera() { return engineCameras().mainCamera ? engineCameras().mainCamera->handle() : 0; }

void tavroDeleteCamera(std::uint32_t handle) {
    // A request to delete the main camera is ignored without a report, so this command cannot
    // remove it; every other handle goes to the registry's delete.
    if (engineCameras().mainCamera && handle == engineCameras().mainCamera->handle()) return;  // the main camera stays
    core::deleteEntry(registries().cameras, handle, __func__);
}

// Answers 1 or 0 without resolving, so an unknown handle is not an error here, unlike the commands
// that resolve a camera.
std::int32_t tavroCameraExists(std::uint32_t handle) { return registries().cameras.contains(handle) ? 1 : 0; }

std::uint32_t tavroGetCameraById(std::uint32_t id) {
    // The id is separate from the registry handle; an id not in the table gives 0.
    Camera* c = cameraIds::inTable(id);
    return c ? c->handle() : 0;
}

// Returns the camera's id, which tavroGetCameraById maps back to this camera's handle.
std::uint32_t tavroGetCameraId(std::uint32_t handle) { return camera(handle, __func__).id; }

// ---- projection and view ----

void tavroSetCameraFOV(std::uint32_t handle, float fov) {
    // The camera is looked up before the value is checked, and setFov runs only after both; the
    // aspect and range setters below keep the same order.
    Camera& c = camera(handle, __func__);
    checkCameraFov(fov, __func__);
    c.setFov(fov);
}
// Float getters return through floatResult, matching the F return letter of their table entries.
std::uint32_t tavroGetCameraFOV(std::uint32_t handle) { return floatResult(camera(handle, __func__).fov); }
void tavroSetCameraAspect(std::uint32_t handle, float aspect) {
    Camera& c = camera(handle, __func__);
    checkCameraAspect(aspect, __func__);
    c.setAspect(aspect);
}
std::uint32_t tavroGetCameraAspect(std::uint32_t handle) { return floatResult(camera(handle, __func__).aspect); }
void tavroSetCameraRange(std::uint32_t handle, float nearRange, float farRange) {
    Camera& c = camera(handle, __func__);
    checkCameraRange(nearRange, farRange, __func__);
    c.setRange(nearRange, farRange);
}
std::uint32_t tavroGetCameraNearRange(std::uint32_t handle) { return floatResult(camera(handle, __func__).nearRange); }
std::uint32_t tavroGetCameraFarRange(std::uint32_t handle) { return floatResult(camera(handle, __func__).farRange); }

// The matrix argument is a math handle that resolveValue turns into a Float4x4 before
// setProjection receives it.
void tavroSetProjectionMatrix(std::uint32_t handle, std::uint32_t matrix) {
    Camera& c = camera(handle, __func__);
    c.setProjection(math::resolveValue<math::Float4x4>(matrix, __func__));
}
// result is the handle of a matrix to store into; its table default is 0, and storeOptionalResult
// decides what is returned in that case.
std::uint32_t tavroGetProjectionMatrix(std::uint32_t handle, std::uint32_t result) {
    return math::storeOptionalResult(camera(handle, __func__).projection, result, __func__);
}
void tavroSetViewMatrix(std::uint32_t handle, std::uint32_t matrix) {
    Camera& c = camera(handle, __func__);
    c.setView(math::resolveValue<math::Float4x4>(matrix, __func__));
}
std::uint32_t tavroGetViewMatrix(std::uint32_t handle, std::uint32_t result) {
    return math::storeOptionalResult(camera(handle, __func__).view, result, __func__);
}

// ---- viewport, overlays and backdrops ----

void tavroSetCameraViewport(std::uint32_t handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                            std::uint32_t height) {
    // The unsigned pixel values are stored as floats and the last two viewport fields are set to 0
    // and 1; for example (10, 20, 640, 480) reads back as 10.0, 20.0, 640.0 and 480.0.
    camera(handle, __func__).viewport = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                         static_cast<float>(height), 0, 1};
}
// These four take a camera handle; the four below of the same names take none and read the main
// camera, and the table lists both forms under each command name.
std::uint32_t tavroGetCameraViewportX(std::uint32_t h) { return viewportValue(h, 0, __func__); }
std::uint32_t tavroGetCameraViewportY(std::uint32_t h) { return viewportValue(h, 1, __func__); }
std::uint32_t tavroGetCameraViewportWidth(std::uint32_t h) { return viewportValue(h, 2, __func__); }
std::uint32_t tavroGetCameraViewportHeight(std::uint32_t h) { return viewportValue(h, 3, __func__); }
std::uint32_t tavroGetCameraViewportX() { return mainViewportValue(0); }
std::uint32_t tavroGetCameraViewportY() { return mainViewportValue(1); }
std::uint32_t tavroGetCameraViewportWidth() { return mainViewportValue(2); }
std::uint32_t tavroGetCameraViewportHeight() { return mainViewportValue(3); }

// Any nonzero value turns the pass on and 0 turns it off.
void tavroSetCameraEnableSprites(std::uint32_t h, std::int32_t on) { camera(h, __func__).spritesEnabled = on != 0; }
void tavroSetCameraEnableDrawables(std::uint32_t h, std::int32_t on) { camera(h, __func__).drawablesEnabled = on != 0; }
void tavroSetCameraEnable3DLines(std::uint32_t h, std::int32_t on) { camera(h, __func__).lines3DEnabled = on != 0; }

void tavroSetCameraBackdrop(std::uint32_t handle, std::uint32_t colour, std::uint32_t index) {
    camera(handle, __func__).setBackdrop(colour, index);
}

// Renders the resolved camera through renderCamera at the moment of the call.
void tavroRenderCamera(std::uint32_t handle) { renderCamera(camera(handle, __func__)); }

// ---- outputs ----


void tavroSetCameraRenderTarget(std::uint32_t h, std::uint32_t image, std::uint32_t slice, std::uint32_t slot) {
    Camera& c = camera(h, __func__);
    // An image of 0 releases the slot instead of binding one, and a slot at or beyond
    // maxCameraTargets is then ignored; a nonzero image must resolve and is bound to the given
    // slot and slice.
    if (image == 0) {
        if (slot < maxCameraTargets) c.releaseRenderTarget(slot);
        return;
    }
    c.setRenderTarget(slot, slice, registries().images.resolveShared(image, __func__));
}

std::uint32_t tavroSetNewCameraRenderTarget(std::uint32_t h, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t slot, std::uint32_t format) {
    Camera& c = camera(h, __func__);
    // The camera creates the image itself; a null result returns 0 and registers nothing,
    // otherwise the new image gets a handle.
    auto image = c.renderToImage(width, height, format, slot, 1, 1 | 2);
    return image ? registries().images.add(image) : 0;
}

std::uint32_t tavroGetCameraRenderTarget(std::uint32_t h, std::uint32_t slot) {
    // Maps the image held in the slot back to an image handle through reRegistered.
    return registries().images.reRegistered(camera(h, __func__).getRenderTarget(slot));
}
void tavroReleaseCameraRenderTarget(std::uint32_t h, std::uint32_t slot) {
    Camera& c = camera(h, __func__);
    // The slot is bounded here as well, so a slot at or beyond maxCameraTargets does nothing.
    if (slot < maxCameraTargets) c.releaseRenderTarget(slot);
}

void tavroSetCameraDepthStencilBuffer(std::uint32_t h, std::uint32_t image, std::uint32_t slice) {
    Camera& c = camera(h, __func__);
    // Image 0 hands nullptr to the camera in place of a buffer; any other handle must resolve.
    c.setDepthStencilBuffer(slice, image ? registries().images.resolveShared(image, __func__) : nullptr);
}
// Exported without a table entry.
std::uint32_t tavroGetCameraDepthStencilBuffer(std::uint32_t h) {
    return registries().images.reRegistered(camera(h, __func__).depthStencilBuffer());
}

void tavroSetCameraRWImage(std::uint32_t h, std::uint32_t image, std::uint32_t slot) {
    Camera& c = camera(h, __func__);
    c.setWritableImage(slot, image ? registries().images.resolveShared(image, __func__) : nullptr);
}

// An unknown buffer handle leaves the camera as it is.
void tavroSetCameraRWBuffer(std::uint32_t h, std::uint32_t buffer, std::uint32_t slot) {
    Camera& c = camera(h, __func__);
    // Buffer 0 hands nullptr to the camera for the slot; other handles go through findBuffer.
    if (buffer == 0) return c.setWritableBuffer(slot, nullptr);
    if (auto found = findBuffer(buffer)) c.setWritableBuffer(slot, std::move(found));
}

void tavroSetCameraAppendConsumeBuffer(std::uint32_t h, std::uint32_t buffer, std::uint32_t slot) {
    Camera& c = camera(h, __func__);
    // Append/consume buffers come from the structured buffer registry rather than findBuffer, and
    // 0 again gives nullptr.
    c.setAppendConsumeBuffer(slot, buffer ? registries().structuredBuffers.resolveShared(buffer, __func__) : nullptr);
}

using HandleOnly = std::uint32_t(std::uint32_t);
using MainViewport = std::uint32_t();

// Builds the table once, on the first call, into a function-local static and returns a span over
// it; a name ending in '[' returns a value, and the first letter of its signature is the return
// type.
std::span<const CommandEntry> cameraCommands() {
    // The aspect default is a lambda, not a value fixed when this static table is built; near and
    // far default to 1 and 3000.
    static const std::vector<CommandEntry> entries = commandList(
        TAVRO_COMMAND_DEFAULTS("TAVRO CREATE CAMERA[", "DFFFF", tavroCreateCamera, (0, 1, 2, 3, 4), 1.0f, 3000.0f,
                               defaultCameraFov, [] { return screenAspectRatio(); }),
        TAVRO_COMMAND("TAVRO CREATE ORTHO CAMERA[", "DFFFFFF", tavroCreateOrthoCamera),
        TAVRO_COMMAND("TAVRO GET MAIN CAMERA[", "D", tavroGetMainCamera),
        TAVRO_COMMAND("TAVRO DELETE CAMERA", "D", tavroDeleteCamera),
        TAVRO_COMMAND("TAVRO CAMERA EXISTS[", "DD", tavroCameraExists),
        TAVRO_COMMAND("TAVRO GET CAMERA BY ID[", "DD", tavroGetCameraById),
        TAVRO_COMMAND("TAVRO GET CAMERA ID[", "DD", tavroGetCameraId),
        TAVRO_COMMAND("TAVRO SET CAMERA FOV", "DF", tavroSetCameraFOV),
        TAVRO_COMMAND("TAVRO GET CAMERA FOV[", "FD", tavroGetCameraFOV),
        TAVRO_COMMAND("TAVRO SET CAMERA ASPECT RATIO", "DF", tavroSetCameraAspect),
        TAVRO_COMMAND("TAVRO GET CAMERA ASPECT RATIO[", "FD", tavroGetCameraAspect),
        TAVRO_COMMAND("TAVRO SET CAMERA RANGE", "DFF", tavroSetCameraRange),
        TAVRO_COMMAND("TAVRO GET CAMERA NEAR RANGE[", "FD", tavroGetCameraNearRange),
        TAVRO_COMMAND("TAVRO GET CAMERA FAR RANGE[", "FD", tavroGetCameraFarRange),
        TAVRO_COMMAND("TAVRO SET PROJECTION MATRIX", "DD", tavroSetProjectionMatrix),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET PROJECTION MATRIX[", "DDD", tavroGetProjectionMatrix, (1, 2), 0u),
        TAVRO_COMMAND("TAVRO SET VIEW MATRIX", "DD", tavroSetViewMatrix),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET VIEW MATRIX[", "DDD", tavroGetViewMatrix, (1, 2), 0u),
        TAVRO_COMMAND("TAVRO SET CAMERA VIEWPORT", "DDDDD", tavroSetCameraViewport),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT X[", "FD", tavroGetCameraViewportX, HandleOnly),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT X[", "F", tavroGetCameraViewportX, MainViewport),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT Y[", "FD", tavroGetCameraViewportY, HandleOnly),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT Y[", "F", tavroGetCameraViewportY, MainViewport),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT WIDTH[", "FD", tavroGetCameraViewportWidth, HandleOnly),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT WIDTH[", "F", tavroGetCameraViewportWidth, MainViewport),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT HEIGHT[", "FD", tavroGetCameraViewportHeight, HandleOnly),
        TAVRO_COMMAND_OVERLOAD("TAVRO GET CAMERA VIEWPORT HEIGHT[", "F", tavroGetCameraViewportHeight, MainViewport),
        TAVRO_COMMAND("TAVRO SET CAMERA ENABLE SPRITES", "DD", tavroSetCameraEnableSprites),
        TAVRO_COMMAND("TAVRO SET CAMERA ENABLE DRAWABLES", "DD", tavroSetCameraEnableDrawables),
        TAVRO_COMMAND("TAVRO SET CAMERA ENABLE 3DLINES", "DD", tavroSetCameraEnable3DLines),
        // Without a target index the backdrop colours every target.
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA BACKDROP", "DDD", tavroSetCameraBackdrop, (2, 3), maxCameraTargets),
        TAVRO_COMMAND("TAVRO RENDER CAMERA", "D", tavroRenderCamera),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA RWIMAGE", "DDD", tavroSetCameraRWImage, (3, 2), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA RWBUFFER", "DDD", tavroSetCameraRWBuffer, (3, 2), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA APPEND CONSUME BUFFER", "DDD", tavroSetCameraAppendConsumeBuffer,
                               (3, 2), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA RENDER TARGET", "DDDD", tavroSetCameraRenderTarget, (4, 3, 2), 0u, 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET NEW CAMERA RENDER TARGET[", "DDDDDD", tavroSetNewCameraRenderTarget,
                               (5, 4, 3), 0u, gfx::dxgi::B8G8R8A8_UNorm),
        TAVRO_COMMAND_DEFAULTS("TAVRO GET CAMERA RENDER TARGET[", "DDD", tavroGetCameraRenderTarget, (2, 1), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO RELEASE CAMERA RENDER TARGET", "DD", tavroReleaseCameraRenderTarget, (2, 1), 0u),
        TAVRO_COMMAND_DEFAULTS("TAVRO SET CAMERA DEPTH STENCIL BUFFER", "DDD", tavroSetCameraDepthStencilBuffer, (3, 2),
                               0u),
        TAVRO_ENTITY_TRANSFORM_TABLE(Camera, CAMERA, Right),
        TAVRO_ENTITY_PAIR_TABLE(Camera, CAMERA, Camera, CAMERA),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR X[", "FD", tavroGetCameraForwardVectorX),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR Y[", "FD", tavroGetCameraForwardVectorY),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR Z[", "FD", tavroGetCameraForwardVectorZ));
    return entries;
}

}  // namespace tavro::host
