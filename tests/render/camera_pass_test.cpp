// Whole camera passes driven through the host's commands, read back from the camera's
// image or the back buffer: what is drawn, in which order, how often, and what is counted.
#include <gtest/gtest.h>

#include "support/camera_scene.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "core/registries.hpp"
#include "engine/engine.hpp"
#include "gpu/default_pipeline.hpp"
#include "gpu/shader_technique.hpp"
#include "image/image.hpp"
#include "math/command_calls.hpp"
#include "platform/debug_output.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "render/camera.hpp"
#include "render/camera_pass.hpp"
#include "scene/object.hpp"

namespace tavro {
namespace {

using testing::call;
using U = std::uint32_t;

constexpr U blue = 0xFF0000FF, red = 0xFFFF0000, green = 0xFF00FF00;
constexpr U side = testing::CameraScene::side;

U solidImage(float r, float g, float b, float a = 1) {
    const float colour[4] = {r, g, b, a};
    return core::registries().images.add(
        Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, colour, ImageAccess::GpuReadOnly));
}

// The camera scene with a 90-degree square view.
struct Scene : testing::CameraScene {
    explicit Scene(float x = 0) : CameraScene(x) {
        call<void>("TAVRO SET CAMERA FOV", "DF", camera, 90.0f);
        call<void>("TAVRO SET CAMERA ASPECT RATIO", "DF", camera, 1.0f);
    }
    U cube(float size, float x, float y, float z, U texture) {
        const U object = call<U>("TAVRO CREATE OBJECT CUBE[", "DF", size);
        return place(object, x, y, z, texture);
    }
    U quad(float size, float x, float y, float z, U texture) {
        // Facing -z, towards the camera.
        const U object = call<U>("TAVRO CREATE OBJECT QUAD[", "DFFD", size, size, 1u);
        return place(object, x, y, z, texture);
    }
    U place(U object, float x, float y, float z, U texture) {
        objects.push_back(object);
        call<void>("TAVRO SET OBJECT POSITION", "DFFF", object, x, y, z);
        if (texture) call<void>("TAVRO SET OBJECT TEXTURE", "DDD", object, texture, 0u);
        return object;
    }
    Camera& cameraObject() const { return core::registries().cameras.resolve(camera, "test"); }
};

U drawCalls() { return call<U>("TAVRO GET DRAW CALL COUNT[", "D"); }
U drawnInstances() { return call<U>("TAVRO GET DRAWN INSTANCE COUNT[", "D"); }

int channel(U colour, int shift) { return int((colour >> shift) & 0xFF); }

TEST(CameraPass, ACubeCoversItsSilhouetteAndHidesWhatIsBehindIt) {
    Scene scene;
    // Made first, so that only the depth test can keep it behind the red one.
    scene.cube(2, 2, 0, 3, solidImage(0, 1, 0));
    scene.cube(2, 0, 0, 0, solidImage(1, 0, 0));
    scene.render();
    // The red front face (z = -1) lies 4 units from the camera: with a 90-degree view its
    // half-width 1 is a quarter of the half-screen, columns 24..40. The green face (z = 2,
    // x 1..3) lies 7 units away: columns 36.6..45.7, its left part behind the red cube.
    const struct {
        U x, y, colour;
    } expected[] = {{32, 32, red},   {25, 32, red},   {39, 32, red},   {32, 25, red},  {32, 39, red},
                    {22, 32, blue},  {32, 22, blue},  {32, 42, blue},  {38, 32, red},  {42, 32, green},
                    {44, 34, green}, {47, 32, blue},  {42, 28, green}, {42, 26, blue}, {5, 5, blue}};
    for (const auto& e : expected) {
        EXPECT_EQ(scene.pixel(e.x, e.y), e.colour) << "pixel " << e.x << "," << e.y << std::hex << " got "
                                                   << scene.pixel(e.x, e.y);
    }
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_EQ(drawnInstances(), 2u);
}

TEST(CameraPass, AnObjectOutsideTheCameraMaskIsNeitherDrawnNorCountedAndOneOutOfViewIsCulled) {
    Scene scene;
    const U hidden = scene.cube(2, 0, 0, 0, solidImage(1, 0, 0));
    scene.cube(2, 0, 0, -20, solidImage(0, 1, 0));  // behind the camera
    const U bit = 1u << (scene.cameraObject().id % 32);
    call<void>("TAVRO SET OBJECT CAMERA MASK", "DD", hidden, ~bit);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), blue);
    EXPECT_EQ(drawCalls(), 0u);
    EXPECT_EQ(engine().objectsTested, 1u) << "only the cube behind the camera is tested";
    EXPECT_EQ(engine().objectsCulled, 1u);

    call<void>("TAVRO SET OBJECT CAMERA MASK", "DD", hidden, bit);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), red);
    EXPECT_EQ(engine().objectsTested, 2u);
    EXPECT_EQ(engine().objectsCulled, 1u);
    EXPECT_EQ(drawCalls(), 1u);
}

TEST(CameraPass, TenThousandInstancesOfOneCubeAreOneDrawCall) {
    Scene scene;
    const U source = scene.cube(0.02f, -2, -2, 0, solidImage(1, 0, 0));
    for (U i = 1; i < 10000; ++i) {
        scene.place(call<U>("TAVRO INSTANCE OBJECT[", "DD", source), -2.0f + 0.04f * float(i % 100),
                    -2.0f + 0.04f * float(i / 100), 0, 0);
    }
    engine().context->resetStats();
    scene.render();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_EQ(drawnInstances(), 10000u);
    EXPECT_EQ(engine().context->stats().commits, 1u) << "one GL draw for all of them";
    EXPECT_EQ(scene.pixel(32, 32), red) << "the instance at the centre";

    // A second mesh, and a limb of a third object that shows the first mesh again: a draw
    // call per distinct mesh, not per limb or object.
    scene.quad(1, 1.5f, 1.5f, 0, solidImage(0, 1, 0));
    const U withLimb = scene.cube(0.02f, 1, 1, 0, 0);
    const U sourceMesh = call<U>("TAVRO GET LIMB MESH[", "DDD", call<U>("TAVRO GET OBJECT ROOT LIMB[", "DD", source), 0u);
    const U technique = core::registries().shaderTechniques.reRegistered(defaultPipeline().defaultTechnique);
    call<U>("TAVRO ADD LIMB[", "DDDDDS", withLimb, 0u, sourceMesh, technique, "Extra");
    scene.render();
    EXPECT_EQ(drawCalls(), 3u);
    EXPECT_EQ(drawnInstances(), 10003u);
}

TEST(CameraPass, SortModeOneBlendsTransparentObjectsFarToNear) {
    for (U sortMode : {0u, 1u}) {
        Scene scene;
        // Made near first, so creation order would give the wrong picture.
        const U nearQuad = scene.quad(2, 0, 0, 0, solidImage(1, 0, 0, 0.5f));
        const U farQuad = scene.quad(2, 0, 0, 2, solidImage(0, 1, 0, 0.5f));
        call<void>("TAVRO SET OBJECT SORT MODE", "DD", nearQuad, sortMode);
        call<void>("TAVRO SET OBJECT SORT MODE", "DD", farQuad, sortMode);
        scene.render();
        const U centre = scene.pixel(32, 32);
        if (sortMode == 1) {
            // Green over blue, then red over that: (0.5, 0.25, 0.25).
            EXPECT_NEAR(channel(centre, 16), 128, 3) << std::hex << centre;
            EXPECT_NEAR(channel(centre, 8), 64, 3) << std::hex << centre;
            EXPECT_NEAR(channel(centre, 0), 64, 3) << std::hex << centre;
        } else {
            // Near first: its depth hides the far quad, red over blue only.
            EXPECT_NEAR(channel(centre, 16), 128, 3) << std::hex << centre;
            EXPECT_EQ(channel(centre, 8), 0) << std::hex << centre;
            EXPECT_NEAR(channel(centre, 0), 127, 3) << std::hex << centre;
        }
    }
}

TEST(CameraPass, AnImageRenderedByOneCameraShowsOnAQuadOfTheMainCameraInTheSameFrame) {
    Scene scene;
    scene.cube(20, 0, 0, 10, solidImage(1, 0, 0));  // fills the small camera's view
    // The main camera looks at a quad showing the small camera's image.
    const U main = call<U>("TAVRO GET MAIN CAMERA[", "D");
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", main, 0.0f, 500.0f, -2.0f);
    call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", main, 0.0f, 500.0f, 0.0f);
    call<void>("TAVRO SET CAMERA BACKDROP", "DD", main, green);
    scene.quad(1, 0, 500, 0, scene.image);

    call<void>("TAVRO RENDER CAMERA", "D", scene.camera);
    call<void>("TAVRO SYNC", "0");
    std::vector<std::uint8_t> back = engine().context->readTexture(*engine().swapChain->backBuffer());
    auto at = [&](U x, U y) {
        U value;
        std::memcpy(&value, &back[(std::size_t(y) * engine().screenWidth + x) * 4], 4);
        return value;
    };
    EXPECT_EQ(at(400, 300), red) << "the quad shows what the other camera drew";
    EXPECT_EQ(at(5, 5), green);
    // The main camera as it starts, for the tests that follow.
    call<void>("TAVRO SET CAMERA POSITION", "DFFF", main, 0.0f, 0.0f, -0.5f);
    call<void>("TAVRO SET CAMERA LOOKAT", "DFFF", main, 0.0f, 0.0f, 0.0f);
    call<void>("TAVRO SET CAMERA BACKDROP", "DD", main, 0xFF82CAFFu);
}

TEST(CameraPass, AnObjectAwayFromTheOriginStaysVisibleFrameAfterFrame) {
    // The box a traversal leaves for the next frame's test is in the object's own space: a
    // world-space box would be moved by the object's position a second time.
    Scene scene(300);
    const U cube = scene.cube(2, 300, 0, 0, solidImage(1, 0, 0));
    for (int frame = 0; frame < 3; ++frame) {
        scene.render();
        EXPECT_EQ(scene.pixel(32, 32), red) << "frame " << frame;
        EXPECT_EQ(drawCalls(), 1u) << "frame " << frame;
    }
    const Object& object = core::registries().objects.resolve(cube, "test");
    EXPECT_EQ(object.boundingBoxMin.x, -1.0f);
    EXPECT_EQ(object.boundingBoxMax.x, 1.0f);
}

TEST(CameraPass, AnObjectMovedFarFromWhereItWasMadeIsFoundByACameraThatDoesNotSeeTheOrigin) {
    // Made at the origin, then placed 2000 units away before any camera asked for its
    // matrix: the move alone must file it where the camera looks.
    Scene scene(2000);
    scene.cube(2, 2000, 0, 0, solidImage(1, 0, 0));
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), red);
    EXPECT_EQ(drawCalls(), 1u);
}

TEST(CameraPass, EarlyLinesGoToTheNextPassAndLateLinesToCamerasWithLinesOn) {
    Scene scene;
    auto line = [](bool early) {
        if (early) call<void>("TAVRO DRAW 3DLINE", "FFFFFFD", -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, red);
        else call<void>("TAVRO DRAW 3DLINE", "FFFFFFDD", -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, red, 1u);
    };
    const struct {
        const char* what;
        bool early, linesOn;
        U first, second;
    } cases[] = {
        {"early line, lines off", true, false, red, blue},
        {"early line, lines on", true, true, red, blue},
        {"late line, lines on", false, true, red, blue},
    };
    for (const auto& c : cases) {
        call<void>("TAVRO SET CAMERA ENABLE 3DLINES", "DD", scene.camera, U(c.linesOn));
        line(c.early);
        scene.render();
        EXPECT_EQ(scene.pixel(32, 32), c.first) << c.what;
        scene.render();
        EXPECT_EQ(scene.pixel(32, 32), c.second) << c.what << ": drawn once";
    }
    // A late line waits for a camera with lines on.
    call<void>("TAVRO SET CAMERA ENABLE 3DLINES", "DD", scene.camera, 0u);
    line(false);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), blue) << "late line, lines off";
    call<void>("TAVRO SET CAMERA ENABLE 3DLINES", "DD", scene.camera, 1u);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), red) << "the waiting late line";
}

TEST(CameraPass, PerFrameDataOverlaysAndPresent) {
    Scene scene;
    const std::uint32_t presents = engine().swapChain->presentCount();
    scene.render();
    EXPECT_EQ(engine().swapChain->presentCount(), presents + 1) << "a pass into an image presents too";

    const ConstantBuffer& perFrame = *defaultPipeline().perFrameBuffer;
    ASSERT_EQ(perFrame.size(), 208u);
    float position[4];
    std::memcpy(position, perFrame.data() + 192, sizeof position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[2], -5.0f);
    EXPECT_EQ(position[3], 0.0f);
    const Camera& camera = scene.cameraObject();
    float viewProjection[16];
    std::memcpy(viewProjection, perFrame.data() + 128, sizeof viewProjection);
    const math::Float4x4 expected = camera.view * camera.projection;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(viewProjection[c * 4 + r], expected(r, c)) << r << "," << c;
    }

    // Overlays off: the scene's depth state stays bound. Any overlay on: the overlay set-up.
    EXPECT_EQ(boundPipeline().depthStencilState, defaultPipeline().defaultDepthStencilState->handle());
    call<void>("TAVRO SET CAMERA ENABLE DRAWABLES", "DD", scene.camera, 1u);
    scene.render();
    EXPECT_EQ(boundPipeline().depthStencilState, defaultPipeline().overlayDepthStencilState->handle());
    EXPECT_EQ(boundPipeline().shaders[0], defaultPipeline().spriteVertexShader->gpuShader()->serial());
}

TEST(CameraPass, TheFirstPassOfTheProcessReportsThePerFrameBufferSize) {
    // Each death test runs in a fresh process, so its first pass is the process's first.
    EXPECT_EXIT(
        {
            Scene scene;
            platform::DebugOutputCapture debugOutput;
            scene.render();
            scene.render();
            int reports = 0;
            for (const std::string& line : debugOutput.texts()) {
                if (line == "Per Frame buffer size: 208\n\n") ++reports;
            }
            std::exit(reports == 1 ? 0 : 10 + reports);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavro
