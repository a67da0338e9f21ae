// Shader-resource buffers from the host's side: what each creation command makes, where
// element-wise writes land in the CPU copy, when the copy goes up, and what a fetch brings
// back.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpu_buffers/buffer_test_support.hpp"
#include "math/math_handles.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using namespace host;
using testing::bufferOf;
using testing::ensureEngine;
using testing::storedAt;
namespace dxgi = gfx::dxgi;

// Each row gives a command and what it must produce: the kind, the padded byte size, what GET
// BUFFER SIZE reports, and the description's usage, bind, CPU access, misc flags and stride.
TEST(SRBuffers, EachCreationCommandMakesItsKindUsageAndViews) {
    ensureEngine();
    constexpr std::uint32_t SR = gfx::bind::ShaderResource, UA = gfx::bind::UnorderedAccess;
    constexpr std::uint32_t raw = gfx::resourceMisc::BufferAllowRawViews;
    struct Case {
        const char* what;
        std::function<std::uint32_t()> create;
        SRBufferKind kind;
        std::uint32_t size, reportedSize;  // bytes, GET BUFFER SIZE
        gfx::Usage usage;
        std::uint32_t bind, cpuAccess, misc, stride;
    };
    // Read off the rows: arrays and structured buffers report element counts, while byte-address
    // buffers report bytes rounded up to a multiple of 4 (5 becomes 8, 13 becomes 16). Mode 1
    // means dynamic and CPU-writable, mode 2 adds unordered access, and negative or unknown modes
    // act as 0. Append/consume and indirect buffers are GPU-writable without a mode.
    const Case cases[] = {
        {"array R32_FLOAT read-only", [] { return tavroCreateArrayBuffer(10, dxgi::R32_Float, 0); },
         SRBufferKind::Array, 40, 10, gfx::Usage::Default, SR, 0, 0, 0},
        {"array R32G32B32A32_FLOAT CPU-writable", [] { return tavroCreateArrayBuffer(4, dxgi::R32G32B32A32_Float, 1); },
         SRBufferKind::Array, 64, 4, gfx::Usage::Dynamic, SR, gfx::cpuAccess::Write, 0, 0},
        {"array R32_UINT GPU-writable", [] { return tavroCreateArrayBuffer(6, dxgi::R32_UInt, 2); },
         SRBufferKind::Array, 24, 6, gfx::Usage::Default, SR | UA, 0, 0, 0},
        {"array with a negative mode", [] { return tavroCreateArrayBuffer(3, dxgi::R16_Float, -1); },
         SRBufferKind::Array, 6, 3, gfx::Usage::Default, SR, 0, 0, 0},
        {"structured read-only", [] { return tavroCreateStructuredBuffer(5, 12, 0); }, SRBufferKind::Structured, 60,
         5, gfx::Usage::Default, SR, 0, gfx::resourceMisc::BufferStructured, 12},
        {"structured with a negative mode", [] { return tavroCreateStructuredBuffer(2, 4, -7); },
         SRBufferKind::Structured, 8, 2, gfx::Usage::Default, SR, 0, gfx::resourceMisc::BufferStructured, 4},
        {"structured GPU-writable", [] { return tavroCreateStructuredBuffer(5, 12, 2); }, SRBufferKind::Structured,
         60, 5, gfx::Usage::Default, SR | UA, 0, gfx::resourceMisc::BufferStructured, 12},
        {"append/consume", [] { return tavroCreateAppendConsumeBuffer(7, 8); }, SRBufferKind::Structured, 56, 7,
         gfx::Usage::Default, SR | UA, 0, gfx::resourceMisc::BufferStructured, 8},
        {"byte address of 5 bytes", [] { return tavroCreateByteAddressBuffer(5, 0); }, SRBufferKind::ByteAddress, 8,
         8, gfx::Usage::Default, SR, 0, raw, 0},
        {"byte address with an unknown mode", [] { return tavroCreateByteAddressBuffer(16, 7); },
         SRBufferKind::ByteAddress, 16, 16, gfx::Usage::Default, SR, 0, raw, 0},
        {"byte address CPU-writable", [] { return tavroCreateByteAddressBuffer(12, 1); }, SRBufferKind::ByteAddress,
         12, 12, gfx::Usage::Dynamic, SR, gfx::cpuAccess::Write, raw, 0},
        {"byte address GPU-writable", [] { return tavroCreateByteAddressBuffer(13, 2); }, SRBufferKind::ByteAddress,
         16, 16, gfx::Usage::Default, SR | UA, 0, raw, 0},
        {"indirect", [] { return tavroCreateIndirectBuffer(20); }, SRBufferKind::Indirect, 20, 20,
         gfx::Usage::Default, SR | UA, 0, raw | gfx::resourceMisc::DrawIndirectArgs, 0},
    };
    // Each case deletes its buffer at the end, so the handle's existence is checked both before
    // and after.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t h = c.create();
        SRBuffer& b = bufferOf(h);
        EXPECT_EQ(b.kind(), c.kind);
        EXPECT_EQ(b.size(), c.size);
        EXPECT_EQ(tavroGetBufferSize(h), c.reportedSize);
        // GPU-writability, the reported flag and the presence of an unordered access view all
        // follow the UnorderedAccess bind flag; CPU-writability follows Dynamic usage.
        const bool gpuWritable = (c.bind & UA) != 0;
        EXPECT_EQ(tavroIsBufferGpuWritable(h), gpuWritable ? 1 : 0);
        EXPECT_EQ(b.cpuWritable(), c.usage == gfx::Usage::Dynamic);
        const gfx::BufferDesc& d = b.getBuffer()->desc();
        EXPECT_EQ(d.byteWidth, c.size);
        EXPECT_EQ(d.usage, c.usage);
        EXPECT_EQ(d.bindFlags, c.bind);
        EXPECT_EQ(d.cpuAccessFlags, c.cpuAccess);
        EXPECT_EQ(d.miscFlags, c.misc);
        EXPECT_EQ(d.structureByteStride, c.stride);
        EXPECT_NE(b.shaderResourceView(), nullptr);
        EXPECT_EQ(b.unorderedAccessView() != nullptr, gpuWritable);
        EXPECT_FALSE(b.dirty());
        EXPECT_EQ(b.uploadCount(), 0u) << "nothing to send before the first change";
        // The CPU copy covers the padded size and starts all zero, with nothing marked dirty.
        EXPECT_EQ(std::vector<std::uint8_t>(b.data(), b.data() + b.size()), std::vector<std::uint8_t>(c.size, 0));
        EXPECT_EQ(tavroBufferExists(h), 1);
        tavroDeleteBuffer(h);
        EXPECT_EQ(tavroBufferExists(h), 0);
    }
}

// An append/consume buffer gets a view of its own beside the plain unordered one, while a plain
// structured buffer hands out its plain view for both.
TEST(SRBuffers, AppendConsumeBuffersHaveTheirOwnViewAndOthersShareThePlainOne) {
    ensureEngine();
    StructuredBuffer& append = testing::structuredOf(tavroCreateAppendConsumeBuffer(4, 16));
    EXPECT_TRUE(append.isAppendConsume());
    ASSERT_NE(append.appendConsumeView(), nullptr);
    EXPECT_NE(append.appendConsumeView(), append.unorderedAccessView());
    EXPECT_NE(append.appendConsumeView()->counterBuffer(), 0u);
    EXPECT_NE(append.unorderedAccessView()->counterBuffer(), 0u) << "the plain view carries a counter too";

    StructuredBuffer& plain = testing::structuredOf(tavroCreateStructuredBuffer(4, 16, 2));
    EXPECT_FALSE(plain.isAppendConsume());
    EXPECT_EQ(plain.appendConsumeView(), plain.unorderedAccessView());
    EXPECT_NE(plain.unorderedAccessView()->counterBuffer(), 0u);
}

// Where one write of each width lands in the CPU copy and what the reads give back.
TEST(SRBuffers, ElementAddressingFollowsTheKind) {
    // Sizes: the array holds 8 floats (32 bytes), structured 5 x 8, bytes 32, and wide 3 x 16;
    // each case below stays inside its buffer.
    ensureEngine();
    const std::uint32_t array = tavroCreateArrayBuffer(8, dxgi::R32_Float, 0);
    const std::uint32_t structured = tavroCreateStructuredBuffer(5, 8, 0);
    const std::uint32_t bytes = tavroCreateByteAddressBuffer(32, 0);
    const std::uint32_t wide = tavroCreateStructuredBuffer(3, 16, 0);
    struct Case {
        const char* what;
        std::uint32_t buffer, element, offset;
        std::uint64_t position;  // where the value must be
    };
    // Traced: array element 3 is 3 x 4 = 12; structured gives 2 x 8 + 4 = 20 and 2 x 8 + 12 = 28
    // (inside element 3); byte address takes 6 as the address and ignores 77; wide gives 2 x 16 =
    // 32, the start of its last element.
    const Case cases[] = {
        {"array: element x format size, the offset ignored", array, 3, 99, 12},
        {"structured: element x stride + offset", structured, 2, 4, 20},
        {"structured: an offset past the stride stays inside the buffer", structured, 2, 12, 28},
        {"byte address: the element is the byte address", bytes, 6, 77, 6},
        {"structured: the last element", wide, 2, 0, 32},
    };
    // A serial per case makes each case's float and integer differ from the last, so a value left
    // by an earlier case can't pass.
    std::uint32_t serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++serial;
        const float f = 1.5f * static_cast<float>(serial);
        tavroSetBufferFloat(c.buffer, c.element, c.offset, f);
        EXPECT_EQ(storedAt<float>(c.buffer, c.position), f);
        // The float getter returns the raw bits as a uint32, so they are cast back before
        // comparing.
        EXPECT_EQ(std::bit_cast<float>(tavroGetBufferFloat(c.buffer, c.element, c.offset)), f);
        tavroSetBufferInteger(c.buffer, c.element, c.offset, -5 - static_cast<std::int32_t>(serial));
        EXPECT_EQ(storedAt<std::int32_t>(c.buffer, c.position), -5 - static_cast<std::int32_t>(serial));
        EXPECT_EQ(tavroGetBufferInteger(c.buffer, c.element, c.offset), -5 - static_cast<std::int32_t>(serial));
        tavroSetBufferDword(c.buffer, c.element, c.offset, 0xDEADBEEFu);
        EXPECT_EQ(storedAt<std::uint32_t>(c.buffer, c.position), 0xDEADBEEFu);
        EXPECT_EQ(tavroGetBufferDword(c.buffer, c.element, c.offset), 0xDEADBEEFu);
        // Every width is written in turn at the same position, each overwriting the previous, so
        // the position holds 7 when the loop moves on.
        tavroSetBufferBoolean(c.buffer, c.element, c.offset, 7);
        EXPECT_EQ(storedAt<std::int32_t>(c.buffer, c.position), 7) << "a boolean is stored as the integer given";
        EXPECT_EQ(tavroGetBufferBoolean(c.buffer, c.element, c.offset), 7);
    }
    // The forms without an offset address offset 0.
    tavroSetBufferFloat(structured, 4, 2.25f);
    EXPECT_EQ(storedAt<float>(structured, 32), 2.25f);
    EXPECT_EQ(testing::asFloat(testing::getBufferFloatBits(structured, 4)), 2.25f);
    // The last dword of the 32-byte buffer, at byte address 28.
    tavroSetBufferDword(bytes, 28, 0x01020304u);
    EXPECT_EQ(testing::getBufferDword(bytes, 28), 0x01020304u);
    // A write of an element leaves its neighbours as they were.
    tavroSetBufferDword(array, 2, 0x11111111u);
    EXPECT_EQ(storedAt<std::uint32_t>(array, 8), 0x11111111u);
    EXPECT_EQ(storedAt<std::uint32_t>(array, 12), 7u);
    EXPECT_EQ(storedAt<std::uint32_t>(array, 4), 0u);
}

TEST(SRBuffers, VectorsAndMatricesKeepTheirWidthAndMatricesAreStoredTransposed) {
    ensureEngine();
    auto& values = math::mathHandles();
    // Three 64-byte elements, one float4x4 each, so element 2 starts at byte 128.
    const std::uint32_t structured = tavroCreateStructuredBuffer(3, 64, 0);
    const std::uint32_t v2 = values.createPersistent(math::Float2{1, 2});
    const std::uint32_t v3 = values.createPersistent(math::Float3{3, 4, 5});
    const std::uint32_t v4 = values.createPersistent(math::Float4{6, 7, 8, 9});
    // Bytes 60 to 67 (1 at 60, 2 at 64); the vector3 at 64+4 then fills bytes 68 to 79, and the
    // vector4 at 64+16 fills 80 to 95.
    tavroSetBufferVector2(structured, 0, 60, v2);  // the last 8 bytes of element 0 and 4 of element 1
    tavroSetBufferVector3(structured, 1, 4, v3);
    tavroSetBufferVector4(structured, 1, 16, v4);
    EXPECT_EQ(storedAt<float>(structured, 60), 1.0f);
    EXPECT_EQ(storedAt<float>(structured, 64), 2.0f);
    EXPECT_EQ(storedAt<float>(structured, 68), 3.0f);
    EXPECT_EQ(storedAt<float>(structured, 76), 5.0f);
    EXPECT_EQ(storedAt<float>(structured, 80), 6.0f);
    EXPECT_EQ(storedAt<float>(structured, 92), 9.0f);

    // The shorter form, without an output handle, returns a handle to a new value.
    const auto& got3 = math::resolveValue<math::Float3>(testing::getBufferVector3(structured, 1, 4), "test");
    EXPECT_EQ(got3.x, 3.0f);
    EXPECT_EQ(got3.z, 5.0f);
    // An output handle receives the value and comes back.
    const std::uint32_t out4 = values.createPersistent(math::Float4{});
    // The output handle receives the value and is returned as given.
    EXPECT_EQ(tavroGetBufferVector4(structured, 1, 16, out4), out4);
    EXPECT_EQ(math::resolveValue<math::Float4>(out4, "test").w, 9.0f);
    const std::uint32_t out2 = values.createPersistent(math::Float2{});
    EXPECT_EQ(tavroGetBufferVector2(structured, 0, 60, out2), out2);
    EXPECT_EQ(math::resolveValue<math::Float2>(out2, "test").y, 2.0f);

    // m[r][c] = r*4 + c + 1, the numbers 1 to 16 row by row.
    math::Float4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(r * 4 + c + 1);
    const std::uint32_t matrix = values.createPersistent(m);
    // Stored column by column: m[r][c] lands at 128 + 4*(c*4 + r), so m[0][1] = 2 goes to byte
    // 144.
    tavroSetBufferMatrix(structured, 2, matrix);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(storedAt<float>(structured, 128 + 4 * (c * 4 + r)), m.m[r][c]) << r << "," << c;
        }
    }
    // With no output handle, the reader returns a temporary distinct from matrix, holding the
    // transposed-back values.
    const std::uint32_t back = testing::call<std::uint32_t>("TAVRO GET BUFFER MATRIX[", "DDD", structured, 2u);
    const math::Float4x4& read = math::resolveValue<math::Float4x4>(back, "test");
    EXPECT_EQ(std::memcmp(read.data(), m.data(), sizeof m), 0) << "reading transposes back";
    EXPECT_NE(back, matrix) << "without an output handle the value is a temporary";
}

// In all three modes, a write marks the CPU copy dirty, and the first access to a view or the
// buffer sends it whole, once.
TEST(SRBuffers, ChangesGoUpOnceAtTheNextBindAndNotBefore) {
    ensureEngine();
    for (std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const std::uint32_t h = tavroCreateStructuredBuffer(4, 4, mode);
        SRBuffer& b = bufferOf(h);
        tavroSetBufferDword(h, 0, 11u);
        tavroSetBufferDword(h, 3, 44u);
        EXPECT_TRUE(b.dirty());
        EXPECT_EQ(b.uploadCount(), 0u) << "a write only changes the CPU copy";
        // Asking for a view is the step that uploads.
        b.shaderResourceView();
        EXPECT_EQ(b.uploadCount(), 1u);
        EXPECT_FALSE(b.dirty());
        b.shaderResourceView();
        b.getBuffer();
        if (mode == 2) b.unorderedAccessView();
        EXPECT_EQ(b.uploadCount(), 1u) << "unchanged: nothing more to send";
        // Reads the GPU copy without a staging buffer, showing that both dwords arrived in one
        // upload of all 16 bytes.
        const std::vector<std::uint8_t> gpu = testing::gpuBytes(b);
        ASSERT_EQ(gpu.size(), 16u);
        EXPECT_EQ(std::memcmp(gpu.data(), b.data(), 16), 0) << "the whole copy went up";
        tavroSetBufferDword(h, 1, 22u);
        // The next change goes up at whichever access comes first.
        if (mode == 2) b.unorderedAccessView();
        else b.getBuffer();
        EXPECT_EQ(b.uploadCount(), 2u);
    }
}

// A fetch overwrites the whole CPU copy, unsent changes included, but leaves the dirty flag as it
// was, so the next bind sends the fetched bytes back.
TEST(SRBuffers, FetchReplacesUnsentChangesWithTheGpuContentsAndKeepsThemPending) {
    ensureEngine();
    for (std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const std::uint32_t h = tavroCreateByteAddressBuffer(8, mode);
        SRBuffer& b = bufferOf(h);
        tavroSetBufferDword(h, 0, 5u);
        tavroSetBufferDword(h, 4, 6u);
        // Sends 5 and 6, so the GPU holds them.
        b.getBuffer();
        tavroSetBufferDword(h, 4, 99u);  // not sent
        tavroFetchBufferContents(h);
        EXPECT_EQ(storedAt<std::uint32_t>(h, 0), 5u);
        EXPECT_EQ(storedAt<std::uint32_t>(h, 4), 6u) << "the GPU's value replaces the unsent one";
        EXPECT_TRUE(b.dirty()) << "a fetch leaves the pending state as it was";
        tavroFetchBufferContents(h);  // the staging buffer is made once and reused
        EXPECT_EQ(storedAt<std::uint32_t>(h, 4), 6u);
        // This upload sends the fetched 6 and clears the flag; a fetch of a clean buffer keeps it
        // clean.
        b.getBuffer();
        EXPECT_FALSE(b.dirty());
        tavroFetchBufferContents(h);
        EXPECT_FALSE(b.dirty());
    }
}

// -1 stands for no pending count. A plain GPU-writable buffer reports its capacity and never has a
// pending count.
TEST(SRBuffers, PendingCountsOfAppendConsumeBuffersAreTakenOnce) {
    ensureEngine();
    const std::uint32_t plain = tavroCreateStructuredBuffer(6, 4, 2);
    EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(plain), 6u) << "a plain buffer reports its capacity";
    EXPECT_EQ(testing::structuredOf(plain).takeInitialCount(), -1);

    const std::uint32_t append = tavroCreateAppendConsumeBuffer(6, 4);
    StructuredBuffer& b = testing::structuredOf(append);
    EXPECT_EQ(b.pendingCount(), -1);
    // Each value is stored as given, including 6 (the capacity) and -1; only the last one, 3,
    // stays pending.
    for (std::int32_t count : {0, 6, -1, 3}) {
        tavroSetAppendConsumeBufferElementCount(append, count);
        EXPECT_EQ(b.pendingCount(), count);
    }
    // Taking the count clears it, so a second bind gets -1 and no initial count.
    EXPECT_EQ(b.takeInitialCount(), 3);
    EXPECT_EQ(b.takeInitialCount(), -1) << "given to one bind only";
    EXPECT_EQ(b.pendingCount(), -1);
}

}  // namespace
}  // namespace tavro
