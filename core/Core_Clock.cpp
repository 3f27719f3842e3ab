#include "core/Core_Clock.h"

#include <cmath>
#include <time.h>

namespace Core
{

namespace
{
using ClockFunction = double (*)();

// Read through one pointer; constant-initialised so the clock works before start-up.
ClockFunction g_clock = &PerformanceCounterTime;
bool g_performanceCounter = true;

double ToMilliseconds(const timespec& time)
{
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_nsec) / 1.0e6;
}
} // namespace

double PerformanceCounterTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ToMilliseconds(now);
}

double MultimediaTimerTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::floor(ToMilliseconds(now));
}

bool SelectClock()
{
    timespec probe{};
    g_performanceCounter = clock_gettime(CLOCK_MONOTONIC, &probe) == 0;
    g_clock = g_performanceCounter ? &PerformanceCounterTime : &MultimediaTimerTime;
    return g_performanceCounter;
}

bool IsPerformanceCounterInUse()
{
    return g_performanceCounter;
}

double GetTimeMilliseconds()
{
    return g_clock();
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
