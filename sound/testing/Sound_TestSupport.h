#pragma once
// Test support for modules that play sound: temp folders, tone generators, short WAV and Ogg
// fixtures, and a sound engine initialised on OpenAL Soft's null driver.
//
// Typical use:
//     SoundTesting::TempFolder folder;
//     const std::string music = folder.Path("music.ogg");
//     ASSERT_TRUE(SoundTesting::WriteToneOgg(music, 2, 44100, 44100 * 3));
//     SoundTesting::NullDriverEngine engine;        // Init(-1, 30) on the null driver
//     ASSERT_TRUE(engine.IsReady());
//     SoundData* sound = engine->LoadSound(music.c_str(), SoundEngine::kWholeSoundThreshold);

#include "sound/Sound_SoundEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SoundTesting
{

// A fresh folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    // Inside `parent` (a tmpfs or disk folder a test needs); none when it cannot be made there.
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    bool IsMade() const { return !root.empty(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

// Appends one sample in [-1, 1] at 8 (unsigned), 16, 24 or 32 bits, little-endian.
void AppendSample(std::vector<std::uint8_t>& out, double value, std::uint16_t bits);

// Interleaved PCM: channel c carries a sine of frequencies[c] at half amplitude.
std::vector<std::uint8_t> MakeTones(const std::vector<double>& frequencies, std::uint32_t rate,
                                    std::uint32_t frames, std::uint16_t bits);

// A 16-bit PCM WAV file of `frames` frames, one tone per channel (440 Hz, 660 Hz, ...).
bool WriteToneWav(const std::string& path, std::uint16_t channels, std::uint32_t rate, std::uint32_t frames);
// The same tones encoded as Ogg Vorbis (through a WAV file beside it, removed afterwards).
bool WriteToneOgg(const std::string& path, std::uint16_t channels, std::uint32_t rate, std::uint32_t frames,
                  float quality = 0.4f);

// Polls `condition` every millisecond until it holds or `timeoutMilliseconds` pass (generous: the
// streaming thread is late only on a loaded machine).
bool WaitUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds = 30000);

// Holds an initialised engine's device still while it lives (ALC_SOFT_pause_device): sources
// keep the state and offset they have, so whether a sound plays right after its start has one
// answer however long the caller takes to ask. IsHeld is false without the extension.
class HeldDevice
{
public:
    explicit HeldDevice(SoundEngine& engine);
    ~HeldDevice();
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;
    bool IsHeld() const { return held; }

private:
    ALCdevice* device = nullptr;
    bool held = false;
};

// While this lives no OpenAL context is current, so every OpenAL call of a source fails, as it
// does when the context is lost under a playing sound.
class OpenAlRefusing
{
public:
    OpenAlRefusing();
    ~OpenAlRefusing();
    OpenAlRefusing(const OpenAlRefusing&) = delete;
    OpenAlRefusing& operator=(const OpenAlRefusing&) = delete;

private:
    ALCcontext* context;
};

// A sound engine initialised on the default device of OpenAL Soft's null driver.
class NullDriverEngine
{
public:
    // A long period lets tests drive the streaming rules pass by pass through RunStreamingPass:
    // construction then waits for the thread's first pass, so it sleeps from then on.
    static constexpr std::int32_t kLongPeriod = 3600 * 1000;

    explicit NullDriverEngine(std::int32_t periodMilliseconds = 30);
    bool IsReady() const { return ready; }
    SoundEngine& operator*() { return *engine; }
    SoundEngine* operator->() { return engine.get(); }
    SoundEngine* Get() { return engine.get(); }

private:
    std::unique_ptr<SoundEngine> engine;
    bool ready = false;
};

} // namespace SoundTesting
