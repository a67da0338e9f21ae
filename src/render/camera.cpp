#include "render/camera.hpp"

#include <bit>

#include "engine/engine.hpp"

namespace tavro {

std::shared_ptr<Camera> Camera::createPerspective(float fovDegrees, float aspect, float nearRange, float farRange,
                                                  std::uint32_t screenWidth, std::uint32_t screenHeight) {
    auto camera = std::make_shared<Camera>();
    camera->view = math::identityMatrix();
    camera->projection = math::identityMatrix();
    camera->fov = fovDegrees;
    camera->aspect = aspect;
    camera->nearRange = nearRange;
    camera->farRange = farRange;
    camera->viewport = {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0, 1};
    camera->backdrop.fill(0xFF008000);
    camera->transform().setPosition(0, 0, -0.5f);
    camera->transform().lookAt(0, 0, 0);
    return camera;
}

std::shared_ptr<Camera> createMainCamera() {
    Engine& e = engine();
    const float defaultFov = std::bit_cast<float>(0x4277D93Au);  // 61.962135 degrees
    auto camera = Camera::createPerspective(defaultFov, static_cast<float>(e.screenWidth) / static_cast<float>(e.screenHeight),
                                            1.0f, 3000.0f, e.screenWidth, e.screenHeight);
    camera->backdrop.fill(e.defaultBackdropColour);
    camera->renderTargetViews[0] = e.backBufferView;
    camera->renderTargetCount = 1;
    camera->depthStencilView = e.depthStencilView;
    camera->engineOwnedTargets = true;
    camera->spritesEnabled = camera->drawablesEnabled = camera->lines3DEnabled = true;
    camera->id = 0;
    return camera;
}

}  // namespace tavro
