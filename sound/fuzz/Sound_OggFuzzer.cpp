// Opens arbitrary bytes as an Ogg Vorbis file through the engine's file callbacks: the
// playable open with streamed reads, a seek and a rewind, then the whole load of the same stream.

#include "sound/Sound_SoundData.h"

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{

const std::string& GetInputPath()
{
    static const std::string path = [] {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/eh_ogg_fuzz_" + std::to_string(getpid()) + ".ogg";
    }();
    static const bool removeAtExit = std::atexit([] { unlink(path.c_str()); }) == 0;
    (void)removeAtExit;
    return path;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Writes the checksum of every whole page again, in place: libogg drops a page whose checksum
// does not match before the decoder sees it, so without this nearly every mutation is lost. A
// page cut short by the end of the input keeps its bytes.
void SealOggPages(std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeaderBytes = 27;
    std::size_t at = 0;
    while (at + kHeaderBytes <= size)
    {
        // Garbage between pages is skipped the way libogg looks for the next capture pattern.
        if (std::memcmp(data + at, "OggS", 4) != 0)
        {
            ++at;
            continue;
        }
        const std::size_t headerLength = kHeaderBytes + data[at + 26];
        if (headerLength > size - at)
            return;
        std::size_t bodyLength = 0;
        for (std::size_t i = kHeaderBytes; i < headerLength; ++i)
            bodyLength += data[at + i];
        if (bodyLength > size - at - headerLength)
            return;
        ogg_page page{};
        page.header = data + at;
        page.header_len = static_cast<long>(headerLength);
        page.body = data + at + headerLength;
        page.body_len = static_cast<long>(bodyLength);
        ogg_page_checksum_set(&page);
        at += headerLength + bodyLength;
    }
}

} // namespace

// An input allocates and frees under a megabyte (the decoder's tables and PCM: 0.29 to 0.73 MB
// for the committed seeds; its PCM is bounded by the length the file states). A larger
// quarantine only made every allocation take memory no cache held: 2 MB still holds what two
// such inputs free, so a use after free within an input is still caught. Freed pages are kept
// rather than handed back to the system and faulted in again for the next input's tables.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=2:allocator_release_to_os_interval_ms=-1";
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    // One mutation in sixteen keeps its broken checksums, so refused pages stay reachable.
    if (seed % 16 != 0)
        SealOggPages(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        SoundData::SetUpVorbisFunctions();
        return true;
    }();
    (void)ready;
    const std::string& path = GetInputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    const Core::String name(path.c_str());
    // One open serves both: opening sets up the decoder's tables, which costs more than decoding
    // a short stream, and a second open would run the same code on the same bytes again.
    SoundData sound;
    if (sound.Open(name) != kSoundOk)
        return 0;
    Check(sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.05)));
    // Bounded: a stream of garbage pages must still end. The first few thousand frames reach
    // every path of the streamed reads (the end of the stream too, for the seeds and most
    // inputs); decoding on would only spend the time the whole load below spends again.
    constexpr std::uint64_t kStreamedFramesAtMost = 16384;
    const std::uint64_t streamLimit = kStreamedFramesAtMost * sound.GetWaveInfo().blockAlign;
    std::int32_t bytes = 0;
    std::uint64_t streamed = 0;
    for (int i = 0; i < 4096 && streamed < streamLimit && sound.ReadChunk(bytes) == kSoundOk && bytes > 0; ++i)
    {
        Check(static_cast<std::uint32_t>(bytes) <= sound.GetChunkSize());
        streamed += static_cast<std::uint32_t>(bytes);
    }
    // Neither way of reading goes past the length the file states.
    Check(streamed <= sound.GetDataSize());
    const std::uint32_t stated = sound.GetDataSize();
    sound.Seek(0);
    sound.Rewind();
    if (sound.LoadOpened() == kSoundOk && sound.GetDataSize() > 0)
    {
        Check(sound.GetDataSize() <= stated);
        volatile unsigned char last = sound.GetData()[sound.GetDataSize() - 1];
        (void)last;
    }
    return 0;
}
