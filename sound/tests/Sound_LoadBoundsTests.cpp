// What a sound file can make the loader do: no more decoding than the file states, no buffer
// sized from a rate no sound card plays, and one line that says what is wrong with a refused file.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_SoundEngine.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using SoundTest::TempFolder;
using Bytes = std::vector<std::uint8_t>;

std::string DataFile(const std::string& name)
{
    return std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + name;
}

using SoundTest::OggPages;
using SoundTest::ReadBytes;
using SoundTest::Reseal;

class LoadBounds : public ::testing::Test
{
protected:
    void SetUp() override { SoundData::SetUpVorbisFunctions(); }
    void TearDown() override { SoundData::ClearVorbisFunctions(); }

    std::string ToneOgg(const std::string& name, std::uint16_t channels, std::uint32_t frames)
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(SoundTesting::WriteToneOgg(path, channels, 44100, frames));
        return path;
    }

    // Streams the whole file in tenth-second chunks; the frames it gave.
    static std::uint64_t StreamedBytes(const std::string& path)
    {
        SoundData sound;
        if (sound.Open(path.c_str()) != kSoundOk || !sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.1)))
            return 0;
        std::uint64_t total = 0;
        std::int32_t bytes = 0;
        for (int guard = 0; guard < 100000 && sound.ReadChunk(bytes) == kSoundOk && bytes > 0; ++guard)
            total += static_cast<std::uint32_t>(bytes);
        return total;
    }

    TempFolder folder;
};

// A 1,010-byte six-channel file whose last page states 4,096 frames; its packets decode to
// 1.6 million (19.5 MB). Neither the whole load nor a stream goes past what it states.
TEST_F(LoadBounds, OggDecodingStopsAtTheStatedLength)
{
    const std::string path = folder.Path("claims_4096.ogg");
    std::filesystem::copy_file(DataFile("ogg_1010_bytes_claims_4096_frames.ogg"), path);

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetDataSize(), 4096u * 12);
    EXPECT_EQ(StreamedBytes(path), 4096u * 12);

    testing::internal::CaptureStderr();
    EXPECT_EQ(sound.LoadWhole(path.c_str()), kSoundBadFile);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Refused sound \"" + path +
                        "\": its packets decode to far more than the 4096 frames it states (damaged or made up)\n");
    EXPECT_EQ(sound.GetData(), nullptr);
    EXPECT_FALSE(sound.IsOpen());
}

// A real file whose last page lost its end mark and states a little less than its packets hold
// (as a damaged copy does): it loads, at exactly the stated length, sample for sample the start
// of the sound.
TEST_F(LoadBounds, OggALittlePastTheStatedEndIsDroppedAndLoads)
{
    const std::string intact = ToneOgg("intact.ogg", 2, 44100);
    Bytes bytes = ReadBytes(intact);
    const auto pages = OggPages(bytes);
    ASSERT_GE(pages.size(), 3u);
    const auto [at, length] = pages.back();
    bytes[at + 5] &= static_cast<std::uint8_t>(~0x04); // no end-of-stream mark
    std::int64_t granule = 0;
    for (int i = 0; i < 8; ++i)
        granule |= static_cast<std::int64_t>(bytes[at + 6 + i]) << (8 * i);
    granule -= 700;
    for (int i = 0; i < 8; ++i)
        bytes[at + 6 + i] = static_cast<std::uint8_t>(granule >> (8 * i));
    Reseal(bytes, at, length);
    const std::string damaged = folder.Path("damaged.ogg");
    ASSERT_TRUE(SoundTest::WriteBytes(damaged, bytes));

    SoundData expected;
    ASSERT_EQ(expected.LoadWhole(intact.c_str()), kSoundOk);
    SoundData sound;
    ASSERT_EQ(sound.Open(damaged.c_str()), kSoundOk);
    const std::uint32_t stated = sound.GetDataSize();
    ASSERT_EQ(stated, (44100u - 700u) * 4);
    ASSERT_EQ(sound.LoadWhole(damaged.c_str()), kSoundOk);
    ASSERT_EQ(sound.GetDataSize(), stated);
    EXPECT_TRUE(std::equal(sound.GetData(), sound.GetData() + stated, expected.GetData()));
    EXPECT_EQ(StreamedBytes(damaged), stated);
}

// A fuzzed 6,561-byte stereo file whose last page's granule position lies 2^62 frames on: at
// four bytes a frame its stated length wrapped to 3,840 bytes, and a stream then read 19,200.
// The stated length saturates instead, and the whole load is refused for it.
TEST_F(LoadBounds, OggStatingTwoToTheSixtySecondFramesSaturates)
{
    const std::string path = folder.Path("far_granule.ogg");
    std::filesystem::copy_file(DataFile("ogg_6561_bytes_granule_past_2_62.ogg"), path);

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetDataSize(), 0xFFFFFFFFu);
    const std::uint64_t streamed = StreamedBytes(path);
    EXPECT_GT(streamed, 3840u);
    EXPECT_LE(streamed, sound.GetDataSize());

    testing::internal::CaptureStderr();
    EXPECT_EQ(sound.LoadWhole(path.c_str()), kSoundBadFile);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("frames, more than a sound loaded whole holds"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The same stream twice in one file, one serial number: vorbisfile sees one link and states the
// first copy's length, while its packets go on through the second. Open, stream and whole load
// agree on that length: the stream stops there, and the whole load, finding a second copy's
// worth past it, refuses the file rather than hold twice what it said it was.
TEST_F(LoadBounds, OggChainedToItselfNeverLoadsLongerThanItOpens)
{
    const std::string once = ToneOgg("once.ogg", 2, 44100);
    Bytes twice = ReadBytes(once);
    const Bytes copy = twice;
    twice.insert(twice.end(), copy.begin(), copy.end());
    const std::string path = folder.Path("twice.ogg");
    ASSERT_TRUE(SoundTest::WriteBytes(path, twice));

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    const std::uint32_t stated = sound.GetDataSize();
    EXPECT_EQ(stated, 44100u * 4);
    EXPECT_NEAR(sound.GetDuration(), 1.0, 1e-9);
    EXPECT_EQ(StreamedBytes(path), stated);

    testing::internal::CaptureStderr();
    const int code = sound.LoadWhole(path.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kSoundBadFile);
    EXPECT_NE(said.find("decode to far more than the 44100 frames it states"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

struct RateCase
{
    const char* name;
    std::uint32_t rate;
    bool plays;
};

class SampleRates : public LoadBounds, public ::testing::WithParamInterface<RateCase>
{
};

// The stream buffer is half a second of sound: at 1,073,741,823 Hz that was 1 GB.
TEST_P(SampleRates, OnlyRatesTheEnginePlaysOpen)
{
    const RateCase& c = GetParam();
    const std::string path = folder.Path(std::string(c.name) + ".wav");
    WavFormat format;
    format.channels = 1;
    format.bitsPerSample = 8;
    format.samplesPerSecond = c.rate;
    const Bytes pcm(300000, 0x80);
    ASSERT_TRUE(WavWriter::WriteFile(path.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));

    SoundData sound;
    testing::internal::CaptureStderr();
    const int code = sound.Open(path.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.plays)
    {
        EXPECT_EQ(code, kSoundOk) << said;
        EXPECT_EQ(sound.ComputeChunkSize(0.5), c.rate / 2);
        return;
    }
    EXPECT_EQ(code, kSoundBadFile);
    EXPECT_EQ(said, "Refused sound \"" + path + "\": its sample rate of " + std::to_string(c.rate) +
                        " Hz is outside the 1000 to 384000 Hz the engine plays\n");
}

INSTANTIATE_TEST_SUITE_P(Wav, SampleRates,
                         ::testing::Values(RateCase{"below", 999, false}, RateCase{"lowest", 1000, true},
                                           RateCase{"highest", 384000, true}, RateCase{"above", 384001, false},
                                           RateCase{"gigahertz", 1073741823, false},
                                           RateCase{"largest", 0xFFFFFFFF, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadBounds, OggAtAGigahertzIsRefusedBeforeAnyBufferIsMade)
{
    const std::string path = folder.Path("gigahertz.ogg");
    std::filesystem::copy_file(DataFile("ogg_810_bytes_rate_1073741823.ogg"), path);
    SoundEngine engine; // no device: a file that got past loading would fail at its buffers
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold), nullptr);
    EXPECT_EQ(engine.CreateStream(path.c_str(), 0.5f, 2), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "Refused sound \"" + path +
                             "\": its sample rate of 1073741823 Hz is outside the 1000 to 384000 Hz the engine plays\n";
    EXPECT_EQ(said, line + line);
}

// Each refused file gets the loader's one line, and damaged Ogg files say what is damaged,
// not that their layout is one the engine does not play.
TEST_F(LoadBounds, EachRefusalIsOneLineSayingWhatIsWrong)
{
    const std::string real = ToneOgg("real.ogg", 2, 88200);
    const Bytes bytes = ReadBytes(real);
    const auto pages = OggPages(bytes);
    ASSERT_GE(pages.size(), 4u);
    const auto write = [&](const std::string& name, Bytes content) {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(SoundTest::WriteBytes(path, content));
        return path;
    };
    Bytes brokenHeader = bytes;
    brokenHeader[pages[1].first + pages[1].second / 2] ^= 0x5A; // inside the setup header's codebooks
    Reseal(brokenHeader, pages[1].first, pages[1].second);
    Bytes noFirstPage(bytes.begin() + static_cast<std::ptrdiff_t>(pages[1].first), bytes.end());
    const Bytes cutInHeaders(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pages[1].first + 40));
    const Bytes cutAfterHeaders(bytes.begin(),
                                bytes.begin() + static_cast<std::ptrdiff_t>(pages[2].first + pages[2].second / 2));

    const std::pair<std::string, const char*> cases[] = {
        {folder.Path("missing.ogg"), "cannot be opened"},
        {write("noise.wav", Bytes(64, 7)), "it is not a WAV file"},
        {write("noise.ogg", Bytes(64, 7)), "it holds no whole Vorbis stream"},
        {write("broken_header.ogg", brokenHeader), "its Vorbis setup header gives codebook"},
        {write("no_first_page.ogg", noFirstPage), "it holds no whole Vorbis stream"},
        {write("cut_in_headers.ogg", cutInHeaders), "cut short"},
        {write("cut_after_headers.ogg", cutAfterHeaders), "its audio pages are missing or cut short"},
        {ToneOgg("three.ogg", 3, 4410), "its 3 channels are not a layout the engine plays"},
    };
    SoundEngine engine;
    for (const auto& [path, why] : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(engine.LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("Refused sound \"" + path + "\": ", 0), 0u) << said;
        EXPECT_NE(said.find(why), std::string::npos) << said;
        EXPECT_EQ(said.find("code -2"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

} // namespace
