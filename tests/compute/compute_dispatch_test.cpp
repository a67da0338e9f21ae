// Compute shaders driven through the host's commands: what they write reaches the host's
// read-backs, every kind of input arrives at its slot, group counts come from the command or
// from a buffer a dispatch wrote, hidden counters start where the host said once, and the
// writable slots a dispatch leaves bound are let go of before anything reads them.
#include <epoxy/gl.h>

#include <algorithm>
#include <numeric>

#include "compute/compute_test_support.hpp"
#include "engine/engine.hpp"
#include "platform/gfx/context.hpp"
#include "platform/gfx/format.hpp"

namespace tavro {
namespace {

using namespace host;
using namespace testing;
namespace dxgi = gfx::dxgi;

// Shortcut to the engine's device context, whose error text, statistics and bound views the tests
// inspect.
gfx::DeviceContext& context() { return *engine().context; }

// float3 records are 12 bytes in HLSL and 16 in GL's storage layout: the bytes the host
// reads must be HLSL's.
const char* const fillShader = R"(
RWStructuredBuffer<float3> Points : register(u0);
RWTexture2D<float4> Picture : register(u1);
cbuffer Shape : register(b0) { float Scale; uint Width; };
[numthreads(4, 4, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    uint i = id.y * Width + id.x;
    Points[i] = float3(id.x * Scale, id.y * Scale, i);
    Picture[id.xy] = float4(id.x, id.y, id.x + id.y, 255) / 255.0;
}
)";

// Two by two groups of 4 by 4 threads cover the 8 by 8 grid, so Width 8 gives each thread one
// record i = y * 8 + x of the 64 in the buffer and one pixel of the image; e.g. thread (3, 2)
// writes record 19 as (1.5, 1, 19).
TEST(ComputeDispatch, FillsAStructuredBufferAndAnImageThatTheHostReadsBack) {
    ensureEngine();
    const U shader = loadComputeShader(fillShader);
    // 64 records of 12 bytes, the HLSL size of float3, writable by the GPU.
    const U points = tavroCreateStructuredBuffer(64, 12, 2);
    const U picture = gpuWritableImage(8, 8, dxgi::R8G8B8A8_UNorm);
    const U shape = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    // Scale at byte 0 and Width at byte 4, the order of the cbuffer's fields.
    call<void>("TAVRO SET CBUFFER FLOAT", "DDF", shape, 0u, 0.5f);
    call<void>("TAVRO SET CBUFFER DWORD", "DDD", shape, 4u, 8u);
    setSlot("RWBUFFER", shader, 0, points);
    setSlot("RWIMAGE", shader, 1, picture);
    setSlot("CBUFFER", shader, 0, shape);
    // Only x and y group counts are given; z runs as one group.
    dispatch(shader, 2, 2);
    ASSERT_EQ(context().lastProgramError(), "");

    // The dispatch's results reach the CPU copy only when fetched; the floatAt checks read that
    // copy at byte offsets 0, 4 and 8 of each record.
    call<void>("TAVRO FETCH BUFFER CONTENTS", "D", points);
    for (U y = 0; y < 8; ++y) {
        for (U x = 0; x < 8; ++x) {
            const U i = y * 8 + x;
            EXPECT_FLOAT_EQ(floatAt(points, i, 0), x * 0.5f) << i;
            EXPECT_FLOAT_EQ(floatAt(points, i, 4), y * 0.5f) << i;
            EXPECT_FLOAT_EQ(floatAt(points, i, 8), float(i)) << i;
        }
    }
    // The image is R8G8B8A8 UNorm, so a channel of x / 255 reads back as the byte x, and 64 pixels
    // of 4 bytes make 256.
    const std::vector<std::uint8_t> pixels = lockedPixels(picture);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    for (U y = 0; y < 8; ++y) {
        for (U x = 0; x < 8; ++x) {
            const std::uint8_t* p = &pixels[(y * 8 + x) * 4];
            const std::uint8_t expected[4] = {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y), 255};
            EXPECT_TRUE(std::equal(p, p + 4, expected)) << x << "," << y;
        }
    }
}

// Every class of input at a slot other than 0: an image sampled through a sampler, a
// buffer, constants; and the result in writable slot 2.
const char* const inputsShader = R"(
Texture2D<float4> Colour : register(t3);
StructuredBuffer<uint> Addends : register(t5);
SamplerState Nearest : register(s1);
cbuffer Factors : register(b2) { uint Multiplier; uint Bias; };
RWByteAddressBuffer Results : register(u2);
[numthreads(4, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    uint4 c = uint4(round(Colour.SampleLevel(Nearest, float2(0.5, 0.5), 0) * 255));
    Results.Store4(id.x * 16, c);
    Results.Store(64 + id.x * 4, Addends[id.x] * Multiplier + Bias);
}
)";

// The B8G8R8A8 image filled with 0.2, 0.4, 0.6, 1 samples as 51, 102, 153, 255 after scaling by
// 255 and rounding; each of the four threads stores those in its own 16 bytes and its addend times
// 3 plus 7 at byte 64 + 4 i, e.g. 10 * 3 + 7 = 37 for thread 0.
TEST(ComputeDispatch, ImagesBuffersConstantsAndSamplersArriveAtTheirSlots) {
    ensureEngine();
    const U shader = loadComputeShader(inputsShader);
    const U colour = filledImage(4, 4, dxgi::B8G8R8A8_UNorm, 0.2f, 0.4f, 0.6f, 1.0f);
    // Last argument 0: only read by the GPU, enough for the read-only slot t5.
    const U addends = tavroCreateStructuredBuffer(4, 4, 0);
    for (U i = 0; i < 4; ++i) tavroSetBufferDword(addends, i, 10 + i);
    const U factors = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    call<void>("TAVRO SET CBUFFER DWORD", "DDD", factors, 0u, 3u);
    call<void>("TAVRO SET CBUFFER DWORD", "DDD", factors, 4u, 7u);
    const U nearest = call<U>("TAVRO CREATE SAMPLER STATE[", "D");
    // The image is one colour, so the sampled value does not depend on where or how it is
    // filtered.
    call<void>("TAVRO SET SAMPLER STATE FILTER", "DD", nearest, 0u);
    // 80 bytes: four uint4 of 16 bytes, then four dwords of sums.
    const U results = tavroCreateByteAddressBuffer(80, 2);
    setSlot("IMAGE", shader, 3, colour);
    setSlot("BUFFER", shader, 5, addends);
    setSlot("SAMPLER", shader, 1, nearest);
    setSlot("CBUFFER", shader, 2, factors);
    setSlot("RWBUFFER", shader, 2, results);
    dispatch(shader, 1, 1);
    ASSERT_EQ(context().lastProgramError(), "");

    const std::vector<U> got = fetchedDwords(results, 20);
    for (U i = 0; i < 4; ++i) {
        EXPECT_EQ(std::vector<U>(got.begin() + i * 4, got.begin() + i * 4 + 4), (std::vector<U>{51, 102, 153, 255})) << i;
        EXPECT_EQ(got[16 + i], (10 + i) * 3 + 7) << i;
    }
    const ComputeShader& s = computeShaderOf(shader);
    // Counts follow the highest slot bound, not how many are bound: t5 gives 6 views, b2 three
    // constant buffers and s1 two samplers.
    EXPECT_EQ(s.resourceViewCount(), 6u) << "up to the highest slot in use";
    EXPECT_EQ(s.constantBufferCount(), 3u);
    EXPECT_EQ(s.samplerCount(), 2u);
}

// The last slot of every table reaches the shader.
const char* const lastSlotsShader = R"(
Texture2D<float4> Colour : register(t62);
StructuredBuffer<uint> Values : register(t63);
SamplerState Nearest : register(s15);
cbuffer Last : register(b11) { uint Offset; };
RWStructuredBuffer<uint> Out : register(u7);
[numthreads(1, 1, 1)]
void CS()
{
    Out[0] = Values[0] + Offset;
    Out[1] = uint(round(Colour.SampleLevel(Nearest, float2(0.5, 0.5), 0).g * 255));
}
)";

// The last slots t63, b11, s15 and u7 all work and the counts reach the full tables of 64, 12 and
// 16; Values 40 plus Offset 2 gives 42, and the green channel of 1 reads as 255.
TEST(ComputeDispatch, TheLastSlotOfEveryTableReachesTheShader) {
    ensureEngine();
    const U shader = loadComputeShader(lastSlotsShader);
    const U colour = filledImage(2, 2, dxgi::B8G8R8A8_UNorm, 0, 1, 0, 1);
    const U values = tavroCreateStructuredBuffer(1, 4, 0);
    tavroSetBufferDword(values, 0, 40u);
    const U last = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    call<void>("TAVRO SET CBUFFER DWORD", "DDD", last, 0u, 2u);
    const U nearest = call<U>("TAVRO CREATE SAMPLER STATE[", "D");
    call<void>("TAVRO SET SAMPLER STATE FILTER", "DD", nearest, 0u);
    const U out = tavroCreateStructuredBuffer(2, 4, 2);
    setSlot("IMAGE", shader, 62, colour);
    setSlot("BUFFER", shader, 63, values);
    setSlot("SAMPLER", shader, 15, nearest);
    setSlot("CBUFFER", shader, 11, last);
    setSlot("RWBUFFER", shader, 7, out);
    dispatch(shader, 1, 1);
    ASSERT_EQ(context().lastProgramError(), "");
    EXPECT_EQ(fetchedDwords(out, 2), (std::vector<U>{42, 255}));
    const ComputeShader& s = computeShaderOf(shader);
    EXPECT_EQ(s.resourceViewCount(), 64u);
    EXPECT_EQ(s.constantBufferCount(), 12u);
    EXPECT_EQ(s.samplerCount(), 16u);
}

// Each group counts itself and marks its place.
const char* const groupCounter = R"(
RWByteAddressBuffer Groups : register(u0);
[numthreads(2, 1, 1)]
void CS(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    if (thread.x != 0) return;
    uint ignored;
    Groups.InterlockedAdd(0, 1, ignored);
    Groups.InterlockedAdd(4 + 4 * ((group.z * 8 + group.y) * 8 + group.x), 1, ignored);
}
)";

// One dword for the total, then one per place of an 8 by 8 by 8 grid of group ids.
constexpr U groupMarks = 1 + 8 * 8 * 8;

// The groups a dispatch ran: their number and which (x, y, z) ran.
struct GroupsRun {
    U count;
    std::vector<U> marked;  // x + 8 y + 64 z of each group that ran, in order
};
// Expands the per-place counts into a list sorted by place, each place repeated once per time it
// ran, so a group run twice shows up twice.
GroupsRun groupsRun(U buffer) {
    const std::vector<U> words = fetchedDwords(buffer, groupMarks);
    GroupsRun run{words[0], {}};
    for (U i = 1; i < groupMarks; ++i) {
        for (U n = 0; n < words[i]; ++n) run.marked.push_back(i - 1);
    }
    return run;
}

// Lists places with x fastest, the order groupsRun produces; e.g. box(1, 5, 1) gives 0, 8, 16, 24,
// 32.
std::vector<U> box(U x, U y, U z) {
    std::vector<U> places;
    for (U k = 0; k < z; ++k) {
        for (U j = 0; j < y; ++j) {
            for (U i = 0; i < x; ++i) places.push_back(i + 8 * j + 64 * k);
        }
    }
    return places;
}

// A zero along any axis runs one group along it, for two-count and three-count dispatches alike;
// e.g. (0, 5) runs the five places of box(1, 5, 1).
TEST(ComputeDispatch, GroupCountsOfZeroRunAsOne) {
    ensureEngine();
    const U shader = loadComputeShader(groupCounter);
    const struct {
        std::vector<U> arguments;  // x, y and, when given, z
        std::vector<U> expected;
    } cases[] = {
        {{0, 5}, box(1, 5, 1)},
        {{3, 2}, box(3, 2, 1)},
        {{2, 0, 3}, box(2, 1, 3)},
        {{0, 0, 0}, box(1, 1, 1)},
        {{4, 1, 2}, box(4, 1, 2)},
    };
    for (const auto& c : cases) {
        // A fresh buffer per case, so marks of earlier cases are not added in.
        const U groups = tavroCreateByteAddressBuffer(groupMarks * 4, 2);
        setSlot("RWBUFFER", shader, 0, groups);
        if (c.arguments.size() == 2) dispatch(shader, c.arguments[0], c.arguments[1]);
        else dispatch(shader, c.arguments[0], c.arguments[1], c.arguments[2]);
        const GroupsRun run = groupsRun(groups);
        EXPECT_EQ(run.count, c.expected.size()) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.marked, c.expected) << ::testing::PrintToString(c.arguments);
    }
}

// Group counts for an indirect dispatch, written by the GPU at bytes 12..23; bytes 0..11
// hold counts that must not be used.
const char* const argumentWriter = R"(
RWByteAddressBuffer Arguments : register(u0);
[numthreads(1, 1, 1)]
void CS()
{
    Arguments.Store3(0, uint3(7, 7, 7));
    Arguments.Store3(12, uint3(3, 2, 2));
}
)";

// Offset 12 makes the counter run 3 * 2 * 2 = 12 groups; the 7s at bytes 0..11 would have run 343.
TEST(ComputeDispatch, AnIndirectDispatchRunsTheGroupsAnEarlierDispatchWrote) {
    ensureEngine();
    const U writer = loadComputeShader(argumentWriter);
    const U counter = loadComputeShader(groupCounter);
    const U arguments = tavroCreateIndirectBuffer(24);
    setSlot("RWBUFFER", writer, 0, arguments);
    dispatch(writer, 1, 1);
    const U groups = tavroCreateByteAddressBuffer(groupMarks * 4, 2);
    setSlot("RWBUFFER", counter, 0, groups);
    dispatchIndirect(counter, arguments, 12);
    ASSERT_EQ(context().lastProgramError(), "");
    const GroupsRun run = groupsRun(groups);
    EXPECT_EQ(run.count, 12u);
    EXPECT_EQ(run.marked, box(3, 2, 2));

    // The host's own counts reach the GPU before it reads them; the short form reads at 0.
    const U hostArguments = tavroCreateIndirectBuffer(12);
    // i / 2 is 0, 0, 1, so the counts are 2, 2, 1 at bytes 0, 4 and 8.
    for (U i = 0; i < 3; ++i) tavroSetBufferDword(hostArguments, i * 4, 2 - i / 2);
    const U moreGroups = tavroCreateByteAddressBuffer(groupMarks * 4, 2);
    setSlot("RWBUFFER", counter, 0, moreGroups);
    dispatchIndirect(counter, hostArguments);
    EXPECT_EQ(groupsRun(moreGroups).marked, box(2, 2, 1));
}

const char* const groupTally = R"(
RWByteAddressBuffer Tally : register(u0);
[numthreads(1, 1, 1)]
void CS() { Tally.InterlockedAdd(0, 1); }
)";

const char* const mostGroupsWriter = R"(
RWByteAddressBuffer Arguments : register(u0);
[numthreads(1, 1, 1)]
void CS() { Arguments.Store3(4, uint3(1, 65535, 1)); }
)";

// The largest group counts Direct3D 11 runs, from the command and from a buffer. Counts
// the host wrote are read from the CPU copy; counts the GPU wrote are read back once.
TEST(ComputeDispatch, TheMostGroupsAlongEachAxisStillRun) {
    ensureEngine();
    const U tallier = loadComputeShader(groupTally);
    // Each run gets a fresh tally set to 0 and bound before the run, and returns the tally fetched
    // back after it.
    auto groupsRunBy = [&](auto&& run) {
        const U tally = tavroCreateByteAddressBuffer(4, 2);
        tavroSetBufferDword(tally, 0, 0u);  // uploaded when bound: the GPU's bytes start undefined
        setSlot("RWBUFFER", tallier, 0, tally);
        run();
        return fetchedDwords(tally, 1)[0];
    };
    EXPECT_EQ(groupsRunBy([&] { dispatch(tallier, 65535, 1); }), 65535u);
    EXPECT_EQ(groupsRunBy([&] { dispatch(tallier, 1, 65535); }), 65535u);
    EXPECT_EQ(groupsRunBy([&] { dispatch(tallier, 1, 1, 65535); }), 65535u);

    const U hostArguments = tavroCreateIndirectBuffer(16);
    // Bytes 4, 8 and 12 get 65535, 1, 1; the dispatches below read from offset 4.
    for (U i = 0; i < 3; ++i) tavroSetBufferDword(hostArguments, 4 + i * 4, i == 0 ? 65535u : 1u);
    EXPECT_EQ(groupsRunBy([&] { dispatchIndirect(tallier, hostArguments, 4); }), 65535u);
    // Running twice from the same host counts gives the same result.
    EXPECT_EQ(groupsRunBy([&] { dispatchIndirect(tallier, hostArguments, 4); }), 65535u);
    auto& hostBuffer = core::registries().byteAddressBuffers.resolve(hostArguments, "test");
    // No read-back was needed for counts the host wrote.
    EXPECT_EQ(hostBuffer.readBackCount(), 0u);

    const U writer = loadComputeShader(mostGroupsWriter);
    const U gpuArguments = tavroCreateIndirectBuffer(16);
    setSlot("RWBUFFER", writer, 0, gpuArguments);
    dispatch(writer, 1, 1);
    // The writer stored (1, 65535, 1) at byte 4 on the GPU, so checking them costs one read-back.
    EXPECT_EQ(groupsRunBy([&] { dispatchIndirect(tallier, gpuArguments, 4); }), 65535u);
    auto& gpuBuffer = core::registries().byteAddressBuffers.resolve(gpuArguments, "test");
    EXPECT_EQ(gpuBuffer.readBackCount(), 1u);
    // Not written since: the counts read back are read back again (the CPU copy is not theirs).
    EXPECT_EQ(groupsRunBy([&] { dispatchIndirect(tallier, gpuArguments, 4); }), 65535u);
    EXPECT_EQ(gpuBuffer.readBackCount(), 2u);
    // Fetched, the CPU copy is the GPU's again.
    tavroFetchBufferContents(gpuArguments);
    EXPECT_EQ(groupsRunBy([&] { dispatchIndirect(tallier, gpuArguments, 4); }), 65535u);
    // After the fetch the CPU copy holds the GPU's counts, so no further read-back happens.
    EXPECT_EQ(gpuBuffer.readBackCount(), 2u);
}

const char* const appender = R"(
AppendStructuredBuffer<uint> Even : register(u3);
[numthreads(16, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
    if (id.x % 2 == 0) Even.Append(id.x);
}
)";

// A count set by the host starts the counter at the next dispatch only; later dispatches
// go on from where the GPU left it.
TEST(ComputeDispatch, TheAppendCounterStartsOnceWhereTheHostSaidAndIsKeptAfterwards) {
    // Sixteen threads append their even ids, 8 per dispatch. Setting a count makes the next
    // dispatch start its counter there and pass it as its initial count; otherwise the initial
    // count is ~0u and the counter goes on from the last value, e.g. 3 + 8 = 11 then 19.
    ensureEngine();
    const U shader = loadComputeShader(appender);
    const U even = tavroCreateAppendConsumeBuffer(64, 4);
    setSlot("APPEND CONSUME BUFFER", shader, 3, even);
    const ComputeShader& s = computeShaderOf(shader);
    const struct {
        I set;  // -1: no SET APPEND CONSUME BUFFER ELEMENT COUNT before the dispatch
        U initialCount;
        U countAfter;
    } steps[] = {
        {0, 0, 8},
        {-1, ~0u, 16},
        {-1, ~0u, 24},
        {3, 3, 11},
        {-1, ~0u, 19},
    };
    for (const auto& step : steps) {
        if (step.set >= 0) tavroSetAppendConsumeBufferElementCount(even, step.set);
        dispatch(shader, 1, 1);
        EXPECT_EQ(s.initialCount(3), step.initialCount) << step.countAfter;
        EXPECT_EQ(tavroGetAppendConsumeBufferElementCount(even), step.countAfter);
        // Only the first dispatch leaves exactly 8; appends land in any order, so they are sorted
        // before checking.
        if (step.countAfter == 8) {
            std::vector<U> first = fetchedDwords(even, 8);
            std::sort(first.begin(), first.end());
            EXPECT_EQ(first, (std::vector<U>{0, 2, 4, 6, 8, 10, 12, 14}));
        }
    }
    // The fourth dispatch appended from element 3 on, over what the first two left there.
    std::vector<U> fourth = fetchedDwords(even, 11);
    // Drops elements 0..2, which the first dispatches wrote, leaving the fourth dispatch's eight.
    fourth.erase(fourth.begin(), fourth.begin() + 3);
    std::sort(fourth.begin(), fourth.end());
    EXPECT_EQ(fourth, (std::vector<U>{0, 2, 4, 6, 8, 10, 12, 14}));
}

const char* const squares = R"(
RWStructuredBuffer<uint> Squares : register(u1);
[numthreads(8, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID) { Squares[id.x] = id.x * id.x; }
)";
const char* const summer = R"(
StructuredBuffer<uint> Squares : register(t0);
RWStructuredBuffer<uint> Sum : register(u0);
[numthreads(1, 1, 1)]
void CS()
{
    uint total = 0;
    for (uint i = 0; i < 8; ++i) total += Squares[i];
    Sum[0] = total;
}
)";

// The writer holds values in writable slot 1; the reader binds it read-only, so its dispatch must
// first unbind slot 1, and it records sum in slot 0. The reader gets 0 + 1 + 4 + ... + 49 = 140.
TEST(ComputeDispatch, ABufferWrittenByOneDispatchIsLetGoOfBeforeTheNextReadsIt) {
    ensureEngine();
    const U writer = loadComputeShader(squares);
    const U reader = loadComputeShader(summer);
    const U values = tavroCreateStructuredBuffer(8, 4, 2);
    const U sum = tavroCreateStructuredBuffer(1, 4, 2);
    setSlot("RWBUFFER", writer, 1, values);
    setSlot("BUFFER", reader, 0, values);
    setSlot("RWBUFFER", reader, 0, sum);

    // After the writer's dispatch its buffer stays bound at writable slot 1 of the context.
    dispatch(writer, 1, 1);
    // The record of a writable slot holds the serial of the buffer left bound there, and 0 once it
    // is let go of.
    const gfx::SerialId written = bufferOf(values).getBuffer()->serial();
    EXPECT_EQ(computeWritableBufferRecord(1), written);
    EXPECT_EQ(context().unorderedAccessView(gfx::ShaderStage::Compute, 1), bufferOf(values).unorderedAccessView());

    dispatch(reader, 1, 1);
    // dwordAt reads the CPU copy, which stays 0 until the fetch.
    EXPECT_EQ(dwordAt(sum, 0), 0u) << "not fetched yet";
    EXPECT_EQ(fetchedDwords(sum, 1), (std::vector<U>{140}));
    EXPECT_EQ(computeWritableBufferRecord(1), 0u);
    EXPECT_EQ(context().unorderedAccessView(gfx::ShaderStage::Compute, 1), nullptr);
    EXPECT_EQ(computeWritableBufferRecord(0), bufferOf(sum).getBuffer()->serial());

    // A camera pass lets go of every writable slot.
    dispatch(writer, 1, 1);
    EXPECT_EQ(computeWritableBufferRecord(1), written);
    // Rendering the main camera lets go of all writable compute slots, not only the ones a reader
    // needs.
    call<void>("TAVRO RENDER CAMERA", "D", call<U>("TAVRO GET MAIN CAMERA[", "D"));
    for (U slot = 0; slot < computeWritableSlots; ++slot) {
        EXPECT_EQ(computeWritableBufferRecord(slot), 0u) << slot;
        EXPECT_EQ(context().unorderedAccessView(gfx::ShaderStage::Compute, slot), nullptr) << slot;
    }
}

// Each writing dispatch issues one memory barrier with bits for every way a later step can read
// what it wrote; buffers and textures need different bits, and read-backs add none.
TEST(ComputeDispatch, EachWritingDispatchMakesItsWritesVisibleToEveryLaterReaderOnce) {
    ensureEngine();
    const U writer = loadComputeShader(squares);
    const U imageWriter = loadComputeShader(fillShader);
    const U values = tavroCreateStructuredBuffer(8, 4, 2);
    setSlot("RWBUFFER", writer, 1, values);
    gfx::DeviceContext& c = context();

    c.resetStats();
    dispatch(writer, 1, 1);
    EXPECT_EQ(c.stats().memoryBarriers, 1u);
    // Vertex and index data, indirect arguments, constants, storage and typed reads, copies
    // and read-backs.
    const std::uint32_t bufferReaders = GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT |
                                        GL_COMMAND_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
                                        GL_TEXTURE_FETCH_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT;
    EXPECT_EQ(c.stats().barrierBits & bufferReaders, bufferReaders);
    EXPECT_EQ(c.stats().barrierBits & GL_FRAMEBUFFER_BARRIER_BIT, 0u) << "no texture was written";

    dispatch(writer, 1, 1);
    EXPECT_EQ(c.stats().memoryBarriers, 2u) << "every dispatch writes again";
    fetchedDwords(values, 8);
    lockedPixels(gpuWritableImage(4, 4, gfx::dxgi::R8G8B8A8_UNorm));
    EXPECT_EQ(c.stats().memoryBarriers, 2u) << "read-backs need no barrier of their own";

    const U picture = gpuWritableImage(8, 8, dxgi::R8G8B8A8_UNorm);
    const U points = tavroCreateStructuredBuffer(64, 12, 2);
    const U shape = call<U>("TAVRO CREATE CBUFFER[", "DD", 16u);
    setSlot("RWBUFFER", imageWriter, 0, points);
    setSlot("RWIMAGE", imageWriter, 1, picture);
    setSlot("CBUFFER", imageWriter, 0, shape);
    c.resetStats();
    // This shader writes both a buffer and an image, so its one barrier carries the texture bits
    // too.
    dispatch(imageWriter, 2, 2);
    EXPECT_EQ(c.stats().memoryBarriers, 1u);
    const std::uint32_t textureReaders =
        GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
        GL_FRAMEBUFFER_BARRIER_BIT;
    EXPECT_EQ(c.stats().barrierBits & textureReaders, textureReaders);
    EXPECT_EQ(c.stats().repacks, 2u) << "float3 records went to the GL layout and back";
}

}  // namespace
}  // namespace tavro
