/*
 * Tests that SoundData opens, fully loads and streams Ogg Vorbis files made by encoding generated
 * sine-tone WAV files, and that the Ogg span callbacks keep every read and seek inside a byte
 * range. The fixture installs the Vorbis functions before each test and clears them after it.
 * MakeOgg writes tones to a WAV file and encodes it, and ReadToEnd drains a stream chunk by chunk.
 * DominantFrequency checks show which channel carries which tone, so swapped channels would be
 * caught. The OpenAL test needs a live context and checks the uploaded buffer's properties and
 * that the buffers go away with the SoundData.
 */
#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>

namespace
{

using SoundTest::DominantFrequency;
using SoundTest::MakeTones;
using SoundTest::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own TempFolder, so the files it writes stay apart from other tests.
class SoundDataOgg : public ::testing::Test
{
protected:
    // SetUp and TearDown are paired, so each test starts with the Vorbis functions installed and
    // leaves them cleared.
    void SetUp() override { SoundData::SetUpVorbisFunctions(); }
    void TearDown() override { SoundData::ClearVorbisFunctions(); }

    // An Ogg file of sine tones, one per channel, made through a WAV file.
    std::string MakeOgg(const std::string& name, const std::vector<double>& tones, std::uint32_t frames,
                        std::uint32_t mask = 0)
    {
        WavFormat format;
        format.channels = static_cast<std::uint16_t>(tones.size());
        format.samplesPerSecond = 44100;
        format.bitsPerSample = 16;
        // A nonzero mask switches to the extensible header carrying that mask, and a mask of 0
        // keeps the plain header.
        format.extensible = mask != 0;
        format.channelMask = mask;
        const Bytes pcm = MakeTones(tones, 44100, frames, 16);
        const std::string wav = folder.Path(name + ".wav");
        const std::string ogg = folder.Path(name + ".ogg");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(
            WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
        EXPECT_TRUE(EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.4f));
        return ogg;
    }

    // Every chunk until the stream reports none.
    static Bytes ReadToEnd(SoundData& sound)
    {
        Bytes out;
        std::int32_t bytes = 0;
        // The guard bounds the loop, so a stream that never reports zero bytes fails the test
        // instead of hanging.
        for (int guard = 0; guard < 1000; ++guard)
        {
            EXPECT_EQ(sound.ReadChunk(bytes), kSoundOk);
            // A chunk of zero bytes marks the end of the stream.
            if (bytes <= 0)
                break;
            // No chunk may be larger than the allocated chunk buffer.
            EXPECT_LE(static_cast<std::uint32_t>(bytes), sound.GetChunkSize());
            out.insert(out.end(), sound.GetData(), sound.GetData() + bytes);
        }
        return out;
    }

    TempFolder folder;
};

TEST_F(SoundDataOgg, WholeLoadHasEveryFrame)
{
    const std::string path = MakeOgg("stereo", {440.0, 880.0}, 110250); // 2.5 s

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetFileKind(), SoundData::kOggFile);
    // 110250 frames × 2 channels × 2 bytes gives 441000 bytes, already known after Open and before
    // any decoding.
    EXPECT_EQ(sound.GetDataSize(), 441000u);
    EXPECT_NEAR(sound.GetDuration(), 2.5, 1e-9);
    EXPECT_EQ(sound.GetFormat(), alGetEnumValue("AL_FORMAT_STEREO16"));
    const WaveInfo& wave = sound.GetWaveInfo();
    EXPECT_EQ(wave.bitsPerSample, 16);
    // 2 channels × 2 bytes gives a block of 4, and 44100 × 4 gives 176400 bytes per second.
    EXPECT_EQ(wave.blockAlign, 4);
    EXPECT_EQ(wave.averageBytesPerSecond, 176400u);
    EXPECT_EQ(wave.dataOffset, 0);

    ASSERT_EQ(sound.LoadWhole(path.c_str()), kSoundOk);
    ASSERT_EQ(sound.GetDataSize(), 441000u);
    // LoadWhole leaves the sound closed, although it was open before.
    EXPECT_FALSE(sound.IsOpen());
    const auto* samples = reinterpret_cast<const std::int16_t*>(sound.GetData());
    // The left channel must hold 440 Hz and the right 880 Hz, so interleaving that swapped or
    // mixed them would fail here.
    EXPECT_EQ(DominantFrequency(samples, 110250, 2, 0, 44100, {440.0, 880.0}), 440.0);
    EXPECT_EQ(DominantFrequency(samples, 110250, 2, 1, 44100, {440.0, 880.0}), 880.0);
}

TEST_F(SoundDataOgg, StreamStopsAtEndAndRewinds)
{
    const std::string path = MakeOgg("stream", {330.0}, 50000);

    SoundData whole;
    ASSERT_EQ(whole.LoadWhole(path.c_str()), kSoundOk);
    const Bytes expected(whole.GetData(), whole.GetData() + whole.GetDataSize());
    // 50000 mono 16-bit frames give 100000 bytes.
    ASSERT_EQ(expected.size(), 100000u);

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    ASSERT_TRUE(sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.5)));
    // 0.5 s × 44100 Hz × 1 channel × 2 bytes gives 44100 bytes.
    EXPECT_EQ(sound.GetChunkSize(), 44100u);
    EXPECT_EQ(ReadToEnd(sound), expected);
    // Starting at -1 shows that ReadChunk really writes 0 once the stream is spent.
    std::int32_t bytes = -1;
    ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
    EXPECT_EQ(bytes, 0);

    ASSERT_EQ(sound.Rewind(), kSoundOk);
    EXPECT_EQ(ReadToEnd(sound), expected);

    // Sample 49990 of 50000 leaves 10 samples, so only the last 20 bytes should follow.
    ASSERT_EQ(sound.Seek(49990), kSoundOk); // a sample index
    EXPECT_EQ(ReadToEnd(sound), Bytes(expected.end() - 20, expected.end()));
}

TEST_F(SoundDataOgg, SixChannelsComeOutInOpenAlOrder)
{
    // WAV order and OpenAL order agree: FL, FR, C, LFE, RL, RR.
    const std::vector<double> tones = {300.0, 500.0, 700.0, 90.0, 1100.0, 1300.0};
    // Mask 63 sets six bits, one for each of the six channels.
    const std::string path = MakeOgg("surround", tones, 44100, 63);

    SoundData sound;
    ASSERT_EQ(sound.LoadWhole(path.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetFormat(), alGetEnumValue("AL_FORMAT_51CHN16"));
    // 44100 frames × 6 channels × 2 bytes.
    ASSERT_EQ(sound.GetDataSize(), 44100u * 12);
    const auto* samples = reinterpret_cast<const std::int16_t*>(sound.GetData());
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_EQ(DominantFrequency(samples, 44100, 6, channel, 44100, tones), tones[channel])
            << "channel " << channel;

    // Streamed chunks are reordered the same way.
    SoundData stream;
    ASSERT_EQ(stream.Open(path.c_str()), kSoundOk);
    // Small chunks make the streamed path reorder channels across many chunk boundaries, and the
    // result must match the whole load byte for byte.
    ASSERT_TRUE(stream.AllocateChunkBuffer(stream.ComputeChunkSize(0.1)));
    EXPECT_EQ(ReadToEnd(stream), Bytes(sound.GetData(), sound.GetData() + sound.GetDataSize()));
}

TEST_F(SoundDataOgg, UnplayableOrForeignFilesAreRefused)
{
    const std::string threeChannels = MakeOgg("three", {200.0, 400.0, 600.0}, 4410, 7);
    SoundData sound;
    // A refused Open must leave the object closed and without a file name.
    EXPECT_EQ(sound.Open(threeChannels.c_str()), kSoundBadFile);
    EXPECT_FALSE(sound.IsOpen());
    EXPECT_TRUE(sound.GetFileName().empty());

    // A WAV file under an Ogg name.
    const std::string wav = folder.Path("real.wav");
    const Bytes pcm = MakeTones({440.0}, 8000, 800, 16);
    ASSERT_TRUE(
        WavWriter::WriteFile(wav.c_str(), WavFormat{}, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    const std::string renamed = folder.Path("fake.OGG");
    // The name says Ogg but the contents are WAV, so the refusal comes from reading the file, not
    // from its name.
    ASSERT_EQ(std::rename(wav.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(sound.Open(renamed.c_str()), kSoundBadFile);
    // A missing file gives a different code from a file that opens but cannot be used.
    EXPECT_EQ(sound.Open(folder.Path("missing.ogg").c_str()), kSoundCannotOpen);
}

// Vorbis carries up to 255 channels; the engine plays 1, 2, 4 and 6 of them, and says which
// count it refused.
TEST_F(SoundDataOgg, UnplayableChannelCountsAreNamed)
{
    const std::vector<double> tones = {200.0, 300.0, 400.0, 500.0, 600.0, 700.0, 800.0, 900.0};
    // Each of these counts falls outside the 1, 2, 4 and 6 that are accepted.
    for (int channels : {3, 5, 7, 8})
    {
        const std::string path = MakeOgg("channels" + std::to_string(channels),
                                         std::vector<double>(tones.begin(), tones.begin() + channels), 4410);
        // Open and LoadWhole must refuse alike and print the same message.
        for (bool whole : {false, true})
        {
            SoundData sound;
            testing::internal::CaptureStderr();
            EXPECT_EQ(whole ? sound.LoadWhole(path.c_str()) : sound.Open(path.c_str()), kSoundBadFile);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said, "Refused sound \"" + path + "\": its " + std::to_string(channels) +
                                " channels are not a layout the engine plays (an Ogg Vorbis file has 1, 2, 4 or 6)\n");
            EXPECT_FALSE(sound.IsOpen());
        }
    }
}

// vorbisfile is shown the span of a file's pages through these callbacks, and no seek it asks
// for leaves the span: a stream stating no frames made its guess for the stream's start divide 0
// by 0 and seek near 2^63, which tmpfs allowed (and vorbisfile then stepped back 64 KB at a time).
TEST(OggFileSpanCallbacks, ReadsSeeksAndPositionsStayInsideTheSpan)
{
    TempFolder folder;
    const std::string path = folder.Path("bytes.bin");
    // The span covers pattern bytes 50 to 149.
    const Bytes pattern = SoundTest::MakePattern(200);
    ASSERT_TRUE(SoundTest::WriteBytes(path, pattern));
    OggFileSpan span;
    span.file = std::fopen(path.c_str(), "rb");
    span.begin = 50;
    span.size = 100;
    ASSERT_NE(span.file, nullptr);
    // The file is placed at the span's start to match the span's position of zero.
    ASSERT_EQ(std::fseek(span.file, 50, SEEK_SET), 0);
    const ov_callbacks callbacks = GetOggSpanCallbacks();
    unsigned char buffer[300];
    ASSERT_EQ(callbacks.read_func(buffer, 1, 30, &span), 30u);
    EXPECT_TRUE(std::equal(buffer, buffer + 30, pattern.begin() + 50));
    // Positions are relative to the span's start, so this reads 30, not 80.
    EXPECT_EQ(callbacks.tell_func(&span), 30);

    constexpr ogg_int64_t kMost = std::numeric_limits<ogg_int64_t>::max();
    constexpr ogg_int64_t kLeast = std::numeric_limits<ogg_int64_t>::min();
    struct SeekCase
    {
        ogg_int64_t offset;
        int origin;
        long at; // where it leaves the span's position (from 40), or -1 when refused
    };
    // Both ends of the span, 0 and 100, are legal and one step past either is refused. The extreme
    // 64-bit offsets must be refused rather than overflow when added, and origin 7 is no known
    // origin.
    const SeekCase cases[] = {
        {0, SEEK_SET, 0},         {100, SEEK_SET, 100},     {101, SEEK_SET, -1},     {-1, SEEK_SET, -1},
        {kMost, SEEK_SET, -1},    {kLeast, SEEK_SET, -1},   {kMost - 65535, SEEK_SET, -1},
        {0, SEEK_CUR, 40},        {60, SEEK_CUR, 100},      {61, SEEK_CUR, -1},      {-40, SEEK_CUR, 0},
        {-41, SEEK_CUR, -1},      {kMost, SEEK_CUR, -1},    {kLeast, SEEK_CUR, -1},  {0, SEEK_END, 100},
        {-100, SEEK_END, 0},      {1, SEEK_END, -1},        {-101, SEEK_END, -1},    {kLeast, SEEK_END, -1},
        {kMost, SEEK_END, -1},    {0, 7, -1},
    };
    for (const SeekCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
        // Every case starts from 40, so a refused seek must leave the position at 40.
        ASSERT_EQ(callbacks.seek_func(&span, 40, SEEK_SET), 0);
        EXPECT_EQ(callbacks.seek_func(&span, c.offset, c.origin), c.at < 0 ? -1 : 0);
        EXPECT_EQ(callbacks.tell_func(&span), c.at < 0 ? 40 : c.at);
        // The file stands where the span's position says.
        ASSERT_EQ(callbacks.read_func(buffer, 1, 1, &span), c.at == 100 ? 0u : 1u);
        if (c.at != 100)
        {
            // The byte read must be pattern[50 + position], which shows the file itself moved
            // along with the span's position.
            EXPECT_EQ(buffer[0], pattern[static_cast<std::size_t>(50 + (c.at < 0 ? 40 : c.at))]);
        }
    }

    // Reads stop at the span's end, whatever is asked.
    ASSERT_EQ(callbacks.seek_func(&span, 90, SEEK_SET), 0);
    // From 90 only 10 bytes remain in the span, even though 300 are asked for.
    EXPECT_EQ(callbacks.read_func(buffer, 1, sizeof buffer, &span), 10u);
    EXPECT_TRUE(std::equal(buffer, buffer + 10, pattern.begin() + 140));
    EXPECT_EQ(callbacks.read_func(buffer, 1, sizeof buffer, &span), 0u);
    EXPECT_EQ(callbacks.tell_func(&span), 100);

    EXPECT_EQ(callbacks.close_func(&span), 0);
    // Closing must also clear the span's file pointer.
    EXPECT_EQ(span.file, nullptr);
}

TEST(SoundDataOpenAl, WholeSoundsUploadAndBuffersGoWithTheData)
{
    // The context is needed before any OpenAL buffer can be generated or queried.
    SoundTest::OpenAlContext context;
    ASSERT_TRUE(context.IsReady());
    SoundData::SetUpVorbisFunctions();
    TempFolder folder;

    WavFormat format;
    format.channels = 6;
    format.extensible = true;
    format.channelMask = 63;
    const Bytes pcm = MakeTones({300.0, 500.0, 700.0, 90.0, 1100.0, 1300.0}, 44100, 4410, 16);
    const std::string wav = folder.Path("surround.wav");
    const std::string ogg = folder.Path("surround.ogg");
    ASSERT_TRUE(
        WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    ASSERT_TRUE(EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.4f));

    // The WAV and Ogg loads must give the same usable buffer.
    for (const std::string& path : {wav, ogg})
    {
        auto sound = std::make_unique<SoundData>();
        ASSERT_EQ(sound->LoadWhole(path.c_str()), kSoundOk) << path;
        ASSERT_TRUE(sound->GenerateBuffers(2));
        // A second GenerateBuffers is refused while the sound still holds buffers.
        EXPECT_FALSE(sound->GenerateBuffers(1)); // it has its buffers
        ASSERT_EQ(sound->GetBufferCount(), 2u);
        const ALuint buffer = sound->GetBuffers()[0];

        // This clears any earlier error, so the next check reflects only alBufferData.
        alGetError();
        alBufferData(buffer, sound->GetFormat(), sound->GetData(), static_cast<ALsizei>(sound->GetDataSize()),
                     static_cast<ALsizei>(sound->GetWaveInfo().samplesPerSecond));
        ASSERT_EQ(alGetError(), AL_NO_ERROR) << path;
        ALint channels = 0;
        ALint bits = 0;
        ALint frequency = 0;
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(channels, 6);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(frequency, 44100);
        // FreeData drops the samples, but the buffers stay until the SoundData is destroyed.
        sound->FreeData();

        EXPECT_TRUE(alIsBuffer(buffer));
        sound.reset();
        EXPECT_FALSE(alIsBuffer(buffer));
    }
    // With no fixture here, the Vorbis functions are cleared by hand.
    SoundData::ClearVorbisFunctions();
}

} // namespace
