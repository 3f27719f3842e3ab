#pragma once
// Fixtures shared by the sound tests: temp folders, tone generators, a plain Ogg decoder,
// and an OpenAL context on the null driver.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavWriter.h"
#include "sound/testing/Sound_TestSupport.h"

#include <AL/alc.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace SoundTest
{

// Shared with other modules' tests through sound/testing.
using SoundTesting::AppendSample;
using SoundTesting::MakeTones;
using SoundTesting::TempFolder;

// Bytes whose values say where they lie, for identity checks.
std::vector<std::uint8_t> MakePattern(std::size_t size);

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Each whole page of an Ogg stream read straight through from its first byte: offset and length.
std::vector<std::pair<std::size_t, std::size_t>> OggPages(const std::vector<std::uint8_t>& ogg);

// Writes the checksum of the page at `at` of `length` bytes again.
void Reseal(std::vector<std::uint8_t>& ogg, std::size_t at, std::size_t length);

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
// `fromFirstSample`: read after a seek to sample 0, as the engine's open does. Right after its open
// vorbisfile reads a chain of links whose audio lies on one page each from the second link on.
DecodedOgg DecodeOgg(const std::string& path, bool fromFirstSample = false);

// What a whole load and a stream read to its end give, and what the loader said.
struct LoadedSound
{
    int code = kSoundBadFile;
    int channels = 0;
    std::vector<std::uint8_t> whole;
    std::vector<std::uint8_t> streamed;
    std::string said;
};
LoadedSound LoadWholeAndStreamed(const std::string& path);

// The bytes the program holds on its heap, to the byte in every build: the sanitizer's own count
// where there is one, else glibc's count of bytes in use with its cache of freed blocks filled
// first. Compare two counts taken on the same thread.
std::size_t HeapInUse();

// The least the heap grew over `rounds` calls of `action`, each counted alone, after one call that
// sets up what is set up once: what a leak leaves every time. A thread of an earlier case still
// winding down may allocate during one count, not during all.
std::int64_t BytesLeftBehind(const std::function<void()>& action, int rounds = 5);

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
