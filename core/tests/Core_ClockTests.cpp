#include "core/Core_Clock.h"
#include "core/Core_Startup.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(StopwatchTest, ClearedStopwatchReadsZero)
{
    Core::Stopwatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
    EXPECT_EQ(watch.GetElapsed(), paused);
    watch.Start();
    EXPECT_GE(watch.GetElapsed(), paused + 4.0);
    watch.Stop();
    double stopped = watch.GetElapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(watch.GetElapsed(), stopped);
}

TEST(CoreStartupTest, OnlyFirstInitializeAndLastShutdownAct)
{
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

} // namespace
