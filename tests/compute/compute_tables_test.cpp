// The slot tables of a compute shader as the host fills them: which slots each table takes,
// what replaces what, what "none" means to each command, how long a shader keeps what it
// was given, and what DX10 mode leaves out.
#include "compute/compute_test_support.hpp"
#include "engine/engine.hpp"
#include "gpu/constant_buffer.hpp"
#include "gpu/pipeline_states.hpp"
#include "image/image.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;
namespace dxgi = gfx::dxgi;

// The shader most tests here load declares only u0, yet the tests bind slots far beyond it, so
// what they check is the host's tables, filled whatever the shader declares.
const char* const trivialShader = R"(
RWStructuredBuffer<uint> Out : register(u0);
[numthreads(1, 1, 1)]
void CS() { Out[0] = 1; }
)";

TEST(ComputeTables, LoadDeleteAndExistence) {
    ensureEngine();
    // The four-argument form names the profile, cs_5_0 here; loadComputeShader uses the
    // two-argument form and so the mode's default profile.
    const U shader = call<U>("TAVRO LOAD COMPUTE SHADER[", "DSSS", shaderFile(trivialShader).c_str(), "CS", "cs_5_0");
    EXPECT_EQ(call<I>("TAVRO COMPUTE SHADER EXISTS[", "DD", shader), 1);
    const ComputeShader& s = computeShaderOf(shader);
    EXPECT_NE(s.gpuShader(), nullptr);
    // Every writable slot of a freshly loaded shader starts with the initial count ~0u; the slot
    // index goes into the failure message.
    for (U i = 0; i < computeWritableSlots; ++i) EXPECT_EQ(s.initialCount(i), ~0u) << i;
    // Summing the three counts checks in one line that no read-only view, constant buffer or
    // sampler is bound yet.
    EXPECT_EQ(s.resourceViewCount() + s.constantBufferCount() + s.samplerCount(), 0u);
    call<void>("TAVRO DELETE COMPUTE SHADER", "D", shader);
    // After the delete, EXISTS reports 0 for the handle that just reported 1.
    EXPECT_EQ(call<I>("TAVRO COMPUTE SHADER EXISTS[", "DD", shader), 0);
    call<void>("TAVRO DELETE COMPUTE SHADER", "D", shader);  // an unknown handle is no error
    // A handle never issued also reports 0 rather than failing.
    EXPECT_EQ(call<I>("TAVRO COMPUTE SHADER EXISTS[", "DD", 12345u), 0);
}

TEST(ComputeTables, EveryTableTakesSlotsUpToItsLast) {
    ensureEngine();
    const U shader = loadComputeShader(trivialShader);
    const ComputeShader& s = computeShaderOf(shader);
    const U image = filledImage(2, 2, dxgi::R8G8B8A8_UNorm, 1, 0, 0, 1);
    const U rwImage = gpuWritableImage(2, 2, dxgi::R32_Float);
    const U buffer = tavroCreateStructuredBuffer(4, 4, 0);
    const U rwBuffer = tavroCreateStructuredBuffer(4, 4, 2);
    const U append = tavroCreateAppendConsumeBuffer(4, 4);
    const U cbuffer = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    const U sampler = call<U>("TAVRO CREATE SAMPLER STATE[", "D");
    // Each table is set at a high index: images and buffers share the read-only table (63, 62),
    // and RWIMAGE, RWBUFFER and APPEND CONSUME BUFFER share the writable one (7, 6, 5).
    setSlot("IMAGE", shader, 63, image);
    setSlot("BUFFER", shader, 62, buffer);
    setSlot("RWIMAGE", shader, 7, rwImage);
    setSlot("RWBUFFER", shader, 6, rwBuffer);
    setSlot("APPEND CONSUME BUFFER", shader, 5, append);
    setSlot("CBUFFER", shader, 11, cbuffer);
    setSlot("SAMPLER", shader, 15, sampler);
    auto& r = core::registries();
    EXPECT_EQ(s.image(63), r.images.get(image));
    EXPECT_EQ(s.buffer(62).get(), &bufferOf(buffer));
    EXPECT_EQ(s.rwImage(7), r.images.get(rwImage));
    EXPECT_EQ(s.rwBuffer(6).get(), &bufferOf(rwBuffer));
    // The append/consume flag is kept per writable slot: clear for the RWBUFFER at slot 6, set for
    // the append buffer at slot 5, which is still read through rwBuffer.
    EXPECT_FALSE(s.appendConsume(6));
    EXPECT_EQ(s.rwBuffer(5).get(), &bufferOf(append));
    EXPECT_TRUE(s.appendConsume(5));
    EXPECT_EQ(s.constantBuffer(11), r.constantBuffers.get(cbuffer));
    EXPECT_EQ(s.samplerState(15), r.samplerStates.get(sampler));
}

TEST(ComputeTables, ASlotHoldsAnImageOrABufferAndNoneMeansWhatEachCommandSays) {
    ensureEngine();
    const U shader = loadComputeShader(trivialShader);
    const ComputeShader& s = computeShaderOf(shader);
    const U image = filledImage(2, 2, dxgi::R8G8B8A8_UNorm, 1, 0, 0, 1);
    const U rwImage = gpuWritableImage(2, 2, dxgi::R32_Float);
    const U buffer = tavroCreateByteAddressBuffer(16, 0);
    const U rwBuffer = tavroCreateByteAddressBuffer(16, 2);
    const U append = tavroCreateAppendConsumeBuffer(4, 4);

    // Image and buffer share one read-only slot, so the buffer replaces the image at slot 5, and
    // setting the image again empties the buffer.
    setSlot("IMAGE", shader, 5, image);
    setSlot("BUFFER", shader, 5, buffer);
    EXPECT_EQ(s.image(5), nullptr);
    EXPECT_EQ(s.buffer(5).get(), &bufferOf(buffer));
    setSlot("IMAGE", shader, 5, image);
    EXPECT_EQ(s.buffer(5), nullptr);
    EXPECT_NE(s.image(5), nullptr);

    // The writable table follows the same rule: RWBUFFER at slot 2 displaces the RWIMAGE there.
    setSlot("RWIMAGE", shader, 2, rwImage);
    setSlot("RWBUFFER", shader, 2, rwBuffer);
    EXPECT_EQ(s.rwImage(2), nullptr);
    EXPECT_EQ(s.rwBuffer(2).get(), &bufferOf(rwBuffer));
    // APPEND CONSUME BUFFER replaces the plain writable buffer in the same slot and sets the
    // slot's append flag.
    setSlot("APPEND CONSUME BUFFER", shader, 2, append);
    EXPECT_EQ(s.rwBuffer(2).get(), &bufferOf(append));
    EXPECT_TRUE(s.appendConsume(2));
    // The buffer already in the slot keeps the view it was bound through.
    setSlot("RWBUFFER", shader, 2, append);
    EXPECT_TRUE(s.appendConsume(2));
    // An image in the slot clears both the buffer and its append flag.
    setSlot("RWIMAGE", shader, 2, rwImage);
    EXPECT_EQ(s.rwBuffer(2), nullptr);
    EXPECT_FALSE(s.appendConsume(2));
    EXPECT_NE(s.rwImage(2), nullptr);

    // RWBUFFER: 0, and a handle that is no buffer's, change nothing. APPEND CONSUME
    // BUFFER: 0 empties the slot.
    setSlot("RWBUFFER", shader, 3, rwBuffer);
    setSlot("RWBUFFER", shader, 3, 0);
    setSlot("RWBUFFER", shader, 3, 0x7FFF1234u);
    EXPECT_EQ(s.rwBuffer(3).get(), &bufferOf(rwBuffer));
    setSlot("APPEND CONSUME BUFFER", shader, 3, append);
    setSlot("APPEND CONSUME BUFFER", shader, 3, 0);
    EXPECT_EQ(s.rwBuffer(3), nullptr);
    EXPECT_FALSE(s.appendConsume(3));

    // Every kind of buffer goes into the read-only table.
    const U array = tavroCreateArrayBuffer(4, dxgi::R32_Float, 0);
    const U structured = tavroCreateStructuredBuffer(4, 8, 1);
    // Array, structured and byte-address buffers, created with different last arguments, each
    // replace the one before at slot 9.
    for (U h : {array, structured, buffer}) {
        setSlot("BUFFER", shader, 9, h);
        EXPECT_EQ(s.buffer(9).get(), &bufferOf(h));
    }
}

TEST(ComputeTables, AShaderKeepsWhatItWasGivenAfterTheHostDeletedIt) {
    ensureEngine();
    // The shader writes In[0] + 1 to Out[0], so an input of 41 must read back as 42.
    const U shader = loadComputeShader(R"(
StructuredBuffer<uint> In : register(t0);
RWStructuredBuffer<uint> Out : register(u0);
[numthreads(1, 1, 1)]
void CS() { Out[0] = In[0] + 1; }
)");
    const U in = tavroCreateStructuredBuffer(1, 4, 0);
    const U out = tavroCreateStructuredBuffer(1, 4, 2);
    tavroSetBufferDword(in, 0, 41u);
    setSlot("BUFFER", shader, 0, in);
    setSlot("RWBUFFER", shader, 0, out);
    // This reference to the output is taken before the host deletes its handles, so the result can
    // still be fetched afterwards.
    const std::shared_ptr<SRBuffer> result = computeShaderOf(shader).rwBuffer(0);
    tavroDeleteBuffer(in);
    tavroDeleteBuffer(out);
    // The host no longer knows the handle, yet the shader's tables still hold both buffers, and
    // the dispatch below reads and writes them.
    EXPECT_EQ(tavroBufferExists(in), 0);
    dispatch(shader, 1, 1);
    result->fetchContents();
    std::uint32_t value;
    // The first 4 bytes are Out[0].
    std::memcpy(&value, result->data(), 4);
    EXPECT_EQ(value, 42u);
}

// A shader of the compute stage is refused by a device below feature level 11_0, so the
// dispatches below bind and record but run nothing: what counts is what they accept.
TEST(ComputeTables, DX10ModeTakesTwoDimensionalGroupsAndBindsOnlyWritableSlotZero) {
    // EXPECT_EXIT runs the block in a child process, so the DX10 engine started there does not
    // touch the engine of the other tests. The child must exit with code 98 and the given error
    // text.
    EXPECT_EXIT(
        {
            host::tavroInit(64, 64, 0, "dx10", gfx::featureLevel::Level10_1);
            int failures = 0;
            auto check = [&](bool ok) { failures += ok ? 0 : 1; };
            check(!engine().tavroMode());
            const U shader = loadComputeShader(trivialShader);  // the default profile is cs_4_0
            check(computeShaderOf(shader).gpuShader() == nullptr);
            const U first = tavroCreateStructuredBuffer(1, 4, 2);
            const U last = tavroCreateStructuredBuffer(1, 4, 2);
            setSlot("RWBUFFER", shader, 0, first);
            setSlot("RWBUFFER", shader, 7, last);
            dispatch(shader, 1, 1);
            dispatch(shader, 2, 3, 1);
            dispatch(shader, 2, 3, 0);
            gfx::DeviceContext& c = *engine().context;
            check(c.unorderedAccessView(gfx::ShaderStage::Compute, 0) == bufferOf(first).unorderedAccessView());
            check(c.unorderedAccessView(gfx::ShaderStage::Compute, 7) == nullptr);
            check(computeWritableBufferRecord(7) == bufferOf(last).getBuffer()->serial());
            unbindComputeWritableSlots(3, 7);
            check(c.unorderedAccessView(gfx::ShaderStage::Compute, 0) == nullptr);
            check(computeWritableBufferRecord(0) != 0 && computeWritableBufferRecord(7) == 0);
            if (failures) std::_Exit(10 + failures);
            dispatch(shader, 1, 1, 2);
        },
        ::testing::ExitedWithCode(98),
        errorPattern("A Z-dimension for thread groups cannot be supplied to TAVRO DISPATCH in DX10 mode!\r\nUse the "
                     "three-argument version of the function instead."));
}

}  // namespace
}  // namespace tavro
