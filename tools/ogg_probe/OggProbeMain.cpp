// Opens Ogg Vorbis (or WAV) files the ways the engine does and prints what came out, one line a
// way: the result code, the bytes of PCM and a hash of them. Run against two builds of the sound
// module, the lines say whether both decode a file alike (tools/ogg_probe/compare_corpus.sh).
//     ogg_probe <open|whole|stream|loadsound|all> <file>...
//     ogg_probe convert <preset 0-4> <input.wav> <output.ogg>   (the engine's converter)
//     ogg_probe walk <file>...   (what the check before vorbisfile found: span, links, false pages)
//     ogg_probe meter <file>...  (what vorbisfile reads and seeks in its open and a seek)
// Built against a sound module older than that check with OGG_PROBE_WITHOUT_WALK defined.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavToOggConverter.h"
#ifndef OGG_PROBE_WITHOUT_WALK
#include "sound/Sound_VorbisSetup.h"
#endif
#include "sound/testing/Sound_TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

std::uint64_t Hash(std::uint64_t hash, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

constexpr std::uint64_t kHashStart = 14695981039346656037ull;

void Print(const char* way, const char* path, int code, std::uint64_t bytes, std::uint64_t hash,
           const SoundData& sound)
{
    std::printf("%s %s code=%d bytes=%llu hash=%016llx channels=%u rate=%u\n", way, path, code,
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(hash),
                sound.GetWaveInfo().channels, sound.GetWaveInfo().samplesPerSecond);
}

void Open(const char* path)
{
    SoundData sound;
    const int code = sound.Open(path);
    Print("open", path, code, sound.GetDataSize(), kHashStart, sound);
}

void Whole(const char* path)
{
    SoundData sound;
    const int code = sound.LoadWhole(path);
    Print("whole", path, code, sound.GetDataSize(), Hash(kHashStart, sound.GetData(), sound.GetDataSize()),
          sound);
}

// Reads the stream to its end in half-second chunks, then its first chunk again after a rewind.
void Stream(const char* path)
{
    SoundData sound;
    int code = sound.Open(path);
    std::uint64_t total = 0;
    std::uint64_t hash = kHashStart;
    const auto read = [&]
    {
        std::int32_t bytes = 0;
        if (sound.ReadChunk(bytes) != kSoundOk || bytes <= 0)
            return false;
        total += static_cast<std::uint64_t>(bytes);
        hash = Hash(hash, sound.GetData(), static_cast<std::size_t>(bytes));
        return true;
    };
    if (code == kSoundOk && sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.5)))
    {
        while (read())
        {
        }
        if (sound.Rewind() != kSoundOk)
            code = kSoundBadFile;
        read();
    }
    Print("stream", path, code, total, hash, sound);
}

// The game's way: whole below the threshold, else a stream with its first buffers filled.
void LoadSound(const char* path)
{
    SoundTesting::NullDriverEngine engine(SoundTesting::NullDriverEngine::kLongPeriod);
    if (!engine.IsReady())
    {
        std::printf("loadsound %s no-device\n", path);
        return;
    }
    const SoundData* sound = engine->LoadSound(path, SoundEngine::kWholeSoundThreshold);
    if (!sound)
        std::printf("loadsound %s refused\n", path);
    else
        std::printf("loadsound %s %s bytes=%u\n", path, sound->GetChunkSize() > 0 ? "stream" : "whole",
                    sound->GetDataSize());
}

#ifndef OGG_PROBE_WITHOUT_WALK
void Walk(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        std::printf("walk %s cannot-open\n", path);
        return;
    }
    OggFileLayout layout;
    const std::string fault = FindUnsafeOggVorbisHeaders(file, &layout);
    std::fclose(file);
    std::printf("walk %s begin=%lld end=%lld pieces=%zu hidden_pages=%llu links=%d false_page_bytes=%llu "
                "walk_false_page_bytes=%llu gap_bytes=%llu gap_stops=%llu "
                "gap_search_bytes=%llu gap_search_stops=%llu gap_search_false_bytes=%llu frames=%lld%s%s\n",
                path, static_cast<long long>(layout.begin), static_cast<long long>(layout.end), layout.pieces.size(),
                static_cast<unsigned long long>(layout.hiddenPages), layout.links,
                static_cast<unsigned long long>(layout.falsePageBytes),
                static_cast<unsigned long long>(layout.walkFalsePageBytes),
                static_cast<unsigned long long>(layout.gapBytes),
                static_cast<unsigned long long>(layout.gapStops),
                static_cast<unsigned long long>(layout.gapSearchBytes),
                static_cast<unsigned long long>(layout.gapSearchStops),
                static_cast<unsigned long long>(layout.gapSearchFalseBytes), static_cast<long long>(layout.frames),
                fault.empty() ? "" : " refused: ", fault.c_str());
}

// What vorbisfile reads through the span callbacks: in its open, and in the most costly of
// seeks to the start, to each tenth of the stream and to its end; with the ratio to the bytes
// shown. The meter counts without its budget.
void Meter(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    OggFileLayout layout;
    OggFileSpan span;
    if (!file || !FindUnsafeOggVorbisHeaders(file, &layout).empty() || !MakeOggFileSpan(file, layout, span))
    {
        std::printf("meter %s refused\n", path);
        if (file)
            std::fclose(file);
        return;
    }
    OggVorbis_File ogg;
    ArmOggReadMeter(span);
    DisarmOggReadMeter(span);
    if (ov_open_callbacks(&span, &ogg, nullptr, 0, GetOggSpanCallbacks()) != 0)
    {
        std::printf("meter %s open-failed read=%llu seeks=%llu\n", path, static_cast<unsigned long long>(span.bytesRead),
                    static_cast<unsigned long long>(span.seeks));
        std::fclose(file);
        return;
    }
    const std::uint64_t shown = static_cast<std::uint64_t>(span.size);
    const std::uint64_t openRead = span.bytesRead, openSeeks = span.seeks;
    std::uint64_t seekRead = 0, seekSeeks = 0;
    const ogg_int64_t total = ov_pcm_total(&ogg, -1);
    for (int tenth = 0; tenth <= 10; ++tenth)
    {
        ArmOggReadMeter(span);
        DisarmOggReadMeter(span);
        ov_pcm_seek(&ogg, total > 0 ? total * tenth / 10 : 0);
        seekRead = std::max(seekRead, span.bytesRead);
        seekSeeks = std::max(seekSeeks, span.seeks);
    }
    std::printf("meter %s shown=%llu open_read=%llu open_seeks=%llu seek_read=%llu seek_seeks=%llu "
                "open_ratio=%.2f seek_ratio=%.2f\n",
                path, static_cast<unsigned long long>(shown), static_cast<unsigned long long>(openRead),
                static_cast<unsigned long long>(openSeeks), static_cast<unsigned long long>(seekRead),
                static_cast<unsigned long long>(seekSeeks), shown ? double(openRead) / double(shown) : 0.0,
                shown ? double(seekRead) / double(shown) : 0.0);
    ov_clear(&ogg);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: ogg_probe <open|whole|stream|loadsound|all> <file>...\n");
        return 2;
    }
    SoundData::SetUpVorbisFunctions();
    const std::string way = argv[1];
    if (way == "convert")
        return argc == 5 && ConvertWavToOgg(argv[3], argv[4], static_cast<std::uint32_t>(std::atoi(argv[2])))
                   ? 0
                   : 1;
    for (int i = 2; i < argc; ++i)
    {
        if (way == "open" || way == "all")
            Open(argv[i]);
        if (way == "whole" || way == "all")
            Whole(argv[i]);
        if (way == "stream" || way == "all")
            Stream(argv[i]);
        if (way == "loadsound")
            LoadSound(argv[i]);
#ifndef OGG_PROBE_WITHOUT_WALK
        if (way == "walk")
            Walk(argv[i]);
        if (way == "meter")
            Meter(argv[i]);
#endif
    }
    std::fflush(stdout);
    return 0;
}
