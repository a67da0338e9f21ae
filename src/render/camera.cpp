/*
 * Manages camera ids and builds camera projections. Each Camera takes an id from a shared pool
 * when constructed and returns it when destroyed. The engine's own cameras swap theirs for 0, the
 * main camera, which is also kept in table slot 0, or for noCameraId. Projections are either
 * perspective, rebuilt lazily in updateMatrices from fov, aspect and range, or fixed matrices; the
 * check functions end the program on values a projection cannot use.
 */
#include "render/camera.hpp"

#include <string>

#include <bit>
#include <cmath>
#include <deque>

#include "core/engine_state.hpp"
#include "core/fatal_error.hpp"
#include "math/scalar.hpp"

namespace tavro {

EngineCameras& engineCameras() {
    static auto& cameras = *new EngineCameras();  // shutdown may come after static destruction
    return cameras;
}
namespace {

struct IdState {
    std::array<Camera*, maxCameraIds> table{};
    std::deque<std::uint32_t> returned;
    std::uint32_t counter = 0;
};

IdState& ids() {
    static auto& state = *new IdState();  // cameras may outlive static destruction
    return state;
}

}  // namespace

namespace cameraIds {

std::uint32_t allocate() {
    IdState& s = ids();
    if (!s.returned.empty()) {
        std::uint32_t id = s.returned.front();
        s.returned.pop_front();
        return id;
    }
    // Returned ids are reused oldest first; the counter then grows from 1, and with it at 30 the
    // call still returns 31, while at 31 the call is fatal.
    if (s.counter + 1 >= maxCameraIds) {
        core::reportFatalError("Can only manage 32 mask indexed Cameras at any one time!", 4);
    }
    return ++s.counter;
}

void giveBack(std::uint32_t id) {
    // Id 0 and noCameraId are never queued, so the main camera and the engine's id-less cameras
    // are destroyed without handing an id out twice.
    if (id < 1 || id >= maxCameraIds) return;
    IdState& s = ids();
    s.table[id] = nullptr;
    s.returned.push_back(id);
}

Camera* inTable(std::uint32_t id) { return id < maxCameraIds ? ids().table[id] : nullptr; }
void setTableSlot(std::uint32_t id, Camera* camera) {
    if (id < maxCameraIds) ids().table[id] = camera;
}
// Replaces the whole state, dropping every queued id and table slot and restarting the counter at
// 0.
void reset() { ids() = IdState{}; }

}  // namespace cameraIds

Camera::Camera() {
    view = projection = math::identityMatrix();
    id = cameraIds::allocate();
}

Camera::~Camera() {
    // giveBack clears slots 1..31 but not slot 0, so the main camera clears its own slot here,
    // only while it still points to this camera.
    if (cameraIds::inTable(id) == this) cameraIds::setTableSlot(id, nullptr);
    cameraIds::giveBack(id);
}

namespace {

constexpr int projectionErrorExitCode = 1;

[[noreturn]] void refuseProjection(const char* functionName, const std::string& what) {
    core::reportFatalError(core::findCommandName(functionName) + ": " + what, projectionErrorExitCode);
}

}  // namespace

void checkCameraRange(float nearRange, float farRange, const char* functionName) {
    // Written so that a NaN fails too.
    if (std::isfinite(nearRange) && std::isfinite(farRange) && nearRange < farRange) return;
    refuseProjection(functionName, "the near range (" + core::numberText(nearRange) +
                                       ") must be below the far range (" + core::numberText(farRange) +
                                       "), both finite.");
}

void checkCameraFov(float degrees, const char* functionName) {
    // A NaN fails both comparisons and is refused, as are 0, 180 and infinities.
    if (degrees > 0.0f && degrees < 180.0f) return;
    refuseProjection(functionName, "the field of view (" + core::numberText(degrees) +
                                       ") must be above 0 and below 180 degrees.");
}

void checkCameraAspect(float aspect, const char* functionName) {
    if (aspect > 0.0f && std::isfinite(aspect)) return;
    refuseProjection(functionName, "the aspect ratio (" + core::numberText(aspect) + ") must be finite and above 0.");
}

void checkOrthographicBox(float left, float right, float bottom, float top, float nearRange, float farRange,
                          const char* functionName) {
    const bool finite = std::isfinite(left) && std::isfinite(right) && std::isfinite(bottom) && std::isfinite(top);
    // Equal pairs would make a zero divisor in createOrthographic; near and far are checked after.
    if (!finite || left == right || bottom == top) {
        refuseProjection(functionName, "left (" + core::numberText(left) + ") and right (" + core::numberText(right) +
                                           "), bottom (" + core::numberText(bottom) + ") and top (" +
                                           core::numberText(top) + ") must be finite, and each pair must differ.");
    }
    checkCameraRange(nearRange, farRange, functionName);
}

std::shared_ptr<Camera> Camera::createPerspective(float fovDegrees, float aspect, float nearRange, float farRange,
                                                  std::uint32_t screenWidth, std::uint32_t screenHeight) {
    auto camera = std::make_shared<Camera>();
    camera->fov = fovDegrees;
    camera->aspect = aspect;
    camera->nearRange = nearRange;
    camera->farRange = farRange;
    camera->viewport = {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0, 1};
    camera->backdrop.fill(0xFF008000);
    // The view is not fixed and projectionDirty is still true from its default, so updateMatrices
    // derives both here.
    camera->transform().setPosition(0, 0, -0.5f);
    camera->transform().lookAt(0, 0, 0);
    camera->updateMatrices();
    return camera;
}

std::shared_ptr<Camera> Camera::createOrthographic(float l, float r, float b, float t, float n, float f) {
    auto camera = std::make_shared<Camera>();
    camera->nearRange = n;
    camera->farRange = f;
    camera->projectionFixed = true;
    camera->projection = math::identityMatrix();
    // Row-vector layout with translation in row 3: x in [l, r] and y in [b, t] map to [-1, 1], and
    // z in [n, f] maps to [0, 1]. For an 800 x 600 overlay, bottom 600 and top 0 give (1,1) =
    // -1/300 and (3,1) = 1, flipping y.
    camera->projection(0, 0) = 2.0f / (r - l);
    camera->projection(1, 1) = 2.0f / (t - b);
    camera->projection(2, 2) = 1.0f / (f - n);
    camera->projection(3, 0) = -(l + r) / (r - l);
    camera->projection(3, 1) = -(t + b) / (t - b);
    camera->projection(3, 2) = -n / (f - n);
    // The height is bottom - top, so it is positive only when bottom is the larger value.
    camera->viewport = {0, 0, std::round(r - l), std::round(b - t), 0, 1};
    camera->backdrop.fill(0xFFCC0000);
    return camera;
}

void Camera::updateMatrices() {
    // The view is rebuilt on every call so transform moves show at once; the projection waits for
    // a setter to mark it dirty.
    if (!viewFixed) view = math::inverse(transform().getWorldMatrix());
    if (!projectionFixed && projectionDirty) {
        const float half = math::degreesToRadians(fov) * 0.5f;
        // The cotangent of half the field of view. Example: fov 90, aspect 2, near 1, far 3000
        // gives yScale 1, xScale 0.5 and depth 3000/2999, so z = 1 lands at depth 0 and z = 3000
        // at depth 1.
        const float yScale = std::cos(half) / std::sin(half);
        const float xScale = yScale / aspect;
        const float depth = farRange / (farRange - nearRange);
        projection = math::Float4x4{};
        projection(0, 0) = xScale;
        projection(1, 1) = yScale;
        projection(2, 2) = depth;
        projection(2, 3) = 1.0f;
        projection(3, 2) = -nearRange * depth;
        projectionDirty = false;
    }
}

void Camera::setFov(float degrees) {
    // Equal values leave the projection clean; no setter clears projectionFixed, so after
    // setProjection the fields change but the matrix does not.
    if (fov == degrees) return;
    fov = degrees;
    projectionDirty = true;
}

void Camera::setAspect(float value) {
    if (aspect == value) return;
    aspect = value;
    projectionDirty = true;
}

void Camera::setRange(float nearValue, float farValue) {
    if (nearRange == nearValue && farRange == farValue) return;
    nearRange = nearValue;
    farRange = farValue;
    projectionDirty = true;
}

void Camera::setProjection(const math::Float4x4& matrix) {
    projection = matrix;
    projectionFixed = true;
}

void Camera::setView(const math::Float4x4& matrix) {
    view = matrix;
    viewFixed = true;
}

void Camera::setBackdrop(std::uint32_t colour, std::uint32_t index) {
    if (index < maxCameraTargets) backdrop[index] = colour;
    else backdrop.fill(colour);
}

float screenAspectRatio() {
    const EngineState& e = engineState();
    // For a 1280 x 720 back buffer this is about 1.778.
    return static_cast<float>(e.screenWidth) / static_cast<float>(e.screenHeight);
}

std::shared_ptr<Camera> createMainCamera() {
    EngineState& e = engineState();
    auto camera = Camera::createPerspective(defaultCameraFov, screenAspectRatio(), 1.0f, 3000.0f, e.screenWidth, e.screenHeight);
    camera->backdrop.fill(e.defaultBackdropColour);
    camera->renderTargetViews[0] = e.backBufferView;
    camera->renderTargetCount = 1;
    camera->depthStencilView = e.depthStencilView;
    camera->engineOwnedTargets = true;
    camera->spritesEnabled = camera->drawablesEnabled = camera->lines3DEnabled = true;
    // The constructor's id goes back to the pool and the camera takes 0, which isMainCamera tests
    // and giveBack never queues.
    cameraIds::giveBack(camera->id);
    camera->id = 0;
    cameraIds::setTableSlot(0, camera.get());
    return camera;
}

std::shared_ptr<Camera> createOverlayCamera(std::uint32_t width, std::uint32_t height) {
    auto camera = Camera::createOrthographic(0, static_cast<float>(width), static_cast<float>(height), 0, 1.0f, 65535.0f);
    camera->transform().setPosition(static_cast<float>(width) / 2, static_cast<float>(height) / 2, 0);
    cameraIds::giveBack(camera->id);
    // noCameraId is outside 1..31, so this camera's destructor returns nothing to the pool.
    camera->id = noCameraId;
    return camera;
}

std::shared_ptr<Camera> createLightCamera() {
    EngineState& e = engineState();
    auto camera = Camera::createPerspective(defaultCameraFov, screenAspectRatio(), 1.0f, 3000.0f, e.screenWidth, e.screenHeight);
    cameraIds::giveBack(camera->id);
    camera->id = noCameraId;
    return camera;
}

void releaseMainCameraOutputs() {
    if (Camera* camera = engineCameras().mainCamera.get()) {
        camera->renderTargetViews[0].reset();
        camera->depthStencilView.reset();
    }
}

void mainCameraOutputsResized(std::uint32_t width, std::uint32_t height) {
    EngineState& e = engineState();
    if (Camera* camera = engineCameras().mainCamera.get()) {
        camera->renderTargetViews[0] = e.backBufferView;
        camera->depthStencilView = e.depthStencilView;
        camera->viewport.width = static_cast<float>(width);
        camera->viewport.height = static_cast<float>(height);
    }
    if (engineCameras().overlayCamera) {
        // The old overlay camera is destroyed before its replacement is made; none is created when
        // there was none.
        engineCameras().overlayCamera.reset();
        engineCameras().overlayCamera = createOverlayCamera(width, height);
    }
}

}  // namespace tavro
