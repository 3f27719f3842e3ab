// Opens arbitrary bytes as a WAV file: the playable open with streamed reads and seeks,
// the whole load, and the converter's PCM reads. Sizes must agree with what was read.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavToOggConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Builds one path per process. The process id in the name keeps parallel fuzzing processes apart,
// and the file is unlinked at exit when atexit registration succeeded.
const std::string& GetInputPath()
{
    static const std::string path = []
    {
        // Prefers a writable /dev/shm, which is memory-backed on Linux, and falls back to /tmp.
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/eh_wav_fuzz_" + std::to_string(getpid()) + ".wav";
    }();
    static const bool removeAtExit = std::atexit([] { unlink(path.c_str()); }) == 0;
    (void)removeAtExit;
    return path;
}

// Trapping stops the process at once, so the fuzzer records the current input as a crash.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Reads the whole data twice in hundredth-of-a-second chunks. Each pass must total exactly the
// stated size. Between passes it seeks to the middle and rewinds, so the second pass checks that
// Rewind really restores the start.
void StreamEverything(SoundData& sound)
{
    const std::uint32_t dataSize = sound.GetDataSize();
    Check(sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.01)));
    for (int pass = 0; pass < 2; ++pass)
    {
        std::uint64_t total = 0;
        std::int32_t bytes = 0;
        while (sound.ReadChunk(bytes) == kSoundOk && bytes > 0)
        {
            Check(static_cast<std::uint32_t>(bytes) <= sound.GetChunkSize());
            total += static_cast<std::uint32_t>(bytes);
            Check(total <= dataSize);
        }
        Check(total == dataSize);
        const std::uint32_t frameBytes = sound.GetWaveInfo().blockAlign;
        // Rounds the midpoint down to a frame boundary: 1000 bytes at blockAlign 4 give 1000/4/2*4
        // = 500.
        Check(sound.Seek(dataSize / frameBytes / 2 * frameBytes) == kSoundOk);
        Check(sound.Rewind() == kSoundOk);
    }
    // A seek one byte past the end must be refused with kSoundBadFile.
    Check(sound.Seek(static_cast<std::int64_t>(dataSize) + 1) == kSoundBadFile);
}

// One contiguous block sliced into an 8-frame buffer per channel, which is the layout
// ConvertPcmToFloat fills.
void ConvertEverything(SoundData& input)
{
    const WaveInfo& wave = input.GetWaveInfo();
    constexpr std::uint32_t kFrames = 8;
    std::vector<float> storage(static_cast<std::size_t>(wave.channels) * kFrames);
    std::vector<float*> buffers(wave.channels);
    for (std::size_t k = 0; k < buffers.size(); ++k)
        buffers[k] = storage.data() + k * kFrames;
    std::uint32_t position = 0;
    // The running frame count goes back in as framesAlreadyRead. A return of 0 ends the loop.
    while (const std::uint32_t frames = ConvertPcmToFloat(wave, buffers.data(), kFrames, position))
    {
        Check(frames <= kFrames);
        position += frames;
    }
    // The frames converted must equal the whole frames the data size states.
    Check(position == wave.dataSize / wave.blockAlign);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = GetInputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    // An empty input writes nothing and leaves an empty file.
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    const Core::String name(path.c_str());
    {
        SoundData sound;
        if (sound.Open(name) == kSoundOk)
        {
            // Stated data can never exceed the input's bytes and must be a whole number of frames.
            Check(sound.GetDataSize() <= size && sound.GetDataSize() % sound.GetWaveInfo().blockAlign == 0);
            StreamEverything(sound);
        }
    }
    {
        SoundData sound;
        if (sound.LoadWhole(name) == kSoundOk)
        {
            // A whole load must leave no file open behind it.
            Check(!sound.IsOpen());
            if (sound.GetDataSize() > 0)
            {
                // Touch the far end of the data: it must all be allocated.
                volatile unsigned char last = sound.GetData()[sound.GetDataSize() - 1];
                (void)last;
            }
        }
    }
    {
        // A third, separate open tests the conversion path on the same bytes.
        SoundData input;
        if (input.OpenForConversion(name) == kSoundOk)
            ConvertEverything(input);
    }
    return 0;
}
