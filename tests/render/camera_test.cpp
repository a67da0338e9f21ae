/*
 * Checks the host's camera commands against one shared engine session with an 800 by 600 window.
 * The tests cover the main camera's defaults, new cameras and their ids, perspective and
 * orthographic projections, backdrop colours and what a sync draws, viewports, and bad handles.
 * Float results come back from the getters as raw bit patterns, which asFloat reads. Because the
 * session is shared, every test that creates a camera deletes it again, and the main camera's
 * backdrop is put back; the expected id 1 and the main camera's colours depend on that.
 */
#include <gtest/gtest.h>

#include "support/engine_session.hpp"

#include <bit>
#include <cstring>
#include <vector>

#include "engine/engine.hpp"
#include "host/commands/camera_commands.hpp"
#include "image/image.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "math/math_handles.hpp"
#include "render/camera.hpp"
#include "support/short_forms.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;

// The aspect and viewport expectations below follow from these two sizes, for example 800 / 600
// for the aspect.
void ensureEngine() { testing::ensureEngine(800, 600); }

// A getter's uint32 carries a float's bits; bit_cast reads them back unchanged instead of
// converting the integer's value.
float asFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Reaches the Camera itself, for fields that no command reports.
Camera& cameraOf(std::uint32_t handle) { return registries().cameras.resolve(handle, "test"); }

// Copies the whole back buffer to the CPU and returns its first 4 bytes as one word, for comparing
// against backdrop colour values.
std::uint32_t firstBackBufferPixel() {
    std::vector<std::uint8_t> bytes = engine().context->readTexture(*engine().swapChain->backBuffer());
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes.data(), 4);
    return pixel;
}

TEST(EngineCameras, MainCameraAfterInit) {
    ensureEngine();
    std::uint32_t main = tavroGetMainCamera();
    EXPECT_EQ(tavroCameraExists(main), 1);
    // The FOV is compared bit for bit, not through asFloat.
    EXPECT_EQ(tavroGetCameraFOV(main), 0x4277D93Au);
    EXPECT_FLOAT_EQ(asFloat(tavroGetCameraAspect(main)), 800.0f / 600.0f);
    EXPECT_EQ(asFloat(tavroGetCameraNearRange(main)), 1.0f);
    EXPECT_EQ(asFloat(tavroGetCameraFarRange(main)), 3000.0f);
    // The main camera holds id 0; id 1 is free while no user camera exists, and 32 is past the id
    // range, so both give handle 0.
    EXPECT_EQ(tavroGetCameraId(main), 0u);
    EXPECT_EQ(tavroGetCameraById(0), main);
    EXPECT_EQ(tavroGetCameraById(1), 0u);
    EXPECT_EQ(tavroGetCameraById(32), 0u);
    for (std::uint32_t colour : cameraOf(main).backdrop) EXPECT_EQ(colour, 0xFF82CAFFu);
    // The getters without a handle report the window size here.
    EXPECT_EQ(asFloat(tavroGetCameraViewportWidth()), 800.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportHeight()), 600.0f);

    // Deleting the main camera is ignored, so later tests can rely on it.
    tavroDeleteCamera(main);
    EXPECT_EQ(tavroCameraExists(main), 1) << "the main camera cannot be deleted";

    // Neither the overlay camera nor the light camera takes an id, so they use no user id slot;
    // the overlay is centred at x = 400, half of the 800 width.
    const Camera& overlay = *engineCameras().overlayCamera;
    EXPECT_EQ(overlay.id, noCameraId);
    EXPECT_EQ(overlay.viewport.width, 800.0f);
    EXPECT_EQ(overlay.viewport.height, 600.0f);
    EXPECT_EQ(overlay.transform().position().x, 400.0f);
    EXPECT_EQ(engineCameras().lightCamera->id, noCameraId);
}

TEST(EngineCameras, NewCameraDefaultsAndFirstUserId) {
    ensureEngine();
    std::uint32_t cam = tavroCreateCamera();
    EXPECT_EQ(tavroGetCameraFOV(cam), 0x4277D93Au);
    // 1.3333334f is 800 / 600 rounded to a float; a new camera takes the window's aspect.
    EXPECT_FLOAT_EQ(asFloat(tavroGetCameraAspect(cam)), 1.3333334f);
    EXPECT_EQ(asFloat(tavroGetCameraNearRange(cam)), 1.0f);
    EXPECT_EQ(asFloat(tavroGetCameraFarRange(cam)), 3000.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportWidth(cam)), 800.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportHeight(cam)), 600.0f);
    // The first user camera gets id 1, right after the main camera's 0.
    EXPECT_EQ(tavroGetCameraId(cam), 1u);
    EXPECT_EQ(cameraOf(cam).renderTargetCount, 0);
    // A new camera starts with a backdrop of its own, unlike the main camera's.
    EXPECT_EQ(cameraOf(cam).backdrop[7], 0xFF008000u);
    tavroRenderCamera(cam);  // no targets: draws nothing, fails nothing
    tavroDeleteCamera(cam);
    EXPECT_EQ(tavroCameraExists(cam), 0);
}

TEST(EngineCameras, FieldOfViewAndProjection) {
    ensureEngine();
    // Traced: with near 1 and far 11, p(2,2) = 11 / (11 - 1) = 1.1 and p(3,2) = -1 * 11 / 10 =
    // -1.1; a 90 degree FOV at aspect 1 gives 1 on both diagonal scales; p(2,3) = 1 copies z into
    // w.
    std::uint32_t cam = tavroCreateCamera(1.0f, 11.0f, 90.0f, 1.0f);
    Camera& c = cameraOf(cam);
    // updateMatrices clears the flag; setting the FOV to its current value must leave it clear.
    c.updateMatrices();
    EXPECT_FALSE(c.projectionDirty);
    tavroSetCameraFOV(cam, 90.0f);
    EXPECT_FALSE(c.projectionDirty) << "the same value does not mark the projection";
    const math::Float4x4& p = c.projection;
    EXPECT_NEAR(p(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(p(2, 2), 1.1f, 1e-6f);
    EXPECT_EQ(p(2, 3), 1.0f);
    EXPECT_NEAR(p(3, 2), -1.1f, 1e-6f);
    EXPECT_EQ(p(3, 3), 0.0f);
    // The camera stands at (0, 0, -0.5) looking at the origin: the view moves the world by +0.5.
    EXPECT_NEAR(c.view(3, 2), 0.5f, 1e-6f);

    tavroSetCameraFOV(cam, 45.0f);
    // The getter returns the new FOV as its float bits.
    EXPECT_EQ(tavroGetCameraFOV(cam), 0x42340000u);
    EXPECT_TRUE(c.projectionDirty);

    // A projection given as a matrix fixes the projection, so a later FOV change and a rebuild
    // leave it as it was.
    std::uint32_t m = math::mathHandles().createPersistent(math::scaling(2, 3, 4));
    tavroSetProjectionMatrix(cam, m);
    tavroSetCameraFOV(cam, 30.0f);
    c.updateMatrices();
    EXPECT_EQ(c.projection, math::scaling(2, 3, 4)) << "a given projection stays";
    // The getter hands back a new math handle holding a copy of the matrix.
    std::uint32_t copy = tavroGetProjectionMatrix(cam);
    EXPECT_EQ(math::resolveValue<math::Float4x4>(copy, "test"), math::scaling(2, 3, 4));
    tavroDeleteCamera(cam);
}

TEST(EngineCameras, OrthographicProjection) {
    ensureEngine();
    // Traced with left 0, right 800, bottom 600, top 0, near 1, far 65535: p(0,0) = 2 / 800,
    // p(1,1) = 2 / (0 - 600) flips y, p(2,2) = 1 / 65534, p(3,0) = -(800 + 0) / 800 = -1, p(3,1) =
    // -(0 + 600) / (0 - 600) = 1.
    std::uint32_t cam = tavroCreateOrthoCamera(0, 800, 600, 0, 1, 65535);
    Camera& c = cameraOf(cam);
    EXPECT_TRUE(c.projectionFixed);
    EXPECT_FLOAT_EQ(c.projection(0, 0), 2.0f / 800);
    EXPECT_FLOAT_EQ(c.projection(1, 1), -2.0f / 600);
    EXPECT_FLOAT_EQ(c.projection(2, 2), 1.0f / 65534);
    EXPECT_FLOAT_EQ(c.projection(3, 0), -1.0f);
    EXPECT_FLOAT_EQ(c.projection(3, 1), 1.0f);
    EXPECT_EQ(c.viewport.width, 800.0f);
    EXPECT_EQ(c.viewport.height, 600.0f);
    EXPECT_EQ(c.backdrop[0], 0xFFCC0000u);
    // An orthographic camera reports its FOV as all zero bits.
    EXPECT_EQ(tavroGetCameraFOV(cam), 0u);
    tavroDeleteCamera(cam);
}

TEST(EngineCameras, BackdropIndexAndWhatSyncShows) {
    ensureEngine();
    std::uint32_t main = tavroGetMainCamera();
    // Index 3 sets only that entry; index 9 sets every entry, as the loop below checks.
    tavroSetCameraBackdrop(main, 0xFF112233, 3);
    EXPECT_EQ(cameraOf(main).backdrop[3], 0xFF112233u);
    EXPECT_EQ(cameraOf(main).backdrop[0], 0xFF82CAFFu);
    tavroSetCameraBackdrop(main, 0xFF0000FF, 9);
    for (std::uint32_t colour : cameraOf(main).backdrop) EXPECT_EQ(colour, 0xFF0000FFu);
    // A sync draws one frame, which clears the back buffer to the backdrop colour.
    tavroSync();
    EXPECT_EQ(firstBackBufferPixel(), 0xFF0000FFu);
    // Puts back the main camera's colour, for the tests that follow.
    tavroSetCameraBackdrop(main, 0xFF82CAFF);
    tavroSync();
    EXPECT_EQ(firstBackBufferPixel(), 0xFF82CAFFu);
}

TEST(EngineCameras, ViewportAndOverlaySwitches) {
    ensureEngine();
    std::uint32_t cam = tavroCreateCamera();
    tavroSetCameraViewport(cam, 10, 20, 300, 200);
    EXPECT_EQ(asFloat(tavroGetCameraViewportX(cam)), 10.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportY(cam)), 20.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportWidth(cam)), 300.0f);
    EXPECT_EQ(asFloat(tavroGetCameraViewportHeight(cam)), 200.0f);
    // Any nonzero value switches a feature on, 5 as well as 1.
    tavroSetCameraEnableSprites(cam, 5);
    tavroSetCameraEnable3DLines(cam, 1);
    EXPECT_TRUE(cameraOf(cam).spritesEnabled);
    EXPECT_TRUE(cameraOf(cam).lines3DEnabled);
    // Drawables stay off on a new camera unless they are switched on.
    EXPECT_FALSE(cameraOf(cam).drawablesEnabled);
    tavroDeleteCamera(cam);
}

// The lambda runs in a child process with its own engine, so the ids start fresh there.
TEST(CameraIdsDeathTest, ThirtyOneUserCamerasThenFatalAndIdsAreReused) {
    auto run = [] {
        tavroInit(320, 240, 0, "x");
        std::vector<std::uint32_t> cameras;
        for (std::uint32_t i = 1; i <= 31; ++i) {
            cameras.push_back(tavroCreateCamera());
            // Ids come out as 1 to 31 in order; exit code 10 + i names the first wrong id and can
            // never be the 4 that is expected.
            if (tavroGetCameraId(cameras.back()) != i) std::_Exit(10 + static_cast<int>(i));
        }
        std::uint32_t reused = tavroGetCameraId(cameras[4]);
        // A deleted camera's id is free again, and the next camera takes it.
        tavroDeleteCamera(cameras[4]);
        std::uint32_t again = tavroCreateCamera();
        if (tavroGetCameraId(again) != reused) std::_Exit(50);
        // Id 0 for the main camera plus 31 user ids fill all 32, so this creation ends the process
        // with code 4; reaching _Exit(0) fails the test.
        tavroCreateCamera();  // the 32nd id in use
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(4), "Can only manage 32 mask indexed Cameras at any one time!");
}

TEST(CameraIdsDeathTest, BadCameraHandles) {
    ensureEngine();
    // A bad handle ends the process with code 2 and a message naming the command; a getter's name
    // carries its "[".
    EXPECT_EXIT(tavroSetCameraFOV(0, 45), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(0\\) sent to TAVRO SET CAMERA FOV\\.");
    EXPECT_EXIT(tavroGetCameraFOV(65535), ::testing::ExitedWithCode(2), "sent to TAVRO GET CAMERA FOV\\[\\.");
    EXPECT_EXIT(tavroGetCameraFOV(0x00A00001), ::testing::ExitedWithCode(2), "No such Camera exists!");
    // tavroCameraExists and tavroDeleteCamera accept unknown handles without ending the process.
    EXPECT_EQ(tavroCameraExists(12345), 0);
    tavroDeleteCamera(0x00A00001);  // unknown: nothing happens
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// A new colour target with depth keeps its depth buffer, on a fresh camera and when the
// slot already had a target (releasing the last colour target drops the depth buffer, so
// the release must come before the new depth buffer is made).
TEST(CameraOutputs, ANewTargetWithDepthKeepsItsDepthBuffer) {
    testing::ensureEngine(800, 600);
    const std::uint32_t camera = host::tavroCreateCamera(1, 100, 60, 1);
    Camera& cam = core::registries().cameras.resolve(camera, "test");
    // Round 0 sets a target on a fresh camera and round 1 replaces it in the same slot; the count
    // stays 1 and the depth buffer must outlive the release in both rounds.
    for (int round = 0; round < 2; ++round) {
        const std::uint32_t image = host::tavroSetNewCameraRenderTarget(camera, 16, 16);
        ASSERT_NE(image, 0u) << round;
        ASSERT_NE(cam.depthStencilView, nullptr) << "round " << round;
        ASSERT_NE(cam.depthImage, nullptr) << "round " << round;
        EXPECT_EQ(cam.depthImage->desc().width, 16u);
        EXPECT_EQ(cam.renderTargetCount, 1);
    }
}

}  // namespace
}  // namespace tavro
