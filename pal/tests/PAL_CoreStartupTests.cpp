#include "pal/PAL_ThreadManager.h"

#include "core/Core_Clock.h"
#include "core/Core_Object.h"
#include "core/Core_PoolAllocator.h"
#include "core/Core_Startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <vector>

namespace
{

using PAL::ThreadManager;
using PAL::ThreadRecord;

TEST(CoreStartupWithThreadsTest, CountedStartupCreatesAndDestroysTheRealAllocatorMutex)
{
    ThreadManager* global = PAL::GetGlobalThreadManager();
    ASSERT_NE(global, nullptr);
    std::size_t mutexes = global->GetMutexCount();
    ASSERT_EQ(Core::GetAllocatorMutex(), nullptr);

    Core::Initialize();
    void* allocatorMutex = Core::GetAllocatorMutex();
    ASSERT_NE(allocatorMutex, nullptr);
    EXPECT_EQ(global->GetMutexCount(), mutexes + 1);
    EXPECT_TRUE(Core::IsPerformanceCounterInUse());

    Core::Initialize(); // counted: nothing new
    EXPECT_EQ(Core::GetAllocatorMutex(), allocatorMutex);
    EXPECT_EQ(global->GetMutexCount(), mutexes + 1);
    Core::Shutdown();
    EXPECT_EQ(Core::GetAllocatorMutex(), allocatorMutex);

    Core::Shutdown();
    EXPECT_EQ(Core::GetAllocatorMutex(), nullptr);
    EXPECT_EQ(global->GetMutexCount(), mutexes);
    EXPECT_EQ(Core::GetInitializeCount(), 0);

    // A second life gets a fresh mutex.
    Core::Initialize();
    EXPECT_NE(Core::GetAllocatorMutex(), nullptr);
    Core::Shutdown();
    EXPECT_EQ(global->GetMutexCount(), mutexes);
}

struct Allocation
{
    std::atomic<bool> go{false};
    std::atomic<bool> trying{false};
    std::atomic<bool> allocated{false};
};

TEST(CoreStartupWithThreadsTest, AllocationsWaitForTheAllocatorMutex)
{
    Core::Initialize();
    ThreadManager manager;
    Allocation allocation;
    ThreadRecord* record = manager.CreateThread(
        nullptr,
        [](ThreadRecord* r)
        {
            auto* a = static_cast<Allocation*>(r->GetUserData());
            while (!a->go)
                ThreadManager::Sleep(1, nullptr);
            a->trying = true;
            void* memory = Core::HeapAllocate(16); // what the global operators do
            a->allocated = memory != nullptr;
            Core::HeapFree(memory);
        },
        &allocation, 0, true);
    ASSERT_NE(record, nullptr);

    // Nothing in here may allocate: this thread holds the (non-recursive) allocator mutex.
    Core::AllocatorLockToken token = Core::LockAllocator();
    allocation.go = true;
    // The thread is at its allocation before the lock is let go, however late it was scheduled.
    while (!allocation.trying)
        ThreadManager::Sleep(1, nullptr);
    ThreadManager::Sleep(20, nullptr);
    bool allocatedWhileHeld = allocation.allocated;
    Core::UnlockAllocator(token);

    EXPECT_FALSE(allocatedWhileHeld);
    ASSERT_TRUE(ThreadManager::JoinThread(record, 30000));
    EXPECT_TRUE(allocation.allocated);
    ThreadManager::ReleaseThread(record);
    Core::Shutdown();
}

TEST(CoreStartupWithThreadsTest, ThreadsAllocateSafelyUnderTheMutex)
{
    Core::Initialize();
    ThreadManager manager;
    std::vector<ThreadRecord*> records;
    constexpr int kThreads = 4;
    // Halfway through, each waits for all the others to be under way: they overlap by construction.
    std::latch halfway(kThreads);
    for (int i = 0; i < kThreads; ++i)
    {
        ThreadRecord* record = manager.CreateThread(
            nullptr,
            [](ThreadRecord* r)
            {
                for (int n = 0; n < 2000; ++n)
                {
                    if (n == 1000)
                        static_cast<std::latch*>(r->GetUserData())->arrive_and_wait();
                    std::size_t size = static_cast<std::size_t>(n % 64 + 1);
                    auto* bytes = static_cast<unsigned char*>(Core::HeapAllocate(size));
                    bytes[size - 1] = static_cast<unsigned char>(n);
                    Core::HeapFree(bytes);
                    void* element = Core::Object::operator new(size); // pool, under the mutex
                    Core::Object::operator delete(element, size);
                }
            },
            &halfway, 0, true);
        ASSERT_NE(record, nullptr);
        records.push_back(record);
    }
    for (ThreadRecord* record : records)
    {
        EXPECT_TRUE(ThreadManager::JoinThread(record, 30000));
        ThreadManager::ReleaseThread(record);
    }
    Core::Shutdown();
    EXPECT_EQ(Core::GetAllocatorMutex(), nullptr);
}

TEST(CoreStartupWithThreadsTest, ExitWithoutShutdownLeavesAllocationWorking)
{
    // Destroying the global manager while Core still runs on its mutex must not leave the
    // allocator pointing at a destroyed mutex; the process allocates on afterwards.
    EXPECT_EXIT(
        {
            Core::Initialize();
            PAL::DestroyGlobalThreadManager();
            auto value = std::make_unique<int>(1);
            std::exit(Core::GetAllocatorMutex() == nullptr && *value == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
