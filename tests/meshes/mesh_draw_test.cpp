// Meshes drawn by read-back: quads written through the lock commands land where their
// instances' world matrices put them, every instance of a mesh in one GL draw per pass;
// null meshes draw shader-made vertices; textures bind once and never from the target.
#include "support/frame_target.hpp"
#include "mesh_test_support.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/shader_technique.hpp"
#include "gpu/sr_buffer.hpp"
#include "host/commands/buffer_commands.hpp"
#include "gpu/shaders.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// Colours are packed as target.at returns them: alpha in the top byte, then red, green and blue,
// as the shifts in BuffersBindAtT16ToT23 show. Blue is what a target reads where nothing was
// drawn.
constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;

// The engine's device context. Its stats count committed GL draws and skipped draws, and the
// texture test binds through it directly.
gfx::DeviceContext& context() { return *engine().context; }

using Target = testing::FrameTarget;

// A 4×4 image of one opaque colour that the GPU may only read. Its shader resource view is what a
// mesh texture slot binds.
std::shared_ptr<Image> solid(float r, float g, float b) {
    const float colour[4] = {r, g, b, 1};
    return Image::createFilled(4, 4, gfx::dxgi::B8G8R8A8_UNorm, false, colour, ImageAccess::GpuReadOnly);
}

// A quad 0.2 wide around the origin, written through the host's lock commands, showing
// an opaque red texture.
U makeQuad() {
    // semanticOffset gives each attribute's byte offset within a vertex. The position is written
    // at offset 0.
    const U mesh = createMesh(4, 6);
    const U normal = semanticOffset(mesh, "NORMAL"), colour = semanticOffset(mesh, "COLOR"),
            uv = semanticOffset(mesh, "TEXCOORD");
    // The corners run top-left, top-right, bottom-right, bottom-left. The indices 0,1,2 and 0,2,3
    // therefore split the quad along the diagonal from vertex 0 to vertex 2.
    const float corners[4][2] = {{-0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}};
    // All vertex writes happen between this lock and its unlock. The index writes get their own
    // lock after the vertex lock is released.
    tavroLockMeshVertexData(mesh);
    for (U v = 0; v < 4; ++v) {
        writeFloats(mesh, v, 0, {corners[v][0], corners[v][1], 0});
        writeFloats(mesh, v, normal, {0, 0, -1});
        tavroSetMeshVertexDataDword(mesh, v, colour, 0xFFFFFFFF);
        // u is 1 for the right-hand corners 1 and 2, and v is 1 for the bottom corners 2 and 3.
        // That gives (0,0), (1,0), (1,1), (0,1).
        writeFloats(mesh, v, uv, {float(v == 1 || v == 2), float(v >= 2)});
    }
    tavroUnlockMeshVertexData(mesh);
    tavroLockMeshIndexData(mesh);
    writeIndices(mesh, {0, 1, 2, 0, 2, 3});
    tavroUnlockMeshIndexData(mesh);
    // Slot 0 gets the red image, which is why a drawn quad reads back as red.
    meshOf(mesh).setTexture(0, solid(1, 0, 0));
    return mesh;
}

// What one draw did: `commits` is the GL draws issued, `skipped` the draws the context skipped,
// and `instances` the count that mesh.draw returned.
struct DrawCounts {
    std::uint64_t commits, skipped;
    std::uint32_t instances;
};

// Draws the mesh's queued instances and counts what reached GL.
DrawCounts drawCounted(Mesh& mesh, const math::Float4x4& viewProjection = math::identityMatrix(),
                       std::span<const gfx::SerialId> targets = {}) {
    // Resetting first makes the stats cover this single draw.
    context().resetStats();
    // `targets` lists the serials this draw renders into. A mesh texture among them is left
    // unbound, as the texture test shows; the list is empty by default.
    const std::uint32_t instances = mesh.draw(viewProjection, targets);
    return {context().stats().commits, context().stats().skippedDraws, instances};
}

TEST(MeshDraw, OneAndTwoInstancesLandWhereTheirWorldsPutThemInOneDraw) {
    ensureEngine();
    Mesh& quad = meshOf(makeQuad());
    // Each case pairs its offsets with points that must stay blue: the origin, where the
    // untranslated quad would sit, and points just past each moved quad. For (0.3, -0.2) the quad
    // covers x 0.2 to 0.4 and y -0.3 to -0.1, so x 0.15, x 0.45 and y 0.05 fall outside it.
    const struct {
        std::vector<math::Float3> offsets;
        std::vector<math::Float3> outside;
    } cases[] = {
        {{{0.3f, -0.2f, 0}}, {{0, 0, 0}, {0.15f, -0.2f, 0}, {0.45f, -0.2f, 0}, {0.3f, 0.05f, 0}}},
        {{{-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}}, {{0, 0, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}}},
    };
    for (const auto& c : cases) {
        // A fresh target per case, so the blue checks never see quads from the previous case.
        Target target(100);
        std::vector<math::Float4x4> worlds;
        for (const math::Float3& o : c.offsets) worlds.push_back(math::translation(o.x, o.y, o.z));
        // queueInstance keeps the world's address, so `worlds` must not grow or be destroyed
        // before the draw. The key i only orders the instances.
        for (std::size_t i = 0; i < worlds.size(); ++i) quad.queueInstance(i, &worlds[i]);
        const DrawCounts counts = drawCounted(quad);
        EXPECT_EQ(counts.commits, 1u) << "one GL draw for every instance";
        EXPECT_EQ(counts.skipped, 0u) << context().lastProgramError();
        EXPECT_EQ(counts.instances, worlds.size());
        EXPECT_TRUE(quad.queuedInstances().empty());
        EXPECT_FALSE(quad.drawnThisFrame) << "ready to be listed again by the next pass";
        for (const math::Float3& o : c.offsets) EXPECT_EQ(target.at(o.x, o.y), red) << o.x << "," << o.y;
        for (const math::Float3& o : c.outside) EXPECT_EQ(target.at(o.x, o.y), blue) << o.x << "," << o.y;
    }
    EXPECT_EQ(quad.draw(math::identityMatrix()), 0u) << "nothing queued, nothing drawn";
}

TEST(MeshDraw, AThousandInstancesInOneDraw) {
    ensureEngine();
    Mesh& quad = meshOf(makeQuad());
    Target target(400);
    // 40 columns 0.05 apart and 25 rows 0.08 apart; each quad scaled to 0.04 wide.
    std::vector<math::Float4x4> worlds;
    // The world is the scaling followed by the translation. The 0.2 quad shrinks to 0.04 first and
    // then moves, so the offsets are not scaled. Centres run from x -0.975 to 0.975 and from y
    // -0.96 to 0.96.
    for (U row = 0; row < 25; ++row) {
        for (U column = 0; column < 40; ++column) {
            worlds.push_back(math::scaling(0.2f, 0.2f, 1) *
                             math::translation(-0.975f + 0.05f * float(column), -0.96f + 0.08f * float(row), 0));
        }
    }
    ASSERT_EQ(worlds.size(), 1000u);
    // Keys run from 1000 down to 1, so sorting reverses the queue. Each instance still lands at
    // its own world.
    for (std::size_t i = 0; i < worlds.size(); ++i) quad.queueInstance(worlds.size() - i, &worlds[i]);
    const DrawCounts counts = drawCounted(quad);
    EXPECT_EQ(counts.commits, 1u);
    EXPECT_EQ(counts.skipped, 0u) << context().lastProgramError();
    EXPECT_EQ(counts.instances, 1000u);
    U wrong = 0;
    for (U row = 0; row < 25; ++row) {
        for (U column = 0; column < 40; ++column) {
            // The cell's centre is covered, the gap above it between the rows is not.
            if (target.pixel(5 + 10 * column, 392 - 16 * row) != red) ++wrong;
            if (target.pixel(5 + 10 * column, 392 - 16 * row - 6) != blue) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(MeshDraw, MoreInstancesThanTheStreamRingHoldsStillAllDrawInOneCall) {
    ensureEngine();
    Mesh& quad = meshOf(makeQuad());
    // The number of instance records the context's stream ring holds. Adding 8000 queues more
    // records than fit at once, yet the test still expects one GL draw.
    const std::uint64_t ringRecords = context().streamRing().capacity() / instanceRecordBytes;
    const std::size_t count = static_cast<std::size_t>(ringRecords) + 8000;
    // All off the target but the first and the last, so the last record must have arrived.
    std::vector<math::Float4x4> worlds(count, math::translation(5, 5, 0));
    // Every other instance sits at (5, 5), far outside the clip range of -1 to 1, so only the
    // first and the last can colour the target.
    for (const float x : {-0.5f, 0.5f}) {
        Target target(100);
        worlds.front() = math::translation(-0.5f, 0, 0);
        // The last instance moves between the two runs. Red at (x, 0.5) and blue at (-x, 0.5)
        // therefore show this draw's last record, not one left over from the run before.
        worlds.back() = math::translation(x, 0.5f, 0);
        for (std::size_t i = 0; i < count; ++i) quad.queueInstance(i, &worlds[i]);
        const DrawCounts counts = drawCounted(quad);
        EXPECT_EQ(counts.commits, 1u);
        EXPECT_EQ(counts.instances, count);
        EXPECT_EQ(target.at(-0.5f, 0), red);
        EXPECT_EQ(target.at(x, 0.5f), red) << "the last instance, drawn at x " << x;
        EXPECT_EQ(target.at(-x, 0.5f), blue);
    }
}

// Per instance: green for instance 0, red for the others; vertices made from SV_VertexID
// and placed by the record's WorldViewProjection.
const char* nullMeshShaders = R"(
struct InstanceTransform { float4x4 World; float4x4 WorldViewProjection; };
StructuredBuffer<InstanceTransform> Transform : register(t24);
struct V { float4 position : SV_POSITION; float4 colour : COLOR0; };
V VS(uint v : SV_VertexID, uint i : SV_InstanceID) {
    V o;
    float2 corner = float2(-0.1 + 0.2 * (v & 1), 0.1 - 0.2 * (v >> 1));
    o.position = mul(float4(corner, 0, 1), Transform[i].WorldViewProjection);
    o.colour = i == 0 ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
    return o;
}
float4 PS(V i) : SV_TARGET { return i.colour; }
)";

// Compiles the given HLSL source, the null-mesh shaders by default. A failed compile is reported
// with its messages, but a shader is still built from the bytecode that came back.
template <class ShaderType>
std::shared_ptr<ShaderType> compiled(const char* entry, const char* profile, const char* source = nullMeshShaders) {
    gfx::CompileResult r = gfx::compileHlsl(source, "null_mesh.fx", entry, profile, nullptr);
    EXPECT_TRUE(r.succeeded()) << r.messages;
    return std::make_shared<ShaderType>(r.bytecode);
}

// The hook lambda captures nothing, so it records the keys in this global.
std::vector<std::uint64_t> keysSeenByLighting;

TEST(MeshDraw, ANullMeshDrawsShaderMadeVerticesInKeyOrder) {
    ensureEngine();
    // A null mesh of 4 vertices. The vertex shader turns v = 0..3 into (-0.1, 0.1), (0.1, 0.1),
    // (-0.1, -0.1), (0.1, -0.1), the same 0.2 quad that makeQuad builds.
    Mesh& strip = meshOf(tavroCreateNullMesh(4));
    strip.setTechnique(std::make_shared<ShaderTechnique>(nullptr, compiled<VertexShader>("VS", "vs_5_0"),
                                                         compiled<PixelShader>("PS", "ps_5_0")));
    Target target(100);
    // The view-projection halves everything, after the world moved it: (±0.8, 0) end up at ±0.4.
    const math::Float4x4 viewProjection = math::scaling(0.5f, 0.5f, 1);
    const math::Float4x4 left = math::translation(-0.8f, 0, 0), right = math::translation(0.8f, 0, 0);
    strip.queueInstance(7, &left);
    strip.queueInstance(2, &right);  // the lower key: instance 0 after sorting
    keysSeenByLighting.clear();
    // The engine's hook is saved and put back after the draw, so later tests get it again. The
    // replacement runs during draw and sees the queue after sorting.
    const MeshLightingHook engineHook = meshLightingHook();
    setMeshLightingHook([](Mesh& mesh) {
        for (const MeshInstance& i : mesh.queuedInstances()) keysSeenByLighting.push_back(i.sortKey);
    });
    const DrawCounts counts = drawCounted(strip, viewProjection);
    setMeshLightingHook(engineHook);
    EXPECT_EQ(counts.commits, 1u);
    EXPECT_EQ(counts.skipped, 0u) << context().lastProgramError();
    EXPECT_EQ(keysSeenByLighting, (std::vector<std::uint64_t>{2, 7})) << "lighting sees the sorted instances";
    // The right-hand instance has key 2 and becomes instance 0, so it is green at 0.4. The
    // left-hand one becomes instance 1 and is red.
    EXPECT_EQ(target.at(0.4f, 0), green);
    EXPECT_EQ(target.at(-0.4f, 0), red);
    EXPECT_EQ(target.at(0.8f, 0), blue) << "the world moves first, the view-projection second";
    EXPECT_EQ(target.at(0, 0), blue);
    EXPECT_EQ(boundPipeline().topology, 5u);
}

// Filled by the next test's hook with a copy of the sorted queue, keys and world pointers alike.
std::vector<MeshInstance> instancesSeenByLighting;

TEST(MeshDraw, ManyInstancesAreSortedByKeyWithTheirWorlds) {
    ensureEngine();
    Mesh& strip = meshOf(tavroCreateNullMesh(4));
    strip.setTechnique(std::make_shared<ShaderTechnique>(nullptr, compiled<VertexShader>("VS", "vs_5_0"),
                                                         compiled<PixelShader>("PS", "ps_5_0")));
    // Only the order the hook sees is checked, so a 16-pixel target is enough.
    Target target(16);
    // A 64-bit linear congruential generator with a fixed seed, so every run queues the same keys.
    std::uint64_t seed = 12345;
    auto next = [&seed] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    struct Pattern {
        const char* what;
        std::function<std::uint64_t(std::uint32_t)> key;
    };
    // The key shapes are: full 64-bit values; a shared high 32 bits over 24 random low bits; only
    // 0 to 3 (next() >> 62), with many ties; strictly falling; strictly rising; and a short queue
    // of 40.
    const Pattern patterns[] = {
        {"any 64 bits", [&](std::uint32_t) { return next(); }},
        {"one state, 24-bit depths", [&](std::uint32_t) { return (std::uint64_t{0x1234} << 32) | (next() >> 40); }},
        {"few distinct keys", [&](std::uint32_t) { return next() >> 62; }},
        {"descending", [](std::uint32_t i) { return std::uint64_t{100000} - i; }},
        {"already ascending", [](std::uint32_t i) { return std::uint64_t{i} << 20; }},
        {"fewer than the radix threshold", [&](std::uint32_t i) { return i < 40 ? next() : ~std::uint64_t{0}; }},
    };
    const MeshLightingHook engineHook = meshLightingHook();
    setMeshLightingHook([](Mesh& mesh) { instancesSeenByLighting = mesh.queuedInstances(); });
    // The check compares only the worlds' addresses, which tell the instances apart.
    std::vector<math::Float4x4> worlds(3000);
    for (const Pattern& p : patterns) {
        const std::uint32_t count = std::string_view(p.what).starts_with("fewer") ? 40 : 3000;
        std::vector<std::pair<std::uint64_t, const math::Float4x4*>> expected;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t key = p.key(i);
            strip.queueInstance(key, &worlds[i]);
            expected.emplace_back(key, &worlds[i]);
        }
        // stable_sort by key gives the expected order. Where keys tie, the check below leaves the
        // order among them open.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        instancesSeenByLighting.clear();
        // draw runs the hook, which copies the sorted queue before draw empties it.
        strip.draw(math::identityMatrix());
        ASSERT_EQ(instancesSeenByLighting.size(), count) << p.what;
        std::uint32_t wrong = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Every position must hold the expected key. Its world pointer is compared only when
            // neither neighbour in the sorted list shares that key, so a key that is unique must
            // arrive with its own world.
            if (instancesSeenByLighting[i].sortKey != expected[i].first) ++wrong;
            // Equal keys may come in any order; each world keeps its own key.
            if (instancesSeenByLighting[i].world != expected[i].second && (i + 1 >= count || expected[i].first != expected[i + 1].first) &&
                (i == 0 || expected[i].first != expected[i - 1].first)) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u) << p.what;
    }
    setMeshLightingHook(engineHook);
}

TEST(MeshDraw, TexturesBindOnlyWhenTheyDifferAndNeverFromTheTarget) {
    ensureEngine();
    const U handle = makeQuad();
    Mesh& quad = meshOf(handle);
    const math::Float4x4 world = math::identityMatrix();
    {
        Target target(64);
        quad.queueInstance(0, &world);
        drawCounted(quad);
        EXPECT_EQ(target.at(0, 0), red);
        // boundPipeline records the serial of the view bound in each mesh texture slot. The next
        // block tampers with this record.
        EXPECT_EQ(boundPipeline().meshTextures[0], quad.texture(0)->shaderResourceView()->serial());
        EXPECT_EQ(boundPipeline().topology, 4u);
    }
    {
        // Something else put green at t0 behind the meshes' back: the mesh, finding its own
        // texture recorded as bound, binds nothing, and green shows.
        Target target(64);
        const std::shared_ptr<gfx::ShaderResourceView> greenView[] = {solid(0, 1, 0)->shaderResourceView()};
        context().setShaderResources(gfx::ShaderStage::Pixel, 0, greenView);
        quad.queueInstance(0, &world);
        drawCounted(quad);
        EXPECT_EQ(target.at(0, 0), green);
        // Once the record no longer matches, all slots are bound again.
        boundPipeline().meshTextures[0] = 0;
        quad.queueInstance(0, &world);
        drawCounted(quad);
        // Drops the pixels read back for the green check, so the next at reads the new frame.
        target.pixels.clear();
        EXPECT_EQ(target.at(0, 0), red);
    }
    {
        // The mesh shows the image the camera renders into: that slot stays empty rather
        // than reading what it writes, and an empty slot samples as opaque black here.
        Target target(64);
        quad.setTexture(0, target.image);
        quad.queueInstance(0, &world);
        // The serial of the texture the target renders into, passed to the draw as its output.
        const gfx::SerialId outputs[] = {target.image->texture()->serial()};
        drawCounted(quad, math::identityMatrix(), outputs);
        EXPECT_EQ(boundPipeline().meshTextures[0], 0u);
        EXPECT_EQ(target.at(0, 0), 0xFF000000u);
        // (0.5, 0.5) lies outside the 0.2 quad, so it keeps the blue the target starts with.
        EXPECT_EQ(target.at(0.5f, 0.5f), blue);
    }
}

TEST(MeshDraw, EveryTechniquePassIsOneDraw) {
    ensureEngine();
    Mesh& quad = meshOf(makeQuad());
    quad.setTechniquePass(1, defaultPipeline().defaultTechnique);
    quad.setTechniquePass(2, defaultPipeline().defaultTechnique);
    // Pass 0 plus passes 1 and 2.
    ASSERT_EQ(quad.techniques().size(), 3u);
    Target target(64);
    const math::Float4x4 worlds[2] = {math::translation(-0.5f, 0, 0), math::translation(0.5f, 0, 0)};
    quad.queueInstance(0, &worlds[0]);
    quad.queueInstance(1, &worlds[1]);
    const DrawCounts counts = drawCounted(quad);
    // One GL draw per pass: three passes, each drawing both instances.
    EXPECT_EQ(counts.commits, 3u);
    EXPECT_EQ(counts.instances, 2u);
    EXPECT_EQ(target.at(-0.5f, 0), red);
    EXPECT_EQ(target.at(0.5f, 0), red);

    quad.setTechnique(defaultPipeline().defaultTechnique);
    EXPECT_EQ(quad.techniques().size(), 1u) << "setting the technique drops the other passes";
}

// The same quad as the direct draw of a null mesh, with its arguments written by the host
// into an indirect buffer: vertex count 4, one instance, both starts 0, at byte 16.
TEST(MeshDraw, AnIndirectlyDrawnNullMeshDrawsWhatTheDirectDrawDraws) {
    ensureEngine();
    const auto technique = std::make_shared<ShaderTechnique>(nullptr, compiled<VertexShader>("VS", "vs_5_0"),
                                                             compiled<PixelShader>("PS", "ps_5_0"));
    const math::Float4x4 world = math::translation(0.3f, -0.4f, 0);
    // Indexed by the bool: [0] holds the direct draw, [1] the indirect one.
    std::vector<std::uint8_t> pictures[2];
    for (bool indirect : {false, true}) {
        const U handle = tavroCreateNullMesh(4);
        Mesh& strip = meshOf(handle);
        strip.setTechnique(technique);
        if (indirect) {
            tavroSetNullMeshVertexCount(handle, 1);  // the arguments decide, not the count
            const U arguments = tavroCreateIndirectBuffer(32);
            // Written as four 4-byte values at bytes 16, 20, 24 and 28, leaving bytes 0 to 15
            // unwritten, so only an offset of 16 finds them.
            const U values[4] = {4, 1, 0, 0};
            for (U i = 0; i < 4; ++i) call<void>("TAVRO SET BUFFER DWORD", "DDD", arguments, 16 + 4 * i, values[i]);
            call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DDD", handle, arguments, 16u);
            EXPECT_EQ(strip.indirectArgumentOffset(), 16u);
        }
        Target target(100);
        strip.queueInstance(0, &world);
        const DrawCounts counts = drawCounted(strip);
        EXPECT_EQ(counts.commits, 1u);
        EXPECT_EQ(counts.skipped, 0u) << context().lastProgramError();
        // indirectBinds tells the two runs apart: it is 1 only when the argument buffer was used.
        EXPECT_EQ(context().stats().indirectBinds, indirect ? 1u : 0u);
        EXPECT_EQ(target.at(0.3f, -0.4f), green) << indirect;
        EXPECT_EQ(target.at(0, 0), blue) << indirect;
        // Read back while the target still exists; it is destroyed at the end of each pass of the
        // loop.
        pictures[indirect] = context().readTexture(*target.image->texture());
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the same pixels either way";
}

TEST(MeshDraw, InstancesOfAnIndirectlyDrawnNullMeshAreWarnedAboutOncePerRun) {
    ensureEngine();
    const U handle = tavroCreateNullMesh(4);
    Mesh& strip = meshOf(handle);
    strip.setTechnique(std::make_shared<ShaderTechnique>(nullptr, compiled<VertexShader>("VS", "vs_5_0"),
                                                         compiled<PixelShader>("PS", "ps_5_0")));
    // A 16-byte indirect buffer, set without an offset. Its arguments are never written, because
    // only the warning is checked.
    const U arguments = tavroCreateIndirectBuffer(16);
    call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DD", handle, arguments);
    const math::Float4x4 world = math::identityMatrix();
    // The number of dialogs shown so far. dialogsSince compares only the dialogs shown after this
    // point.
    const std::size_t first = platform::shownDialogs().size();
    Target target(16);
    // Frame 0 queues one instance, and frames 1 and 2 queue two each. The expected list holds a
    // single warning for both of those frames together.
    for (int frame = 0; frame < 3; ++frame) {
        strip.queueInstance(0, &world);
        if (frame > 0) strip.queueInstance(1, &world);  // a single instance is no reason to warn
        strip.draw(math::identityMatrix());
    }
    const std::vector<platform::DialogRecord> expected = {
        {"A mesh set to be drawn using indirect arguments (provided from a compute or pixel shader) cannot have any "
         "instances since the engine handles instances separatedly on the CPU, which isn't involved in indirect draw "
         "calls for increased efficiency.\r\nYou shouldn't instance objects / limbs using indirectly drawn null "
         "meshes.\r\n\r\nThis warning will not be displayed any more times during this execution of your program.",
         "Indirectly drawn null mesh does not support instancing", platform::DialogIcon::Warning}};
    EXPECT_EQ(dialogsSince(first), expected);
}

// A quad whose pixel shader adds up one value from each of the eight buffer slots t16..t23.
const char* bufferSlotShaders = R"(
struct InstanceTransform { float4x4 World; float4x4 WorldViewProjection; };
StructuredBuffer<InstanceTransform> Transform : register(t24);
StructuredBuffer<float4> slot0 : register(t16);
StructuredBuffer<float4> slot1 : register(t17);
StructuredBuffer<float4> slot2 : register(t18);
StructuredBuffer<float4> slot3 : register(t19);
StructuredBuffer<float4> slot4 : register(t20);
StructuredBuffer<float4> slot5 : register(t21);
StructuredBuffer<float4> slot6 : register(t22);
StructuredBuffer<float4> slot7 : register(t23);
float4 VS(uint v : SV_VertexID, uint i : SV_InstanceID) : SV_POSITION {
    float2 corner = float2(-0.1 + 0.2 * (v & 1), 0.1 - 0.2 * (v >> 1));
    return mul(float4(corner, 0, 1), Transform[i].WorldViewProjection);
}
float4 PS(float4 p : SV_POSITION) : SV_TARGET {
    return slot0[0] + slot1[0] + slot2[0] + slot3[0] + slot4[0] + slot5[0] + slot6[0] + slot7[0];
}
)";

TEST(MeshDraw, BuffersBindAtT16ToT23) {
    ensureEngine();
    Mesh& strip = meshOf(tavroCreateNullMesh(4));
    strip.setTechnique(std::make_shared<ShaderTechnique>(
        nullptr, compiled<VertexShader>("VS", "vs_5_0", bufferSlotShaders),
        compiled<PixelShader>("PS", "ps_5_0", bufferSlotShaders)));
    // Slot s holds 1/16 in red for even slots and in green for odd ones, blue only in slot 5.
    for (U slot = 0; slot < meshBufferSlots; ++slot) {
        // One 16-byte element, a single float4, that the CPU may write.
        auto buffer = std::make_shared<StructuredBuffer>(1, 16, BufferAccessMode::CpuWritable, false);
        const math::Float4 value{slot % 2 == 0 ? 0.0625f : 0, slot % 2 == 1 ? 0.0625f : 0, slot == 5 ? 0.5f : 0, 0.125f};
        buffer->write(0, &value, sizeof value);
        strip.setBuffer(slot, buffer);
    }
    Target target(64);
    const math::Float4x4 world = math::identityMatrix();
    strip.queueInstance(0, &world);
    const DrawCounts counts = drawCounted(strip);
    EXPECT_EQ(counts.skipped, 0u) << context().lastProgramError();
    for (U slot = 0; slot < meshBufferSlots; ++slot) {
        // Each slot records its own buffer's view serial.
        EXPECT_EQ(boundPipeline().meshBuffers[slot], strip.buffer(slot)->shaderResourceView()->serial()) << slot;
    }
    // Four sixteenths each of red and green, a half of blue, opaque.
    const std::uint32_t p = target.at(0, 0);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 64, 1) << std::hex << p;
    EXPECT_NEAR(int((p >> 8) & 0xFF), 64, 1) << std::hex << p;
    EXPECT_NEAR(int(p & 0xFF), 128, 1) << std::hex << p;
    EXPECT_EQ(p >> 24, 0xFFu);
}

}  // namespace
}  // namespace tavro
