/*
 * Tests the conversion of PCM WAV files to Ogg Vorbis: how presets map to quality, what the
 * decoded output holds, how channel masks place file channels in Vorbis order, how each sample
 * depth becomes float, and which inputs and outputs are refused. Format and WriteTones build the
 * source WAV files in a TempFolder. Each case then converts them and reads the result back with
 * DecodeOgg. A channel is judged by which candidate tone DominantFrequency finds strongest in it.
 */
#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using SoundTest::DecodeOgg;
using SoundTest::DominantFrequency;
using SoundTest::MakeTones;
using SoundTest::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// A mask of zero gives a plain format; any nonzero mask makes it extensible and carries that mask,
// so Format(6, 16) and Format(6, 16, 63) differ only there.
WavFormat Format(std::uint16_t channels, std::uint16_t bits, std::uint32_t mask = 0,
                 std::uint32_t rate = 44100)
{
    WavFormat format;
    format.channels = channels;
    format.bitsPerSample = bits;
    format.samplesPerSecond = rate;
    format.extensible = mask != 0;
    format.channelMask = mask;
    return format;
}

// MakeTones gives one tone per channel, in file channel order. A failed write is recorded through
// EXPECT_TRUE, but the path is still returned, so the case goes on and fails later.
std::string WriteTones(const TempFolder& folder, const std::string& name, const WavFormat& format,
                       const std::vector<double>& tones, std::uint32_t frames)
{
    const Bytes pcm = MakeTones(tones, format.samplesPerSecond, frames, format.bitsPerSample);
    const std::string path = folder.Path(name);
    EXPECT_TRUE(
        WavWriter::WriteFile(path.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    return path;
}

TEST(WavToOggConverter, PresetQualities)
{
    const struct
    {
        std::uint32_t preset;
        float quality;
    } cases[] = {{0, -0.1f}, {1, 0.1f}, {2, 0.4f}, {3, 0.7f},
                 {4, 1.0f},  {5, 0.4f}, {7, 0.4f}, {0xFFFFFFFF, 0.4f}};
    for (const auto& c : cases)
        EXPECT_EQ(GetWavToOggQuality(c.preset), c.quality) << "preset " << c.preset;
}

TEST(WavToOggConverter, OutputDecodesWithCommentAndTonesInPlace)
{
    TempFolder folder;
    const std::string wav = WriteTones(folder, "tones.wav", Format(2, 16), {440.0, 1000.0}, 44100);
    // Every preset gives a stream that decodes to the same frames.
    for (std::uint32_t preset : {0u, 2u, 4u})
    {
        const std::string ogg = folder.Path("tones" + std::to_string(preset) + ".ogg");
        ASSERT_TRUE(ConvertWavToOgg(wav.c_str(), ogg.c_str(), preset));
        const auto decoded = DecodeOgg(ogg);
        ASSERT_TRUE(decoded.opened) << "preset " << preset;
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.totalFrames, 44100);
        // The stream must carry exactly this one comment, with no other entries.
        EXPECT_EQ(decoded.comments, std::vector<std::string>{"R.T.Q=SuperBeck"});
        // The 88200 samples are 44100 frames times 2 channels, interleaved.
        ASSERT_EQ(decoded.samples.size(), 88200u);
        // The channels must not be swapped: channel 0 holds the 440 Hz tone and channel 1 holds
        // the 1000 Hz tone.
        EXPECT_EQ(DominantFrequency(decoded.samples.data(), 44100, 2, 0, 44100, {440.0, 1000.0}), 440.0);
        EXPECT_EQ(DominantFrequency(decoded.samples.data(), 44100, 2, 1, 44100, {440.0, 1000.0}), 1000.0);
    }
}

struct MappingCase
{
    const char* name;
    WavFormat format;
    std::vector<double> tones; // per file channel; Vorbis keeps only low tones in its LFE channel
    // Entry k is the file channel whose tone Vorbis channel k must carry.
    std::vector<int> vorbisTakesFileChannel;
};

class WavToOggChannelMapping : public ::testing::TestWithParam<MappingCase>
{
};

// Example, mask 63 with six channels: Vorbis channel 1 takes file channel 2 (700), channel 3 takes
// file channel 4 (1100), and channel 5 takes file channel 3 (90, the low tone). Plain PCM and mask
// 51 keep the file order.
const MappingCase kMappingCases[] = {
    {"ThreeChannelsMask7", Format(3, 24, 7), {300, 500, 700}, {0, 2, 1}},
    {"FiveChannelsMask55", Format(5, 16, 55), {300, 500, 700, 1100, 1300}, {0, 2, 1, 3, 4}},
    {"SurroundMask63", Format(6, 16, 63), {300, 500, 700, 90, 1100, 1300}, {0, 2, 1, 4, 5, 3}},
    {"SurroundPlainPcm", Format(6, 16), {300, 500, 700, 1100, 1300, 90}, {0, 1, 2, 3, 4, 5}},
    {"QuadMask51", Format(4, 16, 51), {300, 500, 700, 1100}, {0, 1, 2, 3}},
    // A mask that does not fit the channel count maps nothing.
    {"StereoWithSurroundMask", Format(2, 16, 63), {300, 500}, {0, 1}},
};

TEST_P(WavToOggChannelMapping, EachFileChannelLandsInItsVorbisChannel)
{
    const MappingCase& c = GetParam();
    const std::vector<double>& tones = c.tones;
    TempFolder folder;
    const std::string wav = WriteTones(folder, "in.wav", c.format, tones, 44100);
    const std::string ogg = folder.Path("out.ogg");
    // The encoder is called with quality 0.4 directly, skipping the preset lookup.
    ASSERT_TRUE(EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.4f));

    const auto decoded = DecodeOgg(ogg);
    ASSERT_TRUE(decoded.opened);
    ASSERT_EQ(decoded.channels, c.format.channels);
    ASSERT_EQ(decoded.totalFrames, 44100);
    for (int k = 0; k < decoded.channels; ++k)
        EXPECT_EQ(DominantFrequency(decoded.samples.data(), 44100, decoded.channels, k, 44100, tones),
                  tones[c.vorbisTakesFileChannel[k]])
            << "Vorbis channel " << k;
}

// Each case is named from its name field, for example SurroundMask63, so a failure names the mask.
INSTANTIATE_TEST_SUITE_P(Masks, WavToOggChannelMapping, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConversionCase
{
    std::uint16_t bits;
    Bytes samples; // mono, little-endian
    std::vector<float> expected;
};

TEST(WavToOggConverter, PcmDepthsConvertToFloat)
{
    // 8-bit samples are unsigned around 128: 0x40 is -64/128 = -0.5, and 0xFF is 127/128 =
    // 0.9921875. Wider samples are signed and divided by 2^(bits-1): for 16 bits, 0x8000 is
    // -32768/32768 = -1, and 0xC000 is -0.5.
    const ConversionCase cases[] = {
        {8, {0x00, 0x80, 0xFF, 0x40}, {-1.0f, 0.0f, 0.9921875f, -0.5f}},
        {16, {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0xC0}, {-1.0f, 0.0f, 32767.0f / 32768.0f, -0.5f}},
        {24,
         {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0},
         {-1.0f, 0.0f, static_cast<float>(8388607.0 / 8388608.0), -0.5f}},
        {32,
         {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xC0},
         {-1.0f, 0.0f, static_cast<float>(2147483647.0 / 2147483648.0), -0.5f}},
    };
    TempFolder folder;
    for (const ConversionCase& c : cases)
    {
        const std::string path = folder.Path("depth" + std::to_string(c.bits) + ".wav");
        WavWriter writer;
        writer.AddFormatChunk(Format(1, c.bits, 0, 8000));
        writer.AddDataChunk(c.samples.data(), static_cast<std::uint32_t>(c.samples.size()));
        // The four frames must come only from the data chunk's size, not from what follows it in
        // the file.
        writer.AddChunk("LIST", "trailing chunk", 14); // must not be read as samples
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));

        SoundData input;
        ASSERT_EQ(input.OpenForConversion(path.c_str()), kSoundOk) << c.bits << " bits";
        // The buffer is prefilled with 42, so a write past the fourth frame shows up.
        std::vector<float> channel(16, 42.0f);
        float* buffers[] = {channel.data()};
        // Asking for more frames than the data holds gives the data's frames only.
        ASSERT_EQ(ConvertPcmToFloat(input.GetWaveInfo(), buffers, 16, 0), 4u) << c.bits << " bits";
        EXPECT_EQ(std::vector<float>(channel.begin(), channel.begin() + 4), c.expected) << c.bits << " bits";
        EXPECT_EQ(channel[4], 42.0f);
        // With 4 as the last argument, at the end of the four frames, nothing is converted.
        EXPECT_EQ(ConvertPcmToFloat(input.GetWaveInfo(), buffers, 16, 4), 0u);
    }
}

TEST(WavToOggConverter, EveryDepthEncodesItsTone)
{
    TempFolder folder;
    // At 22050 Hz, 11025 frames is half a second of audio.
    for (std::uint16_t bits : {8, 16, 24, 32})
    {
        const std::string name = "mono" + std::to_string(bits);
        const std::string wav = WriteTones(folder, name + ".wav", Format(1, bits, 0, 22050), {620.0}, 11025);
        const std::string ogg = folder.Path(name + ".ogg");
        ASSERT_TRUE(EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.4f)) << bits << " bits";
        const auto decoded = DecodeOgg(ogg);
        ASSERT_TRUE(decoded.opened);
        EXPECT_EQ(decoded.rate, 22050);
        EXPECT_EQ(decoded.totalFrames, 11025) << bits << " bits";
        // The candidates are an octave below and above 620 Hz, so a depth read at the wrong scale
        // or speed would pick another tone.
        EXPECT_EQ(DominantFrequency(decoded.samples.data(), 11025, 1, 0, 22050, {310.0, 620.0, 1240.0}),
                  620.0)
            << bits << " bits";
    }
}

TEST(WavToOggConverter, RefusesWhatItCannotEncode)
{
    TempFolder folder;
    const std::string wav = WriteTones(folder, "in.wav", Format(1, 16), {440.0}, 4410);
    const std::string ogg = folder.Path("in.ogg");
    ASSERT_TRUE(EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.1f));

    // Ogg input, even a good one, is not read as PCM.
    const std::string again = folder.Path("again.ogg");
    // The input is the Ogg file just written, which is valid but is not PCM.
    EXPECT_FALSE(ConvertWavToOgg(ogg.c_str(), again.c_str(), 2));
    // A refused conversion must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(again));

    EXPECT_FALSE(ConvertWavToOgg(folder.Path("missing.wav").c_str(), again.c_str(), 2));
    EXPECT_FALSE(ConvertWavToOgg(wav.c_str(), folder.Path("no/such/folder/out.ogg").c_str(), 2));
    // /dev/full is not a folder, so the output cannot be created.
    EXPECT_FALSE(ConvertWavToOgg(wav.c_str(), "/dev/full/out.ogg", 2));

    // Float samples are not integer PCM.
    const std::string floats = folder.Path("float.wav");
    // The same 16 bytes serve as both the format chunk and the data.
    const std::uint8_t block[16] = {3, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 32, 0};
    WavWriter writer;
    writer.AddChunk("fmt ", block, 16);
    writer.AddDataChunk(block, 16);
    ASSERT_TRUE(writer.WriteToFile(floats.c_str()));
    EXPECT_FALSE(ConvertWavToOgg(floats.c_str(), again.c_str(), 2));

    // More channels than a Vorbis stream holds.
    const std::string wide = WriteTones(folder, "wide.wav", Format(256, 8), std::vector<double>(256, 440.0), 100);
    EXPECT_FALSE(ConvertWavToOgg(wide.c_str(), again.c_str(), 2));
    // None of the refused cases may leave an output file.
    EXPECT_FALSE(std::filesystem::exists(again));
}

TEST(WavToOggConverter, FullDiskIsAFailure)
{
    TempFolder folder;
    const std::string wav = WriteTones(folder, "in.wav", Format(2, 16), {440.0, 660.0}, 44100);
    // Writes to /dev/full fail for lack of space. The conversion must report that as a failure,
    // and the case is skipped on systems that lack this device.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(ConvertWavToOgg(wav.c_str(), "/dev/full", 2));
}

} // namespace
