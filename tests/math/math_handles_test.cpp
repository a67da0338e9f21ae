// Lifetimes of math handles: persistent values, the per-frame temporary pools, and the
// fatal errors for handles that name nothing (or nothing any more).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/handles.hpp"
#include "math/command_calls.hpp"
#include "math/math_handles.hpp"

namespace tavro::testing {
namespace {

using D = std::uint32_t;
using math::Float3;
using math::ValueKind;

// Ends the frame with 0 as the one handle argument. Temporaries of every kind end, and persistent
// values stay.
void sync() { call<void>("TAVRO SYNC", "D", D{0}); }
// The temporary stays readable until the next sync.
D tempVector3(float x, float y, float z) { return call<D>("TAVRO CREATE TEMP VECTOR3[", "DFFF", x, y, z); }
float x3(D v) { return asFloat(call<D>("TAVRO GET VECTOR3 X[", "FD", v)); }

TEST(PersistentValues, CreateExistsDeleteAndSurviveSync) {
    D v = call<D>("TAVRO CREATE VECTOR3[", "DFFF", 1.0f, 2.0f, 3.0f);
    D m = call<D>("TAVRO CREATE MATRIX[", "D");
    // Persistent handles lie above 0xFFFF. The death tests show 0 and 65535 rejected as invalid
    // pointers.
    EXPECT_GT(v, 0xFFFFu);
    EXPECT_EQ(call<std::int32_t>("TAVRO VECTOR3 EXISTS[", "DD", v), 1);
    // Each kind keeps its own map, so a live Vector3 handle is not a Vector2. An unknown number
    // gives 0, not a fatal error.
    EXPECT_EQ(call<std::int32_t>("TAVRO VECTOR2 EXISTS[", "DD", v), 0) << "another kind's map";
    EXPECT_EQ(call<std::int32_t>("TAVRO MATRIX EXISTS[", "DD", m), 1);
    EXPECT_EQ(call<std::int32_t>("TAVRO MATRIX EXISTS[", "DD", D{12345}), 0);
    sync();
    EXPECT_EQ(x3(v), 1.0f);
    call<void>("TAVRO DELETE VECTOR3", "D", v);
    // Deleting a handle that is gone, or was never made, like 7, is ignored.
    call<void>("TAVRO DELETE VECTOR3", "D", v);  // already gone: nothing happens
    call<void>("TAVRO DELETE MATRIX", "D", D{7});
    EXPECT_EQ(call<std::int32_t>("TAVRO VECTOR3 EXISTS[", "DD", v), 0);
    call<void>("TAVRO DELETE MATRIX", "D", m);
    EXPECT_EQ(call<std::int32_t>("TAVRO MATRIX EXISTS[", "DD", m), 0);
}

// Temporaries are not in the persistent maps, so EXISTS reports 0 and DELETE leaves the value
// readable. The closing sync leaves no temporary behind for later tests that count them.
TEST(TemporaryValues, AreNotInThePersistentMapsAndDeleteIgnoresThem) {
    D t = tempVector3(4, 5, 6);
    EXPECT_EQ(call<std::int32_t>("TAVRO VECTOR3 EXISTS[", "DD", t), 0);
    call<void>("TAVRO DELETE VECTOR3", "D", t);
    EXPECT_EQ(x3(t), 4.0f);
    sync();
}

TEST(TemporaryValues, EachOmittedResultIsANewTemporaryEndedBySync) {
    D a = call<D>("TAVRO CREATE VECTOR3[", "DFFF", 1.0f, 0.0f, 0.0f);
    // Leaving out the result handle makes each call allocate a new temporary. It is counted per
    // kind and released from the core allocator by sync.
    D first = call<D>("TAVRO ADD VECTOR3[", "DDD", a, a);
    D second = call<D>("TAVRO ADD VECTOR3[", "DDD", a, a);
    EXPECT_NE(first, second);
    EXPECT_EQ(math::mathHandles().temporaryCount(ValueKind::Vector3), 2u);
    sync();
    EXPECT_EQ(math::mathHandles().temporaryCount(ValueKind::Vector3), 0u);
    EXPECT_FALSE(core::handleAllocator().isLive(first));
    EXPECT_FALSE(core::handleAllocator().isLive(second));
}

// Growing to 100000 temporaries adds capacity without moving any earlier value: each address taken
// at creation is still the one its handle resolves to. Sync then empties the pool but keeps the
// grown capacity.
TEST(TemporaryValues, AHundredThousandInOneFrameStayPutAndReadable) {
    constexpr int count = 100000;
    const std::size_t capacityBefore = math::mathHandles().temporaryCapacity(ValueKind::Vector3);
    std::vector<D> handles;
    std::vector<const Float3*> addresses;
    handles.reserve(count);
    addresses.reserve(count);
    for (int i = 0; i < count; ++i) {
        handles.push_back(tempVector3(static_cast<float>(i), 0, 0));
        addresses.push_back(&math::resolveValue<Float3>(handles.back(), "test"));
    }
    EXPECT_GT(math::mathHandles().temporaryCapacity(ValueKind::Vector3), capacityBefore);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(x3(handles[i]), static_cast<float>(i)) << "temporary " << i;
        ASSERT_EQ(&math::resolveValue<Float3>(handles[i], "test"), addresses[i]) << "temporary " << i << " moved";
    }
    const std::size_t grown = math::mathHandles().temporaryCapacity(ValueKind::Vector3);
    sync();
    EXPECT_EQ(math::mathHandles().temporaryCount(ValueKind::Vector3), 0u);
    EXPECT_EQ(math::mathHandles().temporaryCapacity(ValueKind::Vector3), grown) << "chunks are kept for later frames";
    // The next frame reuses the storage.
    D again = tempVector3(7, 0, 0);
    EXPECT_EQ(x3(again), 7.0f);
    sync();
}

TEST(TemporaryValues, EveryKindIsEndedBySync) {
    // CREATE TEMP VECTOR2[ with no arguments and GET IDENTITY MATRIX[ with no result handle both
    // give temporaries, so sync ends them with the others.
    D v2 = call<D>("TAVRO CREATE TEMP VECTOR2[", "D");
    D v4 = call<D>("TAVRO CREATE TEMP VECTOR4[", "DFFFF", 1.0f, 2.0f, 3.0f, 4.0f);
    D m = call<D>("TAVRO CREATE TEMP MATRIX[", "D");
    D identity = call<D>("TAVRO GET IDENTITY MATRIX[", "D");
    EXPECT_EQ(call<std::int32_t>("TAVRO IS MATRIX IDENTITY[", "DD", identity), 1);
    sync();
    for (D h : {v2, v4, m, identity}) EXPECT_FALSE(core::handleAllocator().isLive(h));
}

using MathHandlesDeathTest = ::testing::Test;

TEST(MathHandlesDeathTest, ATemporaryUsedAfterItsSyncIsFatal) {
    // Fatal errors exit with code 2. A temporary used after its sync is reported with its kind,
    // its number and the command it was sent to.
    EXPECT_EXIT(
        {
            D t = tempVector3(1, 2, 3);
            sync();
            x3(t);
        },
        ::testing::ExitedWithCode(2), "temporary Vector3 [0-9]+ sent to TAVRO GET VECTOR3 X\\[ no longer exists");
}

TEST(MathHandlesDeathTest, AStaleTemporaryNeverReadsTheValueThatReusedItsPlace) {
    // Eight new temporaries after the sync may take the old place. Either message is accepted, but
    // the call must exit instead of returning the (9, 9, 9) stored there.
    EXPECT_EXIT(
        {
            D t = tempVector3(1, 2, 3);
            sync();
            for (int i = 0; i < 8; ++i) tempVector3(9, 9, 9);
            x3(t);
        },
        ::testing::ExitedWithCode(2), "No such Vector3 exists!|no longer exists");
}

TEST(MathHandlesDeathTest, HandlesThatNameNoValueOfTheKind) {
    // 0 and 65535 are below the persistent range and are reported as invalid pointers, naming the
    // command.
    EXPECT_EXIT(x3(0), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(0\\) sent to TAVRO GET VECTOR3 X\\[\\.");
    EXPECT_EXIT(call<D>("TAVRO ADD VECTOR3[", "DDD", D{65535}, D{65535}), ::testing::ExitedWithCode(2),
                "Invalid resource pointer \\(65535\\) sent to TAVRO ADD VECTOR3\\[\\.");
    EXPECT_EXIT(
        {
            D v = call<D>("TAVRO CREATE VECTOR3[", "D");
            call<void>("TAVRO DELETE VECTOR3", "D", v);
            x3(v);
        },
        ::testing::ExitedWithCode(2), "No such Vector3 exists!");
    // A live Vector4 handle sent to a Vector3 getter is reported as no such Vector3, like a
    // deleted one.
    EXPECT_EXIT(x3(call<D>("TAVRO CREATE VECTOR4[", "D")), ::testing::ExitedWithCode(2), "No such Vector3 exists!");
    // A handle that is live in the core allocator but held by no math map is no Matrix either.
    EXPECT_EXIT(
        {
            core::HandleOwner notAMatrix;
            call<D>("TAVRO GET MATRIX DETERMINANT[", "FD", notAMatrix.handle());
        },
        ::testing::ExitedWithCode(2), "No such Matrix exists!");
}

TEST(MathHandlesDeathTest, AGivenResultHandleIsCheckedToo) {
    // The result handle is checked like an operand. 0 is an invalid pointer, and a Vector4 handle
    // given where the inverse writes a matrix is reported as no such Matrix.
    EXPECT_EXIT(
        {
            D a = call<D>("TAVRO CREATE VECTOR2[", "D");
            call<D>("TAVRO ADD VECTOR2[", "DDDD", a, a, D{0});
        },
        ::testing::ExitedWithCode(2), "Invalid resource pointer \\(0\\) sent to TAVRO ADD VECTOR2\\[");
    EXPECT_EXIT(
        {
            D m = call<D>("TAVRO CREATE MATRIX[", "D");
            call<D>("TAVRO GET MATRIX INVERSE[", "FDD", m, call<D>("TAVRO CREATE VECTOR4[", "D"));
        },
        ::testing::ExitedWithCode(2), "No such Matrix exists!");
}

}  // namespace
}  // namespace tavro::testing
