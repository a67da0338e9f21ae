/*
 * Drives the vertex layout and vertex commands only through host command table entries, as the
 * host calls them, and checks the bytes they leave behind. commands() builds one Commands object
 * on its first call, and its members look up every entry, so a name or type string missing from
 * the table is reported in whichever test comes first. A layout is built by adding elements and
 * finalising it; a vertex made from it is a block of bytes that accessors reach by offset, by
 * semantic and index, or through math value handles, and COPY VERTEX BUFFER DATA copies out to an
 * address passed as a 64-bit integer. The death tests fix which misuse ends the program: exit code
 * 1 for a get of a missing semantic, 2 for bad handles and addresses, and 3 for an access past the
 * vertex's end.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/vertex_layout.hpp"
#include "math/math_handles.hpp"
#include "layout/layout_test_support.hpp"
#include "platform/dialog.hpp"

namespace tavro::host {
// Exported without a host command.
std::uint32_t tavroGetVertexWord(std::uint32_t vertex, std::uint32_t offset);
}  // namespace tavro::host

namespace tavro {
namespace {

using testing::tableCommand;
using U = std::uint32_t;

// The commands as the host reaches them.
struct Commands {
    // Entries whose name ends in "[" return a value typed by the first letter of the type string;
    // the remaining letters are the arguments in order.
    U (*createLayout)() = tableCommand<U()>("TAVRO CREATE VERTEX LAYOUT[", "D");
    void (*deleteLayout)(U) = tableCommand<void(U)>("TAVRO DELETE VERTEX LAYOUT", "D");
    std::int32_t (*layoutExists)(U) = tableCommand<std::int32_t(U)>("TAVRO VERTEX LAYOUT EXISTS[", "DD");
    void (*addElementIndexed)(U, const char*, U, U) =
        tableCommand<void(U, const char*, U, U)>("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSDD");
    void (*addElement)(U, const char*, U) = tableCommand<void(U, const char*, U)>("TAVRO ADD VERTEX LAYOUT ELEMENT", "DSD");
    void (*finalise)(U) = tableCommand<void(U)>("TAVRO FINALIZE VERTEX LAYOUT", "D");
    U (*layoutSize)(U) = tableCommand<U(U)>("TAVRO GET VERTEX LAYOUT SIZE[", "DD");
    U (*numElements)(U) = tableCommand<U(U)>("TAVRO GET VERTEX LAYOUT NUM ELEMENTS[", "DD");
    U (*offsetIndexed)(U, const char*, U) =
        tableCommand<U(U, const char*, U)>("TAVRO GET VERTEX LAYOUT ELEMENT OFFSET[", "DDSD");
    U (*offset)(U, const char*) = tableCommand<U(U, const char*)>("TAVRO GET VERTEX LAYOUT ELEMENT OFFSET[", "DDS");
    U (*byFvf)(U) = tableCommand<U(U)>("TAVRO GET VERTEX LAYOUT BY FVF[", "DD");
    U (*createVertex)(U) = tableCommand<U(U)>("TAVRO CREATE VERTEX[", "DD");
    void (*deleteVertex)(U) = tableCommand<void(U)>("TAVRO DELETE VERTEX", "D");
    U (*vertexSize)(U) = tableCommand<U(U)>("TAVRO GET VERTEX SIZE[", "DD");
    // The "R" argument is the destination address, carried in a 64-bit integer.
    void (*copyVertex)(U, std::int64_t) = tableCommand<void(U, std::int64_t)>("TAVRO COPY VERTEX BUFFER DATA", "DR");

    void (*setByteAt)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO SET VERTEX BYTE", "DDD");
    U (*getByteAt)(U, U) = tableCommand<U(U, U)>("TAVRO GET VERTEX BYTE[", "DDD");
    void (*setWordAt)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO SET VERTEX WORD", "DDD");
    void (*setDwordAt)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO SET VERTEX DWORD", "DDD");
    U (*getDwordAt)(U, U) = tableCommand<U(U, U)>("TAVRO GET VERTEX DWORD[", "DDD");
    void (*setIntegerAt)(U, U, std::int32_t) = tableCommand<void(U, U, std::int32_t)>("TAVRO SET VERTEX INTEGER", "DDL");
    std::int32_t (*getIntegerAt)(U, U) = tableCommand<std::int32_t(U, U)>("TAVRO GET VERTEX INTEGER[", "LDD");
    void (*setFloatAt)(U, U, float) = tableCommand<void(U, U, float)>("TAVRO SET VERTEX FLOAT", "DDF");
    // Float results are taken as raw 32-bit patterns and compared through std::bit_cast, so the
    // tests compare exact bits rather than float values.
    U (*getFloatAt)(U, U) = tableCommand<U(U, U)>("TAVRO GET VERTEX FLOAT[", "FDD");
    void (*setFloat)(U, const char*, float) = tableCommand<void(U, const char*, float)>("TAVRO SET VERTEX FLOAT", "DSF");
    void (*setFloatIndexed)(U, const char*, U, float) =
        tableCommand<void(U, const char*, U, float)>("TAVRO SET VERTEX FLOAT", "DSDF");
    U (*getFloat)(U, const char*) = tableCommand<U(U, const char*)>("TAVRO GET VERTEX FLOAT[", "FDS");
    U (*getFloatIndexed)(U, const char*, U) = tableCommand<U(U, const char*, U)>("TAVRO GET VERTEX FLOAT[", "FDSD");
    void (*setDword)(U, const char*, U) = tableCommand<void(U, const char*, U)>("TAVRO SET VERTEX DWORD", "DSD");
    U (*getDword)(U, const char*) = tableCommand<U(U, const char*)>("TAVRO GET VERTEX DWORD[", "DDS");
    void (*setVector3)(U, const char*, U) = tableCommand<void(U, const char*, U)>("TAVRO SET VERTEX VECTOR3", "DSD");
    // Vector and matrix gets write into the math value whose handle is the last argument, and
    // return nothing.
    void (*getVector3)(U, const char*, U) = tableCommand<void(U, const char*, U)>("TAVRO GET VERTEX VECTOR3", "DSD");
    void (*setVector2Indexed)(U, const char*, U, U) =
        tableCommand<void(U, const char*, U, U)>("TAVRO SET VERTEX VECTOR2", "DSDD");
    void (*getVector2Indexed)(U, const char*, U, U) =
        tableCommand<void(U, const char*, U, U)>("TAVRO GET VERTEX VECTOR2", "DSDD");
    void (*setVector4At)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO SET VERTEX VECTOR4", "DDD");
    void (*setMatrixAt)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO SET VERTEX MATRIX", "DDD");
    void (*getMatrixAt)(U, U, U) = tableCommand<void(U, U, U)>("TAVRO GET VERTEX MATRIX", "DDD");
};

const Commands& commands() {
    static const Commands c;
    return c;
}

// POSITION float3 at 0, COLOR rgba8 at 12, TEXCOORD0 at 16, TEXCOORD1 at 24: 32 bytes.
U makeLayout() {
    const Commands& c = commands();
    U layout = c.createLayout();
    c.addElement(layout, "POSITION", 6);
    c.addElement(layout, "COLOR", 28);
    c.addElementIndexed(layout, "TEXCOORD", 0, 16);
    c.addElementIndexed(layout, "TEXCOORD", 1, 16);
    // Offsets and the 32-byte size exist only after finalising; a vertex made before that has no
    // bytes, as the unfinished-layout test shows.
    c.finalise(layout);
    return layout;
}

std::vector<std::uint8_t> bytesOf(U vertex) {
    std::vector<std::uint8_t> bytes(commands().vertexSize(vertex));
    // The vector's address goes over as an integer, the way the host passes memory.
    commands().copyVertex(vertex, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bytes.data())));
    return bytes;
}

TEST(VertexLayoutCommands, LayoutsAreBuiltQueriedAndDeleted) {
    const Commands& c = commands();
    U layout = c.createLayout();
    EXPECT_EQ(c.layoutExists(layout), 1);
    c.addElement(layout, "POSITION", 6);
    c.addElement(layout, "COLOR", 28);
    c.addElementIndexed(layout, "TEXCOORD", 2, 16);
    EXPECT_EQ(c.layoutSize(layout), 0u) << "no size before finalisation";
    c.finalise(layout);
    // 24 = 12 + 4 + 8: elements are packed in the order added, so COLOR is at 12 and TEXCOORD2 at
    // 16.
    EXPECT_EQ(c.layoutSize(layout), 24u);
    // An element added after finalising counts as no element: the count stays 3, the size stays
    // 24, and its offset is the not-found value.
    c.addElement(layout, "NORMAL", 6);
    EXPECT_EQ(c.numElements(layout), 3u);
    EXPECT_EQ(c.layoutSize(layout), 24u);

    EXPECT_EQ(c.offset(layout, "COLOR"), 12u);
    EXPECT_EQ(c.offsetIndexed(layout, "TEXCOORD", 2), 16u);
    // 0xFFFFFFFF is what the offset query returns for a semantic and index the layout lacks.
    EXPECT_EQ(c.offset(layout, "TEXCOORD"), 0xFFFFFFFFu) << "the short form asks for index 0";
    EXPECT_EQ(c.offset(layout, "NORMAL"), 0xFFFFFFFFu);

    c.deleteLayout(layout);
    EXPECT_EQ(c.layoutExists(layout), 0);
    c.deleteLayout(layout);  // deleting twice changes nothing
    EXPECT_EQ(c.layoutExists(12345), 0);
}

TEST(VertexLayoutCommands, AnFvfLayoutKeepsItsHandleAndIsRegisteredAgainAfterADelete) {
    const Commands& c = commands();
    // Dialogs are cleared first, so the final check sees only what these calls showed.
    platform::clearShownDialogs();
    U first = c.byFvf(0x152);
    EXPECT_EQ(c.layoutSize(first), 36u);
    EXPECT_EQ(c.byFvf(0x152), first);
    c.deleteLayout(first);
    EXPECT_EQ(c.layoutExists(first), 0);
    // Asking for the same FVF after the delete registers the layout again under its old handle.
    EXPECT_EQ(c.byFvf(0x152), first);
    EXPECT_EQ(c.layoutExists(first), 1);
    EXPECT_TRUE(platform::shownDialogs().empty());
}

TEST(VertexCommands, AccessIsAPlainCopyOfTheKindsBytes) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    EXPECT_EQ(c.vertexSize(vertex), 32u);
    EXPECT_EQ(bytesOf(vertex), std::vector<std::uint8_t>(32, 0));

    // Offset access ignores the layout's elements: offset 4 lies inside POSITION.
    c.setFloatAt(vertex, 4, 1.5f);
    // 1.5f has the IEEE 754 pattern 0x3FC00000, and DWORD and FLOAT gets of the same 4 bytes give
    // the same bits.
    EXPECT_EQ(c.getDwordAt(vertex, 4), 0x3FC00000u);
    EXPECT_EQ(c.getFloatAt(vertex, 4), 0x3FC00000u);

    // Only the low byte of 0x1FF is written, 0xFF.
    c.setByteAt(vertex, 0, 0x1FF);
    EXPECT_EQ(c.getByteAt(vertex, 0), 0xFFu);
    EXPECT_EQ(c.getByteAt(vertex, 1), 0u) << "a byte write stays in its byte";

    // The word keeps the low 16 bits of 0x12345, which is 0x2345, and byte 10, just past it, stays
    // 0.
    c.setWordAt(vertex, 8, 0x12345);
    EXPECT_EQ(host::tavroGetVertexWord(vertex, 8), 0x2345u);
    EXPECT_EQ(c.getByteAt(vertex, 10), 0u);

    // -2 is stored in two's complement, 0xFFFFFFFE, and reads back both as INTEGER and as DWORD.
    c.setIntegerAt(vertex, 12, -2);
    EXPECT_EQ(c.getIntegerAt(vertex, 12), -2);
    EXPECT_EQ(c.getDwordAt(vertex, 12), 0xFFFFFFFEu);

    c.setDwordAt(vertex, 28, 0xA1B2C3D4);
    std::vector<std::uint8_t> bytes = bytesOf(vertex);
    EXPECT_EQ(bytes[0], 0xFF);
    std::uint32_t last;
    // Bytes 28 to 31 are compared as one host-order value, in the same order the DWORD write used.
    std::memcpy(&last, bytes.data() + 28, 4);
    EXPECT_EQ(last, 0xA1B2C3D4u);
}

TEST(VertexCommands, SemanticAccessUsesTheLayoutsOffsets) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    c.setDword(vertex, "COLOR", 0xFF00FF80);
    EXPECT_EQ(c.getDwordAt(vertex, 12), 0xFF00FF80u);
    c.setFloatIndexed(vertex, "TEXCOORD", 1, 0.25f);
    EXPECT_EQ(c.getFloatAt(vertex, 24), std::bit_cast<U>(0.25f));
    // The short form names index 0, so this writes TEXCOORD0 at 16 and leaves TEXCOORD1 at 24.
    c.setFloat(vertex, "TEXCOORD", 0.5f);
    EXPECT_EQ(c.getFloatAt(vertex, 16), std::bit_cast<U>(0.5f));
    EXPECT_EQ(c.getFloatIndexed(vertex, "TEXCOORD", 0), std::bit_cast<U>(0.5f));
    EXPECT_EQ(c.getFloat(vertex, "POSITION"), 0u);
}

TEST(VertexCommands, VectorsAndMatricesAreCopiedThroughTheirHandles) {
    const Commands& c = commands();
    math::MathHandles& values = math::mathHandles();
    U vertex = c.createVertex(makeLayout());

    // Values go in through persistent math handles. A set copies the Float3's three floats to
    // offsets 0, 4 and 8, so z lands at 8.
    U position = values.createPersistent(math::Float3{1.0f, -2.0f, 3.5f});
    c.setVector3(vertex, "POSITION", position);
    EXPECT_EQ(c.getFloatAt(vertex, 8), std::bit_cast<U>(3.5f));
    U readBack = values.createPersistent(math::Float3{});
    c.getVector3(vertex, "POSITION", readBack);
    const math::Float3& p = math::resolveValue<math::Float3>(readBack, "test");
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 3.5f);

    U uv = values.createPersistent(math::Float2{0.25f, 0.75f});
    c.setVector2Indexed(vertex, "TEXCOORD", 1, uv);
    // TEXCOORD1 starts at 24, so the Float2's y is at 28.
    EXPECT_EQ(c.getFloatAt(vertex, 28), std::bit_cast<U>(0.75f));
    U uvBack = values.createPersistent(math::Float2{9.0f, 9.0f});
    // Reading TEXCOORD0, which was never set, overwrites the 9.0 in x with 0.
    c.getVector2Indexed(vertex, "TEXCOORD", 0, uvBack);
    EXPECT_EQ(math::resolveValue<math::Float2>(uvBack, "test").x, 0.0f);

    // A matrix is stored row by row, as the host sees it.
    U layout = c.createLayout();
    // There are four MATRIX elements, indices 0 to 3, each holding one row of 16 bytes, as the
    // offsets checked below show.
    c.addElement(layout, "MATRIX", 2);
    c.addElementIndexed(layout, "MATRIX", 1, 2);
    c.addElementIndexed(layout, "MATRIX", 2, 2);
    c.addElementIndexed(layout, "MATRIX", 3, 2);
    c.finalise(layout);
    U matrixVertex = c.createVertex(layout);
    math::Float4x4 m;
    for (int i = 0; i < 16; ++i) m.data()[i] = static_cast<float>(i + 1);
    c.setMatrixAt(matrixVertex, 0, values.createPersistent(m));
    // Offset 4 is the second float of row 0 and offset 16 the first of row 1, so data() order is
    // row order.
    EXPECT_EQ(c.getFloatAt(matrixVertex, 4), std::bit_cast<U>(2.0f)) << "row 0, column 1";
    EXPECT_EQ(c.getFloatAt(matrixVertex, 16), std::bit_cast<U>(5.0f)) << "row 1, column 0";
    U matrixBack = values.createPersistent(math::Float4x4{});
    c.getMatrixAt(matrixVertex, 0, matrixBack);
    EXPECT_TRUE(math::resolveValue<math::Float4x4>(matrixBack, "test") == m);
}

TEST(VertexCommands, ASetOfAMissingSemanticChangesNothing) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    // Neither NORMAL nor TEXCOORD index 2 is in the layout, and a set of either is silently
    // dropped, unlike a get, which is fatal.
    c.setFloat(vertex, "NORMAL", 1.0f);
    c.setFloatIndexed(vertex, "TEXCOORD", 2, 1.0f);
    EXPECT_EQ(bytesOf(vertex), std::vector<std::uint8_t>(32, 0));
}

TEST(VertexCommands, AVertexOutlivesTheHandleOfItsLayout) {
    const Commands& c = commands();
    U layout = makeLayout();
    U vertex = c.createVertex(layout);
    // The vertex keeps its own size and offsets, so it stays usable after its layout's handle is
    // deleted.
    c.deleteLayout(layout);
    c.setFloat(vertex, "TEXCOORD", 2.0f);
    EXPECT_EQ(c.getFloat(vertex, "TEXCOORD"), std::bit_cast<U>(2.0f));
    EXPECT_EQ(c.vertexSize(vertex), 32u);
    c.deleteVertex(vertex);
}

TEST(VertexCommands, CopyWritesExactlyTheVertexBytes) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    for (U i = 0; i < 32; ++i) c.setByteAt(vertex, i, i + 1);
    // Eight guard bytes of 0xEE past the vertex show where the copy stops.
    std::vector<std::uint8_t> target(40, 0xEE);
    c.copyVertex(vertex, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(target.data())));
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(target[i], i + 1);
    for (std::size_t i = 32; i < 40; ++i) EXPECT_EQ(target[i], 0xEE) << "byte " << i << " lies beyond the vertex";
}

TEST(VertexCommandsDeathTest, AGetOfAMissingSemanticIsFatal) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    // EXPECT_EXIT runs the call in a child process and expects exit code 1 with this text on
    // stderr.
    EXPECT_EXIT(c.getDword(vertex, "NORMAL"), ::testing::ExitedWithCode(1), "No such Vertex semantic exists!");
    U vector = math::mathHandles().createPersistent(math::Float3{});
    EXPECT_EXIT(c.getVector3(vertex, "NORMAL", vector), ::testing::ExitedWithCode(1), "No such Vertex semantic exists!");
}

// Accesses reaching beyond the vertex end the program instead of touching other memory.
TEST(VertexCommandsDeathTest, AccessBeyondTheVertexIsFatal) {
    const Commands& c = commands();
    U vertex = c.createVertex(makeLayout());
    // 29 + 4 = 33, which passes the 32-byte end by one byte.
    EXPECT_EXIT(c.setFloatAt(vertex, 29, 1.0f), ::testing::ExitedWithCode(3),
                "Cannot access 4 bytes at offset 29 of a 32-byte Vertex in TAVRO SET VERTEX FLOAT since it would "
                "reach beyond the vertex!");
    // 0xFFFFFFFE + 4 would wrap to 2 in 32 bits, yet the access is still refused and named with
    // its full offset.
    EXPECT_EXIT(c.getDwordAt(vertex, 0xFFFFFFFE), ::testing::ExitedWithCode(3),
                "offset 4294967294 of a 32-byte Vertex in TAVRO GET VERTEX DWORD\\[");
    EXPECT_EXIT(c.getByteAt(vertex, 32), ::testing::ExitedWithCode(3), "TAVRO GET VERTEX BYTE\\[");
    U vector = math::mathHandles().createPersistent(math::Float4{});
    EXPECT_EXIT(c.setVector4At(vertex, 20, vector), ::testing::ExitedWithCode(3),
                "Cannot access 16 bytes at offset 20 of a 32-byte Vertex in TAVRO SET VERTEX VECTOR4");
}

TEST(VertexCommandsDeathTest, AVertexOfAnUnfinishedLayoutHasNoBytesToAccess) {
    const Commands& c = commands();
    U layout = c.createLayout();
    c.addElement(layout, "POSITION", 6);
    U vertex = c.createVertex(layout);
    // The layout was never finalised, so its vertex has size 0 and a copy writes nothing.
    EXPECT_EQ(c.vertexSize(vertex), 0u);
    std::uint8_t untouched = 0xEE;
    c.copyVertex(vertex, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&untouched)));
    EXPECT_EQ(untouched, 0xEE);
    EXPECT_EXIT(c.setFloat(vertex, "POSITION", 1.0f), ::testing::ExitedWithCode(3),
                "Cannot access 4 bytes at offset 0 of a 0-byte Vertex");
}

TEST(VertexCommandsDeathTest, BadHandlesAndAddressesAreFatal) {
    const Commands& c = commands();
    // Neither 65535 nor 0 names a live resource here; both end the program with code 2, naming the
    // command.
    EXPECT_EXIT(c.vertexSize(65535), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(65535\\) sent to TAVRO GET VERTEX SIZE\\[");
    EXPECT_EXIT(c.createVertex(0), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(0\\) sent to TAVRO CREATE VERTEX\\[");
    U layout = c.createLayout();
    c.deleteLayout(layout);
    // A deleted layout's handle is refused by CREATE VERTEX with its own message, also with code
    // 2.
    EXPECT_EXIT(c.createVertex(layout), ::testing::ExitedWithCode(2), "No such VertexLayout exists!");
    U vertex = c.createVertex(makeLayout());
    // Nothing is mapped in the first 64 KiB: such a destination is refused like a handle.
    for (std::int64_t address : {std::int64_t{0}, std::int64_t{1}, std::int64_t{0x1000}, std::int64_t{0xFFFF},
                                 std::int64_t{-1}}) {
        // The message prints the address as the signed number passed, so -1 appears as -1.
        EXPECT_EXIT(c.copyVertex(vertex, address), ::testing::ExitedWithCode(2),
                    "\nInvalid memory address \\(" + std::to_string(address) +
                        "\\) sent to TAVRO COPY VERTEX BUFFER DATA\\.\r\nDid you make a typo for this function call\\?\n");
    }
}

}  // namespace
}  // namespace tavro
