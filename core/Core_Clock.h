#pragma once
// The engine clock and a stopwatch on it.

namespace Core
{

// Milliseconds of the clock chosen at Core start-up (the performance counter until then).
double GetTimeMilliseconds();

// The two clock sources: the fine monotonic counter, and whole milliseconds of the wall clock
// for systems where the counter cannot be read.
double PerformanceCounterTime();
double MultimediaTimerTime();

// Chooses the clock source; true when the performance counter is in use. Called by Core start-up.
bool SelectClock();
bool IsPerformanceCounterInUse();

// Replaces the clock that GetTimeMilliseconds reads (tests drive time by hand through it);
// answers the one in use before. Null is ignored and answers the current one.
using ClockFunction = double (*)();
ClockFunction SetClockFunction(ClockFunction clock);

class Stopwatch
{
public:
    void Clear();
    bool Reset()
    {
        Clear();
        return false;
    }
    // Starting a running stopwatch keeps its start; starting a paused one resumes it.
    void Start();
    void Stop();
    void Pause();
    double GetElapsed() const;
    bool IsRunning() const { return running != 0; }
    bool IsPaused() const { return paused != 0; }

private:
    double startTime = 0.0;
    double stopTime = 0.0;
    unsigned char running = 0;
    unsigned char paused = 0;
};

} // namespace Core
