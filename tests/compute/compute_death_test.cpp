// The fatal paths of compute shaders and their commands: each ends the program with its
// exit code and exactly its text.
#include <functional>
#include <string>

#include "compute/compute_test_support.hpp"
#include "engine/engine.hpp"
#include "platform/gfx/format.hpp"
#include "support/death_test_paths.hpp"
#include "support/fatal_pattern.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;
namespace dxgi = gfx::dxgi;

// Reads a buffer at t2 and an image at t3 and writes a buffer at u0 and an image at u1, so one
// shader has a slot of each kind the cases below bind.
const char* const writer = R"(
StructuredBuffer<uint> In : register(t2);
Texture2D<float> Picture : register(t3);
RWStructuredBuffer<uint> Out : register(u0);
RWTexture2D<float> Marks : register(u1);
[numthreads(1, 1, 1)]
void CS() { Out[0] = In[0]; Marks[uint2(0, 0)] = Picture[uint2(0, 0)]; }
)";

// Declares only the writable buffer at u0, so any read-only slot bound to it is one the shader
// never reads.
const char* const onlyWriter = R"(
RWStructuredBuffer<uint> Out : register(u0);
[numthreads(1, 1, 1)]
void CS() { Out[0] = 1; }
)";

// Each table rejects the first slot past its end: images and buffers take 0..63, read-write
// images, read-write and append/consume buffers 0..7, constant buffers 0..11 and samplers 0..15,
// all with exit code 98. Emptying an out-of-range slot with handle 0 fails the same way, so the
// slot is checked even when no resource is given.
TEST(ComputeShaderDeathTest, SlotsPastTheLastOfTheirTable) {
    ensureEngine();
    const U shader = loadComputeShader(writer);
    const U image = filledImage(2, 2, dxgi::R8G8B8A8_UNorm, 0, 0, 0, 1);
    const U rwImage = gpuWritableImage(2, 2, dxgi::R32_Float);
    const U buffer = tavroCreateStructuredBuffer(1, 4, 2);
    const U append = tavroCreateAppendConsumeBuffer(1, 4);
    const U cbuffer = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    const U sampler = call<U>("TAVRO CREATE SAMPLER STATE[", "D");
    // Shared tail of every slot message; each case adds the table's last slot and a full stop.
    const std::string maximum = ".\r\nThe maximum allowed slot id is ";
    const FatalCase cases[] = {
        {"image 64", [=] { setSlot("IMAGE", shader, 64, image); }, 98,
         "Invalid image slot provided when setting an image resource to a compute shader" + maximum + "63."},
        {"buffer 64", [=] { setSlot("BUFFER", shader, 64, buffer); }, 98,
         "Invalid buffer slot provided when setting a buffer resource to a compute shader" + maximum + "63."},
        {"read-write image 8", [=] { setSlot("RWIMAGE", shader, 8, rwImage); }, 98,
         "Invalid RW texture slot provided when setting a read-write image resource to a compute shader" + maximum +
             "7."},
        {"read-write buffer 8", [=] { setSlot("RWBUFFER", shader, 8, buffer); }, 98,
         "Invalid RW buffer slot provided when setting a read-write buffer resource to a compute shader" + maximum +
             "7."},
        {"append/consume buffer 8", [=] { setSlot("APPEND CONSUME BUFFER", shader, 8, append); }, 98,
         "Invalid RW buffer slot provided when setting an append/consume buffer resource to a compute shader" +
             maximum + "7."},
        {"emptying append/consume slot 8", [=] { setSlot("APPEND CONSUME BUFFER", shader, 8, 0); }, 98,
         "Invalid RW buffer slot provided when setting an append/consume buffer resource to a compute shader" +
             maximum + "7."},
        {"constant buffer 12", [=] { setSlot("CBUFFER", shader, 12, cbuffer); }, 98,
         "Invalid cbuffer slot provided when setting a constant buffer resource to a compute shader" + maximum + "11."},
        {"sampler 16", [=] { setSlot("SAMPLER", shader, 16, sampler); }, 98,
         "Invalid sampler slot provided when setting a sampler state resource to a compute shader" + maximum + "15."},
    };
    // expectFatal checks each case's exit code and text in turn.
    for (const FatalCase& c : cases) expectFatal(c);
}

// Handles of the wrong kind of resource: read-write slots refuse resources created without GPU
// write access with exit code 99, while the append/consume slot and the indirect dispatch refuse
// other buffer types with 98.
TEST(ComputeShaderDeathTest, ResourcesOfTheWrongKind) {
    ensureEngine();
    const U shader = loadComputeShader(writer);
    // Filled from the host and not made GPU-writable, so it can be read but not bound as a
    // read-write texture.
    const U readOnlyImage = filledImage(2, 2, dxgi::R32_Float, 0, 0, 0, 0);
    const U readOnlyBuffer = tavroCreateStructuredBuffer(1, 4, 0);
    // Last argument 1 makes it writable by the CPU only; like 0, it fails the read-write check
    // that 2 passes.
    const U cpuWritableBuffer = tavroCreateByteAddressBuffer(16, 1);
    const U plainStructured = tavroCreateStructuredBuffer(1, 4, 2);
    const U byteAddress = tavroCreateByteAddressBuffer(16, 2);
    const std::string rwBufferText =
        "Only buffers created with the isGpuWritable flag set to true can be bound as read-write buffers for use with "
        "compute shaders!";
    const std::string wrongType =
        "The buffer you supply to TAVRO SET COMPUTE SHADER APPEND CONSUME BUFFER must have been created using TAVRO "
        "CREATE APPEND CONSUME BUFFER!\r\nUse TAVRO SET COMPUTE SHADER RWBUFFER for other types of read/write "
        "buffers.";
    const std::string invalidBuffer = "Invalid buffer reference provided to TAVRO SET COMPUTE SHADER BUFFER!";
    const FatalCase cases[] = {
        {"read-only image as read-write", [=] { setSlot("RWIMAGE", shader, 1, readOnlyImage); }, 99,
         "Only images created with GPU write access can be bound as read-write textures for use with compute "
         "shaders!"},
        {"read-only buffer as read-write", [=] { setSlot("RWBUFFER", shader, 0, readOnlyBuffer); }, 99, rwBufferText},
        {"CPU-writable buffer as read-write", [=] { setSlot("RWBUFFER", shader, 0, cpuWritableBuffer); }, 99,
         rwBufferText},
        {"plain structured buffer as append/consume",
         [=] { setSlot("APPEND CONSUME BUFFER", shader, 0, plainStructured); }, 98, wrongType, "Wrong buffer type"},
        {"byte-address buffer as append/consume", [=] { setSlot("APPEND CONSUME BUFFER", shader, 0, byteAddress); },
         98, wrongType, "Wrong buffer type"},
        {"no buffer's handle as append/consume", [=] { setSlot("APPEND CONSUME BUFFER", shader, 0, 0x7FFF1234u); },
         98, wrongType, "Wrong buffer type"},
        {"plain structured buffer given to the engine's append/consume setter",
         [=] {
             // Calls the engine's setter directly, past the host command's checks, so the engine's
             // own check and text are the ones that fire.
             computeShaderOf(shader).setAppendConsumeBuffer(
                 0, core::registries().structuredBuffers.get(plainStructured));
         },
         98,
         "Only append/consume buffers should be provided to ComputeShader::SetAppendConsumeBuffer!\r\nUse "
         "ComputeShader::SetRWBuffer for setting normal read/write buffer resources."},
        {"buffer 0 as read-only", [=] { setSlot("BUFFER", shader, 2, 0); }, 98, invalidBuffer},
        {"no buffer's handle as read-only", [=] { setSlot("BUFFER", shader, 2, 0x7FFF1234u); }, 98, invalidBuffer},
        {"byte-address buffer for an indirect dispatch", [=] { dispatchIndirect(shader, byteAddress); }, 98,
         "Only indirect buffers can be used with TAVRO DISPATCH INDIRECT COMPUTE SHADER!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Binding one resource to both a read-only and a writable slot of one shader exits with 99 and the
// same text for buffers, images and indirect dispatches. Each case loads its own shader, so the
// slots it binds are the only ones set.
TEST(ComputeShaderDeathTest, AResourceReadAndWrittenByOneShader) {
    ensureEngine();
    const U buffer = tavroCreateStructuredBuffer(1, 4, 2);
    const U image = gpuWritableImage(2, 2, dxgi::R32_Float);
    const U otherBuffer = tavroCreateStructuredBuffer(1, 4, 2);
    const U otherImage = gpuWritableImage(2, 2, dxgi::R32_Float);
    const std::string conflict =
        "The same buffer / image cannot simultaneously be bound as a read-only buffer / image and as a read-write "
        "buffer / image to the same compute shader!\r\nRemove the read-only buffer / image since you can read from "
        "the RW buffer / image as well as write to it.";
    const FatalCase cases[] = {
        {"a buffer",
         [=] {
             const U shader = loadComputeShader(writer);
             setSlot("BUFFER", shader, 2, buffer);
             setSlot("RWBUFFER", shader, 0, buffer);
             // The other writable slot gets a different image, so the shared buffer is the one
             // fault in this case.
             setSlot("RWIMAGE", shader, 1, otherImage);
             dispatch(shader, 1, 1);
         },
         99, conflict},
        {"an image",
         [=] {
             const U shader = loadComputeShader(writer);
             setSlot("IMAGE", shader, 3, image);
             setSlot("RWIMAGE", shader, 1, image);
             setSlot("RWBUFFER", shader, 0, otherBuffer);
             dispatch(shader, 1, 1);
         },
         99, conflict},
        {"a buffer put in a read-only slot after a dispatch",
         [=] {
             const U shader = loadComputeShader(onlyWriter);
             setSlot("RWBUFFER", shader, 0, buffer);
             dispatch(shader, 1, 1);
             // Slot 40 is not declared by this shader, yet binding the buffer there while it still
             // holds the writable slot from the earlier dispatch is still a conflict.
             setSlot("BUFFER", shader, 40, buffer);
             dispatch(shader, 1, 1);
         },
         99, conflict},
        {"an indirect dispatch",
         [=] {
             const U shader = loadComputeShader(writer);
             setSlot("BUFFER", shader, 2, buffer);
             setSlot("RWBUFFER", shader, 0, buffer);
             // The indirect dispatch applies the same check as the direct one.
             dispatchIndirect(shader, tavroCreateIndirectBuffer(12));
         },
         99, conflict},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Counts for an indirect dispatch at bytes 0..11, written by the GPU.
const char* const countsPastTheLimit = R"(
RWByteAddressBuffer Arguments : register(u0);
[numthreads(1, 1, 1)]
void CS() { Arguments.Store3(0, uint3(1, 1, 65536)); }
)";

// An indirect buffer of `bytes` whose CPU copy holds x, y, z at bytes 0..11.
U hostCounts(U bytes, U x, U y, U z) {
    const U buffer = tavroCreateIndirectBuffer(bytes);
    // The second argument of tavroSetBufferDword is a byte offset here, four apart per count.
    tavroSetBufferDword(buffer, 0, x);
    tavroSetBufferDword(buffer, 4, y);
    tavroSetBufferDword(buffer, 8, z);
    return buffer;
}

// Direct3D 11 runs at most 65535 groups along each axis and reads indirect arguments from
// a 4-byte aligned offset; past that the GPU runs nothing or does not finish.
TEST(ComputeShaderDeathTest, GroupCountsAndArgumentOffsetsPastWhatTheDeviceTakes) {
    ensureEngine();
    const U shader = loadComputeShader(onlyWriter);
    setSlot("RWBUFFER", shader, 0, tavroCreateStructuredBuffer(1, 4, 2));
    // Direct and indirect dispatches name their command and axis differently; every count past
    // 65535 exits with 98, with the count printed in decimal.
    const std::string direct = "TAVRO DISPATCH COMPUTE SHADER: a group count along ";
    const std::string indirect = "TAVRO DISPATCH COMPUTE SHADER INDIRECT: an indirect group count along ";
    const std::string limit = " thread groups is more than the limit of 65535 thread groups!";
    const std::string offset = "TAVRO DISPATCH COMPUTE SHADER INDIRECT: the byte offset ";
    const std::string room = " must be a multiple of 4 and leave room for the 12 bytes of group counts inside the "
                             "indirect buffer of ";
    // Zero counts in the z case are accepted, so only the too-large axis is reported. At offset 4
    // the counts read are bytes 4..15: x is 1, y is 65536, and the 7 at byte 0 is skipped, showing
    // the offset is honoured. An offset is refused if it is not a multiple of 4 or leaves fewer
    // than 12 bytes: 8 in a 16-byte buffer leaves 8.
    const FatalCase cases[] = {
        {"x 65536", [=] { dispatch(shader, 65536, 1); }, 98, direct + "X of 65536" + limit},
        {"y 2^32 - 1", [=] { dispatch(shader, 1, 0xFFFFFFFFu); }, 98, direct + "Y of 4294967295" + limit},
        {"z 65536", [=] { dispatch(shader, 0, 0, 65536); }, 98, direct + "Z of 65536" + limit},
        {"indirect x 2^32 - 1 from the host", [=] { dispatchIndirect(shader, hostCounts(12, 0xFFFFFFFFu, 1, 1)); },
         98, indirect + "X of 4294967295" + limit},
        {"indirect y 65536 at offset 4",
         [=] { dispatchIndirect(shader, hostCounts(16, 7, 1, 65536), 4); }, 98, indirect + "Y of 65536" + limit},
        {"indirect z 65536 written by the GPU",
         [=] {
             // Counts the GPU wrote are checked too, so the indirect dispatch must find 65536 in z
             // after the writer's dispatch, not whatever the CPU copy holds.
             const U writer = loadComputeShader(countsPastTheLimit);
             const U arguments = tavroCreateIndirectBuffer(12);
             setSlot("RWBUFFER", writer, 0, arguments);
             dispatch(writer, 1, 1);
             dispatchIndirect(shader, arguments);
         },
         98, indirect + "Z of 65536" + limit},
        {"an unaligned offset", [=] { dispatchIndirect(shader, hostCounts(16, 1, 1, 1), 2); }, 98,
         offset + "2" + room + "16 bytes!"},
        {"an offset leaving 8 bytes", [=] { dispatchIndirect(shader, hostCounts(16, 1, 1, 1), 8); }, 98,
         offset + "8" + room + "16 bytes!"},
        {"an offset past the buffer", [=] { dispatchIndirect(shader, hostCounts(16, 1, 1, 1), 0xFFFFFFFCu); }, 98,
         offset + "4294967292" + room + "16 bytes!"},
        {"a buffer smaller than the counts", [=] { dispatchIndirect(shader, tavroCreateIndirectBuffer(8)); }, 98,
         offset + "0" + room + "8 bytes!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// An engine at feature level 10_1 has no third group dimension: the host command refuses a z of 2
// with 98, and the engine's own dispatch refuses even a z of 0 with 99, since its text allows only
// 1 or an omitted z.
TEST(ComputeShaderDeathTest, ThirdDimensionOfGroupsInDX10Mode) {
    // Each case makes its own engine at 10_1 in the process the death test starts.
    auto dx10Shader = [] {
        // Starts the engine at feature level 10_1 before the shader is loaded, so the shader
        // belongs to that engine.
        host::tavroInit(64, 64, 0, "dx10", gfx::featureLevel::Level10_1);
        return loadComputeShader(writer);
    };
    const FatalCase cases[] = {
        {"host command with z 2", [=] { dispatch(dx10Shader(), 1, 1, 2); }, 98,
         "A Z-dimension for thread groups cannot be supplied to TAVRO DISPATCH in DX10 mode!\r\nUse the "
         "three-argument version of the function instead."},
        {"engine dispatch with z 0", [=] { computeShaderOf(dx10Shader()).dispatch(1, 1, 0); }, 99,
         "Shader model 4 (DX10 mode) does only allow 2D thread group indexing. As such the threadGroupCountZ argument "
         "must be omitted (or set to 1) when dispatching a compute shader."},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// Handles that name nothing exit with code 2. The text depends on the handle: 5, 7, 1, 2, 3, 9 and
// 65535, and shader 0, give the invalid-pointer text naming the command; a deleted shader gives
// 'No such resource exists!'; and 0 or a handle of another kind for an image, constant buffer,
// sampler or indirect buffer gives a 'No such ... exists!' text naming the expected type.
TEST(ComputeShaderDeathTest, HandlesThatNameNothing) {
    ensureEngine();
    const U shader = loadComputeShader(writer);
    const U deleted = loadComputeShader(writer);
    // Deleted at once, so its handle is one that was issued and no longer names a shader.
    call<void>("TAVRO DELETE COMPUTE SHADER", "D", deleted);
    const U buffer = tavroCreateStructuredBuffer(1, 4, 2);
    // Builds the invalid-pointer text with the handle in decimal, e.g. 65535 for 0xFFFF.
    auto invalid = [](U value, const std::string& command) {
        return "Invalid resource pointer (" + std::to_string(value) + ") sent to " + command +
               ".\r\nDid you make a typo for this function call?";
    };
    const FatalCase cases[] = {
        {"shader 5", [] { setSlot("RWBUFFER", 5, 0, 0); }, 2, invalid(5, "TAVRO SET COMPUTE SHADER RWBUFFER")},
        {"shader 0 dispatched", [] { dispatch(0, 1, 1); }, 2, invalid(0, "TAVRO DISPATCH COMPUTE SHADER")},
        {"deleted shader", [=] { dispatch(deleted, 1, 1); }, 2, "No such resource exists!"},
        {"deleted shader given an image", [=] { setSlot("IMAGE", deleted, 0, 0); }, 2, "No such resource exists!"},
        {"image 0", [=] { setSlot("IMAGE", shader, 3, 0); }, 2, "No such Image exists!"},
        {"read-write image 0", [=] { setSlot("RWIMAGE", shader, 1, 0); }, 2, "No such Image exists!"},
        {"image 7", [=] { setSlot("IMAGE", shader, 3, 7); }, 2, invalid(7, "TAVRO SET COMPUTE SHADER IMAGE")},
        {"a buffer's handle as an image", [=] { setSlot("RWIMAGE", shader, 1, buffer); }, 2, "No such Image exists!"},
        {"buffer 65535", [=] { setSlot("BUFFER", shader, 2, 0xFFFF); }, 2,
         invalid(0xFFFF, "TAVRO SET COMPUTE SHADER BUFFER")},
        {"read-write buffer 1", [=] { setSlot("RWBUFFER", shader, 0, 1); }, 2,
         invalid(1, "TAVRO SET COMPUTE SHADER RWBUFFER")},
        {"append/consume buffer 2", [=] { setSlot("APPEND CONSUME BUFFER", shader, 0, 2); }, 2,
         invalid(2, "TAVRO SET COMPUTE SHADER APPEND CONSUME BUFFER")},
        {"constant buffer 0", [=] { setSlot("CBUFFER", shader, 0, 0); }, 2, "No such ConstantBuffer exists!"},
        {"constant buffer 9", [=] { setSlot("CBUFFER", shader, 0, 9); }, 2,
         invalid(9, "TAVRO SET COMPUTE SHADER CBUFFER")},
        {"sampler 0", [=] { setSlot("SAMPLER", shader, 0, 0); }, 2, "No such SamplerState exists!"},
        {"a buffer's handle as a sampler", [=] { setSlot("SAMPLER", shader, 0, buffer); }, 2,
         "No such SamplerState exists!"},
        {"indirect buffer 0", [=] { dispatchIndirect(shader, 0); }, 2, "No such ByteAddressBuffer exists!"},
        {"indirect buffer 3", [=] { dispatchIndirect(shader, 3, 4); }, 2,
         invalid(3, "TAVRO DISPATCH COMPUTE SHADER INDIRECT")},
        {"a structured buffer for an indirect dispatch", [=] { dispatchIndirect(shader, buffer); }, 2,
         "No such ByteAddressBuffer exists!"},
    };
    for (const FatalCase& c : cases) expectFatal(c);
}

// A missing file exits with 4; a file that fails to compile, or a profile that is not a compute
// one, exits with 99 and the compiler's text after the engine's error line.
TEST(ComputeShaderDeathTest, LoadingAMissingOrBrokenFile) {
    ensureEngine();
    // A path under the temporary directory that the test never creates.
    const std::string missing = (std::filesystem::temp_directory_path() / "tavro_compute_tests" / "missing.hlsl").string();
    // The undeclared variable sits on the file's second line, which is the (2) the first expected
    // message names.
    const std::string broken = shaderFile("[numthreads(1, 1, 1)]\nvoid CS() { undeclared = 1; }\n");
    EXPECT_EXIT(call<U>("TAVRO LOAD COMPUTE SHADER[", "DSS", missing.c_str(), "CS"), ::testing::ExitedWithCode(4),
                errorPattern("The file '" + missing + "' does not exist."));
    // The compiler's messages name the file and the line.
    EXPECT_EXIT(call<U>("TAVRO LOAD COMPUTE SHADER[", "DSSS", broken.c_str(), "CS", "cs_5_0"),
                ::testing::ExitedWithCode(99),
                "\\[error\\] Error compiling compute shader\n" + pathPattern(broken) +
                    "\\(2\\): error: 'undeclared' : unknown variable");
    // A vertex profile is refused with the list of compute profiles; the message names the file
    // but no line.
    EXPECT_EXIT(call<U>("TAVRO LOAD COMPUTE SHADER[", "DSSS", broken.c_str(), "CS", "vs_5_0"),
                ::testing::ExitedWithCode(99),
                "\\[error\\] Error compiling compute shader\n" + pathPattern(broken) +
                    ": error: profile 'vs_5_0' is for vertex shaders; compute shaders take cs_4_0, cs_4_1, cs_5_0\n");
}

}  // namespace
}  // namespace tavro
