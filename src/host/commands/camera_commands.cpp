// Camera commands: placement through the shared entity commands, and the main camera.
#include "engine/engine.hpp"
#include "host/commands/command_lists.hpp"
#include "host/commands/entity_transform_commands.hpp"
#include "host/registries.hpp"
#include "render/camera.hpp"

namespace tavro::host {

template <> struct entityCommands::EntityRegistry<Camera> {
    static Registry<Camera>& get() { return registries().cameras; }
};

TAVRO_ENTITY_TRANSFORM_COMMANDS(Camera, Camera)
TAVRO_ENTITY_PAIR_COMMANDS(Camera, Camera, Camera, Camera)

std::uint32_t tavroGetCameraForwardVectorX(std::uint32_t h) {
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 0, __func__);
}
std::uint32_t tavroGetCameraForwardVectorY(std::uint32_t h) {
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 1, __func__);
}
std::uint32_t tavroGetCameraForwardVectorZ(std::uint32_t h) {
    return entityCommands::directionComponent<Camera>(h, Direction::Forward, 2, __func__);
}

std::uint32_t tavroGetMainCamera() { return engine().mainCamera ? engine().mainCamera->handle() : 0; }

std::span<const CommandEntry> cameraCommands() {
    static const CommandEntry entries[] = {
        TAVRO_COMMAND("TAVRO GET MAIN CAMERA[", "D", tavroGetMainCamera),
        TAVRO_ENTITY_TRANSFORM_TABLE(Camera, CAMERA),
        TAVRO_ENTITY_PAIR_TABLE(Camera, CAMERA, Camera, CAMERA),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR X[", "FD", tavroGetCameraForwardVectorX),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR Y[", "FD", tavroGetCameraForwardVectorY),
        TAVRO_COMMAND("TAVRO GET CAMERA FORWARD VECTOR Z[", "FD", tavroGetCameraForwardVectorZ),
    };
    return entries;
}

}  // namespace tavro::host
