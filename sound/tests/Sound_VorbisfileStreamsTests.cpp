// Every logical stream read as vorbisfile reads it: pages numbered from any number, and in each
// link the stream vorbisfile decodes, in the walk before vorbisfile opens a file and in the
// recheck after.

#include "sound/Sound_OggPageWalk.h"
#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/Sound_WavWriter.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMBERHOLD_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EMBERHOLD_LEAK_CHECKED 1
#endif
#ifdef EMBERHOLD_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

using SoundTest::BytesLeftBehind;
using SoundTest::LoadedSound;
using SoundTest::LoadWholeAndStreamed;
using SoundTest::OggPages;
using SoundTest::ReadBytes;
using SoundTest::Reseal;
using SoundTest::TempFolder;
using Bytes = std::vector<std::uint8_t>;

std::string StreamsDataFile(const std::string& name)
{
    return std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + name;
}

const char* const kSetupNeverRead =
    "ogg_3219_bytes_first_page_numbered_5_setup_never_read_255_books_8388607_entries.ogg";
const char* const kFirstPageContinued =
    "ogg_45534_bytes_2_links_first_page_marked_continued_walk_picks_another_stream.ogg";
const char* const kZerosAfterLastBeginning =
    "ogg_170870_bytes_11_links_70000_zero_bytes_after_link_10s_beginning_page.ogg";
const char* const kSecondStreamCutShort = "ogg_14837_bytes_second_vorbis_stream_numbered_from_5_setup_cut_short.ogg";
const char* const kTenLinksThenARefusedSetup =
    "ogg_115640_bytes_10_links_then_a_link_whose_setup_libvorbis_refuses.ogg";

std::uint32_t Field32(const Bytes& ogg, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | ogg[at + static_cast<std::size_t>(i)];
    return value;
}

void SetField32(Bytes& ogg, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        ogg[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Every page number from byte `from` on moved by `by`, the pages sealed again.
Bytes Renumbered(Bytes ogg, std::uint32_t by, std::size_t from = 0)
{
    for (const auto& [at, length] : OggPages(ogg))
        if (at >= from)
        {
            SetField32(ogg, at + 18, Field32(ogg, at + 18) + by);
            Reseal(ogg, at, length);
        }
    return ogg;
}

// `links` copies of the file's first `linkBytes`, every serial number moved by the copy's index.
Bytes Chained(const Bytes& ogg, std::size_t linkBytes, int links)
{
    Bytes chain;
    for (int link = 0; link < links; ++link)
    {
        Bytes copy(ogg.begin(), ogg.begin() + static_cast<long>(linkBytes));
        for (const auto& [at, length] : OggPages(copy))
        {
            SetField32(copy, at + 14, Field32(copy, at + 14) + static_cast<std::uint32_t>(link));
            Reseal(copy, at, length);
        }
        chain.insert(chain.end(), copy.begin(), copy.end());
    }
    return chain;
}

// The first link of `found` (two stereo and six-channel links), then the second's pages that begin
// its streams, and nothing after them.
Bytes EndedAfterSecondLinksBeginnings(const Bytes& found)
{
    const auto pages = OggPages(found);
    const std::size_t end = pages[7].first + pages[7].second;
    return Bytes(found.begin(), found.begin() + static_cast<long>(end));
}

// What the walk before vorbisfile says of a file: empty when it lets it through.
std::string WalkSays(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (!file)
        return "cannot be read";
    const std::string fault = FindUnsafeOggVorbisHeaders(file);
    std::fclose(file);
    return fault;
}

// Plain vorbisfile's PCM from the first sample, channels in the order the engine hands on
// (six channels: OpenAL's), to the length it states.
Bytes PlainPcm(const std::string& path)
{
    const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path, true);
    EXPECT_TRUE(plain.opened) << path;
    std::vector<std::int16_t> samples = plain.samples;
    samples.resize(std::min<std::size_t>(samples.size(), static_cast<std::size_t>(plain.totalFrames) *
                                                             static_cast<std::size_t>(plain.channels)));
    if (plain.channels == 6)
        for (std::size_t at = 0; at + 6 <= samples.size(); at += 6)
        {
            std::int16_t* frame = samples.data() + at;
            std::swap(frame[1], frame[2]);
            std::swap(frame[3], frame[5]);
            std::swap(frame[4], frame[5]);
        }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    return Bytes(bytes, bytes + samples.size() * 2);
}

using StreamsLoaded = LoadedSound;

StreamsLoaded StreamsLoad(const std::string& path)
{
    return LoadWholeAndStreamed(path);
}

// The packets a page holds whole (the pages here end each packet they begin).
std::vector<Bytes> PacketsOf(const Bytes& ogg, std::size_t at)
{
    std::vector<Bytes> packets;
    const std::size_t segments = ogg[at + 26];
    std::size_t body = at + 27 + segments;
    Bytes packet;
    for (std::size_t i = 0; i < segments; ++i)
    {
        const std::size_t length = ogg[at + 27 + i];
        packet.insert(packet.end(), ogg.begin() + static_cast<long>(body), ogg.begin() + static_cast<long>(body + length));
        body += length;
        if (length < 255)
            packets.push_back(std::exchange(packet, {}));
    }
    return packets;
}

// A page like the one at `model` (its flags, granule position and serial) holding `packets`,
// numbered `sequence`.
Bytes MakePage(const Bytes& ogg, std::size_t model, const std::vector<Bytes>& packets, std::uint32_t sequence)
{
    Bytes page(ogg.begin() + static_cast<long>(model), ogg.begin() + static_cast<long>(model) + 26);
    Bytes lacing, body;
    for (const Bytes& packet : packets)
    {
        std::size_t left = packet.size();
        for (; left >= 255; left -= 255)
            lacing.push_back(255);
        lacing.push_back(static_cast<std::uint8_t>(left));
        body.insert(body.end(), packet.begin(), packet.end());
    }
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    SetField32(page, 18, sequence);
    Reseal(page, 0, page.size());
    return page;
}

Bytes Slice(const Bytes& ogg, std::size_t at, std::size_t length)
{
    return Bytes(ogg.begin() + static_cast<long>(at), ogg.begin() + static_cast<long>(at + length));
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// `ogg` with `count` zero bytes after its page `page` (its pages are not found straight through
// after them).
Bytes ZerosAfterPage(Bytes ogg, std::size_t page, std::size_t count)
{
    const auto [at, length] = OggPages(ogg)[page];
    ogg.insert(ogg.begin() + static_cast<long>(at + length), count, 0);
    return ogg;
}

// Every serial number of `ogg` moved by `by`, the pages sealed again.
Bytes Reserialled(Bytes ogg, std::uint32_t by)
{
    for (const auto& [at, length] : OggPages(ogg))
    {
        SetField32(ogg, at + 14, Field32(ogg, at + 14) + by);
        Reseal(ogg, at, length);
    }
    return ogg;
}

// The half-second file (its beginning page, the comment and setup headers on one page, two audio
// pages) with the comment and setup headers on pages of their own.
Bytes HeadersOnTwoPages(const Bytes& half)
{
    const auto pages = OggPages(half);
    const std::vector<Bytes> headers = PacketsOf(half, pages[1].first);
    Bytes split = Joined({Slice(half, pages[0].first, pages[0].second), MakePage(half, pages[1].first, {headers[0]}, 1),
                          MakePage(half, pages[1].first, {headers[1]}, 2)});
    for (std::size_t page = 2; page < pages.size(); ++page)
    {
        Bytes audio = Slice(half, pages[page].first, pages[page].second);
        SetField32(audio, 18, static_cast<std::uint32_t>(page + 1));
        Reseal(audio, 0, audio.size());
        split.insert(split.end(), audio.begin(), audio.end());
    }
    return split;
}

// `ogg` with `change` made to the byte at `at` of its page `page`, the page sealed again.
Bytes ChangedInPage(Bytes ogg, std::size_t page, std::size_t at, std::uint8_t value)
{
    const auto [start, length] = OggPages(ogg)[page];
    ogg[start + at] = value;
    Reseal(ogg, start, length);
    return ogg;
}

// `seconds` of noise (a fixed sequence), mono at 22,050 Hz, encoded at the converter's default
// quality: about 6 KB a second, where a tone takes next to nothing.
Bytes NoiseOgg(const std::string& path, int seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * 22050);
    std::uint32_t state = 1;
    for (std::int16_t& sample : samples)
    {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<std::int32_t>(state >> 16) - 32768) / 4;
    }
    const std::string wav = path + ".wav";
    const bool written = WavWriter::WriteFile(wav.c_str(), WavFormat{1, 22050},
                                              samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    const bool encoded = written && EncodeWavFileToOgg(Core::String(wav.c_str()), Core::String(path.c_str()), 0.4f);
    std::remove(wav.c_str());
    EXPECT_TRUE(encoded) << path;
    return encoded ? ReadBytes(path) : Bytes();
}

// Whether plain vorbisfile opens the file. When its open fails half-way through its search for
// links it loses what it read of the links before: not the program's leak (the engine keeps
// vorbisfile from it).
bool PlainVorbisfileOpens(const std::string& path)
{
#ifdef EMBERHOLD_LEAK_CHECKED
    const __lsan::ScopedDisabler lost;
#endif
    return SoundTest::DecodeOgg(path).opened;
}

// Opens `path` again and again: a leak grows the heap in every open (BytesLeftBehind).
void ExpectRepeatedOpensLeaveNothing(const std::string& path)
{
    const auto open = [&]
    {
        testing::internal::CaptureStderr();
        SoundData sound;
        sound.Open(path.c_str());
        sound.Close();
        testing::internal::GetCapturedStderr();
    };
    EXPECT_LE(BytesLeftBehind(open, 20), 0) << "bytes left by every open";
}

class VorbisfileStreams : public ::testing::Test
{
protected:
    void SetUp() override { SoundData::SetUpVorbisFunctions(); }
    void TearDown() override { SoundData::ClearVorbisFunctions(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(SoundTest::WriteBytes(path, bytes));
        return path;
    }

    TempFolder folder;
};

} // namespace

// vorbisfile starts a stream at whatever number its first page carries; a stream started to
// expect page 0 saw a gap before its headers, so the walk never read them and the recheck after
// the open could not find the setup header again. Real files so numbered load exactly as plain
// vorbisfile plays them, chained or not, whatever the channel count.
TEST_F(VorbisfileStreams, PagesNumberedFromAnyNumberLoadAsVorbisfilePlaysThem)
{
    const Bytes half = ReadBytes(StreamsDataFile("oggenc_q3_stereo_44100_half_second.ogg"));
    const Bytes chain = Chained(half, half.size(), 2);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"half_second_from_1", Renumbered(half, 1)},
        {"96000_from_7", Renumbered(ReadBytes(StreamsDataFile("oggenc_q5_stereo_96000.ogg")), 7)},
        {"six_channels_from_7", Renumbered(ReadBytes(StreamsDataFile("oggenc_q9_six_channels_48000.ogg")), 7)},
        {"second_link_from_3", Renumbered(chain, 3, half.size())},
        {"both_links_from_1000", Renumbered(chain, 1000)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string path = Write(std::string(test.name) + ".ogg", test.bytes);
        const Bytes pcm = PlainPcm(path);
        ASSERT_FALSE(pcm.empty());
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.said, "");
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
}

// A setup header whose 255 codebooks of 8,388,607 entries libvorbis unpacks while vorbisfile
// opens the file (2 GB, half a minute) is refused by the walk before vorbisfile opens it, whatever
// the number its pages start from.
TEST_F(VorbisfileStreams, ASetupOnPagesNumberedFromAnyNumberIsCheckedBeforeTheOpen)
{
    const Bytes found = ReadBytes(StreamsDataFile(kSetupNeverRead));
    ASSERT_EQ(found.size(), 3219u);
    const std::uint32_t first = Field32(found, OggPages(found).front().first + 18);
    ASSERT_EQ(first, 5u);
    for (std::uint32_t from : {0u, 1u, 5u, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(from);
        const std::string path = Write("from.ogg", Renumbered(found, from - first));
        EXPECT_NE(WalkSays(path).find("of 8388607 entries"), std::string::npos) << WalkSays(path);
        testing::internal::CaptureStderr();
        SoundData sound;
        EXPECT_EQ(sound.LoadWhole(path.c_str()), kSoundBadFile);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("codebook 0 of 8388607 entries"), std::string::npos);
    }
}

// vorbisfile decodes, in each link, the first stream whose beginning page gives at once a packet
// with libogg's beginning-of-stream mark that passes its identification check. Each link here
// begins a stereo stream whose first page is also flagged "continued" (libogg drops its first
// packet and the mark) beside a six-channel stream: plain vorbisfile decodes the six-channel one,
// and so does the engine, in 2 and 40 links; 200 such links pass the bound over all links' setup
// headers and are refused by the walk, before vorbisfile opens the file.
TEST_F(VorbisfileStreams, EachLinkDecodesTheStreamVorbisfileDecodes)
{
    const Bytes found = ReadBytes(StreamsDataFile(kFirstPageContinued));
    ASSERT_EQ(found.size(), 45534u);
    const std::size_t linkBytes = 22767;
    {
        const std::string path = StreamsDataFile(kFirstPageContinued);
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.channels, 6);
        EXPECT_EQ(loaded.whole.size(), 960u * 12u);
        EXPECT_TRUE(loaded.whole == PlainPcm(path));
        EXPECT_TRUE(loaded.streamed == loaded.whole);
    }
    const std::string forty = Write("forty.ogg", Chained(found, linkBytes, 40));
    const StreamsLoaded loaded = StreamsLoad(forty);
    EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
    EXPECT_EQ(loaded.whole.size(), 40u * 480u * 12u);
    EXPECT_TRUE(loaded.whole == PlainPcm(forty));
    EXPECT_TRUE(loaded.streamed == loaded.whole);

    const std::string many = Write("two_hundred.ogg", Chained(found, linkBytes, 200));
    EXPECT_NE(WalkSays(many).find("over all links (link "), std::string::npos) << WalkSays(many);

    // The six-channel stream's headers all lie on its first page; vorbisfile still reads a page
    // after a link's beginnings, and gives the file up when it ends there.
    const std::string ended = Write("ended.ogg", EndedAfterSecondLinksBeginnings(found));
    EXPECT_NE(WalkSays(ended).find("its link 1 ends with the pages that begin its streams"), std::string::npos)
        << WalkSays(ended);
}

// libvorbisfile never frees what it read of the links before when its open fails half-way
// through its search for links: the walk lets through no file that fails there, so opening such
// files again and again, loaded or refused, leaves nothing behind (40 links of the shape above
// left 1.9 MB an open).
TEST_F(VorbisfileStreams, RepeatedOpensOfChainsLeaveNothingBehind)
{
    const Bytes found = ReadBytes(StreamsDataFile(kFirstPageContinued));
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"40 links", Chained(found, 22767, 40)},
        {"200 links", Chained(found, 22767, 200)},
        {"ended after link 1's beginnings", EndedAfterSecondLinksBeginnings(found)},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        ExpectRepeatedOpensLeaveNothing(Write("chain.ogg", bytes));
    }
}

// The Ogg fuzz target leaves aside what libvorbis and libvorbisfile lose, so it cannot see a file
// the walk lets through on which vorbisfile's open fails after it has read links. Each of its
// committed seeds, loaded whole and streamed again and again, leaves nothing behind.
TEST_F(VorbisfileStreams, LoadsOfEachOggFuzzSeedLeaveNothingBehind)
{
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(EMBERHOLD_OGG_FUZZ_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        // The loader tells Ogg from WAV by the name.
        const std::string path = Write("seed.ogg", ReadBytes(seed.string()));
        EXPECT_LE(BytesLeftBehind([&] { LoadWholeAndStreamed(path); }, 3), 0) << "bytes left by every load";
    }
}

// The heap count the chain tests judge by sees a block held and what plain vorbisfile loses, in
// every build: vorbisfile gives up the search for links of a chain whose last link's beginning
// page is followed by more than 64 KB without a page, and keeps nothing of what it read of the ten
// links before (about 317 KB an open).
TEST(VorbisfileHeapCount, SeesABlockHeldAndWhatVorbisfileLoses)
{
    std::vector<void*> held;
    held.reserve(8);
    EXPECT_GE(BytesLeftBehind([&] { held.push_back(std::malloc(24)); }), 24);
    for (void* block : held)
        std::free(block);
    EXPECT_LE(BytesLeftBehind([] { std::free(std::malloc(24)); }), 0);

    const std::string path = StreamsDataFile(kZerosAfterLastBeginning);
#ifdef EMBERHOLD_LEAK_CHECKED
    // What vorbisfile loses here is its own; the check at exit is for ours.
    __lsan::ScopedDisabler notChecked;
#endif
    const std::int64_t lost = BytesLeftBehind(
        [&]
        {
            OggVorbis_File file;
            EXPECT_NE(ov_fopen(path.c_str(), &file), 0);
        },
        3);
    EXPECT_GE(lost, 300000) << lost << " bytes lost by an open";
}

// Each way libvorbisfile 1.3.7's open fails after it has read the first link (each early return of
// _fetch_headers for a later link, which _bisect_forward_serialno passes up through every level
// of its recursion without freeing what the levels above read) is refused by the walk before
// vorbisfile opens the file: plain vorbisfile fails on every row, the engine refuses it and
// repeated opens leave nothing behind. Among them vorbisfile's search for the next page while
// it reads a link's headers, which gives up after 65,536 bytes without one: after a beginning
// page (10 and 40 half-second links before: 317 KB and 1.37 MB lost an open), between two
// beginning pages, between header pages; and a capture pattern whose page runs past the file's end
// among those pages, where libogg waits for the rest (found by the fuzzer). And a setup header
// within the walk's bounds that libvorbis refuses (a residue's stage book without values: 317 KB
// lost an open after 10 links, 1.36 MB after 40), also one it took for the link before but with
// another channel count.
TEST_F(VorbisfileStreams, EveryWayVorbisfileGivesAChainUpAfterItsFirstLinkIsRefusedBeforeItOpens)
{
    const Bytes half = ReadBytes(StreamsDataFile("oggenc_q3_stereo_44100_half_second.ogg"));
    const Bytes two = ReadBytes(StreamsDataFile(kSecondStreamCutShort));
    const Bytes split = HeadersOnTwoPages(half);
    const auto splitPages = OggPages(split);
    const auto halfPages = OggPages(half);
    const std::size_t setupPage = halfPages[1].first;
    const std::vector<Bytes> halfHeaders = PacketsOf(half, setupPage);
    const std::size_t vendorLength = setupPage + 27 + half[setupPage + 26] + 7;
    const std::size_t setupAt = setupPage + 27 + half[setupPage + 26] + halfHeaders[0].size();
    // A link after `before` links (serials apart), with `zeros` zero bytes after its page `page`.
    const auto after = [&](int before, const Bytes& link, std::size_t page = 0, std::size_t zeros = 0)
    { return Joined({Chained(half, half.size(), before), ZerosAfterPage(Reserialled(link, 1000), page, zeros)}); };
    Bytes noGranules = half;
    for (std::size_t page = 2; page < halfPages.size(); ++page)
    {
        for (std::size_t i = 6; i < 14; ++i)
            noGranules[halfPages[page].first + i] = 0xFF;
        Reseal(noGranules, halfPages[page].first, halfPages[page].second);
    }
    // Link 1 begins link 0's stream (its serial) beside the huge setup's stream, numbered anew.
    const Bytes huge = ReadBytes(StreamsDataFile(kSetupNeverRead));
    const auto hugePages = OggPages(huge);
    const Bytes reusedBesideHuge =
        Joined({Slice(half, 0, halfPages[0].second), Reserialled(Slice(huge, 0, hugePages[0].second), 7),
                Slice(half, halfPages[1].first, half.size() - halfPages[1].first),
                Reserialled(Slice(huge, hugePages[1].first, huge.size() - hugePages[1].first), 7)});
    // The link whose setup libvorbis refuses (a residue's stage book without values), alone.
    const Bytes refusedSetup = Slice(ReadBytes(StreamsDataFile(kTenLinksThenARefusedSetup)), 10 * half.size(),
                                     ReadBytes(StreamsDataFile(kTenLinksThenARefusedSetup)).size() - 10 * half.size());
    const char* const refusedByLibvorbis = "its Vorbis setup header is one the decoder refuses";
    Bytes strayPage = half;
    SetField32(strayPage, halfPages.back().first + 14, 77);
    Reseal(strayPage, halfPages.back().first, halfPages.back().second);
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* refusal;
    } cases[] = {
        {"70,000 zero bytes after link 10's beginning page", ReadBytes(StreamsDataFile(kZerosAfterLastBeginning)),
         "its link 10 holds 70000 bytes without an Ogg page before its page at byte 161758 while its headers are read"},
        {"70,000 zero bytes after link 40's beginning page", after(40, half, 0, 70000),
         "its link 40 holds 70000 bytes without an Ogg page"},
        {"65,536 zero bytes after link 1's beginning page", after(1, half, 0, 65536),
         "its link 1 holds 65536 bytes without an Ogg page"},
        {"70,000 zero bytes between link 1's two beginning pages", after(1, two, 0, 70000),
         "its link 1 holds 70000 bytes without an Ogg page"},
        {"70,000 zero bytes between link 1's header pages", after(1, split, 1, 70000),
         "its link 1 holds 70000 bytes without an Ogg page"},
        {"a pattern whose page runs past the file's end between link 1's header pages (fuzzed)",
         ReadBytes(StreamsDataFile("ogg_452_bytes_2_links_page_past_the_end_between_link_1s_header_pages.ogg")),
         "what looks like an Ogg page running past the end of the file while its headers are read"},
        {"the file ends after link 1's beginnings", EndedAfterSecondLinksBeginnings(ReadBytes(StreamsDataFile(kFirstPageContinued))),
         "its link 1 ends with the pages that begin its streams"},
        {"the file ends between link 1's header pages",
         after(1, Slice(split, 0, splitPages[1].first + splitPages[1].second)), "its link 1 has no whole Vorbis headers"},
        {"link 1 begins a stream twice", after(1, Joined({Slice(half, 0, halfPages[0].second), half})),
         "begins twice in one link"},
        {"link 1's identification header refused", after(1, ChangedInPage(half, 0, 27 + 1 + 28, 0x00)),
         "its link 1 has no whole Vorbis headers"},
        {"link 1 begins no Vorbis stream", after(1, ChangedInPage(half, 0, 27 + 1 + 6, 'z')),
         "its link 1 has no Vorbis stream"},
        {"a gap among link 1's header packets", after(1, Renumbered(half, 1, setupPage)),
         "its link 1 has no whole Vorbis headers"},
        {"link 1's comment header refused", after(1, ChangedInPage(half, 1, vendorLength - setupPage + 3, 0x7F)),
         "its link 1 has no whole Vorbis headers"},
        {"link 1's setup header refused", after(1, ChangedInPage(half, 1, setupAt - setupPage + 6, 'z')), "(link 1)"},
        {"link 1's setup refused by libvorbis alone", after(1, refusedSetup), refusedByLibvorbis},
        {"link 10's setup refused by libvorbis alone", ReadBytes(StreamsDataFile(kTenLinksThenARefusedSetup)),
         refusedByLibvorbis},
        {"link 40's setup refused by libvorbis alone", after(40, refusedSetup), refusedByLibvorbis},
        // The setup libvorbis took for link 1, with an identification header of one channel.
        {"link 2's setup refused for its channel count alone",
         Joined({Chained(half, half.size(), 2), ChangedInPage(Reserialled(half, 1000), 0, 27 + 1 + 11, 1)}),
         refusedByLibvorbis},
        {"link 1's setup one byte changed (fuzzed)",
         ReadBytes(StreamsDataFile("ogg_49822_bytes_2_links_link_1s_setup_one_byte_changed.ogg")), refusedByLibvorbis},
        {"link 1's residue refused by libvorbis (fuzzed)",
         ReadBytes(StreamsDataFile("ogg_123974_bytes_2_links_link_1s_residue_libvorbis_refuses.ogg")),
         refusedByLibvorbis},
        {"a page of a stream link 1 did not begin", after(1, strayPage), "belongs to no stream its link began"},
        {"no granule position in link 1 before link 2", Joined({after(1, noGranules), Reserialled(half, 2000)}),
         "its link 1 has no page after its Vorbis headers that gives a granule position"},
        {"link 1 begins link 0's stream beside another", Joined({half, two, Reserialled(half, 5)}),
         "its link 1 begins streams an earlier link began beside others"},
        {"link 2's two beginnings met while link 1's headers are read",
         Joined({after(1, Slice(split, 0, splitPages[1].first + splitPages[1].second)), Reserialled(two, 2000)}),
         "its link 1 has no whole Vorbis headers"},
    };
    for (const auto& [name, bytes, refusal] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = Write("gives_up.ogg", bytes);
        EXPECT_FALSE(PlainVorbisfileOpens(path)) << "plain vorbisfile opens it";
        EXPECT_NE(WalkSays(path).find(refusal), std::string::npos) << WalkSays(path);
        ExpectRepeatedOpensLeaveNothing(path);
    }
    // Starting its link 1 at the second stream's beginning, plain vorbisfile unpacks the huge setup
    // (half a minute, 2 GB) before it gives the file up; the walk, which judges the stream it
    // picks alone, refuses the link first.
    const std::string reused = Write("reused.ogg", Joined({half, reusedBesideHuge, Reserialled(half, 5)}));
    EXPECT_NE(WalkSays(reused).find("its link 1 begins streams an earlier link began beside others"),
              std::string::npos)
        << WalkSays(reused);
    ExpectRepeatedOpensLeaveNothing(reused);
}

// 60,000 and 65,535 zero bytes after a later link's beginning page, or between its header pages:
// vorbisfile finds the next page, and the engine loads the file exactly as it plays it.
TEST_F(VorbisfileStreams, ZerosShortOfVorbisfilesHeaderSearchLoadAsVorbisfilePlaysThem)
{
    const Bytes half = ReadBytes(StreamsDataFile("oggenc_q3_stereo_44100_half_second.ogg"));
    const Bytes found = ReadBytes(StreamsDataFile(kZerosAfterLastBeginning));
    const auto zeros = std::search_n(found.begin(), found.end(), 70000, std::uint8_t{0});
    ASSERT_NE(zeros, found.end());
    const auto zerosAt = static_cast<std::size_t>(zeros - found.begin());
    Bytes sixty(found.begin(), found.begin() + static_cast<long>(zerosAt));
    sixty.insert(sixty.end(), 60000, 0);
    sixty.insert(sixty.end(), found.begin() + static_cast<long>(zerosAt + 70000), found.end());
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"60,000 after link 10's beginning page", sixty},
        {"65,535 after link 1's beginning page",
         Joined({half, ZerosAfterPage(Reserialled(half, 1000), 0, 65535)})},
        {"65,535 between link 1's header pages",
         Joined({half, ZerosAfterPage(Reserialled(HeadersOnTwoPages(half), 1000), 1, 65535)})},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = Write("zeros.ogg", bytes);
        const Bytes pcm = PlainPcm(path);
        ASSERT_FALSE(pcm.empty());
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
}

// vorbisfile counts a link's first frames in the stream it read the headers from: audio packets
// that share the setup header's page are counted first. The half-second file with 8, 3 or 1 audio
// packets moved onto that page and its last granule position set to 5,000, 1,728 or 128: plain
// vorbisfile states those frames (it decodes 15,168), and the engine states them and streams
// exactly its PCM; a whole load still refuses a stream that decodes far past what it states.
TEST_F(VorbisfileStreams, AudioOnTheSetupHeadersPageCountsAsVorbisfileCountsIt)
{
    const struct
    {
        const char* file;
        std::int64_t frames;
    } cases[] = {
        {"ogg_9170_bytes_audio_packets_on_the_setup_page_states_5000_frames.ogg", 5000},
        {"ogg_9170_bytes_3_audio_packets_on_the_setup_page_states_1728_frames.ogg", 1728},
        {"ogg_9170_bytes_1_audio_packet_on_the_setup_page_states_128_frames.ogg", 128},
    };
    for (const auto& [file, frames] : cases)
    {
        SCOPED_TRACE(file);
        const std::string path = StreamsDataFile(file);
        const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path, true);
        ASSERT_TRUE(plain.opened);
        EXPECT_EQ(plain.totalFrames, frames);
        EXPECT_EQ(WalkSays(path), "");
        OggFileLayout layout;
        std::FILE* handle = std::fopen(path.c_str(), "rb");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(FindUnsafeOggVorbisHeaders(handle, &layout), "");
        std::fclose(handle);
        EXPECT_EQ(layout.frames, frames);
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_TRUE(loaded.streamed == PlainPcm(path));
        EXPECT_EQ(loaded.streamed.size(), static_cast<std::size_t>(frames) * 4u);
        EXPECT_NE(loaded.said.find("decode to far more than the " + std::to_string(frames) + " frames it states"),
                  std::string::npos)
            << loaded.said;
    }
}

// vorbisfile unpacks the setup header of the stream it decodes alone: a link whose second Vorbis
// stream's setup is cut short (or is the 3,219-byte setup of 255 books of 8,388,607 entries)
// loads its first stream exactly as plain vorbisfile plays it.
TEST_F(VorbisfileStreams, OnlyTheDecodedStreamsSetupIsJudged)
{
    const Bytes half = ReadBytes(StreamsDataFile("oggenc_q3_stereo_44100_half_second.ogg"));
    const Bytes huge = ReadBytes(StreamsDataFile(kSetupNeverRead));
    const auto halfPages = OggPages(half);
    const auto hugePages = OggPages(huge);
    // The half-second stream, then the huge setup's stream (another serial) beside it.
    const Bytes beside = Joined({Slice(half, 0, halfPages[0].second), Reserialled(Slice(huge, 0, hugePages[0].second), 7),
                                 Slice(half, halfPages[1].first, half.size() - halfPages[1].first),
                                 Reserialled(Slice(huge, hugePages[1].first, huge.size() - hugePages[1].first), 7)});
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"a second stream's setup cut short", StreamsDataFile(kSecondStreamCutShort)},
        {"255 books of 8,388,607 entries as a second stream", Write("beside.ogg", beside)},
    };
    for (const auto& [name, path] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(WalkSays(path), "");
        const Bytes pcm = PlainPcm(path);
        ASSERT_EQ(pcm.size(), 22050u * 4u);
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.channels, 2);
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
}

// All three headers on the beginning page: vorbisfile takes the page after it with the headers
// and reads no granule position there; the first it reads is the next page's. The half-second
// file so laid out, the page after the beginning granule 30,000 (or 4 audio packets on the
// beginning page too and 3,000): the walk states what plain vorbisfile states, 22,050 and
// 22,144 frames (the parent 10,162 and 30,000), and so does the open.
TEST_F(VorbisfileStreams, HeadersOnTheBeginningPageCountAsVorbisfileCountsThem)
{
    for (const char* file : {"ogg_9143_bytes_all_headers_on_the_beginning_page_next_page_granule_30000.ogg",
                             "ogg_9143_bytes_headers_and_4_audio_packets_on_the_beginning_page_next_page_granule_3000.ogg"})
    {
        SCOPED_TRACE(file);
        const std::string path = StreamsDataFile(file);
        const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path, true);
        ASSERT_TRUE(plain.opened);
        OggFileLayout layout;
        std::FILE* handle = std::fopen(path.c_str(), "rb");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(FindUnsafeOggVorbisHeaders(handle, &layout), "");
        std::fclose(handle);
        EXPECT_EQ(layout.frames, plain.totalFrames);
        testing::internal::CaptureStderr();
        SoundData sound;
        const int code = sound.Open(path.c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, kSoundOk) << said;
        EXPECT_EQ(sound.GetDataSize(), static_cast<std::uint64_t>(plain.totalFrames) * 4u);
    }
}

// vorbisfile's search for links takes any page of the serial numbers the link it reads began for
// more of that link, wherever it lies. A link that begins an earlier link's stream beside another
// would have it start a link at a page inside that link: refused, whether the link before or one
// further back began it (plain vorbisfile gives the first up, losing what it read, and opens
// the second by where its bisection happens to land). A file chained to a copy of itself, each
// link beginning the same streams, loads as plain vorbisfile plays it.
TEST_F(VorbisfileStreams, ALinkThatBeginsAnEarlierLinksStreamBesideAnotherIsRefused)
{
    const Bytes half = ReadBytes(StreamsDataFile("oggenc_q3_stereo_44100_half_second.ogg"));
    const Bytes two = ReadBytes(StreamsDataFile(kSecondStreamCutShort));
    ASSERT_EQ(Field32(two, 14), Field32(half, 14)); // its first stream has the half-second file's serial
    const std::string after = Write("after.ogg", Joined({half, two, Reserialled(half, 5)}));
    EXPECT_FALSE(PlainVorbisfileOpens(after));
    EXPECT_NE(WalkSays(after).find("its link 1 begins streams an earlier link began beside others"), std::string::npos)
        << WalkSays(after);
    ExpectRepeatedOpensLeaveNothing(after);
    const std::string further = Write("further.ogg", Joined({half, Reserialled(half, 3), two, Reserialled(half, 5)}));
    EXPECT_NE(WalkSays(further).find("its link 2 begins streams an earlier link began beside others"),
              std::string::npos)
        << WalkSays(further);

    const std::string copies = Write("copies.ogg", Joined({half, Reserialled(half, 3), half, Reserialled(half, 5)}));
    EXPECT_EQ(WalkSays(copies), "");
    const Bytes pcm = PlainPcm(copies);
    ASSERT_EQ(pcm.size(), 4u * 22050u * 4u);
    const StreamsLoaded loaded = StreamsLoad(copies);
    EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
    EXPECT_TRUE(loaded.whole == pcm);
    EXPECT_TRUE(loaded.streamed == pcm);
}

// A stream that is not Vorbis beside each link's Vorbis stream, under one serial number in every
// link, its pages at the links' starts: vorbisfile's search for links takes its pages in a later
// link for more of the link it reads, and goes wrong only where it lands on one. The two-link
// file, and two 25-second links (where vorbisfile bisects), load as plain vorbisfile plays them,
// each link as it decodes alone; a chain whose first bisection lands on that stream's pages in
// link 1 is refused (plain vorbisfile gives it up there, losing what it read).
TEST_F(VorbisfileStreams, AStreamKeepingItsSerialAcrossLinksLoadsUnlessTheSearchForLinksLandsOnIt)
{
    const Bytes found = ReadBytes(StreamsDataFile("ogg_18504_bytes_2_links_each_beside_a_non_vorbis_stream_of_one_serial.ogg"));
    const auto foundPages = OggPages(found);
    ASSERT_EQ(foundPages.size(), 12u);
    // The other stream's beginning and last page, after the Vorbis stream's beginning page.
    const Bytes other = Slice(found, foundPages[1].first, foundPages[3].first - foundPages[1].first);
    const auto beside = [&](const Bytes& vorbis)
    {
        const std::size_t first = OggPages(vorbis)[0].second;
        return Joined({Slice(vorbis, 0, first), other, Slice(vorbis, first, vorbis.size() - first)});
    };
    const Bytes longLink = NoiseOgg(folder.Path("long.ogg"), 25);
    const Bytes shortLink = NoiseOgg(folder.Path("short.ogg"), 1);
    ASSERT_GT(longLink.size(), 2u * 65536u);
    const Bytes link0 = Slice(found, 0, foundPages[6].first);
    const Bytes link1 = Slice(found, foundPages[6].first, found.size() - foundPages[6].first);
    // Link 1 with the other stream's beginning first: vorbisfile takes that page for the end of link 0.
    const Bytes otherFirst = Joined({Slice(found, foundPages[7].first, foundPages[7].second),
                                     Slice(found, foundPages[6].first, foundPages[6].second),
                                     Slice(found, foundPages[8].first, found.size() - foundPages[8].first)});
    const struct
    {
        const char* name;
        std::vector<Bytes> links;
    } loads[] = {
        {"the two-link file", {link0, link1}},
        {"the other stream's beginning first in link 1", {link0, otherFirst}},
        {"three links", {link0, link1, Reserialled(link0, 7)}},
        {"two 25-second links", {beside(longLink), beside(Reserialled(longLink, 1))}},
    };
    for (const auto& [name, links] : loads)
    {
        SCOPED_TRACE(name);
        Bytes chain, alone;
        for (const Bytes& link : links)
        {
            chain.insert(chain.end(), link.begin(), link.end());
            const Bytes pcm = PlainPcm(Write("alone.ogg", link));
            alone.insert(alone.end(), pcm.begin(), pcm.end());
        }
        const std::string path = Write("kept.ogg", chain);
        const Bytes pcm = PlainPcm(path);
        ASSERT_FALSE(pcm.empty());
        EXPECT_TRUE(pcm == alone);
        EXPECT_EQ(WalkSays(path), "");
        const StreamsLoaded loaded = StreamsLoad(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }

    // A 25-second link, then a one-second one beside the same stream, zero bytes, and a
    // one-second link: the zeros place the first bisection inside link 1's first page, so the page
    // found there is the other stream's beginning.
    const Bytes first = beside(longLink);
    const Bytes second = beside(Reserialled(shortLink, 1000));
    const Bytes third = Reserialled(shortLink, 2000);
    const auto firstPages = OggPages(first);
    const std::size_t headersEnd = firstPages[3].first + firstPages[3].second;
    const std::size_t landing = first.size() + 30;
    const std::size_t lastPage = third.size() - OggPages(third).back().second;
    ASSERT_GT(2 * landing, headersEnd + first.size() + second.size() + lastPage);
    const std::size_t zeros = 2 * landing - headersEnd - first.size() - second.size() - lastPage;
    const std::string landed = Write("landed.ogg", Joined({first, second, Bytes(zeros, 0), third}));
    EXPECT_FALSE(PlainVorbisfileOpens(landed)) << "plain vorbisfile opens it";
    EXPECT_NE(WalkSays(landed).find("its link 1 is not found where it begins by the decoder's search for links"),
              std::string::npos)
        << WalkSays(landed);
    ExpectRepeatedOpensLeaveNothing(landed);
    // Without the zeros its search lands elsewhere, and the file loads as plain vorbisfile plays it.
    const std::string missed = Write("missed.ogg", Joined({first, second, third}));
    EXPECT_EQ(WalkSays(missed), "");
    EXPECT_TRUE(StreamsLoad(missed).whole == PlainPcm(missed));
}
