/*
 * Tests handle allocation and the registries built on it. Handles are 32-bit values whose slot
 * index is selected by indexMask and whose generation lies in the remaining bits. Values up to
 * 0xFFFF are reserved, a released slot's generation advances, and a slot whose generations are
 * spent is retired. Registry pairs the allocator with shared objects, and checkHandle and resolve
 * end the process naming the command. String results go through a host allocator whose pointer
 * receiveCoreData reads from the start of the core data block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <stdexcept>

#include "engine/engine.hpp"
#include "core/source_lines.hpp"
#include "core/boundary_guard.hpp"
#include "core/handles.hpp"
#include "host/host_bridge.hpp"
#include "core/registry.hpp"

namespace tavro::host {
namespace {

struct Thing : HandleOwner {
    int value = 0;
};

TEST(HandleAllocator, HandlesStayAboveTheReservedRangeAndStaleHandlesAreRefused) {
    HandleAllocator allocator;
    std::uint32_t first = allocator.allocate();
    // A fresh handle lies above 0xFFFF, clear of the range checkHandle refuses.
    EXPECT_GT(first, 0xFFFFu);
    allocator.release(first);
    std::uint32_t reused = allocator.allocate();
    EXPECT_NE(reused, first) << "the slot's generation must move on";
    // The slot is reused and only the generation differs.
    EXPECT_EQ(reused & HandleAllocator::indexMask, first & HandleAllocator::indexMask);
    EXPECT_FALSE(allocator.isLive(first));
    EXPECT_TRUE(allocator.isLive(reused));
    allocator.release(first);  // releasing a stale handle changes nothing
    EXPECT_TRUE(allocator.isLive(reused));
    // Only one handle is live: the second release of first did not free the slot now held by
    // reused.
    EXPECT_EQ(allocator.liveCount(), 1u);
}

TEST(HandleAllocator, GenerationWrapsWithoutEverGivingAHandleBelow0x10000) {
    HandleAllocator allocator;
    std::uint32_t handle = allocator.allocate();
    // Cycling past maxGeneration forces the generation to wrap or the slot to retire. In either
    // case no handle may drop to 0xFFFF or below.
    for (std::uint32_t i = 0; i < HandleAllocator::maxGeneration + 5; ++i) {
        allocator.release(handle);
        handle = allocator.allocate();
        ASSERT_GT(handle, 0xFFFFu);
    }
}

TEST(HandleAllocator, ASlotWhoseGenerationsAreUsedUpIsRetiredNotReused) {
    HandleAllocator allocator;
    std::set<std::uint32_t> given;
    std::uint32_t handle = allocator.allocate();
    given.insert(handle);
    // 5000 cycles outlast one slot's generations, so the allocator must move to another slot.
    // Every handle across all cycles must be new.
    for (int cycle = 0; cycle < 5000; ++cycle) {
        allocator.release(handle);
        handle = allocator.allocate();
        ASSERT_TRUE(given.insert(handle).second) << "handle " << handle << " given twice, at cycle " << cycle;
    }
    // Exactly one slot has been retired, and only the latest handle is live.
    EXPECT_EQ(allocator.retiredCount(), 1u);
    EXPECT_EQ(allocator.liveCount(), 1u);
    for (std::uint32_t stale : given) {
        if (stale != handle) {
            EXPECT_FALSE(allocator.isLive(stale)) << stale;
        }
    }
}

TEST(Registry, AddRemoveContainsAndStableHandles) {
    // The text is the fatal message used when an in-range handle names no Thing.
    Registry<Thing> registry("No such Thing exists!");
    auto thing = std::make_shared<Thing>();
    std::uint32_t handle = registry.add(thing);
    // add stores the handle on the object itself.
    EXPECT_EQ(handle, thing->handle());
    EXPECT_TRUE(registry.contains(handle));
    EXPECT_EQ(registry.get(handle), thing);
    registry.remove(handle);
    EXPECT_FALSE(registry.contains(handle));
    registry.remove(handle);  // unknown handle: nothing happens
    EXPECT_EQ(registry.add(thing), handle) << "an object keeps its handle when re-added";
    EXPECT_FALSE(registry.contains(12345));
}

// An owner whose destructor deletes what it owned, as objects deleting their limbs do.
struct Owner : HandleOwner {
    Registry<Owner>* registry = nullptr;
    std::uint32_t owned = 0;
    // Removing another entry from the destructor re-enters the registry while it is still inside
    // its own remove.
    ~Owner() {
        if (registry && owned) registry->remove(owned);
    }
};

TEST(Registry, ADestructorThatRemovesAnotherEntryLeavesTheTableConsistent) {
    Registry<Owner> registry("No such Owner exists!");
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(registry.add(std::make_shared<Owner>()));
    auto parent = std::make_shared<Owner>();
    parent->registry = &registry;
    parent->owned = handles[40];
    // After the move the registry holds the only reference. Removing the parent therefore runs
    // ~Owner, which removes handles[40] during the outer removal.
    const std::uint32_t parentHandle = registry.add(std::move(parent));
    registry.remove(parentHandle);
    EXPECT_FALSE(registry.contains(parentHandle));
    EXPECT_FALSE(registry.contains(handles[40]));
    // 100 entries plus the parent, minus the parent and handles[40], gives 99.
    EXPECT_EQ(registry.size(), 99u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(registry.contains(handles[i]), i != 40) << i;
    }
    registry.clear();
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_FALSE(registry.contains(handles[0]));
}

TEST(Registry, CopiesOfAnObjectGetTheirOwnHandle) {
    Thing a;
    // Thing is built outside any registry, and its copy still gets a handle distinct from a's.
    Thing b = a;
    EXPECT_NE(a.handle(), b.handle());
}

using HandleDeathTest = ::testing::Test;

TEST(HandleDeathTest, ReservedValuesEndTheProgramNamingTheCommand) {
    // The values are the bottom of the reserved range, the value just above it, and its top.
    for (std::uint32_t value : {0u, 1u, 65535u}) {
        std::string expected = "Invalid resource pointer \\(" + std::to_string(value) +
                               "\\) sent to TAVRO GET HARDWARE VERSION\\[\\.\r\nDid you make a typo for this function call\\?";
        // The function name is shown in the host's spelling, with its '['.
        EXPECT_EXIT(checkHandle(value, "tavroGetHardwareVersion"), ::testing::ExitedWithCode(2), expected);
    }
    // 65536 is the first value outside the reserved range, so this call returns normally.
    checkHandle(65536, "tavroGetHardwareVersion");  // passes the range check
}

TEST(HandleDeathTest, RegisteredSourceLineIsAppended) {
    auto run = [] {
        core::sourceLines().sourceFiles.emplace(1, "main.dba");
        core::sourceLines().sourceFiles.emplace(1, "other.dba");  // the first name stays
        core::sourceLines().currentSourceFile = 1;
        core::sourceLines().currentSourceLine = 12;
        // The message gets the current line and the file registered under the current file id.
        checkHandle(7, "tavroSync");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(2),
                "sent to TAVRO SYNC\\.\r\nDid you make a typo for this function call\\?\r\n\r\n"
                "Error occurred at line 12 of main\\.dba\\.");
}

TEST(HandleDeathTest, UnknownInRangeHandleGivesTheKindsText) {
    Registry<Thing> registry("No such Thing exists!");
    // resolve and get both end with code 2 and the kind's text for an in-range handle the registry
    // never gave out.
    EXPECT_EXIT(registry.resolve(0x12345678, "tavroSync"), ::testing::ExitedWithCode(2), "No such Thing exists!");
    EXPECT_EXIT(registry.get(0x12345678), ::testing::ExitedWithCode(2), "No such Thing exists!");
}

TEST(HandleDeathTest, StaleHandleOfADeletedObjectIsRefused) {
    Registry<Thing> registry("No such Thing exists!");
    std::uint32_t handle = registry.add(std::make_shared<Thing>());
    registry.remove(handle);
    auto replacement = std::make_shared<Thing>();  // may reuse the slot
    registry.add(replacement);
    // The old handle must not resolve to the replacement, even if the replacement took the same
    // slot.
    EXPECT_EXIT(registry.resolve(handle, "tavroSync"), ::testing::ExitedWithCode(2), "No such Thing exists!");
}

struct OtherThing : HandleOwner {};

TEST(HandleDeathTest, AStaleHandleNeverNamesALaterObjectOfAnyKind) {
    auto run = [] {
        Registry<Thing> things("No such Thing exists!");
        Registry<OtherThing> others("No such OtherThing exists!");
        const std::uint32_t deleted = things.add(std::make_shared<Thing>());
        things.remove(deleted);
        // If any of 5000 add/remove cycles in the other registry returns the deleted handle, the
        // child exits with 3. That exit code fails the expected code 2.
        for (int cycle = 0; cycle < 5000; ++cycle) {
            const std::uint32_t handle = others.add(std::make_shared<OtherThing>());
            if (handle == deleted) std::_Exit(3);  // the deleted thing's handle names another object
            others.remove(handle);
        }
        others.add(std::make_shared<OtherThing>());
        things.add(std::make_shared<Thing>());
        // deleted was never an OtherThing, so resolving it in others must fail with others' own
        // text.
        others.resolve(deleted, "tavroSync");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(2), "\\[error\\] Error\nNo such OtherThing exists!\n");
}

void throwsGeneric() { throw ex::GenericException("No such Vertex semantic exists!"); }
void throwsStd() { throw std::runtime_error("bad thing"); }

TEST(HandleDeathTest, ExceptionsNeverCrossTheCommandBoundary) {
    // The guard turns both an ex::GenericException and a std::runtime_error into exit code 1 with
    // the exception's message.
    EXPECT_EXIT((BoundaryGuard<void(), &throwsGeneric>::call()), ::testing::ExitedWithCode(1),
                "No such Vertex semantic exists!");
    EXPECT_EXIT((BoundaryGuard<void(), &throwsStd>::call()), ::testing::ExitedWithCode(1), "bad thing");
}

// ---- string results through the host's allocator ----

struct AllocatorLog {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> calls;  // (block passed, size)
};
AllocatorLog allocatorLog;

// Logs each call with the block it was handed, then frees and zeroes on size 0 or stores a new
// block of size bytes.
void countingAlloc(std::uintptr_t* string, std::uintptr_t size) {
    allocatorLog.calls.emplace_back(*string, size);
    if (size == 0) {
        std::free(reinterpret_cast<void*>(*string));
        *string = 0;
    } else {
        *string = reinterpret_cast<std::uintptr_t>(std::malloc(size));
    }
}

TEST(StringResults, PreviousBlockIsReleasedBeforeTheNextIsAllocated) {
    alignas(16) unsigned char block[1024] = {};
    void (*alloc)(std::uintptr_t*, std::uintptr_t) = &countingAlloc;
    // The allocator's pointer goes in the first bytes of the block, where the bridge reads it in
    // this test.
    std::memcpy(block, &alloc, sizeof alloc);
    receiveCoreData(block);
    // The log is cleared after registration, so only the calls made by returnString are counted.
    allocatorLog.calls.clear();

    std::uintptr_t first = returnString(0, "hello");
    ASSERT_EQ(allocatorLog.calls.size(), 2u);
    // Even with no previous block, the release call comes first with 0 and size 0.
    EXPECT_EQ(allocatorLog.calls[0], std::make_pair(std::uintptr_t{0}, std::uintptr_t{0}));  // released unconditionally
    // The size is 6: five letters plus the terminator.
    EXPECT_EQ(allocatorLog.calls[1].second, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(first), "hello");

    // Passing the first result as previous frees it before the new block is allocated. An empty
    // result still takes 1 byte.
    std::uintptr_t second = returnString(first, "");
    ASSERT_EQ(allocatorLog.calls.size(), 4u);
    EXPECT_EQ(allocatorLog.calls[2], std::make_pair(first, std::uintptr_t{0}));
    EXPECT_EQ(allocatorLog.calls[3].second, 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(second), "");
    // The last block is freed here because no later returnString call releases it.
    std::free(reinterpret_cast<void*>(second));
    // Detaches the stack block before it goes out of scope.
    receiveCoreData(nullptr);
}

TEST(HostBridge, FolderAndInstanceAreReadFromTheCoreDataBlock) {
    alignas(16) unsigned char block[1024] = {};
    std::strcpy(reinterpret_cast<char*>(block + coreData::folderOffset), "/home/me/game");
    std::uintptr_t instance = 0x1234567890;
    std::memcpy(block + coreData::instanceOffset, &instance, sizeof instance);  // unaligned on purpose
    receiveCoreData(block);
    EXPECT_EQ(hostFolder(), "/home/me/game");
    EXPECT_EQ(hostInstance(), instance);
    receiveCoreData(nullptr);
    // After detaching, the folder reads as empty.
    EXPECT_EQ(hostFolder(), "");
}

}  // namespace
}  // namespace tavro::host
