#pragma once
// A placed, oriented viewpoint with a projection, a viewport and its own outputs. Cameras
// move like every entity; each draws a camera id 0..31, the bit that selects it in masks.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "math/matrix.hpp"
#include "platform/gfx/device.hpp"
#include "scene/entity3d.hpp"

namespace tavro {

class Image;
class SRBuffer;
class StructuredBuffer;

constexpr std::uint32_t noCameraId = 0xFFFFFFFF;
constexpr int maxCameraTargets = 8;
constexpr std::uint32_t maxCameraIds = 32;
// 61.962135 degrees, the field of view of new perspective cameras.
inline const float defaultCameraFov = std::bit_cast<float>(0x4277D93Au);

// What a projection can be built from; anything else can only be a mistake and ends the
// program naming the command of `functionName` (exit code 1): a near range that is not
// below the far range, a field of view outside 0 to 180 degrees, an aspect ratio that is
// not above 0, an orthographic box with no width, height or depth; and any value that is
// not finite.
void checkCameraRange(float nearRange, float farRange, const char* functionName);
void checkCameraFov(float degrees, const char* functionName);
void checkCameraAspect(float aspect, const char* functionName);
void checkOrthographicBox(float left, float right, float bottom, float top, float nearRange, float farRange,
                          const char* functionName);

// Width / height of the back buffer, the aspect ratio of new perspective cameras.
float screenAspectRatio();

class Camera : public Entity3D {
  public:
    // Placed at (0, 0, -0.5) looking at the origin; draws an id.
    static std::shared_ptr<Camera> createPerspective(float fovDegrees, float aspect, float nearRange, float farRange,
                                                     std::uint32_t screenWidth, std::uint32_t screenHeight);
    // Fixed projection; viewport (0, 0, right - left, bottom - top); draws an id.
    static std::shared_ptr<Camera> createOrthographic(float left, float right, float bottom, float top,
                                                      float nearRange, float farRange);
    Camera();
    ~Camera() override;

    // View from the transform (unless fixed) and projection when dirty (unless fixed).
    void updateMatrices();

    void setFov(float degrees);
    void setAspect(float value);
    void setRange(float nearValue, float farValue);
    void setProjection(const math::Float4x4& matrix);
    void setView(const math::Float4x4& matrix);
    // index 8 or more sets all eight slots.
    void setBackdrop(std::uint32_t colour, std::uint32_t index);

    // Colour and depth outputs. Warnings leave the camera unchanged.
    void releaseRenderTarget(std::uint32_t slot);
    void setRenderTarget(std::uint32_t slot, std::uint32_t arraySlice, std::shared_ptr<Image> image);
    // what: bit 1 colour target, bit 2 depth buffer, bit 4 depth buffer without array.
    std::shared_ptr<Image> renderToImage(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                         std::uint32_t slot, std::uint32_t arraySize, std::uint32_t what);
    std::shared_ptr<Image> getRenderTarget(std::uint32_t slot);
    void setDepthStencilBuffer(std::uint32_t arraySlice, std::shared_ptr<Image> image);
    // The depth image, made at the viewport's size (not bound) when the camera has none.
    std::shared_ptr<Image> depthStencilBuffer();
    // A GPU-writable image as writable output in a slot; null empties the slot. TAVRO mode only.
    void setWritableImage(std::uint32_t slot, std::shared_ptr<Image> image);
    // A GPU-writable buffer as writable output in a slot, seen through its plain writable
    // view; null empties the slot. A slot holds an image or a buffer, never both.
    void setWritableBuffer(std::uint32_t slot, std::shared_ptr<SRBuffer> buffer);
    // An append/consume buffer, seen through its append/consume view; null empties the slot.
    void setAppendConsumeBuffer(std::uint32_t slot, std::shared_ptr<StructuredBuffer> buffer);
    bool isMainCamera() const { return id == 0; }

    math::Float4x4 view;
    math::Float4x4 projection;
    // Left, right, top, bottom, near, far as (a, b, c, d) of a x + b y + c z + d, from the
    // last render; all zero until the camera renders.
    std::array<math::Float4, 6> frustumPlanes{};
    std::array<std::shared_ptr<gfx::RenderTargetView>, maxCameraTargets> renderTargetViews;
    std::shared_ptr<gfx::DepthStencilView> depthStencilView;
    std::array<std::shared_ptr<Image>, maxCameraTargets> targetImages;
    std::shared_ptr<Image> depthImage;
    std::array<std::shared_ptr<Image>, maxCameraTargets> rwImages;
    std::array<std::shared_ptr<SRBuffer>, maxCameraTargets> rwBuffers;
    std::array<bool, maxCameraTargets> appendConsume{};  // per slot of rwBuffers
    gfx::Viewport viewport;
    std::array<std::uint32_t, maxCameraTargets> backdrop{};
    int renderTargetCount = 0;
    float fov = 0, aspect = 0, nearRange = 0, farRange = 0;
    std::uint32_t id = noCameraId;
    bool projectionDirty = true;
    bool projectionFixed = false;
    bool engineOwnedTargets = false;
    bool spritesEnabled = false, drawablesEnabled = false, lines3DEnabled = false;
    bool viewFixed = false;
};

// The id table (only slot 0, the main camera, is ever filled) and the id queue.
// The cameras the engine makes at start: the main camera renders the window last at every
// sync; the overlay and light cameras serve 2D overlays and shadows.
struct EngineCameras {
    std::shared_ptr<Camera> mainCamera, overlayCamera, lightCamera;
};
EngineCameras& engineCameras();

namespace cameraIds {
// The oldest returned id, else the next new one; the 32nd id in use is fatal (exit code 4).
std::uint32_t allocate();
// Ids 1..31 go back to the queue and leave the table.
void giveBack(std::uint32_t id);
Camera* inTable(std::uint32_t id);
void setTableSlot(std::uint32_t id, Camera* camera);
void reset();
}  // namespace cameraIds

// The engine's cameras of TAVRO INIT.
std::shared_ptr<Camera> createMainCamera();
std::shared_ptr<Camera> createOverlayCamera(std::uint32_t width, std::uint32_t height);
std::shared_ptr<Camera> createLightCamera();

// A display-mode change: the main camera lets go of the engine's old back-buffer and depth
// views, then takes the new ones and a viewport of the new size (its field of view and
// aspect ratio stay) and the overlay camera is made again for the new size.
void releaseMainCameraOutputs();
void mainCameraOutputsResized(std::uint32_t width, std::uint32_t height);

}  // namespace tavro
