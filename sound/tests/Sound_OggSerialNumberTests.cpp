// Serial numbers count per process, so this runs in a program of its own.

#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

namespace
{

TEST(WavToOggSerialNumbers, CountFrom3333PerConversion)
{
    SoundTest::TempFolder folder;
    const std::string wav = folder.Path("in.wav");
    const auto pcm = SoundTest::MakeTones({440.0}, 8000, 800, 16);
    WavFormat format;
    format.samplesPerSecond = 8000;
    ASSERT_TRUE(
        WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));

    // A conversion that fails before encoding takes no number.
    EXPECT_FALSE(ConvertWavToOgg(folder.Path("missing.wav").c_str(), folder.Path("x.ogg").c_str(), 1));

    const std::string first = folder.Path("first.ogg");
    const std::string second = folder.Path("second.ogg");
    ASSERT_TRUE(ConvertWavToOgg(wav.c_str(), first.c_str(), 1));
    ASSERT_TRUE(ConvertWavToOgg(wav.c_str(), second.c_str(), 3));
    EXPECT_EQ(SoundTest::DecodeOgg(first).serialNumber, 3333);
    EXPECT_EQ(SoundTest::DecodeOgg(second).serialNumber, 3334);
}

} // namespace
