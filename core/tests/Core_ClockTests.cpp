/*
 * Tests the millisecond clock, stopwatches and counted Core start-up. Timing checks sleep and then
 * expect at least about one millisecond less than the sleep, since sleeps and timers are coarse.
 * The start-up tests share the process-wide initialize count and provider, so each leaves the
 * count at zero and removes any provider it installed. A fake provider counts creates, destroys,
 * locks and unlocks so the tests can see when Core takes and returns the allocator mutex.
 */
#include "core/Core_Clock.h"
#include "core/Core_PoolAllocator.h"
#include "core/Core_Startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{

TEST(ClockTest, MonotonicMilliseconds)
{
    double a = Core::GetTimeMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double b = Core::GetTimeMilliseconds();
    EXPECT_GE(b - a, 4.0);
}

double FixedClock()
{
    return 1234.5;
}

TEST(ClockTest, AReplacedClockDrivesTimeAndStopwatchesUntilPutBack)
{
    // SetClockFunction answers the clock it replaced; the test puts it back at the end so later
    // tests use the real clock.
    const Core::ClockFunction previous = Core::SetClockFunction(&FixedClock);
    Core::Stopwatch watch;
    watch.Start();
    EXPECT_EQ(Core::GetTimeMilliseconds(), 1234.5);
    // Start and the reading both take 1234.5 from the fixed clock, so the running stopwatch shows
    // 0 elapsed.
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    // Null changes nothing and names the clock in use.
    EXPECT_EQ(Core::SetClockFunction(nullptr), &FixedClock);
    EXPECT_EQ(Core::SetClockFunction(previous), &FixedClock);
    // With the real clock back, time no longer reads the fixed value.
    EXPECT_NE(Core::GetTimeMilliseconds(), 1234.5);
}

TEST(StopwatchTest, ClearedStopwatchReadsZero)
{
    Core::Stopwatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Clear stops the watch and drops the 2 ms already counted, and Reset then answers false.
    watch.Clear();
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_FALSE(watch.Reset());
}

TEST(StopwatchTest, StartWhileRunningKeepsTheStart)
{
    Core::Stopwatch watch;
    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A second Start while running does not restart the count, so elapsed still covers the whole
    // 20 ms sleep.
    watch.Start();
    EXPECT_GE(watch.GetElapsed(), 19.0);
}

TEST(StopwatchTest, StopFreezesAndPausedStartKeepsTheStart)
{
    Core::Stopwatch watch;
    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    watch.Pause();
    double paused = watch.GetElapsed();
    EXPECT_GE(paused, 9.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // While paused, elapsed stays fixed through the 5 ms sleep.
    EXPECT_EQ(watch.GetElapsed(), paused);
    watch.Start();
    // Start after Pause keeps the original start, so the 5 ms spent paused counts again and
    // elapsed passes paused + 4.
    EXPECT_GE(watch.GetElapsed(), paused + 4.0);
    watch.Stop();
    double stopped = watch.GetElapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(watch.GetElapsed(), stopped);
}

TEST(CoreStartupTest, OnlyFirstInitializeAndLastShutdownAct)
{
    // Holds only if every earlier test balanced its Initialize calls with Shutdown.
    EXPECT_EQ(Core::GetInitializeCount(), 0);
    Core::Initialize();
    Core::Initialize();
    EXPECT_EQ(Core::GetInitializeCount(), 2);
    Core::Shutdown();
    EXPECT_EQ(Core::GetInitializeCount(), 1);
    Core::Shutdown();
    EXPECT_EQ(Core::GetInitializeCount(), 0);
    Core::Shutdown(); // unmatched: ignored
    EXPECT_EQ(Core::GetInitializeCount(), 0);
}

// A stand-in for the platform's mutex: counts what Core asks of it.
struct FakeMutexLog
{
    int created = 0;
    int destroyed = 0;
    int locks = 0;
    int unlocks = 0;
    void* lastDestroyed = nullptr;
};
FakeMutexLog g_fakeLog;
int g_fakeMutex = 0;

// Captureless lambdas convert to the provider's plain function pointers; create hands out the
// address of one static int, so tests can compare the handle Core keeps.
const Core::AllocatorMutexProvider kFakeProvider{[]
                                                 {
                                                     ++g_fakeLog.created;
                                                     return static_cast<void*>(&g_fakeMutex);
                                                 },
                                                 [](void* handle)
                                                 {
                                                     ++g_fakeLog.destroyed;
                                                     g_fakeLog.lastDestroyed = handle;
                                                     return true;
                                                 },
                                                 [](void*)
                                                 {
                                                     ++g_fakeLog.locks;
                                                     return true;
                                                 },
                                                 [](void*)
                                                 {
                                                     ++g_fakeLog.unlocks;
                                                     return true;
                                                 }};

TEST(CoreStartupTest, AllocatorMutexComesFromTheProviderOnceAndGoesBackOnce)
{
    g_fakeLog = {};
    Core::SetAllocatorMutexProvider(&kFakeProvider);
    Core::Initialize();
    Core::Initialize();
    // Only the first Initialize creates a mutex.
    EXPECT_EQ(g_fakeLog.created, 1);
    EXPECT_EQ(Core::GetAllocatorMutex(), &g_fakeMutex);

    int locksBefore = g_fakeLog.locks;
    // One allocation and one free take the lock once each: 2 locks, each matched by an unlock.
    Core::HeapFree(Core::HeapAllocate(3));
    EXPECT_EQ(g_fakeLog.locks, locksBefore + 2);
    EXPECT_EQ(g_fakeLog.unlocks, g_fakeLog.locks);

    Core::Shutdown();
    // The first Shutdown only drops the count from 2 to 1, so the mutex stays.
    EXPECT_EQ(g_fakeLog.destroyed, 0);
    Core::Shutdown();
    EXPECT_EQ(g_fakeLog.destroyed, 1);
    EXPECT_EQ(g_fakeLog.lastDestroyed, &g_fakeMutex);
    EXPECT_EQ(Core::GetAllocatorMutex(), nullptr);
    EXPECT_EQ(g_fakeLog.unlocks, g_fakeLog.locks); // released before it was destroyed
    // Removes the fake so later Initialize calls run without a lock.
    Core::SetAllocatorMutexProvider(nullptr);
}

TEST(CoreStartupTest, FailingToCreateTheAllocatorMutexIsFatal)
{
    static const Core::AllocatorMutexProvider failing{[] { return static_cast<void*>(nullptr); },
                                                      [](void*) { return true; }, [](void*) { return true; },
                                                      [](void*) { return true; }};
    Core::SetAllocatorMutexProvider(&failing);
    // EXPECT_EXIT runs Initialize in a child process, which must exit with EXIT_FAILURE after
    // printing text containing "allocator mutex".
    EXPECT_EXIT(Core::Initialize(), testing::ExitedWithCode(EXIT_FAILURE), "allocator mutex");
    Core::SetAllocatorMutexProvider(nullptr);
}

TEST(CoreStartupTest, StartupChoosesTheClock)
{
    Core::Initialize();
    EXPECT_TRUE(Core::IsPerformanceCounterInUse());
    double a = Core::GetTimeMilliseconds();
    double b = Core::GetTimeMilliseconds();
    EXPECT_LE(a, b);
    // Balances the Initialize above so the count is back at zero.
    Core::Shutdown();
    double coarse = Core::MultimediaTimerTime();
    EXPECT_EQ(coarse, std::floor(coarse)); // whole milliseconds
}

} // namespace
