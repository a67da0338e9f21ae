// What a dispatch writes is what the next camera pass draws with, with no step by the host
// in between: vertices and indirect draw arguments of a null mesh, and an object's texture.
#include <epoxy/gl.h>

#include <array>
#include <cstring>

#include "compute/compute_test_support.hpp"
#include "engine/engine.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"
#include "support/camera_scene.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

constexpr U side = CameraScene::side;
// Colours as scene.pixel returns them, alpha in the top byte and then red, green and blue; the
// expectations take blue wherever nothing was drawn.
constexpr U red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;

// Four corners of a square around a centre, in clip space, and the arguments of the draw
// that shows the first VertexCount of them as a strip.
const char* const quadMaker = R"(
RWStructuredBuffer<float4> Corners : register(u0);
RWByteAddressBuffer DrawArguments : register(u1);
cbuffer Quad : register(b0) { float2 Centre; float HalfSize; uint VertexCount; };
[numthreads(4, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    float2 corner = float2((id.x & 1) ? 1.0 : -1.0, (id.x & 2) ? -1.0 : 1.0);
    Corners[id.x] = float4(Centre + corner * HalfSize, 0.5, 1);
    if (id.x == 0) DrawArguments.Store4(0, uint4(VertexCount, 1, 0, 0));
}
)";

const char* const cornerDrawer = R"(
StructuredBuffer<float4> Corners : register(t16);
float4 VS(uint id : SV_VertexID) : SV_POSITION { return Corners[id]; }
float4 PS(float4 position : SV_POSITION) : SV_TARGET { return float4(1, 0, 0, 1); }
)";

TEST(ComputeThenCameraPass, ANullMeshDrawsTheVerticesAndArgumentsADispatchWrote) {
    CameraScene scene;
    const U maker = loadComputeShader(quadMaker);
    // Four float4 corners of 16 bytes each; the last argument 2 makes the buffer writable by the
    // GPU, which the read-write slot below needs.
    const U corners = tavroCreateStructuredBuffer(4, 16, 2);
    // Sixteen bytes hold the four dwords the dispatch stores: vertex count, instance count 1,
    // first vertex 0 and first instance 0.
    const U arguments = tavroCreateIndirectBuffer(16);
    // Sixteen bytes: Centre's x and y at offsets 0 and 4, HalfSize at 8 and VertexCount at 12, the
    // offsets the loop below writes.
    const U quad = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    setSlot("RWBUFFER", maker, 0, corners);
    setSlot("RWBUFFER", maker, 1, arguments);
    setSlot("CBUFFER", maker, 0, quad);

    const std::string drawer = shaderFile(cornerDrawer);
    const U vs = call<U>("TAVRO LOAD VERTEX SHADER[", "DSSS", drawer.c_str(), "VS", "vs_5_0");
    const U ps = call<U>("TAVRO LOAD PIXEL SHADER[", "DSSS", drawer.c_str(), "PS", "ps_5_0");
    const U technique = call<U>("TAVRO CREATE SHADER TECHNIQUE[", "DDDD", 0u, vs, ps);
    const U mesh = call<U>("TAVRO CREATE NULL MESH[", "DDFFFFFFD", 1u, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 5u);
    // The null mesh's draw takes its counts from the buffer the dispatch writes, so changing
    // VertexCount in the constants changes what is drawn without the host touching the mesh.
    call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DD", mesh, arguments);
    const U object = call<U>("TAVRO CREATE OBJECT[", "DD", mesh);
    scene.objects.push_back(object);
    call<void>("TAVRO SET OBJECT SHADER TECHNIQUE", "DD", object, technique);
    // Binds the corners as the buffer the vertex shader reads at t16; the red pixels below depend
    // on that binding.
    call<void>("TAVRO SET OBJECT BUFFER", "DD", object, corners);

    gfx::DeviceContext& c = *engine().context;
    const struct {
        float centreX, centreY;
        U vertexCount;
        std::vector<std::array<U, 3>> expected;  // x, y, colour
    } frames[] = {
        // The whole square over columns 40..55, rows 8..23.
        {0.5f, 0.5f, 4, {{48, 16, red}, {41, 9, red}, {54, 22, red}, {38, 16, blue}, {48, 26, blue}, {16, 48, blue}}},
        // Moved to columns 8..23, rows 40..55, and three vertices: the upper left triangle.
        {-0.5f, -0.5f, 3, {{10, 42, red}, {18, 42, red}, {10, 50, red}, {22, 54, blue}, {20, 46, blue}, {48, 16, blue}}},
    };
    // Each frame runs the dispatch and then the render straight away, so only the engine's own
    // barrier stands between the GPU's writes and the draw that reads them.
    for (const auto& frame : frames) {
        call<void>("TAVRO SET CBUFFER FLOAT", "DDF", quad, 0u, frame.centreX);
        call<void>("TAVRO SET CBUFFER FLOAT", "DDF", quad, 4u, frame.centreY);
        call<void>("TAVRO SET CBUFFER FLOAT", "DDF", quad, 8u, 0.25f);
        call<void>("TAVRO SET CBUFFER DWORD", "DDD", quad, 12u, frame.vertexCount);
        // Statistics are reset per frame so the barrier count below belongs to this frame's
        // dispatch and render alone.
        c.resetStats();
        dispatch(maker, 1, 1);
        scene.render();
        ASSERT_EQ(c.stats().skippedDraws, 0u) << c.lastProgramError();
        for (const auto& [x, y, colour] : frame.expected) {
            EXPECT_EQ(scene.pixel(x, y), colour) << x << "," << y << std::hex << " got " << scene.pixel(x, y);
        }
        EXPECT_EQ(c.stats().memoryBarriers, 1u) << "the dispatch's, and none for drawing";
        // Storage reads for the corners in the vertex shader, and command reads for the indirect
        // draw arguments.
        const std::uint32_t needed = GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT;
        EXPECT_EQ(c.stats().barrierBits & needed, needed);
    }
}

const char* const painter = R"(
RWTexture2D<float4> Picture : register(u4);
[numthreads(8, 8, 1)]
void CS(uint3 id : SV_DispatchThreadID) { Picture[id.xy] = float4(0, 1, 0, 1); }
)";

TEST(ComputeThenCameraPass, AnImageADispatchPaintedTexturesAnObjectOfTheNextPass) {
    CameraScene scene;
    // An 8 by 8 image, which one group of the painter's 8 by 8 threads covers whole.
    const U picture = gpuWritableImage(8, 8, gfx::dxgi::R8G8B8A8_UNorm);
    const U shader = loadComputeShader(painter);
    setSlot("RWIMAGE", shader, 4, picture);
    const U cube = call<U>("TAVRO CREATE OBJECT CUBE[", "DF", 2.0f);
    scene.objects.push_back(cube);
    call<void>("TAVRO SET OBJECT TEXTURE", "DDD", cube, picture, 0u);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), blue) << "transparent black at first: the default shader discards it";
    // One group paints the whole image green; the next render samples it with no step by the host
    // in between.
    dispatch(shader, 1, 1);
    scene.render();
    EXPECT_EQ(scene.pixel(32, 32), green);
    // A corner pixel outside the cube keeps the background.
    EXPECT_EQ(scene.pixel(2, 2), blue);
}

}  // namespace
}  // namespace tavro
