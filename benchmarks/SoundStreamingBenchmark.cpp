// The streaming thread's cost: eight sources at once, each streaming its own looping stereo
// 44.1 kHz Ogg Vorbis file, with the game's 30 ms period, for at least ten seconds of wall time.
// Reports the thread's own CPU time as a percentage of one core (goal, Release: under 2%).

#include "sound/Sound_SoundEngine.h"
#include "sound/testing/Sound_TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kStreams = 8;
constexpr std::uint32_t kRate = 44100;
// 44,100 × 3 = 132,300 is passed as each file's length.
constexpr std::uint32_t kSecondsOfMusic = 3; // well above the whole-load threshold
constexpr std::int32_t kPeriodMilliseconds = 30;
constexpr auto kMeasuredTime = std::chrono::seconds(10);

void StreamingThreadCpu(benchmark::State& state)
{
    // Set before the engine starts, so OpenAL Soft picks its null backend and no sound device is
    // needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    SoundTesting::TempFolder folder;
    std::vector<std::string> files;
    for (int i = 0; i < kStreams; ++i)
    {
        files.push_back(folder.Path("music" + std::to_string(i) + ".ogg"));
        if (!SoundTesting::WriteToneOgg(files.back(), 2, kRate, kRate * kSecondsOfMusic))
        {
            state.SkipWithError("cannot write the Ogg files");
            return;
        }
    }

    SoundEngine engine;
    // A failed start skips the run instead of timing nothing.
    if (!engine.Init(-1, kPeriodMilliseconds))
    {
        state.SkipWithError("the sound engine does not start on the null driver");
        return;
    }
    std::vector<SoundSource*> sources;
    for (const std::string& file : files)
    {
        // The whole-load threshold is passed as the limit. The check below treats a buffer count
        // other than two as a stream that did not start.
        SoundData* stream = engine.LoadSound(file.c_str(), SoundEngine::kWholeSoundThreshold);
        SoundSource* source = stream ? engine.CreateSource(stream, true, true) : nullptr;
        if (!source || stream->GetBufferCount() != 2 || !engine.PlaySource(source))
        {
            state.SkipWithError("cannot start a stream");
            return;
        }
        sources.push_back(source);
    }

    // These totals add up over iterations; the registration runs exactly one.
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    std::uint64_t passes = 0;
    for (auto _ : state)
    {
        const double cpuBefore = engine.GetStreamingThreadCpuSeconds();
        const std::uint64_t passesBefore = engine.GetStreamingPassCount();
        const auto wallBefore = std::chrono::steady_clock::now();
        // The main thread only sleeps here, so the CPU difference read afterwards is the streaming
        // thread's own work over about ten seconds.
        std::this_thread::sleep_for(kMeasuredTime);
        const double cpuAfter = engine.GetStreamingThreadCpuSeconds();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        cpuSeconds += cpuAfter - cpuBefore;
        wallSeconds += wall.count();
        passes += engine.GetStreamingPassCount() - passesBefore;
        // With manual time, the reported time is this measured wall time.
        state.SetIterationTime(wall.count());
        // A negative reading means the thread's CPU clock could not be read.
        if (cpuBefore < 0.0 || cpuAfter < 0.0)
            state.SkipWithError("the streaming thread's CPU clock cannot be read");
    }
    // Every source must still be playing after the measurement, or the run is an error.
    for (SoundSource* source : sources)
        if (!engine.IsSourcePlaying(source))
            state.SkipWithError("a stream stopped playing");

    // For example, 0.15 s of thread CPU over 10 s of wall time gives 1.5%. A zero wall time
    // reports 0 rather than dividing by it.
    state.counters["thread_cpu_percent"] = wallSeconds > 0.0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
    state.counters["passes_per_second"] = wallSeconds > 0.0 ? static_cast<double>(passes) / wallSeconds : 0.0;
    state.counters["streams"] = kStreams;
}

} // namespace

// One iteration of ten seconds, timed by the wall time set in the loop and shown in seconds.
BENCHMARK(StreamingThreadCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
