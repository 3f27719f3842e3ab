/*
 * Exercises the process-wide pool allocator through its static Allocate and Free pairs and its
 * per-size counters GetBlockCount and GetElementSize, and checks Object's operators against the
 * allocator mutex hook. The pool's state outlives each test, so every test returns each element
 * under the same size it was allocated with, and the block-counting test first uses up elements
 * left free by earlier tests. Under AddressSanitizer one more test checks that freed elements and
 * element padding are poisoned. The mutex tests install counting callbacks through
 * SetAllocatorMutex and remove them before their local counter goes out of scope.
 */
#include "core/Core_Object.h"
#include "core/Core_PoolAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__ below;
// either one sets the same flag, which gates the poisoning test and the sanitizer header.
#define POOL_TESTS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POOL_TESTS_ASAN 1
#endif
#ifdef POOL_TESTS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{

TEST(PoolAllocatorTest, SizesUpTo4095ComeFromThePoolAndLargerFromTheHeap)
{
    // Zero and 4095 are the two edges of the pooled range; even a zero-byte request must get a
    // non-null element of at least a pointer's width.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}})
    {
        void* p = Core::PoolAllocator::Allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(Core::PoolAllocator::GetBlockCount(size), 1u) << size;
        EXPECT_GE(Core::PoolAllocator::GetElementSize(size), sizeof(void*));
        Core::PoolAllocator::Free(p, size);
    }
    void* big = Core::PoolAllocator::Allocate(4096);
    ASSERT_NE(big, nullptr);
    // A block count of zero for 4096 shows the request went past every pool class to the heap, yet
    // Free still takes it back under the same size.
    EXPECT_EQ(Core::PoolAllocator::GetBlockCount(4096), 0u);
    Core::PoolAllocator::Free(big, 4096);
}

TEST(PoolAllocatorTest, ElementsAreAlignedForAnyType)
{
    for (std::size_t size : {std::size_t{3}, std::size_t{12}, std::size_t{24}, std::size_t{100}})
    {
        std::vector<void*> elements;
        for (int i = 0; i < 4; ++i)
            elements.push_back(Core::PoolAllocator::Allocate(size));
        for (void* p : elements)
        {
            // Small elements need only pointer alignment, larger ones the strictest fundamental
            // alignment: size 3 is checked against sizeof(void*), sizes 12, 24 and 100 against
            // alignof(std::max_align_t).
            std::size_t align = size <= sizeof(void*) ? sizeof(void*) : alignof(std::max_align_t);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u) << size;
            Core::PoolAllocator::Free(p, size);
        }
    }
}

TEST(PoolAllocatorTest, The257thLiveElementOpensASecondBlock)
{
    // Earlier tests may have left free elements in this class: use them up until a block
    // is added, then that block serves exactly 256 elements.
    constexpr std::size_t size = 77;
    std::vector<void*> elements;
    const std::size_t blocksBefore = Core::PoolAllocator::GetBlockCount(size);
    // Allocating until the count rises means the last element pushed is the first one of a fresh
    // block; the cap of a million ends the loop if the count never moves.
    while (Core::PoolAllocator::GetBlockCount(size) == blocksBefore)
    {
        elements.push_back(Core::PoolAllocator::Allocate(size));
        ASSERT_LE(elements.size(), 1000000u);
    }
    // The first element plus 255 more fill the fresh block to exactly 256, so the count is still
    // one above where it started.
    for (int i = 1; i < 256; ++i)
        elements.push_back(Core::PoolAllocator::Allocate(size));
    EXPECT_EQ(Core::PoolAllocator::GetBlockCount(size), blocksBefore + 1);
    // The 257th element in that block has no room and must open another block, giving two above
    // the start.
    elements.push_back(Core::PoolAllocator::Allocate(size));
    EXPECT_EQ(Core::PoolAllocator::GetBlockCount(size), blocksBefore + 2);
    // Equal set and vector sizes mean no element was handed out twice across the two blocks.
    EXPECT_EQ(std::set<void*>(elements.begin(), elements.end()).size(), elements.size());
    for (void* p : elements)
        Core::PoolAllocator::Free(p, size);
}

TEST(PoolAllocatorTest, FreedElementsAreReusedLastInFirstOut)
{
    constexpr std::size_t size = 40;
    void* a = Core::PoolAllocator::Allocate(size);
    void* b = Core::PoolAllocator::Allocate(size);
    void* c = Core::PoolAllocator::Allocate(size);
    // Freeing a and then c leaves c on top, so the next two allocations must return c first and
    // then a.
    Core::PoolAllocator::Free(a, size);
    Core::PoolAllocator::Free(c, size);
    EXPECT_EQ(Core::PoolAllocator::Allocate(size), c);
    EXPECT_EQ(Core::PoolAllocator::Allocate(size), a);
    Core::PoolAllocator::Free(a, size);
    Core::PoolAllocator::Free(b, size);
    Core::PoolAllocator::Free(c, size);
}

#ifdef POOL_TESTS_ASAN
TEST(PoolPoisoningTest, FreedElementsAndPaddingArePoisoned)
{
    // The threadsafe style re-executes the test binary for each death statement instead of forking
    // the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::size_t size = 40; // in a 48-byte element
    auto* p = static_cast<char*>(Core::PoolAllocator::Allocate(size));
    EXPECT_EQ(__asan_region_is_poisoned(p, size), nullptr) << "a handed-out element is usable whole";
    // The byte just past the requested 40 lies in the element's padding and must already be
    // poisoned while the element is handed out.
    EXPECT_TRUE(__asan_address_is_poisoned(p + size)) << "the element's padding is not";
    EXPECT_DEATH(p[size + 2] = 1, "use-after-poison");
    Core::PoolAllocator::Free(p, size);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + size - 1));
    // After Free the whole element is poisoned, so a write inside it dies as well.
    EXPECT_DEATH(p[8] = 1, "use-after-poison");
    auto* again = static_cast<char*>(Core::PoolAllocator::Allocate(size));
    // Last-in-first-out reuse returns the same element, and handing it out again must unpoison all
    // 40 requested bytes.
    EXPECT_EQ(again, p);
    EXPECT_EQ(__asan_region_is_poisoned(again, size), nullptr);
    Core::PoolAllocator::Free(again, size);
}
#endif

// Counts lock and unlock calls of an installed allocator mutex.
struct LockCounter
{
    // Incremented by CountLock through the handle given to SetAllocatorMutex.
    int locks = 0;
    // Incremented by CountUnlock; a balanced run ends with it equal to locks.
    int unlocks = 0;
};

// Counts through the opaque handle, which must be the LockCounter passed to SetAllocatorMutex.
bool CountLock(void* handle)
{
    ++static_cast<LockCounter*>(handle)->locks;
    return true;
}

bool CountUnlock(void* handle)
{
    ++static_cast<LockCounter*>(handle)->unlocks;
    return true;
}

TEST(PoolAllocatorTest, BadAllocationReleasesTheMutex)
{
    LockCounter counter;
    Core::SetAllocatorMutex(&counter, &CountLock, &CountUnlock);
    bool thrown = false;
    try
    {
        // Far more than any machine has; the heap answers null.
        void* p = Core::Object::operator new(SIZE_MAX / 4);
        // Reached only if the huge allocation unexpectedly succeeds, so the memory is still
        // returned.
        Core::Object::operator delete(p, SIZE_MAX / 4);
    }
    catch (const std::bad_alloc& error)
    {
        thrown = true;
        EXPECT_STREQ(error.what(), "bad allocation");
    }
    // Read before the mutex is removed, so the counts cover only the allocation attempt and the
    // throw.
    int locks = counter.locks;
    int unlocks = counter.unlocks;
    Core::SetAllocatorMutex(nullptr, nullptr, nullptr);
    EXPECT_TRUE(thrown);
    EXPECT_GE(locks, 1);
    // Equal counts show the unlock ran on the throwing path as well as the lock.
    EXPECT_EQ(locks, unlocks);
}

TEST(PoolAllocatorTest, ObjectOperatorsTakeTheAllocatorMutex)
{
    LockCounter counter;
    Core::SetAllocatorMutex(&counter, &CountLock, &CountUnlock);
    Core::Object* object = CORE_NEW Core::Object();
    int afterNew = counter.locks;
    delete object;
    int afterDelete = counter.locks;
    Core::SetAllocatorMutex(nullptr, nullptr, nullptr);
    EXPECT_GE(afterNew, 1);
    // A higher count after delete shows deletion takes the mutex again, not only construction.
    EXPECT_GT(afterDelete, afterNew);
    EXPECT_EQ(counter.locks, counter.unlocks);
}

TEST(PoolAllocatorTest, ObjectDeleteReturnsTheElementUnderItsSize)
{
    // The deleting destructor passes the most derived size: the element goes back
    // to that class and is the next one handed out.
    struct Bigger : Core::Object
    {
        char payload[200];
    };
    // Plain new on a type derived from Object goes through Object's operator new, as CORE_NEW does
    // in the test before.
    Core::Object* object = new Bigger();
    // A number: the deleted object's pointer is no value to compare.
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    delete object;
    // Getting the same address back under sizeof(Bigger) proves the element went to Bigger's size
    // class and sits on top of its free list.
    void* again = Core::PoolAllocator::Allocate(sizeof(Bigger));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again), address);
    Core::PoolAllocator::Free(again, sizeof(Bigger));
}

TEST(PoolAllocatorTest, ManyThreadsAllocateAndFreeAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    // One slot per thread, so no two threads ever write the same counter.
    std::vector<int> failures(kThreads, 0);
    // Halfway through, each waits for all the others to be under way: the threads overlap by
    // construction, however the machine schedules them.
    std::latch halfway(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &failures, &halfway] {
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (int round = 0; round < kRounds; ++round)
            {
                if (round == kRounds / 2)
                    halfway.arrive_and_wait();
                // Sizes cycle over 8 to 71 bytes: thread 3 in round 10 asks for 8 + (70 + 3) % 64
                // = 17.
                std::size_t size = 8 + (round * 7 + t) % 64;
                auto* p = static_cast<unsigned char*>(Core::PoolAllocator::Allocate(size));
                // Each thread fills its elements with its own index, so a byte changed by another
                // thread shows up when checked before Free.
                for (std::size_t i = 0; i < size; ++i)
                    p[i] = static_cast<unsigned char>(t);
                held.emplace_back(p, size);
                // Holding at most 32 elements and freeing the oldest keeps frees interleaved with
                // other threads' allocations in the same size classes.
                if (held.size() > 32)
                {
                    auto [old, oldSize] = held.front();
                    for (std::size_t i = 0; i < oldSize; ++i)
                        failures[t] += old[i] != static_cast<unsigned char>(t);
                    Core::PoolAllocator::Free(old, oldSize);
                    held.erase(held.begin());
                }
            }
            // The elements still held at the end are freed so the pool gets back all it handed
            // out.
            for (auto [p, size] : held)
                Core::PoolAllocator::Free(p, size);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "another thread wrote into thread " << t << "'s elements";
}

} // namespace
