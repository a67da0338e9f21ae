// Making meshes and reaching their geometry through the lock commands: defaults, byte-exact
// round trips through the GPU, the checks of the accessors, the box, index buffers, clones
// and null meshes.
#include "mesh_test_support.hpp"

#include "engine/engine.hpp"
#include "gpu/shader_technique.hpp"
#include "image/image.hpp"
#include "math/math_handles.hpp"
#include "platform/gfx/context.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;

// 12 bytes of position, 12 of normal, 4 of colour and 8 of texture coordinates, at offsets 0, 12,
// 24 and 28, as checked further down.
constexpr U stride = 36;  // the default layout: POSITION, NORMAL, COLOR, TEXCOORD

TEST(MeshCreation, CreatedMeshesStartWithTheirDefaults) {
    ensureEngine();
    const U handle = createMesh(3, 6);
    EXPECT_EQ(tavroMeshExists(handle), 1);
    // A mesh made by the helper gets the default pipeline's layout, topology 4, a ±0.5 box and the
    // changed flag set.
    const Mesh& mesh = meshOf(handle);
    EXPECT_EQ(tavroGetMeshVertexCount(handle), 3u);
    EXPECT_EQ(tavroGetMeshIndexCount(handle), 6u);
    EXPECT_EQ(tavroGetMeshTopology(handle), 4u);
    EXPECT_EQ(mesh.layout(), defaultPipeline().defaultVertexLayout);
    EXPECT_EQ(mesh.stride(), stride);
    EXPECT_EQ(mesh.bounds.min, (math::Float3{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(mesh.bounds.max, (math::Float3{0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(mesh.geometryChanged);
    EXPECT_FALSE(mesh.isNull);
    EXPECT_FALSE(mesh.skinned);
    EXPECT_EQ(mesh.vertexUsage(), gfx::Usage::Default);

    // Three vertices of 36 bytes give 108. Default usage comes with no CPU access flags.
    const gfx::BufferDesc& vertices = mesh.vertexBuffer()->desc();
    EXPECT_EQ(vertices.byteWidth, 3 * stride);
    EXPECT_EQ(vertices.usage, gfx::Usage::Default);
    EXPECT_EQ(vertices.bindFlags, gfx::bind::VertexBuffer);
    EXPECT_EQ(vertices.cpuAccessFlags, 0u);
    const gfx::BufferDesc& indices = mesh.indexBuffer()->desc();
    // Six indices in 24 bytes are four bytes each.
    EXPECT_EQ(indices.byteWidth, 24u);
    EXPECT_EQ(indices.usage, gfx::Usage::Default);
    EXPECT_EQ(indices.bindFlags, gfx::bind::IndexBuffer);

    // The default layout has texture coordinates: the engine's default image shows.
    EXPECT_EQ(mesh.texture(0), engine().defaultImage);
    // Only slot 0 gets the default image and the rest start empty; the one technique is the
    // pipeline's default.
    for (U slot = 1; slot < meshTextureSlots; ++slot) EXPECT_EQ(mesh.texture(slot), nullptr) << slot;
    ASSERT_EQ(mesh.techniques().size(), 1u);
    EXPECT_EQ(mesh.techniques()[0], defaultPipeline().defaultTechnique);

    // Two vertices with only a float3 position give a 12-byte stride, and the last argument sets
    // topology 2.
    const U lines = tavroCreateMesh(2, 2, makeLayout({{"POSITION", float3}}), 2);
    EXPECT_EQ(tavroGetMeshTopology(lines), 2u);
    EXPECT_EQ(meshOf(lines).stride(), 12u);
    EXPECT_EQ(meshOf(lines).texture(0), nullptr) << "no texture coordinates, no default texture";

    // After deletion the handle no longer names a mesh.
    tavroDeleteMesh(handle);
    EXPECT_EQ(tavroMeshExists(handle), 0);
}

TEST(MeshCreation, TheBuiltInLayoutAndTheDynamicOption) {
    ensureEngine();
    // The built-in layout has the same 36 bytes in another order: POSITION 0, COLOR 12, TEXCOORD
    // 16, NORMAL 24.
    const VertexLayout& builtIn = *Mesh::builtInLayout();
    EXPECT_EQ(builtIn.vertexSize(), 36u);
    EXPECT_EQ(builtIn.findOffset("POSITION", 0), 0u);
    EXPECT_EQ(builtIn.findOffset("COLOR", 0), 12u);
    EXPECT_EQ(builtIn.findOffset("TEXCOORD", 0), 16u);
    EXPECT_EQ(builtIn.findOffset("NORMAL", 0), 24u);

    Mesh::Options options;
    options.dynamic = true;
    options.topology = 2;
    // A Mesh built directly from Options uses the built-in layout. dynamic makes the vertex buffer
    // Dynamic with CPU write access, 4 · 36 = 144 bytes.
    Mesh lines(4, 4, options);
    EXPECT_EQ(lines.layout(), Mesh::builtInLayout());
    EXPECT_EQ(lines.vertexUsage(), gfx::Usage::Dynamic);
    EXPECT_EQ(lines.vertexBuffer()->desc().usage, gfx::Usage::Dynamic);
    EXPECT_EQ(lines.vertexBuffer()->desc().cpuAccessFlags, gfx::cpuAccess::Write);
    EXPECT_EQ(lines.vertexBuffer()->desc().byteWidth, 4 * 36u);

    // The shadow copy is what the accessors see, and the unlock sends all of it to the GPU.
    ASSERT_TRUE(lines.lockVertexData());
    for (U v = 0; v < 4; ++v) {
        const float position[3] = {float(v) + 1, -float(v), 2};
        // Positions (1, 0, 2), (2, −1, 2), (3, −2, 2) and (4, −3, 2) are written into the shadow
        // copy.
        EXPECT_TRUE(lines.setVertexData(v, 0, position, sizeof position));
    }
    ASSERT_TRUE(lines.unlockVertexData());
    // These positions span x 1..4, y −3..0 and z 2..2. Widened to hold the origin, that gives min
    // (0, −3, 0) and max (4, 0, 2).
    EXPECT_EQ(lines.bounds.max, (math::Float3{4, 0, 2}));
    EXPECT_EQ(lines.bounds.min, (math::Float3{0, -3, 0}));
    ASSERT_TRUE(lines.lockVertexData());
    float y = 0;
    // Offset 4 of vertex 2 is its y, written as −2.
    EXPECT_TRUE(lines.getVertexData(2, 4, &y, 4));
    EXPECT_EQ(y, -2.0f) << "the shadow keeps what was written";
    lines.unlockVertexData();
    // The read-back is the GPU buffer, where vertex 3's x, at byte 3 · 36 = 108, is 4.
    std::vector<std::uint8_t> gpu = engine().context->readBuffer(*lines.vertexBuffer());
    ASSERT_EQ(gpu.size(), 4 * 36u);
    float x3;
    std::memcpy(&x3, &gpu[3 * 36], 4);
    EXPECT_EQ(x3, 4.0f);
}

TEST(MeshAccess, ADynamicLockHeldWhileTheStreamRingComesRoundStillUploadsItsShadow) {
    ensureEngine();
    gfx::DeviceContext& context = *engine().context;
    Mesh::Options options;
    options.dynamic = true;
    Mesh mesh(4, 4, options);
    ASSERT_TRUE(mesh.lockVertexData());
    // Frames go by while the lock is held: the ring is filled with other bytes twice over,
    // so every piece it handed out before is retired and written again.
    const std::uint64_t half = context.streamRing().capacity() / 2;
    for (int frame = 0; frame < 5; ++frame) {
        const gfx::StreamAllocation piece = context.streamRing().allocate(half);
        ASSERT_TRUE(piece);
        // The 0xEE fill differs from every x written below, so read-back values of v + 0.5 can
        // only come from the shadow uploaded at unlock.
        std::memset(piece.data, 0xEE, half);
        context.endFrame();
    }
    for (U v = 0; v < 4; ++v) {
        const float position[3] = {float(v) + 0.5f, 1, 2};
        ASSERT_TRUE(mesh.setVertexData(v, 0, position, sizeof position));
    }
    ASSERT_TRUE(mesh.unlockVertexData());
    const std::vector<std::uint8_t> gpu = context.readBuffer(*mesh.vertexBuffer());
    ASSERT_EQ(gpu.size(), 4 * stride);
    for (U v = 0; v < 4; ++v) {
        float x;
        std::memcpy(&x, &gpu[v * stride], 4);
        EXPECT_EQ(x, float(v) + 0.5f) << "vertex " << v;
    }
}

TEST(MeshAccess, EveryValueKindRoundTripsThroughTheGpu) {
    ensureEngine();
    const U mesh = createMesh(3, 3);
    // TryLock returns 1 on success. The locked vertex count is 3 until the unlock and 0 after it.
    EXPECT_EQ(tavroTryLockMeshVertexData(mesh), 1);
    EXPECT_EQ(tavroGetMeshVertexDataVertexCount(mesh), 3u);
    const U v2 = math::mathHandles().createPersistent(math::Float2{1.5f, -2});
    const U v3 = math::mathHandles().createPersistent(math::Float3{3, 4, 5});
    const U v4 = math::mathHandles().createPersistent(math::Float4{6, 7, 8, 9});
    // Writes overlap the default layout: a Vector3 at the position of vertex 0, a float over its
    // normal x at 12, a Vector2 at the texture coordinates (28) of vertex 1, and a Vector4 over
    // the first 16 bytes of vertex 2.
    tavroSetMeshVertexDataVector3(mesh, 0, 0, v3);
    tavroSetMeshVertexDataVector2(mesh, 1, 28, v2);
    tavroSetMeshVertexDataVector4(mesh, 2, 0, v4);
    tavroSetMeshVertexDataFloat(mesh, 0, 12, -0.25f);
    tavroSetMeshVertexDataByte(mesh, 1, 24, 0x1AB);  // one byte: 0xAB
    // The word write keeps only 0x2345, the low 16 bits, at bytes 25 and 26, next to the byte at
    // 24.
    tavroSetMeshVertexDataWord(mesh, 1, 25, 0x12345);
    // The same four bytes, read as a signed integer, give −2.
    tavroSetMeshVertexDataDword(mesh, 2, 24, 0xFFFFFFFE);
    EXPECT_EQ(tavroTryUnlockMeshVertexData(mesh), 1);
    EXPECT_EQ(tavroGetMeshVertexDataVertexCount(mesh), 0u) << "not locked";
    EXPECT_EQ(tavroTryUnlockMeshVertexData(mesh), 0) << "nothing was locked";

    tavroLockMeshVertexData(mesh);
    // Offset 4 of vertex 0 is the y of the Vector3 written there.
    EXPECT_EQ(asFloat(tavroGetMeshVertexDataFloat(mesh, 0, 4)), 4.0f);
    EXPECT_EQ(asFloat(tavroGetMeshVertexDataFloat(mesh, 0, 12)), -0.25f);
    EXPECT_EQ(tavroGetMeshVertexDataByte(mesh, 1, 24), 0xABu);
    EXPECT_EQ(tavroGetMeshVertexDataWord(mesh, 1, 25), 0x2345u);
    EXPECT_EQ(tavroGetMeshVertexDataDword(mesh, 2, 24), 0xFFFFFFFEu);
    EXPECT_EQ(tavroGetMeshVertexDataInteger(mesh, 2, 24), -2);
    const U out2 = math::mathHandles().createPersistent(math::Float2{});
    const U out4 = math::mathHandles().createPersistent(math::Float4{});
    tavroGetMeshVertexDataVector2(mesh, 1, 28, out2);
    tavroGetMeshVertexDataVector4(mesh, 2, 0, out4);
    EXPECT_EQ(math::resolveValue<math::Float2>(out2, "test"), (math::Float2{1.5f, -2}));
    EXPECT_EQ(math::resolveValue<math::Float4>(out4, "test"), (math::Float4{6, 7, 8, 9}));
    tavroUnlockMeshVertexData(mesh);
}

TEST(MeshAccess, AccessOutsideALockShowsBothBoxesAndReturnsZero) {
    ensureEngine();
    const U mesh = createMesh(2, 3);
    const U vector = math::mathHandles().createPersistent(math::Float3{7, 8, 9});
    // Each of these three vertex accessors, called outside a lock, shows two error boxes, "not
    // locked" and then "invalid offset". Each returns 0 or leaves its output unchanged: three
    // calls, six boxes.
    const std::size_t first = platform::shownDialogs().size();
    EXPECT_EQ(tavroGetMeshVertexDataDword(mesh, 0, 0), 0u);
    tavroGetMeshVertexDataVector3(mesh, 0, 0, vector);
    tavroSetMeshVertexDataFloat(mesh, 0, 0, 1.0f);
    using platform::DialogIcon;
    const std::vector<platform::DialogRecord> expected = {
        {"Vertex data is not locked!", "Mesh::GetVertexData", DialogIcon::Error},
        {"Invalid vertex / data offset provided!", "Mesh::GetVertexData", DialogIcon::Error},
        {"Vertex data is not locked!", "Mesh::GetVertexData", DialogIcon::Error},
        {"Invalid vertex / data offset provided!", "Mesh::GetVertexData", DialogIcon::Error},
        {"Vertex data is not locked!", "Mesh::SetVertexData", DialogIcon::Error},
        {"Invalid vertex / data offset provided!", "Mesh::SetVertexData", DialogIcon::Error},
    };
    EXPECT_EQ(dialogsSince(first), expected);
    EXPECT_EQ(math::resolveValue<math::Float3>(vector, "test"), (math::Float3{7, 8, 9})) << "left as it was";

    // Indices: one box each, and nothing read or written.
    const std::size_t indexFirst = platform::shownDialogs().size();
    // The index accessors show only the "not locked" box, return 0 and write nothing.
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 0), 0u);
    tavroSetMeshIndexData(mesh, 0, 1);
    const std::vector<platform::DialogRecord> indexBoxes = {
        {"Index data is not locked!", "Mesh::GetIndexData", DialogIcon::Error},
        {"Index data is not locked!", "Mesh::SetIndexData", DialogIcon::Error},
    };
    EXPECT_EQ(dialogsSince(indexFirst), indexBoxes);
}

TEST(MeshAccess, ReadsAndWritesMustEndInsideTheLockedBytes) {
    ensureEngine();
    const U mesh = createMesh(2, 3);  // 72 bytes
    tavroLockMeshVertexData(mesh);
    // The dword lands at 1·36 + 32 = 68, the last four of the 72 locked bytes.
    tavroSetMeshVertexDataDword(mesh, 1, 32, 0xC0FFEE);
    const struct {
        U vertex, offset;
        bool fits;
    } cases[] = {
        {1, 32, true},            // the last four bytes
        {1, 33, false},           // three bytes left
        {0, 68, true},            // the same bytes through vertex 0
        {2, 0, false},            // past the last vertex
        {0xFFFFFFFF, 0xFFFFFFF0, false},  // would wrap in 32 bits
    };
    // Each access must fit wholly. (1, 33) ends at byte 73, (0, 68) reaches the same bytes from
    // vertex 0 because offsets may run past one stride, (2, 0) starts at 72, and 0xFFFFFFFF · 36 +
    // 0xFFFFFFF0 must not wrap back into range.
    for (const auto& c : cases) {
        const std::size_t first = platform::shownDialogs().size();
        const U value = tavroGetMeshVertexDataDword(mesh, c.vertex, c.offset);
        const auto boxes = dialogsSince(first);
        if (c.fits) {
            EXPECT_EQ(value, 0xC0FFEEu) << c.vertex << "," << c.offset;
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(value, 0u) << c.vertex << "," << c.offset;
            const std::vector<platform::DialogRecord> range = {
                {"Invalid vertex / data offset provided!", "Mesh::GetVertexData", platform::DialogIcon::Error}};
            EXPECT_EQ(boxes, range);
        }
    }
    tavroUnlockMeshVertexData(mesh);
}

TEST(MeshAccess, TheBoxAlwaysHoldsTheOrigin) {
    ensureEngine();
    const struct {
        std::vector<math::Float3> positions;
        math::Float3 min, max;
    } cases[] = {
        {{{1, 2, 3}, {4, -1, 0.5f}, {2, 0, -2}}, {0, -1, -2}, {4, 2, 3}},  // all in +X: min X stays 0
        {{{-1, -1, -1}, {-3, -2, -0.5f}}, {-3, -2, -1}, {0, 0, 0}},        // all negative: max stays 0
        {{{0, 0, 0}}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The box is rebuilt at unlock and always widened to hold the origin, so all-positive x
        // keeps a min of 0 and all-negative positions keep a max of 0.
        const U mesh = createMesh(static_cast<U>(c.positions.size()), 3);
        tavroLockMeshVertexData(mesh);
        for (U v = 0; v < c.positions.size(); ++v) {
            writeFloats(mesh, v, 0, {c.positions[v].x, c.positions[v].y, c.positions[v].z});
        }
        // Cleared before the unlock, so the check after it shows the unlock setting it again.
        meshOf(mesh).geometryChanged = false;
        tavroUnlockMeshVertexData(mesh);
        EXPECT_TRUE(meshOf(mesh).geometryChanged);
        EXPECT_EQ(meshOf(mesh).bounds.min, c.min);
        EXPECT_EQ(meshOf(mesh).bounds.max, c.max);
        tavroDeleteMesh(mesh);
    }
}

TEST(MeshAccess, IndicesNameExistingVerticesOnly) {
    ensureEngine();
    // Index writes must name a vertex below the count, 3 here, and a slot below 4. Both
    // out-of-range writes are dropped, and reading slot 4 gives 0.
    const U mesh = createMesh(3, 4);
    EXPECT_EQ(tavroTryLockMeshIndexData(mesh), 1);
    writeIndices(mesh, {2, 1, 0, 1});
    tavroSetMeshIndexData(mesh, 0, 3);  // the vertex count: no such vertex
    tavroSetMeshIndexData(mesh, 4, 0);  // past the last index
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 4), 0u);
    EXPECT_EQ(tavroTryUnlockMeshIndexData(mesh), 1);
    EXPECT_EQ(tavroTryUnlockMeshIndexData(mesh), 0);

    tavroLockMeshIndexData(mesh);
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 0), 2u) << "the value equal to the vertex count was ignored";
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 1), 1u);
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 2), 0u);
    EXPECT_EQ(tavroGetMeshIndexData(mesh, 3), 1u);
    tavroUnlockMeshIndexData(mesh);

    // The replacement indices are read from a host array at its address, giving seven indices in a
    // 7 · 4 = 28-byte buffer.
    HostArray replacement({0, 2, 1, 2, 0, 1, 1});
    tavroSetMeshIndexBuffer(mesh, replacement.address());
    EXPECT_EQ(tavroGetMeshIndexCount(mesh), 7u);
    EXPECT_EQ(meshOf(mesh).indexBuffer()->desc().byteWidth, 28u);
    tavroLockMeshIndexData(mesh);
    std::vector<U> read;
    for (U i = 0; i < 7; ++i) read.push_back(tavroGetMeshIndexData(mesh, i));
    EXPECT_EQ(read, (std::vector<U>{0, 2, 1, 2, 0, 1, 1}));
    tavroUnlockMeshIndexData(mesh);
}

TEST(MeshAccess, SemanticOffsetsAndTopology) {
    ensureEngine();
    const U mesh = createMesh(1, 1);
    // The default layout puts POSITION at 0, NORMAL at 12, COLOR at 24 and TEXCOORD 0 at 28. A
    // missing element or semantic index gives noSuchElement.
    EXPECT_EQ(semanticOffset(mesh, "POSITION"), 0u);
    EXPECT_EQ(semanticOffset(mesh, "NORMAL"), 12u);
    EXPECT_EQ(semanticOffset(mesh, "COLOR"), 24u);
    EXPECT_EQ(tavroGetMeshVertexDataSemanticOffset(mesh, "TEXCOORD", 0), 28u);
    EXPECT_EQ(tavroGetMeshVertexDataSemanticOffset(mesh, "TEXCOORD", 1), VertexLayout::noSuchElement);
    EXPECT_EQ(semanticOffset(mesh, "TANGENT"), VertexLayout::noSuchElement);
    tavroSetMeshTopology(mesh, 99);  // taken as given
    EXPECT_EQ(tavroGetMeshTopology(mesh), 99u);
}

// A line list of four vertices with distinct bytes everywhere.
U makeLineList() {
    // Four vertices and six indices as topology 2. Each dword of each vertex gets v · 1000 +
    // offset so no two match, then the first twelve bytes become the position (v, −2v, 0.5).
    const U mesh = createMesh(4, 6);
    tavroSetMeshTopology(mesh, 2);
    tavroLockMeshVertexData(mesh);
    for (U v = 0; v < 4; ++v) {
        for (U offset = 0; offset < stride; offset += 4) tavroSetMeshVertexDataDword(mesh, v, offset, v * 1000 + offset);
        writeFloats(mesh, v, 0, {float(v), -2.0f * float(v), 0.5f});
    }
    tavroUnlockMeshVertexData(mesh);
    tavroLockMeshIndexData(mesh);
    // Indices pair 0–1, 1–2 and 3–0, all below the four vertices.
    writeIndices(mesh, {0, 1, 1, 2, 3, 0});
    tavroUnlockMeshIndexData(mesh);
    return mesh;
}

TEST(MeshClone, KeepsTopologyVertexBytesAndIndices) {
    ensureEngine();
    const U source = makeLineList();
    meshOf(source).setTexture(3, engine().defaultImage);
    // Runs once with the source unlocked and once with both its locks held. Cloning must work
    // either way and leave the source's locks as found.
    for (bool sourceLocked : {false, true}) {
        if (sourceLocked) {
            tavroLockMeshVertexData(source);
            tavroLockMeshIndexData(source);
        }
        const U copy = tavroCloneMesh(source);
        ASSERT_EQ(tavroMeshExists(copy), 1);
        EXPECT_NE(copy, source);
        EXPECT_EQ(tavroGetMeshTopology(copy), 2u);
        EXPECT_EQ(tavroGetMeshVertexCount(copy), 4u);
        EXPECT_EQ(tavroGetMeshIndexCount(copy), 6u);
        EXPECT_EQ(meshOf(copy).layout(), meshOf(source).layout());
        EXPECT_EQ(meshOf(copy).texture(3), nullptr) << "clones start with the default textures";
        // Positions x 0..3, y 0..−6 and z 0.5, with the origin added, give the box (0, −6, 0)..(3,
        // 0, 0.5).
        EXPECT_EQ(meshOf(copy).bounds.min, (math::Float3{0, -6, 0}));
        EXPECT_EQ(meshOf(copy).bounds.max, (math::Float3{3, 0, 0.5f}));
        EXPECT_FALSE(meshOf(copy).vertexDataLocked());
        EXPECT_EQ(meshOf(source).vertexDataLocked(), sourceLocked) << "the source's lock is left as it was";
        EXPECT_EQ(meshOf(source).indexDataLocked(), sourceLocked);
        if (sourceLocked) {
            tavroUnlockMeshVertexData(source);
            tavroUnlockMeshIndexData(source);
        }

        // The accessors need a lock, so both meshes are locked to compare every dword and index.
        for (U m : {source, copy}) {
            tavroLockMeshVertexData(m);
            tavroLockMeshIndexData(m);
        }
        for (U v = 0; v < 4; ++v) {
            for (U offset = 0; offset < stride; offset += 4) {
                EXPECT_EQ(tavroGetMeshVertexDataDword(copy, v, offset), tavroGetMeshVertexDataDword(source, v, offset));
            }
        }
        for (U i = 0; i < 6; ++i) EXPECT_EQ(tavroGetMeshIndexData(copy, i), tavroGetMeshIndexData(source, i));
        for (U m : {source, copy}) {
            tavroUnlockMeshVertexData(m);
            tavroUnlockMeshIndexData(m);
        }
    }
}

TEST(NullMesh, EveryFormOfCreation) {
    ensureEngine();
    // The four creation forms: count only (topology 5, box ±0.5); count and topology; count and
    // box, with topology 5; and count, box and topology.
    const struct {
        U handle;
        U count, topology;
        math::Float3 min, max;
    } cases[] = {
        {tavroCreateNullMesh(6), 6, 5, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {tavroCreateNullMesh(3, 4), 3, 4, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {tavroCreateNullMesh(4, -1, -2, -3, 1, 2, 3), 4, 5, {-1, -2, -3}, {1, 2, 3}},
        {tavroCreateNullMesh(9, -1, -2, -3, 1, 2, 3, 1), 9, 1, {-1, -2, -3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const Mesh& mesh = meshOf(c.handle);
        EXPECT_TRUE(mesh.isNull);
        EXPECT_EQ(mesh.vertexCount(), c.count);
        EXPECT_EQ(mesh.nullVertexCount(), c.count);
        EXPECT_EQ(mesh.indexCount(), 0u);
        // A null mesh has no vertex, index or indirect-argument buffer, and its stride and index
        // count are 0.
        EXPECT_EQ(mesh.stride(), 0u);
        EXPECT_EQ(mesh.topology, c.topology);
        EXPECT_EQ(mesh.bounds.min, c.min);
        EXPECT_EQ(mesh.bounds.max, c.max);
        EXPECT_EQ(mesh.vertexBuffer(), nullptr);
        EXPECT_EQ(mesh.indexBuffer(), nullptr);
        EXPECT_EQ(mesh.indirectArguments(), nullptr);
    }
    // A null mesh's vertex count is its null vertex count, so changing one changes what GET MESH
    // VERTEX COUNT reports.
    tavroSetNullMeshVertexCount(cases[0].handle, 12);
    EXPECT_EQ(meshOf(cases[0].handle).nullVertexCount(), 12u);
    EXPECT_EQ(tavroGetMeshVertexCount(cases[0].handle), 12u);
    call<void>("TAVRO SET NULL MESH INDIRECT DRAW ARGUMENT BUFFER", "DD", cases[0].handle, 0u);  // 0: none
    EXPECT_EQ(meshOf(cases[0].handle).indirectArguments(), nullptr);

    // A clone of a null mesh stays null, with the same count and topology.
    const U copy = tavroCloneMesh(cases[3].handle);
    EXPECT_TRUE(meshOf(copy).isNull);
    EXPECT_EQ(meshOf(copy).nullVertexCount(), 9u);
    EXPECT_EQ(meshOf(copy).topology, 1u);
}

}  // namespace
}  // namespace tavro
