/*
 * Tests constant buffers both through the host commands and directly. It covers sizes rounded up
 * to whole 16-byte registers, matrices stored transposed, uploads made only when a changed buffer
 * is fetched, and a fatal exit on writes past the end. Each test calls ensureEngine first, and
 * handles from tavroCreateCbuffer are resolved through the constantBuffers registry so that the
 * raw bytes can be checked.
 */
#include <gtest/gtest.h>

#include "support/engine_session.hpp"

#include <cstring>

#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "host/commands/engine_commands.hpp"
#include "core/registries.hpp"
#include "math/math_handles.hpp"
#include "support/short_forms.hpp"

namespace tavro::host {
std::uint32_t tavroCreateCbuffer(std::uint32_t, std::int32_t);
std::uint32_t tavroGetCBufferSize(std::uint32_t);
void tavroSetCbufferFloat(std::uint32_t, std::uint32_t, float);
void tavroSetCbufferVector2(std::uint32_t, std::uint32_t, std::uint32_t);
void tavroSetCbufferVector4(std::uint32_t, std::uint32_t, std::uint32_t);
void tavroSetCbufferMatrix(std::uint32_t, std::uint32_t, std::uint32_t);
}  // namespace tavro::host

namespace tavro {
namespace {

using namespace host;
using namespace tavro::core;

using testing::ensureEngine;

// Copies four bytes at a byte offset into a float, so a read at any offset works regardless of
// alignment.
float floatAt(const ConstantBuffer& b, std::uint32_t offset) {
    float v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Sizes are rounded up to multiples of 16: 0 and 1 still get one register, 17 and 20 need two (32
// bytes), and 208 is exactly 13 registers and stays as given.
TEST(ConstantBuffers, SizesRoundUpToWholeRegisters) {
    ensureEngine();
    struct Case {
        std::uint32_t requested, size;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {20, 32}, {208, 208}};
    for (const Case& c : cases) EXPECT_EQ(tavroGetCBufferSize(tavroCreateCbuffer(c.requested)), c.size) << c.requested;
}

// m holds 1 to 16 row by row, so m(0,0)=1, m(0,1)=2 and m(1,0)=5. Stored transposed, each column
// of m starts 16 bytes after the last. Bytes 0, 16, 32 and 48 therefore hold the first row 1, 2,
// 3, 4, and byte 4 holds m(1,0)=5.
TEST(ConstantBuffers, MatricesAreStoredTransposed) {
    ensureEngine();
    std::uint32_t cb = tavroCreateCbuffer(64, 0);
    math::Float4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(r * 4 + c + 1);
    tavroSetCbufferMatrix(cb, 0, math::mathHandles().createPersistent(m));
    const ConstantBuffer& b = registries().constantBuffers.resolve(cb, "test");
    EXPECT_EQ(floatAt(b, 0), 1.0f);
    EXPECT_EQ(floatAt(b, 16), 2.0f);
    EXPECT_EQ(floatAt(b, 32), 3.0f);
    EXPECT_EQ(floatAt(b, 48), 4.0f);
    EXPECT_EQ(floatAt(b, 4), 5.0f) << "the second row lands in the second float of each column";
}

// Both dynamic and non-dynamic buffers must behave alike. uploadCount counts uploads done by
// getBuffer, so one write followed by two fetches adds exactly one upload and leaves the buffer
// clean.
TEST(ConstantBuffers, UploadsOncePerChangeAndOnlyWhenUsed) {
    ensureEngine();
    for (bool dynamic : {true, false}) {
        ConstantBuffer b(dynamic, 32);
        b.getBuffer();
        EXPECT_EQ(b.uploadCount(), 1u) << "the first use always uploads";
        b.getBuffer();
        EXPECT_EQ(b.uploadCount(), 1u) << "no write, no upload";
        float v = 2.5f;
        b.write(4, &v, 4);
        b.getBuffer();
        b.getBuffer();
        EXPECT_EQ(b.uploadCount(), 2u);
        EXPECT_FALSE(b.dirty());
    }
}

using ConstantBufferDeathTest = ::testing::Test;

// A 16-byte buffer takes a Vector4 at 0 and a float at 12. A float at 13 would end at byte 17, and
// a Vector2 at 12 would end at 20. An offset of 0xFFFFFFFE, whose end overflows 32 bits, must also
// fail. Each case exits with code 3 and the overflow message.
TEST(ConstantBufferDeathTest, WritesPastTheEndAreFatal) {
    ensureEngine();
    std::uint32_t cb = tavroCreateCbuffer(16);
    std::uint32_t v4 = math::mathHandles().createPersistent(math::Float4{1, 2, 3, 4});
    std::uint32_t v2 = math::mathHandles().createPersistent(math::Float2{1, 2});
    tavroSetCbufferVector4(cb, 0, v4);
    tavroSetCbufferFloat(cb, 12, 1.0f);
    const char* text = "Cannot add member to ConstantBuffer since it would cause a buffer overflow!";
    EXPECT_EXIT(tavroSetCbufferFloat(cb, 13, 1.0f), ::testing::ExitedWithCode(3), text);
    EXPECT_EXIT(tavroSetCbufferVector2(cb, 12, v2), ::testing::ExitedWithCode(3), text);
    EXPECT_EXIT(tavroSetCbufferFloat(cb, 0xFFFFFFFE, 1.0f), ::testing::ExitedWithCode(3), text);
}

}  // namespace
}  // namespace tavro
