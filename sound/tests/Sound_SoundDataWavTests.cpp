/*
 * Checks how SoundData reads WAV files by building each file's bytes in memory, mostly with
 * WavWriter, writing them to a temporary folder and opening them. One table covers chunk layouts
 * and compares Open's result code, data size and data offset. Another maps channels, bit depth and
 * channel mask to the chosen OpenAL format, and to the refusal message for layouts that cannot
 * play. Further tests cover the file kind taken from the name, the one-line refusals on stderr,
 * calls on closed objects, the static Vorbis set-up, whole loads, and streamed reads, rewinds and
 * seeks that must stay on frame boundaries.
 */
#include "sound/Sound_SoundData.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>

namespace
{

using SoundTest::MakePattern;
using SoundTest::TempFolder;
using SoundTest::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Fills only channels, bits and rate, and every other field keeps WavFormat's default, so the
// format stays the plain kind unless Extensible changes it.
WavFormat Pcm(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 22050)
{
    WavFormat format;
    format.channels = channels;
    format.bitsPerSample = bits;
    format.samplesPerSecond = rate;
    return format;
}

// Starts from a 22050-per-second Pcm format and marks it extensible, so the writer emits the
// longer block whose channel mask the format choice compares as a whole number.
WavFormat Extensible(std::uint16_t channels, std::uint16_t bits, std::uint32_t mask)
{
    WavFormat format = Pcm(channels, bits);
    format.extensible = true;
    format.channelMask = mask;
    return format;
}

// A 16-byte PCM block with every field given, for blocks a writer would not make.
Bytes FormatBlock(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t average,
                  std::uint16_t blockAlign, std::uint16_t bits)
{
    Bytes block;
    // Appends value lowest byte first and keeps only its low `bytes` bytes; for example put(44100,
    // 4) pushes 0x44, 0xAC, 0x00, 0x00, the little-endian order RIFF fields use.
    auto put = [&block](std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Field order and widths follow the 16-byte PCM block: tag, channels, rate, average bytes per
    // second, block align and bits per sample, taking 2+2+4+4+2+2 bytes.
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    put(average, 4);
    put(blockAlign, 2);
    put(bits, 2);
    return block;
}

// With the 16-byte format chunk a Pcm format gives, the data starts at 12 + (8 + 16) + 8 = 44, the
// offset most parser rows expect.
Bytes SimpleWav(const WavFormat& format, const Bytes& data)
{
    WavWriter writer;
    writer.AddFormatChunk(format);
    writer.AddDataChunk(data.data(), static_cast<std::uint32_t>(data.size()));
    return writer.GetBytes();
}

// One parser row: build makes the file's bytes and code is the result Open must give. dataSize and
// dataOffset are checked only when code is kSoundOk, so failing rows carry zeros.
struct ParserCase
{
    const char* name;
    std::function<Bytes()> build;
    int code;
    std::uint32_t dataSize;
    std::int64_t dataOffset;
};

class WavParserTest : public ::testing::TestWithParam<ParserCase>
{
};

// 100 bytes fill whole frames for both mono and stereo 16-bit (2 and 4 bytes), so rows using it
// lose nothing to frame rounding.
const Bytes kData = MakePattern(100);
// A valid PCM block padded with zeros to 50 bytes, more than the 44 the parser takes for a format
// chunk, so that chunk is passed over.
const Bytes kLongFormat = []
{
    Bytes block = FormatBlock(1, 1, 22050, 44100, 2, 16);
    block.resize(50, 0);
    return block;
}();

const ParserCase kParserCases[] = {
    {"PlainPcm", [] { return SimpleWav(Pcm(1, 16), kData); }, kSoundOk, 100, 44},
    {"HeaderAndFormatNamesInAnyCase",
     []
     {
         // RIFF, WAVE and fmt tags are matched without regard to case: the writer lays out the
         // usual header, then the memcpy calls rewrite bytes 0-3 and 8-11 in mixed case.
         WavWriter writer;
         const Bytes block = FormatBlock(1, 1, 22050, 44100, 2, 16);
         writer.AddChunk("FmT ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         Bytes bytes = writer.GetBytes();
         std::memcpy(bytes.data(), "riff", 4);
         std::memcpy(bytes.data() + 8, "wAvE", 4);
         return bytes;
     },
     kSoundOk, 100, 44},
    {"DataNameMustBeExact",
     []
     {
         // The data tag alone must match exactly, so a DATA chunk counts as unknown and the file
         // is refused for having no data.
         WavWriter writer;
         writer.AddFormatChunk(Pcm(1, 16));
         writer.AddChunk("DATA", kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"FormatAbove44BytesIsSkipped",
     []
     {
         WavWriter writer;
         writer.AddChunk("fmt ", kLongFormat.data(), 50);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"FormatAbove44BytesThenUsableOne",
     []
     {
         // The skipped chunk still takes 8 + 50 = 58 bytes, so the data starts at 12 + 58 + 24 + 8
         // = 102, and the later usable fmt chunk is the one read.
         WavWriter writer;
         writer.AddChunk("fmt ", kLongFormat.data(), 50);
         writer.AddFormatChunk(Pcm(1, 16));
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundOk, 100, 12 + 58 + 24 + 8},
    {"OddChunkBeforeDataIsPadded",
     []
     {
         // A 5-byte chunk is followed by one pad byte, so it takes 8 + 5 + 1 = 14 bytes and the
         // data starts at 12 + 24 + 14 + 8 = 58; skipping only 13 would misread the data header.
         WavWriter writer;
         writer.AddFormatChunk(Pcm(1, 16));
         writer.AddChunk("LIST", "abcde", 5);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundOk, 100, 12 + 24 + 14 + 8},
    {"ChunksAfterData",
     []
     {
         WavWriter writer;
         writer.AddFormatChunk(Pcm(1, 16));
         writer.AddDataChunk(kData.data(), 100);
         writer.AddChunk("LIST", kData.data(), 21);
         return writer.GetBytes();
     },
     kSoundOk, 100, 44},
    {"DataBeforeFormat",
     []
     {
         // Data may come before the format chunk. It starts at 12 + 8 = 20, and the parser keeps
         // reading to find the format.
         WavWriter writer;
         writer.AddDataChunk(kData.data(), 100);
         writer.AddFormatChunk(Pcm(1, 16));
         return writer.GetBytes();
     },
     kSoundOk, 100, 20},
    {"NoData",
     []
     {
         WavWriter writer;
         writer.AddFormatChunk(Pcm(1, 16));
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"NoFormat",
     []
     {
         WavWriter writer;
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"NotRiff",
     []
     {
         // Bytes 0-3 must spell RIFF in some case, so the big-endian RIFX form is refused.
         Bytes bytes = SimpleWav(Pcm(1, 16), kData);
         std::memcpy(bytes.data(), "RIFX", 4);
         return bytes;
     },
     kSoundBadFile, 0, 0},
    {"NotWave",
     []
     {
         Bytes bytes = SimpleWav(Pcm(1, 16), kData);
         std::memcpy(bytes.data() + 8, "AVI ", 4);
         return bytes;
     },
     kSoundBadFile, 0, 0},
    {"ShorterThanHeader", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}; }, kSoundBadFile, 0, 0},
    {"EmptyFile", [] { return Bytes{}; }, kSoundBadFile, 0, 0},
    {"FormatTooShortForItsTag",
     []
     {
         // 14 bytes stop before the bits-per-sample field, too short for a tag 1 block.
         WavWriter writer;
         const Bytes block = FormatBlock(1, 1, 22050, 44100, 2, 16);
         writer.AddChunk("fmt ", block.data(), 14);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"ExtensibleFormatTooShort",
     []
     {
         // Tag 0xFFFE selects the extensible layout, which needs more than the 16 bytes given
         // here.
         WavWriter writer;
         const Bytes block = FormatBlock(0xFFFE, 2, 22050, 88200, 4, 16);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"FormatRunsPastEndOfFile",
     []
     {
         // 30 bytes keep the RIFF header, the fmt chunk header and only 10 of its 16 bytes, so the
         // chunk runs past the end of the file.
         Bytes bytes = SimpleWav(Pcm(1, 16), kData);
         bytes.resize(12 + 8 + 10);
         return bytes;
     },
     kSoundBadFile, 0, 0},
    {"FloatFormatTag",
     []
     {
         WavWriter writer;
         const Bytes block = FormatBlock(3, 1, 22050, 88200, 4, 32);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"ExtensibleFloatSubFormat",
     []
     {
         // The extensible block's sub-format starts 24 bytes into the chunk body, at file byte 12
         // + 8 + 24 = 44, and only its first byte is overwritten.
         Bytes bytes = SimpleWav(Extensible(2, 16, 3), kData);
         bytes[12 + 8 + 24] = 0x03; // IEEE float sub-format
         return bytes;
     },
     kSoundBadFile, 0, 0},
    {"ZeroChannels",
     []
     {
         WavWriter writer;
         // Zero channels in this row, and zero rate and zero block align in the next two, are each
         // refused whatever the other fields hold.
         const Bytes block = FormatBlock(1, 0, 22050, 44100, 2, 16);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"ZeroRate",
     []
     {
         WavWriter writer;
         const Bytes block = FormatBlock(1, 1, 0, 0, 2, 16);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"ZeroBlockAlign",
     []
     {
         WavWriter writer;
         const Bytes block = FormatBlock(1, 1, 22050, 44100, 0, 16);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"BlockAlignNotAFrame",
     []
     {
         WavWriter writer;
         // Two 16-bit channels make a 4-byte frame, so a declared block align of 2 disagrees and
         // the file is refused.
         const Bytes block = FormatBlock(1, 2, 22050, 44100, 2, 16);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"TwelveBitSamples",
     []
     {
         WavWriter writer;
         const Bytes block = FormatBlock(1, 1, 22050, 44100, 2, 12);
         writer.AddChunk("fmt ", block.data(), 16);
         writer.AddDataChunk(kData.data(), 100);
         return writer.GetBytes();
     },
     kSoundBadFile, 0, 0},
    {"DataLongerThanFileIsCut",
     []
     {
         // Bytes 40-43, after 12 + 24 + 4, hold the data size. The declared size is cut to the
         // bytes the file holds.
         Bytes bytes = SimpleWav(Pcm(1, 16), kData);
         bytes[40] = 0xE8; // declares 1000 bytes, holds 100
         bytes[41] = 0x03;
         return bytes;
     },
     kSoundOk, 100, 44},
    {"DataSizeOfFourGigabytes",
     []
     {
         Bytes bytes = SimpleWav(Pcm(1, 16), kData);
         std::memset(bytes.data() + 40, 0xFF, 4);
         return bytes;
     },
     kSoundOk, 100, 44},
    {"DataEndingInsideFrame",
     []
     {
         // 103 bytes of 4-byte stereo 16-bit frames hold 25 whole frames, so the size is cut to
         // 100 and the last 3 bytes are dropped.
         const Bytes data = MakePattern(103);
         return SimpleWav(Pcm(2, 16), data);
     },
     kSoundOk, 100, 44},
};

TEST_P(WavParserTest, OpensAsTheChunksSay)
{
    const ParserCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("case.wav");
    ASSERT_TRUE(WriteBytes(path, c.build()));

    SoundData sound;
    EXPECT_EQ(sound.Open(path.c_str()), c.code);
    if (c.code == kSoundOk)
    {
        EXPECT_TRUE(sound.IsOpen());
        EXPECT_EQ(sound.GetDataSize(), c.dataSize);
        EXPECT_EQ(sound.GetWaveInfo().dataOffset, c.dataOffset);
        EXPECT_EQ(sound.GetFileName(), Core::String(path.c_str()));
        EXPECT_NE(sound.GetFormat(), 0);
    }
    else
    {
        // Failures leave the object closed and empty.
        EXPECT_FALSE(sound.IsOpen());
        EXPECT_EQ(sound.GetData(), nullptr);
        EXPECT_EQ(sound.GetDataSize(), 0u);
        EXPECT_TRUE(sound.GetFileName().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavParserTest, ::testing::ValuesIn(kParserCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase
{
    const char* name;
    WavFormat format;
    const char* expected; // null: not playable
};

class WavFormatChoiceTest : public ::testing::TestWithParam<FormatCase>
{
};

// In these rows the playable layouts are 8- and 16-bit mono and stereo, 16-bit quad, and, in
// extensible form, the listed masks at 16 bits for rear, quad and 5.1 to 7.1. A known mask with
// another bit depth or channel count is refused.
const FormatCase kFormatCases[] = {
    {"PcmMono8", Pcm(1, 8), "AL_FORMAT_MONO8"},
    {"PcmMono16", Pcm(1, 16), "AL_FORMAT_MONO16"},
    {"PcmMono24", Pcm(1, 24), nullptr},
    {"PcmStereo8", Pcm(2, 8), "AL_FORMAT_STEREO8"},
    {"PcmStereo16", Pcm(2, 16), "AL_FORMAT_STEREO16"},
    {"PcmStereo32", Pcm(2, 32), nullptr},
    {"PcmThreeChannels", Pcm(3, 16), nullptr},
    {"PcmQuad16", Pcm(4, 16), "AL_FORMAT_QUAD16"},
    {"PcmQuad8", Pcm(4, 8), nullptr},
    {"PcmSixChannels", Pcm(6, 16), nullptr},
    {"ExtMono8Mask4", Extensible(1, 8, 4), "AL_FORMAT_MONO8"},
    {"ExtMono16Mask4", Extensible(1, 16, 4), "AL_FORMAT_MONO16"},
    {"ExtMono24Mask4", Extensible(1, 24, 4), nullptr},
    {"ExtMonoMask1", Extensible(1, 16, 1), nullptr},
    {"ExtStereo8Mask3", Extensible(2, 8, 3), "AL_FORMAT_STEREO8"},
    {"ExtStereo16Mask3", Extensible(2, 16, 3), "AL_FORMAT_STEREO16"},
    {"ExtStereo16Mask48", Extensible(2, 16, 48), "AL_FORMAT_REAR16"},
    {"ExtStereo8Mask48", Extensible(2, 8, 48), nullptr},
    {"ExtStereoMask7", Extensible(2, 16, 7), nullptr},
    {"ExtQuadMask51", Extensible(4, 16, 51), "AL_FORMAT_QUAD16"},
    {"ExtSurround51Mask63", Extensible(6, 16, 63), "AL_FORMAT_51CHN16"},
    {"ExtSurround51At8Bits", Extensible(6, 8, 63), nullptr},
    {"ExtSurround61Mask319", Extensible(7, 16, 319), "AL_FORMAT_61CHN16"},
    {"ExtSurround71Mask1599", Extensible(8, 16, 1599), "AL_FORMAT_71CHN16"},
    {"ExtSurround71WrongMask", Extensible(8, 16, 63), nullptr},
};

// The refusal line's words for the unplayable layouts above.
const std::pair<const char*, const char*> kLayoutWords[] = {
    {"PcmMono24", "its layout (1 channel of 24 bits) is not one the engine plays"},
    {"PcmThreeChannels", "its layout (3 channels of 16 bits) is not one"},
    {"PcmQuad8", "its layout (4 channels of 8 bits) is not one"},
    {"ExtStereoMask7", "its layout (2 channels of 16 bits, channel mask 7) is not one"},
    {"ExtSurround71WrongMask", "its layout (8 channels of 16 bits, channel mask 63) is not one"},
};

TEST_P(WavFormatChoiceTest, ChoosesFromTable)
{
    const FormatCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("format.wav");
    // Bytes per frame are channels times whole bytes per sample. For example, 6 channels of 16
    // bits give 12, so the file holds 120 bytes, ten whole frames.
    const std::uint32_t frameBytes = c.format.channels * (c.format.bitsPerSample / 8u);
    ASSERT_TRUE(WriteBytes(path, SimpleWav(c.format, MakePattern(frameBytes * 10))));

    SoundData sound;
    testing::internal::CaptureStderr();
    const int code = sound.Open(path.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    // Rows listed in kLayoutWords must also name their layout in the refusal line.
    for (const auto& [name, words] : kLayoutWords)
        if (std::string(name) == c.name)
        {
            EXPECT_NE(said.find(words), std::string::npos) << said;
        }
    if (c.expected)
    {
        ASSERT_EQ(code, kSoundOk);
        EXPECT_EQ(sound.GetFormat(), alGetEnumValue(c.expected));
        EXPECT_EQ(sound.GetDataSize(), frameBytes * 10);
    }
    else
    {
        EXPECT_EQ(code, kSoundBadFile);
        EXPECT_NE(said.find(" is not one the engine plays"), std::string::npos) << said;
        EXPECT_FALSE(sound.IsOpen());
        // The converter still takes every integer PCM layout.
        SoundData input;
        EXPECT_EQ(input.OpenForConversion(path.c_str()), kSoundOk);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WavFormatChoiceTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the last three characters count, in any case: "wav" alone is a WAV name, while "a.wave" and
// a trailing space are not. Names shorter than three give kSoundCannotOpen and other endings
// kSoundBadFile.
TEST(SoundDataNames, FileKindFromLastThreeLetters)
{
    const struct
    {
        const char* name;
        int kind;
    } cases[] = {
        {"", kSoundCannotOpen},         {"ab", kSoundCannotOpen},           {"wav", SoundData::kWavFile},
        {"a.wav", SoundData::kWavFile}, {"Music.WAV", SoundData::kWavFile}, {"a.ogg", SoundData::kOggFile},
        {"a.OGG", SoundData::kOggFile}, {"a.oGg", SoundData::kOggFile},     {"a.mp3", kSoundBadFile},
        {"a.wave", kSoundBadFile},      {"a.wav ", kSoundBadFile},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundData::DetectFileKind(c.name), c.kind) << '"' << c.name << '"';
}

// The name is judged before the file is touched, so the .mp3 path is refused as bad though it does
// not exist, while a missing .wav cannot be opened by Open or LoadWhole.
TEST(SoundDataNames, OpenReportsNameAndFileErrors)
{
    TempFolder folder;
    SoundData sound;
    EXPECT_EQ(sound.Open("ab"), kSoundCannotOpen);
    EXPECT_EQ(sound.Open(folder.Path("music.mp3").c_str()), kSoundBadFile);
    EXPECT_EQ(sound.Open(folder.Path("missing.wav").c_str()), kSoundCannotOpen);
    EXPECT_EQ(sound.LoadWhole(folder.Path("missing.WAV").c_str()), kSoundCannotOpen);
    EXPECT_FALSE(sound.IsOpen());
}

TEST(SoundDataNames, EachRefusedFileIsOneLineWithNameAndReason)
{
    TempFolder folder;
    // A file with a .wav name but content the parser refuses, to reach the "not a WAV file"
    // reason.
    const std::string garbage = folder.Path("noise.wav");
    std::FILE* file = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("RIFF\x04\0\0\0WAVEjunk", file);
    std::fclose(file);
    const std::pair<std::string, const char*> cases[] = {
        {folder.Path("missing.wav"), "cannot be opened"},
        {garbage, "not a WAV file"},
        {folder.Path("music.mp3"), "neither a .wav nor an .ogg name"},
    };
    // Each refusal must quote the path in double quotes, give its reason and be exactly one
    // newline-ended line.
    for (const auto& [name, why] : cases)
    {
        SoundData sound;
        testing::internal::CaptureStderr();
        EXPECT_NE(sound.Open(name.c_str()), kSoundOk) << name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find('"' + name + '"'), std::string::npos) << said;
        EXPECT_NE(said.find(why), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(SoundDataNames, EnginePathsWithBackslashesOpen)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder.Path("hit.wav"), SimpleWav(Pcm(1, 16), kData)));
    std::string enginePath = folder.Path("hit.wav");
    // Every '/' becomes '\', the separator engine paths use, and GetFileName must return the name
    // as it was given.
    for (char& c : enginePath)
        if (c == '/')
            c = '\\';
    SoundData sound;
    ASSERT_EQ(sound.Open(enginePath.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetFileName(), Core::String(enginePath.c_str()));
}

// A never-opened object, one closed after a good open, and one whose open failed must all answer
// kSoundNotOpen, while Close on each still succeeds.
TEST(SoundDataErrors, ClosedObjectAnswersNotOpen)
{
    TempFolder folder;
    const std::string path = folder.Path("a.wav");
    ASSERT_TRUE(WriteBytes(path, SimpleWav(Pcm(1, 16), kData)));

    SoundData fresh;
    SoundData closed;
    ASSERT_EQ(closed.Open(path.c_str()), kSoundOk);
    EXPECT_EQ(closed.Close(), kSoundOk);
    SoundData failed;
    ASSERT_EQ(failed.Open(folder.Path("none.wav").c_str()), kSoundCannotOpen);

    for (SoundData* sound : {&fresh, &closed, &failed})
    {
        std::int32_t bytes = -5;
        EXPECT_EQ(sound->ReadChunk(bytes), kSoundNotOpen);
        EXPECT_EQ(sound->Rewind(), kSoundNotOpen);
        EXPECT_EQ(sound->Seek(0), kSoundNotOpen);
        EXPECT_EQ(sound->ChooseFormat(), kSoundNotOpen);
        EXPECT_EQ(sound->Close(), kSoundOk);
    }
}

TEST(SoundDataErrors, OggBeforeDecoderIsReady)
{
    TempFolder folder;
    const std::string path = folder.Path("music.ogg");
    ASSERT_TRUE(WriteBytes(path, MakePattern(64)));
    // The Vorbis function set-up is static and shared by every SoundData, so it is cleared before
    // the checks and again at the end.
    SoundData::ClearVorbisFunctions();
    SoundData sound;
    EXPECT_EQ(sound.Open(path.c_str()), kSoundDecoderNotReady);
    EXPECT_EQ(sound.LoadWhole(path.c_str()), kSoundDecoderNotReady);

    SoundData::SetUpVorbisFunctions();
    SoundData::SetUpVorbisFunctions(); // a second set-up changes nothing
    EXPECT_TRUE(SoundData::AreVorbisFunctionsReady());
    // Once the functions are ready, 64 pattern bytes with an .ogg name pass the readiness check
    // and are then refused.
    EXPECT_EQ(sound.Open(path.c_str()), kSoundBadFile); // not an Ogg stream
    SoundData::ClearVorbisFunctions();
    EXPECT_FALSE(SoundData::AreVorbisFunctionsReady());
}

// LoadWhole reads the data past an odd-length chunk and ignores the chunk after it. Duration is
// 4000 bytes / (8000 frames/s * 2 bytes) = 0.25 s.
TEST(SoundDataWav, WholeLoadReadsAllDataAndCloses)
{
    TempFolder folder;
    const std::string path = folder.Path("whole.wav");
    const Bytes data = MakePattern(4000); // 1000 frames of 8-bit stereo
    WavWriter writer;
    writer.AddFormatChunk(Pcm(2, 8, 8000));
    writer.AddChunk("LIST", "odd", 3);
    writer.AddDataChunk(data.data(), 4000);
    writer.AddChunk("junk", data.data(), 64);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));

    SoundData sound;
    ASSERT_EQ(sound.LoadWhole(path.c_str()), kSoundOk);
    ASSERT_EQ(sound.GetDataSize(), 4000u);
    EXPECT_EQ(Bytes(sound.GetData(), sound.GetData() + 4000), data);
    EXPECT_DOUBLE_EQ(sound.GetDuration(), 0.25);
    EXPECT_EQ(sound.GetFormat(), alGetEnumValue("AL_FORMAT_STEREO8"));
    EXPECT_FALSE(sound.IsOpen());
    std::int32_t bytes = 0;
    EXPECT_EQ(sound.ReadChunk(bytes), kSoundNotOpen);

    sound.FreeData();
    EXPECT_EQ(sound.GetData(), nullptr);
}

TEST(SoundDataWav, HeaderAverageRateIsNotTrusted)
{
    TempFolder folder;
    const std::string path = folder.Path("rate.wav");
    WavWriter writer;
    // The header's average of 0 is replaced by rate times block align, 11025 * 4 = 44100, so 44100
    // data bytes last 1.0 s.
    const Bytes block = FormatBlock(1, 2, 11025, 0, 4, 16);
    writer.AddChunk("fmt ", block.data(), 16);
    const Bytes data = MakePattern(44100);
    writer.AddDataChunk(data.data(), 44100);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetWaveInfo().averageBytesPerSecond, 44100u);
    EXPECT_DOUBLE_EQ(sound.GetDuration(), 1.0);
    // Half of 44100 is 22050, rounded down to a multiple of the 4-byte frame, which gives 22048.
    EXPECT_EQ(sound.ComputeChunkSize(0.5), 22048u); // half a second, whole frames
}

TEST(SoundDataWav, StreamStopsExactlyAtEndOfData)
{
    TempFolder folder;
    const std::string path = folder.Path("stream.wav");
    const Bytes data = MakePattern(10000); // 2500 frames of 16-bit stereo
    WavWriter writer;
    writer.AddFormatChunk(Pcm(2, 16, 44100));
    writer.AddDataChunk(data.data(), 10000);
    writer.AddChunk("LIST", MakePattern(300).data(), 300);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));

    SoundData sound;
    ASSERT_EQ(sound.Open(path.c_str()), kSoundOk);
    // 44100 * 4 / 2 = 88200, already a whole number of frames.
    EXPECT_EQ(sound.ComputeChunkSize(0.5), 88200u);
    // 1764 bytes are 441 frames, so 10000 bytes come as five full reads and a sixth of 10000 - 5 *
    // 1764 = 1180, then 0.
    const std::uint32_t chunk = 1764;
    ASSERT_TRUE(sound.AllocateChunkBuffer(chunk));

    Bytes streamed;
    std::int32_t bytes = 0;
    for (int guard = 0; guard < 100; ++guard)
    {
        ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
        if (bytes == 0)
            break;
        EXPECT_LE(bytes, static_cast<std::int32_t>(chunk));
        streamed.insert(streamed.end(), sound.GetData(), sound.GetData() + bytes);
    }
    EXPECT_EQ(streamed, data);
    ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
    EXPECT_EQ(bytes, 0);

    ASSERT_EQ(sound.Rewind(), kSoundOk);
    ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
    ASSERT_EQ(bytes, static_cast<std::int32_t>(chunk));
    EXPECT_EQ(Bytes(sound.GetData(), sound.GetData() + bytes), Bytes(data.begin(), data.begin() + chunk));

    // Seek takes a byte offset into the data; 9996 is the start of the last frame, leaving 4
    // bytes.
    ASSERT_EQ(sound.Seek(9996), kSoundOk);
    ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
    ASSERT_EQ(bytes, 4);
    EXPECT_EQ(Bytes(sound.GetData(), sound.GetData() + 4), Bytes(data.end() - 4, data.end()));

    // Offsets below 0, off a 4-byte frame boundary or past 10000 are refused. 10000 itself is the
    // end, where reads give 0.
    EXPECT_EQ(sound.Seek(-1), kSoundBadFile);
    EXPECT_EQ(sound.Seek(2), kSoundBadFile); // inside a frame
    EXPECT_EQ(sound.Seek(10001), kSoundBadFile);
    EXPECT_EQ(sound.Seek(10000), kSoundOk);
    ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
    EXPECT_EQ(bytes, 0);
}

// Opening again on a used object drops the old chunk buffer and format, and a failed open then
// clears the name, format and wave info too.
TEST(SoundDataWav, ReopeningReplacesEverything)
{
    TempFolder folder;
    const std::string first = folder.Path("first.wav");
    const std::string second = folder.Path("second.wav");
    ASSERT_TRUE(WriteBytes(first, SimpleWav(Pcm(2, 16), MakePattern(400))));
    ASSERT_TRUE(WriteBytes(second, SimpleWav(Extensible(1, 8, 4), MakePattern(30))));

    SoundData sound;
    ASSERT_EQ(sound.Open(first.c_str()), kSoundOk);
    // At 22050 * 4 bytes per second, 0.001 s is 88.2 bytes, cut to 88, a buffer the second open
    // must drop.
    ASSERT_TRUE(sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.001)));
    ASSERT_EQ(sound.Open(second.c_str()), kSoundOk);
    EXPECT_EQ(sound.GetChunkSize(), 0u);
    EXPECT_EQ(sound.GetData(), nullptr);
    const WaveInfo& wave = sound.GetWaveInfo();
    EXPECT_EQ(wave.formatKind, 2);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.channelMask, 4u);
    EXPECT_EQ(wave.dataSize, 30u);
    EXPECT_EQ(sound.GetFileName(), Core::String(second.c_str()));

    ASSERT_EQ(sound.Open(folder.Path("gone.wav").c_str()), kSoundCannotOpen);
    EXPECT_TRUE(sound.GetFileName().empty());
    EXPECT_EQ(sound.GetFormat(), 0);
    EXPECT_EQ(sound.GetWaveInfo().channels, 0);
}

} // namespace
