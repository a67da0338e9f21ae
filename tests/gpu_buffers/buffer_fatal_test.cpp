// The fatal paths of buffers and their commands: each ends the program with its code and
// exactly its text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu_buffers/buffer_test_support.hpp"
#include "host/commands/camera_commands.hpp"
#include "gpu/constant_buffer.hpp"
#include "math/math_handles.hpp"
#include "platform/gfx/format.hpp"
#include "render/camera.hpp"
#include "render/camera_pass.hpp"

namespace tavro::host {
// Declared here so the counter test can make a 16-byte constant buffer by a direct call; it is
// created with 0 as its second argument, as cbufferThroughTable also passes.
std::uint32_t tavroCreateCbuffer(std::uint32_t size, std::int32_t dynamic);
}

namespace tavro {
namespace {

using namespace host;
using testing::ensureEngine;
using testing::errorPattern;
namespace dxgi = gfx::dxgi;

using testing::expectFatal;
using testing::FatalCase;

using U = std::uint32_t;
using I = std::int32_t;

// Through the table, as the host calls them: the size errors name the command.
U structuredThroughTable(U count, U stride, I mode) {
    // Each helper goes through testing::call under the command's host name. The signature string
    // has one letter more than the arguments passed, in every helper here, so the size errors
    // carry that name, e.g. "TAVRO CREATE STRUCTURED BUFFER: ...".
    return testing::call<U>("TAVRO CREATE STRUCTURED BUFFER[", "DDDD", count, stride, mode);
}
U appendConsumeThroughTable(U count, U stride) {
    return testing::call<U>("TAVRO CREATE APPEND CONSUME BUFFER[", "DDD", count, stride);
}
U arrayThroughTable(U count, U format, I mode) {
    return testing::call<U>("TAVRO CREATE ARRAY BUFFER[", "DDDD", count, format, mode);
}
U byteAddressThroughTable(U bytes, I mode) {
    return testing::call<U>("TAVRO CREATE BYTE ADDRESS BUFFER[", "DDD", bytes, mode);
}
U indirectThroughTable(U bytes) { return testing::call<U>("TAVRO CREATE INDIRECT BUFFER[", "DD", bytes); }
U cbufferThroughTable(U bytes) { return testing::call<U>("TAVRO CREATE CBUFFER[", "DDD", bytes, 0u); }

// Direct calls, so these messages carry no command name. Each case gives a label, the call that
// must end the program, its exit code and its exact text.
TEST(SRBuffersDeathTest, CreationRefusesWhatCouldNotWork) {
    ensureEngine();
    // Exit code 9 goes with the GPU-writable mode 2. The same R32G32B32A32 format in mode 0 is
    // accepted elsewhere, e.g. arrayThroughTable with 0xFFFFFFFF elements fails only on the
    // element count.
    const std::string wideArray =
        "A GPU-writeable array buffer can only be created with a format that corresponds to a primitive datatype (such "
        "as float, int) and not structures (ie. float2, float3).\r\nUse the StructuredBuffer instead if you want each "
        "element of your buffer to contain more than a single primitive data type.\r\n\r\nTake note that non "
        "GPU-writable array buffers CAN however use formats such as DXGI_FORMAT_R32G32B32A32_FLOAT. For complete "
        "customizability you should still use the structured buffers for read-only GPU purposes.";
    // A zero count and zero bytes both fail with the generic creation text and code 2, not a size
    // message. 0x40000001 elements of 4 bytes is 1073741825 * 4 = 4294967300. That shows the
    // product is taken in 64 bits: in 32 bits it would wrap to 4 and pass.
    const FatalCase cases[] = {
        {"array mode 3", [] { tavroCreateArrayBuffer(4, dxgi::R32_Float, 3); }, 98,
         "Invalid access mode provided to tavroCreateArrayBuffer!"},
        {"structured mode 3", [] { tavroCreateStructuredBuffer(4, 4, 3); }, 98,
         "Invalid access mode provided to tavroCreateStructuredBuffer!"},
        {"structured stride 0", [] { tavroCreateStructuredBuffer(4, 0, 0); }, 9,
         "The struct size must be set when creating a structured SRBuffer!"},
        {"GPU-writable R32G32B32A32 array", [] { tavroCreateArrayBuffer(4, dxgi::R32G32B32A32_Float, 2); }, 9,
         wideArray},
        {"zero elements", [] { tavroCreateStructuredBuffer(0, 16, 0); }, 2, "Failed to create shader resource buffer!"},
        {"zero bytes", [] { tavroCreateByteAddressBuffer(0, 2); }, 2, "Failed to create shader resource buffer!"},
        {"more bytes than 32 bits hold", [] { structuredThroughTable(0x40000001u, 4, 0); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: a buffer of 4294967300 bytes is more than the limit of 2147483648 bytes!"},
        {"append/consume not GPU-writable",
         [] { StructuredBuffer(4, 4, BufferAccessMode::GpuReadOnly, true); }, 96,
         "An append/consume structured buffer must be writable by the GPU!"},
    };
    // Each case is checked on its own through expectFatal with its code and text.
    for (const FatalCase& c : cases) expectFatal(c);
}

// Sizes are taken in 64 bits and held against what a Direct3D 11 device makes and views.
TEST(SRBuffersDeathTest, SizesPastWhatTheDeviceTakesEndTheProgramNamingTheCommand) {
    // The limit of 2147483648 is 2^31 bytes for whole buffers, alongside 2048 bytes per structure
    // and 134217728 elements for typed arrays.
    ensureEngine();
    // Shared tail of every whole-buffer size message, so each case states only the byte count it
    // computed.
    const std::string tooLarge = " is more than the limit of 2147483648 bytes!";
    // The reported sizes are after rounding, traced through each case. 536870913 * 4 = 2147483652.
    // 0xFFFFFFFF * 2048 = 8796093020160. 0xFFFFFFFF bytes rounds up to a whole word, 4294967296.
    // 2147483649 rounds to 2147483652, and 0xFFFFFFFD to 4294967296. Stride limits are checked in
    // their own right: 2052 and 0xFFFFFFFC exceed 2048, and 6 and 2047 are not multiples of 4. The
    // cbuffer message reports the size asked for, 4294967288, even though rounding it to 16 would
    // give 2^32, 0 in 32 bits.
    const FatalCase cases[] = {
        {"structured: one byte past 2 GiB", [] { structuredThroughTable(536870913, 4, 0); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: a buffer of 2147483652 bytes" + tooLarge},
        {"structured: 2^32 elements' worth of bytes", [] { structuredThroughTable(0xFFFFFFFFu, 2048, 2); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: a buffer of 8796093020160 bytes" + tooLarge},
        {"structured: a stride past 2048 bytes", [] { structuredThroughTable(4, 2052, 0); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: a structure stride of 2052 bytes is more than the limit of 2048 bytes!"},
        {"structured: a stride of 2^32 - 4", [] { structuredThroughTable(1, 0xFFFFFFFCu, 0); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: a structure stride of 4294967292 bytes is more than the limit of 2048 "
         "bytes!"},
        {"structured: a stride of no whole words", [] { structuredThroughTable(4, 6, 0); }, 2,
         "TAVRO CREATE STRUCTURED BUFFER: the structure stride of 6 bytes must be a multiple of 4 bytes!"},
        {"append/consume: a stride of no whole words", [] { appendConsumeThroughTable(4, 2047); }, 2,
         "TAVRO CREATE APPEND CONSUME BUFFER: the structure stride of 2047 bytes must be a multiple of 4 bytes!"},
        {"array: more elements than a typed view shows", [] { arrayThroughTable(134217729, dxgi::R8_UNorm, 0); }, 9,
         "TAVRO CREATE ARRAY BUFFER: an array buffer of 134217729 elements is more than the limit of 134217728 "
         "elements!"},
        {"array: 2^32 - 1 elements of 16 bytes", [] { arrayThroughTable(0xFFFFFFFFu, dxgi::R32G32B32A32_Float, 0); },
         9,
         "TAVRO CREATE ARRAY BUFFER: an array buffer of 4294967295 elements is more than the limit of 134217728 "
         "elements!"},
        {"byte address: 2^32 - 1 bytes, rounded up to 2^32", [] { byteAddressThroughTable(0xFFFFFFFFu, 0); }, 2,
         "TAVRO CREATE BYTE ADDRESS BUFFER: a buffer of 4294967296 bytes" + tooLarge},
        {"byte address: one word past 2 GiB", [] { byteAddressThroughTable(2147483649u, 1); }, 2,
         "TAVRO CREATE BYTE ADDRESS BUFFER: a buffer of 2147483652 bytes" + tooLarge},
        {"indirect: 2^32 - 3 bytes", [] { indirectThroughTable(0xFFFFFFFDu); }, 2,
         "TAVRO CREATE INDIRECT BUFFER: a buffer of 4294967296 bytes" + tooLarge},
        {"constant buffer: one byte past 64 KiB", [] { cbufferThroughTable(65537); }, 1,
         "TAVRO CREATE CBUFFER: a constant buffer of 65537 bytes is more than the limit of 65536 bytes!"},
        {"constant buffer: a size the rounding would wrap to 0", [] { cbufferThroughTable(0xFFFFFFF8u); }, 1,
         "TAVRO CREATE CBUFFER: a constant buffer of 4294967288 bytes is more than the limit of 65536 bytes!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// The values just inside each limit must still create buffers, so the checks above are not off by
// one.
TEST(SRBuffersDeathTest, SizesJustInsideTheLimitsStillWork) {
    ensureEngine();
    // A stride of exactly 2048 in GPU-writable mode: 3 elements give 6144 bytes.
    const U widest = structuredThroughTable(3, 2048, 2);
    EXPECT_EQ(testing::bufferOf(widest).size(), 3u * 2048u);
    // tavroGetBufferSize answers in elements (3), while bufferOf(...).size() answers in bytes
    // (6144).
    EXPECT_EQ(tavroGetBufferSize(widest), 3u);
    // 2044 is a multiple of 4 and below 2048.
    const U append = appendConsumeThroughTable(2, 2044);
    EXPECT_EQ(testing::bufferOf(append).size(), 2u * 2044u);
    // Every element a typed view can show, one byte each: 128 MiB.
    const U array = arrayThroughTable(134217728, dxgi::R8_UNorm, 0);
    // The element count is exactly the typed-view limit of 134217728.
    EXPECT_EQ(testing::bufferOf(array).size(), 134217728u);
    // Deleted at once so the 128 MiB buffer does not stay alive for the rest of the run.
    tavroDeleteBuffer(array);
    // 65536 is exactly the constant-buffer limit.
    const U cbuffer = cbufferThroughTable(65536);
    EXPECT_EQ(core::registries().constantBuffers.resolve(cbuffer, "test").size(), 65536u);
    // 65521 is not a multiple of 16; rounding up gives 4096 * 16 = 65536.
    const U rounded = cbufferThroughTable(65521);  // rounded up to the limit itself
    EXPECT_EQ(core::registries().constantBuffers.resolve(rounded, "test").size(), 65536u);
}

// Index checks come before byte checks. For a structured buffer, an element index equal to the
// count fails with code 9. Positions inside the buffer's bytes fail with code 3.
TEST(SRBuffersDeathTest, ElementAccessStaysInsideTheBuffer) {
    ensureEngine();
    // 4 elements of 8 bytes: 32 bytes in all.
    const std::uint32_t structured = tavroCreateStructuredBuffer(4, 8, 0);
    // 16 bytes, i.e. four dwords.
    const std::uint32_t bytes = tavroCreateByteAddressBuffer(16, 0);
    // Four R32 floats, 16 bytes.
    const std::uint32_t array = tavroCreateArrayBuffer(4, dxgi::R32_Float, 0);
    // Holds the vector written by the Vector4 case; its value does not matter, only its 16-byte
    // size.
    const std::uint32_t vector = math::mathHandles().createPersistent(math::Float4{});
    // The array case at element 4 fails here with code 3, the byte overflow, not with the
    // structured index error.
    const std::string writeOverflow = "Cannot add data to buffer at this position since it would cause an overflow!";
    const std::string readOverflow = "Cannot retrieve buffer data at this position since it would cause an overflow!";
    // Worked bounds: element 3 at offset 5 ends at 3*8 + 5 + 4 = 33 > 32. A read at 13 ends at 17
    // > 16. A dword at 0xFFFFFFFE would end at 0xFFFFFFFE + 4, which wraps to 2 in 32 bits and
    // would pass a 32-bit check.
    const FatalCase cases[] = {
        {"structured element == count", [=] { tavroSetBufferFloat(structured, 4, 0, 1.0f); }, 9,
         "Structured buffer element index out of bounds!"},
        {"structured read of element == count", [=] { tavroGetBufferDword(structured, 4, 0); }, 9,
         "Structured buffer element index out of bounds!"},
        {"offset past the end", [=] { tavroSetBufferDword(structured, 3, 5, 1u); }, 3, writeOverflow},
        {"vector across the end", [=] { tavroSetBufferVector4(bytes, 4, 0, vector); }, 3, writeOverflow},
        {"array element past the end", [=] { tavroSetBufferFloat(array, 4, 0, 1.0f); }, 3, writeOverflow},
        {"a position that would wrap in 32 bits", [=] { tavroSetBufferDword(bytes, 0xFFFFFFFEu, 0, 1u); }, 3,
         writeOverflow},
        {"read past the end", [=] { tavroGetBufferInteger(bytes, 13, 0); }, 3, readOverflow},
        {"read of a position that would wrap", [=] { tavroGetBufferFloat(bytes, 0xFFFFFFFFu, 0); }, 3, readOverflow},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// An R32_Float array takes single values only. Every vector and matrix set or read exits 98 with a
// text naming the type tried.
TEST(SRBuffersDeathTest, ArrayBuffersTakeOnlyPrimitiveValues) {
    ensureEngine();
    // A zero-initialised value of each non-primitive kind is enough; only its kind is checked.
    const std::uint32_t array = tavroCreateArrayBuffer(64, dxgi::R32_Float, 0);
    auto& values = math::mathHandles();
    const std::uint32_t v2 = values.createPersistent(math::Float2{});
    const std::uint32_t v3 = values.createPersistent(math::Float3{});
    const std::uint32_t v4 = values.createPersistent(math::Float4{});
    const std::uint32_t m = values.createPersistent(math::Float4x4{});
    // The set text ends in the bare type ("vector2!", "a matrix!"), the read text in "a vector2!"
    // and so on. The cases append exactly those tails.
    const std::string set = "Can only set primitive data types to an array buffer (bool, int, uint, float); currently "
                            "attempting to set ";
    const std::string read = "Can only store primitive data types in an array buffer (bool, int, uint, float); "
                             "currently attempting to read ";
    const FatalCase cases[] = {
        {"set vector2", [=] { tavroSetBufferVector2(array, 0, v2); }, 98, set + "vector2!"},
        {"set vector3", [=] { tavroSetBufferVector3(array, 0, v3); }, 98, set + "vector3!"},
        {"set vector4", [=] { tavroSetBufferVector4(array, 0, 0, v4); }, 98, set + "vector4!"},
        {"set matrix", [=] { tavroSetBufferMatrix(array, 0, m); }, 98, set + "a matrix!"},
        {"read vector2", [=] { tavroGetBufferVector2(array, 0, 0, 0); }, 98, read + "a vector2!"},
        {"read vector3", [=] { tavroGetBufferVector3(array, 0, 0, 0); }, 98, read + "a vector3!"},
        {"read vector4", [=] { tavroGetBufferVector4(array, 0, 0, v4); }, 98, read + "a vector4!"},
        {"read matrix", [=] { tavroGetBufferMatrix(array, 0, 0, 0); }, 98, read + "a matrix!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Counter commands check the buffer's kind before the destination offset. The offset must be a
// multiple of 4 and leave 4 bytes for the count.
TEST(SRBuffersDeathTest, CounterCommandsNeedAppendConsumeBuffersAndRoom) {
    ensureEngine();
    // Mode 2 and GPU-writable, but not append/consume. Each counter command refuses it with code
    // 98.
    const std::uint32_t plain = tavroCreateStructuredBuffer(8, 4, 2);
    // Capacity 8, so a count of 9 is over it. -2 is refused with the same text.
    const std::uint32_t append = tavroCreateAppendConsumeBuffer(8, 4);
    // A 16-byte destination: offset 16 leaves no room, and offset 2 is not aligned.
    const std::uint32_t target = tavroCreateByteAddressBuffer(16, 0);
    // A 16-byte constant buffer as destination. Offset 0xFFFFFFFC plus the 4-byte count wraps to 0
    // in 32 bits, yet it is refused and named in full in the message.
    const std::uint32_t cbuffer = tavroCreateCbuffer(16, 0);
    // Common head of the buffer-destination message; the cbuffer case names its own command
    // instead.
    const std::string misplaced = "TAVRO COPY APPEND CONSUME BUFFER ELEMENT COUNT TO BUFFER: the byte offset ";
    const FatalCase cases[] = {
        {"count above capacity", [=] { tavroSetAppendConsumeBufferElementCount(append, 9); }, 98,
         "The dynamic element count of a append/consume structured buffer can not exceed the maximum number of "
         "elements the buffer was created to accomodate!"},
        {"a negative count other than -1", [=] { tavroSetAppendConsumeBufferElementCount(append, -2); }, 98,
         "The dynamic element count of a append/consume structured buffer can not exceed the maximum number of "
         "elements the buffer was created to accomodate!"},
        {"count of a plain structured buffer", [=] { tavroSetAppendConsumeBufferElementCount(plain, 0); }, 98,
         "Can only set dynamic element count for structured buffers created with the makeAppendConsumeBuffer set to "
         "true."},
        {"copy from a plain source", [=] { tavroCopyAppendConsumeBufferElementCountToBuffer(plain, target, 0); }, 98,
         "Can only copy element count from an append/consume buffer directly to a GPU buffer!"},
        {"copy from a plain source to a cbuffer",
         [=] { tavroCopyAppendConsumeBufferElementCountToCBuffer(plain, cbuffer, 0); }, 98,
         "Can only copy element count from an append/consume buffer directly to a GPU buffer!"},
        {"unaligned offset", [=] { tavroCopyAppendConsumeBufferElementCountToBuffer(append, target, 2); }, 3,
         misplaced + "2 must be a multiple of 4 and leave room for the 4-byte count inside the destination buffer of "
                     "16 bytes!"},
        {"offset at the end", [=] { tavroCopyAppendConsumeBufferElementCountToBuffer(append, target, 16); }, 3,
         misplaced + "16 must be a multiple of 4 and leave room for the 4-byte count inside the destination buffer "
                     "of 16 bytes!"},
        {"offset at the end of a cbuffer",
         [=] { tavroCopyAppendConsumeBufferElementCountToCBuffer(append, cbuffer, 0xFFFFFFFCu); }, 3,
         "TAVRO COPY APPEND CONSUME BUFFER ELEMENT COUNT TO CBUFFER: the byte offset 4294967292 must be a multiple of "
         "4 and leave room for the 4-byte count inside the destination buffer of 16 bytes!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Handles that resolve to no buffer end with code 2 and a "No such ..." text. The counter command
// names StructuredBuffer rather than ArrayBuffer.
TEST(SRBuffersDeathTest, HandlesOfNoBufferAreBadHandles) {
    ensureEngine();
    // Created and deleted at once, so the handle once was valid.
    const std::uint32_t gone = tavroCreateStructuredBuffer(2, 4, 0);
    tavroDeleteBuffer(gone);
    // A valid handle of another kind must be refused exactly like a stale buffer handle.
    const std::uint32_t camera = tavroCreateCamera(1, 100, 60, 1);  // a handle of another kind
    const FatalCase cases[] = {
        {"a deleted buffer", [=] { tavroGetBufferSize(gone); }, 2, "No such ArrayBuffer exists!"},
        {"a camera's handle", [=] { tavroSetBufferFloat(camera, 0, 1.0f); }, 2, "No such ArrayBuffer exists!"},
        {"delete twice", [=] { tavroDeleteBuffer(gone); }, 2, "No such ArrayBuffer exists!"},
        {"fetch of a deleted buffer", [=] { tavroFetchBufferContents(gone); }, 2, "No such ArrayBuffer exists!"},
        {"counter of a deleted buffer", [=] { tavroGetAppendConsumeBufferElementCount(gone); }, 2,
         "No such StructuredBuffer exists!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
    // A value like 12 gets a different message: it names the handle and the command, with the
    // trailing "[" of its host name.
    expectFatal({"a handle below the range", [] { tavroIsBufferGpuWritable(12); }, 2,
                 "Invalid resource pointer (12) sent to TAVRO IS BUFFER GPU WRITABLE[.\r\nDid you make a typo for "
                 "this function call?"});
}

TEST(SRBuffersDeathTest, CameraBufferSlotsNeedWritableBuffersOfTheRightKind) {
    ensureEngine();
    const std::uint32_t camera = tavroCreateCamera(1, 100, 60, 1);
    const std::uint32_t readOnly = tavroCreateStructuredBuffer(4, 4, 0);
    const std::uint32_t writable = tavroCreateStructuredBuffer(4, 4, 2);
    const std::uint32_t append = tavroCreateAppendConsumeBuffer(4, 4);
    const std::string tooMany = "Can only bind up to a maximum of 8 (0..7) RWBuffers to a camera!\r\nAlso note that "
                                "the number of render targets plus the number of RWTextures and RWBuffers must not "
                                "exceed 8.";
    const FatalCase cases[] = {
        {"slot 8", [=] { tavroSetCameraRWBuffer(camera, writable, 8); }, 98, tooMany},
        {"slot 8 emptied", [=] { tavroSetCameraRWBuffer(camera, 0, 8); }, 98, tooMany},
        {"read-only buffer", [=] { tavroSetCameraRWBuffer(camera, readOnly, 0); }, 99,
         "A buffer must be writable by the GPU in order to be set as a camera RW buffer (render target substitute)!"},
        {"append slot 8", [=] { tavroSetCameraAppendConsumeBuffer(camera, append, 8); }, 8, tooMany},
        {"plain structured as append", [=] { tavroSetCameraAppendConsumeBuffer(camera, writable, 1); }, 98,
         "Camera::SetAppendConsumeBuffer expects an append/consume buffer but was provided a structured buffer.\r\nIf "
         "this was the intent, use the Camera::SetRWBuffer function instead.",
         "Wrong type of buffer provided"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Each slot can be set one at a time; the shared limit is checked only when bindCameraOutputs
// binds the camera. One 4x4 render target plus eight writable buffers is 9, more than 8.
TEST(SRBuffersDeathTest, RenderTargetsAndWritableOutputsShareEightRegisters) {
    ensureEngine();
    const std::uint32_t camera = tavroCreateCamera(1, 100, 60, 1);
    // Gives the camera its one render target.
    host::tavroSetNewCameraRenderTarget(camera, 4, 4);
    // Fills all eight slots with GPU-writable (mode 2) structured buffers.
    for (std::uint32_t slot = 0; slot < 8; ++slot) tavroSetCameraRWBuffer(camera, tavroCreateStructuredBuffer(4, 4, 2), slot);
    Camera& cam = core::registries().cameras.resolve(camera, "test");
    // The dying child runs this test alone, so its camera has another id than here.
    std::string pattern = errorPattern("The combined number of render targets and writable output buffers for camera "
                                       "@ID@ must not exceed 8 (since they share GPU registers)!");
    // Turns the id placeholder into a digit pattern after errorPattern has built the rest of the
    // expected text.
    pattern.replace(pattern.find("@ID@"), 4, "[0-9]+");
    // Binding nine outputs exits with code 99.
    EXPECT_EXIT(bindCameraOutputs(cam), ::testing::ExitedWithCode(99), pattern);
    // Handle 0 empties slot 7, leaving one target and seven buffers, 8 in all.
    tavroSetCameraRWBuffer(camera, 0, 7);
    bindCameraOutputs(cam);  // one target and seven buffers fit
}

// The engine is started inside the death test's child with mode 0xA000. Only that process is
// re-initialised, and the command to bind a writable buffer to a camera exits 98 there.
TEST(SRBuffersDeathTest, CameraBufferSlotsNeedTavroMode) {
    auto dx10 = [] {
        // Any camera and handle 0 are enough; the mode check comes before the buffer is looked at.
        host::tavroInit(320, 240, 0, "x", 0xA000);
        tavroSetCameraRWBuffer(tavroCreateCamera(1, 100, 60, 1), 0, 0);
    };
    EXPECT_EXIT(dx10(), ::testing::ExitedWithCode(98),
                errorPattern("Can only bind read/write buffers to a camera in TAVRO mode!"));
}

}  // namespace
}  // namespace tavro
