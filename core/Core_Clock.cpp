#include "core/Core_Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace Core
{

namespace
{
// Read through one pointer; constant-initialised so the clock works before start-up. Atomic:
// the sound and network threads read the clock while the main thread may replace it.
std::atomic<ClockFunction> g_clock{&PerformanceCounterTime};
bool g_performanceCounter = true;

double SteadyMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

double PerformanceCounterTime()
{
    return SteadyMilliseconds();
}

double MultimediaTimerTime()
{
    // The same steady clock in whole milliseconds, as a 1 ms timer would give it.
    return std::floor(SteadyMilliseconds());
}

bool SelectClock()
{
    // The steady clock is always there; the whole-millisecond timer stays for callers that ask.
    g_performanceCounter = std::chrono::steady_clock::is_steady;
    g_clock.store(g_performanceCounter ? &PerformanceCounterTime : &MultimediaTimerTime);
    return g_performanceCounter;
}

ClockFunction SetClockFunction(ClockFunction clock)
{
    if (!clock)
        return g_clock.load();
    return g_clock.exchange(clock);
}

bool IsPerformanceCounterInUse()
{
    return g_performanceCounter;
}

double GetTimeMilliseconds()
{
    return g_clock.load(std::memory_order_relaxed)();
}

void Stopwatch::Clear()
{
    startTime = 0.0;
    stopTime = 0.0;
    running = 0;
    paused = 0;
}

void Stopwatch::Start()
{
    if (running)
        return;
    running = 1;
    if (paused)
        paused = 0;
    else
        startTime = GetTimeMilliseconds();
}

void Stopwatch::Stop()
{
    if (running)
        stopTime = GetTimeMilliseconds();
    running = 0;
    paused = 0;
}

void Stopwatch::Pause()
{
    if (!running)
        return;
    stopTime = GetTimeMilliseconds();
    running = 0;
    paused = 1;
}

double Stopwatch::GetElapsed() const
{
    if (running)
        return GetTimeMilliseconds() - startTime;
    return stopTime - startTime;
}

} // namespace Core
