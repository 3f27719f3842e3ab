/*
 * Helpers for the sound tests: they write and read test files, walk and reseal Ogg pages, find a
 * tone's frequency, decode Ogg Vorbis through vorbisfile, hold an OpenAL context on the null
 * driver, load a file both whole and by chunks, and measure heap growth. A test takes a page span
 * from OggPages, edits bytes inside it, then passes the same span to Reseal so the page checksum
 * matches again. BytesLeftBehind reads the heap through HeapInUse, which uses the sanitizer's
 * count when one replaces the allocator and glibc's mallinfo2 otherwise.
 */
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Under these sanitizers the allocator is the sanitizer's, so its own byte count is read instead
// of glibc's.
#define EMBERHOLD_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EMBERHOLD_HEAP_FROM_SANITIZER 1
#endif
#ifdef EMBERHOLD_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace SoundTest
{

// Byte i is i * 7 + i / 251 kept to 8 bits, so for example i = 37 gives 259 → 3, and i = 251 gives
// 1758 → 222.
std::vector<std::uint8_t> MakePattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector skips fwrite and counts as written.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failing close also counts as failure.
    return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each page is a 27-byte header whose byte 26 counts the lacing values that follow, and the body
// length is their sum: 3 lacing values of 255, 255 and 10 give 27 + 3 + 520 = 550 bytes. A
// truncated last page ends the walk and is left out.
std::vector<std::pair<std::size_t, std::size_t>> OggPages(const std::vector<std::uint8_t>& ogg)
{
    std::vector<std::pair<std::size_t, std::size_t>> pages;
    for (std::size_t at = 0; at + 27 <= ogg.size();)
    {
        std::size_t length = 27 + ogg[at + 26];
        // Checked first so the lacing table is never read past the end.
        if (at + length > ogg.size())
            break;
        for (std::size_t i = 27; i < 27u + ogg[at + 26]; ++i)
            length += ogg[at + i];
        if (at + length > ogg.size())
            break;
        pages.emplace_back(at, length);
        at += length;
    }
    return pages;
}

// ogg_page_checksum_set recomputes the CRC over header and body and writes it into the header
// bytes in place; length is the whole page, as OggPages gives it.
void Reseal(std::vector<std::uint8_t>& ogg, std::size_t at, std::size_t length)
{
    ogg_page page{};
    page.header = ogg.data() + at;
    page.header_len = 27 + ogg[at + 26];
    page.body = ogg.data() + at + page.header_len;
    page.body_len = static_cast<long>(length) - page.header_len;
    ogg_page_checksum_set(&page);
}

double DominantFrequency(const std::int16_t* samples, std::size_t frames, int channels, int channel,
                         std::uint32_t rate, const std::vector<double>& candidates)
{
    double best = 0.0;
    double bestPower = -1.0;
    // An empty candidate list returns 0.0, and on equal power the earlier candidate wins.
    for (double frequency : candidates)
    {
        // Goertzel filter at one frequency.
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
        double previous = 0.0;
        double beforePrevious = 0.0;
        for (std::size_t i = 0; i < frames; ++i)
        {
            const double current = samples[i * channels + channel] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // Goertzel power from the last two filter states, so no complex output is formed.
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > bestPower)
        {
            bestPower = power;
            best = frequency;
        }
    }
    return best;
}

DecodedOgg DecodeOgg(const std::string& path, bool fromFirstSample)
{
    DecodedOgg decoded;
    OggVorbis_File file;
    // Any failure returns with opened still false.
    if (ov_fopen(path.c_str(), &file) != 0)
        return decoded;
    if (fromFirstSample && ov_pcm_seek(&file, 0) != 0)
    {
        ov_clear(&file);
        return decoded;
    }
    decoded.opened = true;
    const vorbis_info* info = ov_info(&file, -1);
    decoded.channels = info->channels;
    decoded.rate = info->rate;
    decoded.serialNumber = ov_serialnumber(&file, -1);
    decoded.totalFrames = ov_pcm_total(&file, -1);
    const vorbis_comment* comment = ov_comment(&file, -1);
    for (int i = 0; i < comment->comments; ++i)
        decoded.comments.emplace_back(comment->user_comments[i], comment->comment_lengths[i]);
    char buffer[8192];
    for (;;)
    {
        int link = 0;
        // Arguments ask for little-endian, 16-bit, signed samples; count is in bytes, so it is
        // halved into samples, and reading stops at the end or on an error.
        const long count = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link);
        if (count <= 0)
            break;
        const auto* words = reinterpret_cast<const std::int16_t*>(buffer);
        decoded.samples.insert(decoded.samples.end(), words, words + count / 2);
    }
    ov_clear(&file);
    return decoded;
}

OpenAlContext::OpenAlContext()
{
    // The last argument 0 keeps a driver already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    device = alcOpenDevice(nullptr);
    if (!device)
        return;
    context = alcCreateContext(device, nullptr);
    // If the context cannot be made current it is dropped, but the device stays open until the
    // destructor closes it.
    if (context && alcMakeContextCurrent(context) != ALC_TRUE)
    {
        alcDestroyContext(context);
        context = nullptr;
    }
}

OpenAlContext::~OpenAlContext()
{
    alcMakeContextCurrent(nullptr);
    if (context)
        alcDestroyContext(context);
    if (device)
        alcCloseDevice(device);
}

LoadedSound LoadWholeAndStreamed(const std::string& path)
{
    LoadedSound loaded;
    // Both loads run inside the capture, so everything they print lands in said.
    testing::internal::CaptureStderr();
    SoundData sound;
    loaded.code = sound.LoadWhole(path.c_str());
    if (loaded.code == kSoundOk)
    {
        loaded.channels = sound.GetWaveInfo().channels;
        loaded.whole.assign(sound.GetData(), sound.GetData() + sound.GetDataSize());
    }
    SoundData stream;
    if (stream.Open(path.c_str()) == kSoundOk && stream.AllocateChunkBuffer(stream.ComputeChunkSize(0.25)))
        for (std::int32_t bytes = 0; stream.ReadChunk(bytes) == kSoundOk && bytes > 0;)
            loaded.streamed.insert(loaded.streamed.end(), stream.GetData(), stream.GetData() + bytes);
    loaded.said = testing::internal::GetCapturedStderr();
    return loaded;
}

#ifdef EMBERHOLD_HEAP_FROM_SANITIZER
std::size_t HeapInUse()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
std::size_t HeapInUse()
{
    // glibc counts the blocks a thread keeps of what it freed (by default 7 of each size up to
    // 1,032 bytes) as in use, and which it keeps moves with every allocation: a count between
    // equal heaps differed by several KB. Filled to the brim first, that cache holds the same
    // bytes at every count. Through pointers the compiler cannot see through, so the pairs stay.
    static void* (*volatile allocate)(std::size_t) = std::malloc;
    static void (*volatile release)(void*) = std::free;
    constexpr std::size_t kSizes = 64;
    constexpr std::size_t kEachSize = 16;
    void* blocks[kSizes * kEachSize];
    for (std::size_t i = 0; i < kSizes * kEachSize; ++i)
        blocks[i] = allocate(16 * (i / kEachSize) + 24);
    for (void* block : blocks)
        release(block);
    // Blocks large enough to be mapped on their own are counted apart.
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}
#endif

std::int64_t BytesLeftBehind(const std::function<void()>& action, int rounds)
{
    // A first call outside the count absorbs one-time allocations; the least growth over the
    // rounds is returned so one noisy round cannot look like a leak, and zero or fewer rounds give
    // 0.
    action();
    std::int64_t least = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const std::size_t before = HeapInUse();
        action();
        const std::int64_t grown = static_cast<std::int64_t>(HeapInUse()) - static_cast<std::int64_t>(before);
        least = round == 0 ? grown : std::min(least, grown);
    }
    return least;
}

} // namespace SoundTest
