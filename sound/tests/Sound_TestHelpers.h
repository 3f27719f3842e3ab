#pragma once
// Fixtures shared by the sound tests: temp folders, tone generators, a plain Ogg decoder,
// and an OpenAL context on the null driver.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavWriter.h"

#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SoundTest
{

// A fresh folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

// Appends one sample in [-1, 1] at 8 (unsigned), 16, 24 or 32 bits, little-endian.
void AppendSample(std::vector<std::uint8_t>& out, double value, std::uint16_t bits);

// Interleaved PCM: channel c carries a sine of frequencies[c] at half amplitude.
std::vector<std::uint8_t> MakeTones(const std::vector<double>& frequencies, std::uint32_t rate,
                                    std::uint32_t frames, std::uint16_t bits);

// Bytes whose values say where they lie, for identity checks.
std::vector<std::uint8_t> MakePattern(std::size_t size);

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Of `candidates`, the frequency with the most energy in one channel of interleaved 16-bit PCM.
double DominantFrequency(const std::int16_t* samples, std::size_t frames, int channels, int channel,
                         std::uint32_t rate, const std::vector<double>& candidates);

// An Ogg file decoded straight through vorbisfile, channels in Vorbis order.
struct DecodedOgg
{
    bool opened = false;
    int channels = 0;
    long rate = 0;
    long serialNumber = 0;
    std::int64_t totalFrames = 0;
    std::vector<std::string> comments;
    std::vector<std::int16_t> samples;
};
DecodedOgg DecodeOgg(const std::string& path);

// Default device on OpenAL Soft's null driver, its context current while this lives.
class OpenAlContext
{
public:
    OpenAlContext();
    ~OpenAlContext();
    bool IsReady() const { return context != nullptr; }

private:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

} // namespace SoundTest
