// Every logical stream read as vorbisfile reads it: pages numbered from any number, and in each
// link the stream vorbisfile decodes, in the walk before vorbisfile opens a file and in the
// recheck after.

#include "sound/Sound_OggPageWalk.h"
#include "sound/Sound_SoundData.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using SoundTest::HeapInUse;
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
        const std::string path = Write("chain.ogg", bytes);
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
