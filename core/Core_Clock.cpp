#include "core/Core_Clock.h"

#include <time.h>

namespace Core
{

double GetTimeMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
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
