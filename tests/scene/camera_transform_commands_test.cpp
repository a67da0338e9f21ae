// Camera placement through the exported commands, as the host calls them.
#include <gtest/gtest.h>

#include <bit>

#include "core/registries.hpp"
#include "math/math_handles.hpp"
#include "render/camera.hpp"

namespace tavro::host {
// The host commands are declared here directly; the world matrix and forward vector getters each
// have a second form that writes into a handle the caller gives.
void tavroTurnCameraRight(std::uint32_t, float);
void tavroSetCameraPosition(std::uint32_t, float, float, float);
void tavroGlueCameraToCamera(std::uint32_t, std::uint32_t);
std::uint32_t tavroGetCameraAngleY(std::uint32_t);
std::uint32_t tavroGetCameraPositionX(std::uint32_t);
std::uint32_t tavroGetCameraForwardVectorX(std::uint32_t);
std::uint32_t tavroGetCameraWorldMatrix(std::uint32_t);
std::uint32_t tavroGetCameraWorldMatrix(std::uint32_t, std::uint32_t);
std::uint32_t tavroGetCameraForwardVector(std::uint32_t, std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;

// Reads a float result from its raw bits.
float asFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Adds a camera straight to the registry, without the host's create command, and each test removes
// it again.
std::uint32_t newCamera() {
    return registries().cameras.add(Camera::createPerspective(60, 1.0f, 1, 100, 800, 600));
}

TEST(CameraTransformCommands, NewCameraLooksAtTheOriginFromBehind) {
    std::uint32_t cam = newCamera();
    auto& camera = registries().cameras.resolve(cam, "test");
    // A new camera stands half a unit behind the origin, looking along +z, so the x of its forward
    // vector is 0.
    EXPECT_FLOAT_EQ(camera.transform().position().z, -0.5f);
    EXPECT_NEAR(asFloat(tavroGetCameraForwardVectorX(cam)), 0.0f, 1e-6f);
    registries().cameras.remove(cam);
}

TEST(CameraTransformCommands, FloatResultsAndMatrixResults) {
    std::uint32_t cam = newCamera();
    // Turning right by 90 degrees points the forward vector along +X and gives a Y angle of 90.
    tavroTurnCameraRight(cam, 90);
    EXPECT_NEAR(asFloat(tavroGetCameraAngleY(cam)), 90.0f, 1e-4f);
    EXPECT_NEAR(asFloat(tavroGetCameraForwardVectorX(cam)), 1.0f, 1e-6f);

    tavroSetCameraPosition(cam, 45.0f, 0, 0);
    EXPECT_EQ(tavroGetCameraPositionX(cam), 0x42340000u) << "45.0 crosses as its bit pattern";

    // The form without a target returns a fresh math handle; element (3,0) is the x of the
    // translation row, 45.
    std::uint32_t temporary = tavroGetCameraWorldMatrix(cam);
    EXPECT_FLOAT_EQ(math::resolveValue<math::Float4x4>(temporary, "test")(3, 0), 45.0f);

    // The form with a target writes into that persistent handle and returns the same handle.
    std::uint32_t owned = math::mathHandles().createPersistent(math::Float4x4{});
    EXPECT_EQ(tavroGetCameraWorldMatrix(cam, owned), owned);
    EXPECT_FLOAT_EQ(math::resolveValue<math::Float4x4>(owned, "test")(3, 0), 45.0f);

    std::uint32_t vector = math::mathHandles().createPersistent(math::Float3{});
    EXPECT_EQ(tavroGetCameraForwardVector(cam, vector), vector);
    EXPECT_NEAR(math::resolveValue<math::Float3>(vector, "test").x, 1.0f, 1e-6f);
    registries().cameras.remove(cam);
}

TEST(CameraTransformCommands, GlueFollowsThroughTheRegistry) {
    std::uint32_t parent = newCamera(), child = newCamera();
    // The glue holds a shared reference to the parent, so removing the parent from the registry
    // does not destroy it, and moving it still moves the child's world matrix.
    tavroGlueCameraToCamera(child, parent);
    registries().cameras.remove(parent);  // the glue keeps the parent alive
    auto& c = registries().cameras.resolve(child, "test");
    ASSERT_NE(c.transform().parent(), nullptr);
    c.transform().parent()->transform().setPosition(3, 0, 0);
    EXPECT_FLOAT_EQ(c.transform().getWorldMatrix()(3, 0), 3.0f);
    registries().cameras.remove(child);
}

using CameraTransformCommandsDeathTest = ::testing::Test;

TEST(CameraTransformCommandsDeathTest, BadHandlesNameTheCommand) {
    // The message names the command in the form the host knows; handle 12 names no math value, so
    // the matrix getter ends the process as well.
    EXPECT_EXIT(tavroTurnCameraRight(5, 1), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(5\\) sent to TAVRO TURN CAMERA Right\\.");
    EXPECT_EXIT(tavroGetCameraAngleY(0x7FFF1234), ::testing::ExitedWithCode(2), "No such Camera exists!");
    EXPECT_EXIT(tavroGetCameraAngleY(1), ::testing::ExitedWithCode(2), "sent to TAVRO GET CAMERA ANGLE Y\\[\\.");
    std::uint32_t cam = newCamera();
    EXPECT_EXIT(tavroGetCameraWorldMatrix(cam, 12), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(12\\) sent to TAVRO GET CAMERA WORLD MATRIX\\[");
}

}  // namespace
}  // namespace tavro
