// The engine on OpenAL Soft's loopback device: the mix moves only as far as the frames rendered,
// and streams keep up one game frame at a time while the streaming thread sleeps.

#include "sound/tests/Sound_EngineTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using SoundEngineTest::kRate;
using SoundEngineTest::SourceInt;

constexpr std::int32_t kFrameOfGame = kRate / 60;

class LoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.InitLoopback(static_cast<std::int32_t>(kRate),
                                        SoundTesting::NullDriverEngine::kLongPeriod));
        // The thread's first pass comes at its start; it sleeps from then on, so every pass
        // after this one is the render's own.
        ASSERT_TRUE(SoundTesting::WaitUntil([&] { return engine.GetStreamingPassCount() > 0; }));
    }

    // The loudest sample of each channel over `frames` frames rendered now.
    struct Peaks
    {
        float left = 0.0f;
        float right = 0.0f;
    };
    Peaks Render(std::int32_t frames)
    {
        std::vector<float> stereo(static_cast<std::size_t>(frames) * 2, 1.0f);
        EXPECT_TRUE(engine.RenderLoopback(stereo.data(), frames));
        Peaks peaks;
        for (std::size_t i = 0; i < stereo.size(); i += 2)
        {
            peaks.left = std::max(peaks.left, std::fabs(stereo[i]));
            peaks.right = std::max(peaks.right, std::fabs(stereo[i + 1]));
        }
        return peaks;
    }

    std::string MonoWav(const std::string& name, std::uint32_t frames)
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(SoundTesting::WriteToneWav(path, 1, kRate, frames));
        return path;
    }

    SoundTesting::TempFolder folder;
    SoundEngine engine;
};

TEST_F(LoopbackTest, TheMixMovesByTheFramesRenderedAndWhatEndedIsSettledAtOnce)
{
    SoundData* tone = engine.LoadSound(MonoWav("tone.wav", kRate).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* source = engine.CreateSource(tone, true, false);
    ASSERT_TRUE(engine.PlaySource(source));
    for (int frame = 1; frame <= 10; ++frame)
    {
        const Peaks peaks = Render(kFrameOfGame);
        // The half-scale tone in the middle: as loud on both sides, each below the tone itself.
        EXPECT_EQ(peaks.left, peaks.right) << frame;
        EXPECT_GT(peaks.left, 0.25f) << frame;
        EXPECT_LT(peaks.left, 0.5f) << frame;
        EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), frame * kFrameOfGame);
    }
    ASSERT_TRUE(engine.RunStreamingPass());
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 10 * kFrameOfGame);

    // Up to its end: stopped by the render that ends it, before anyone asks.
    Render(static_cast<std::int32_t>(kRate) - 10 * kFrameOfGame);
    Render(kFrameOfGame);
    EXPECT_FALSE(engine.IsSourcePlaying(source));
    EXPECT_FALSE(engine.IsSourceStarted(source));
    const Peaks after = Render(kFrameOfGame);
    EXPECT_EQ(after.left, 0.0f);
    EXPECT_EQ(after.right, 0.0f);
}

// Two buffers of 50 ms hold six frames of the game: without a pass before each render the
// stream runs dry after them.
TEST_F(LoopbackTest, AStreamKeepsUpFrameByFrameWhileTheThreadSleeps)
{
    SoundData* stream = engine.CreateStream(MonoWav("stream.wav", 2 * kRate).c_str(), 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    SoundSource* source = engine.CreateSource(stream, true, false);
    ASSERT_TRUE(engine.PlaySource(source));
    const std::uint64_t passes = engine.GetStreamingPassCount();
    int sounding = 0;
    for (int frame = 0; frame < 150; ++frame)
    {
        const Peaks peaks = Render(kFrameOfGame);
        if (frame < 120)
        {
            EXPECT_GT(peaks.left, 0.25f) << "a gap in frame " << frame;
        }
        else if (frame > 120)
        {
            EXPECT_EQ(peaks.left, 0.0f) << frame;
        }
        sounding += peaks.left > 0.0f ? 1 : 0;
    }
    EXPECT_GE(sounding, 120);
    EXPECT_LE(sounding, 121);
    EXPECT_FALSE(engine.IsSourceStarted(source));
    EXPECT_EQ(engine.GetStreamingPassCount(), passes) << "the thread woke";
}

TEST(SoundEngineLoopback, OnlyALoopbackEngineRenders)
{
    SoundTesting::NullDriverEngine played;
    ASSERT_TRUE(played.IsReady());
    float stereo[2 * 16] = {};
    EXPECT_FALSE(played->RenderLoopback(stereo, 16));

    SoundEngine engine;
    EXPECT_FALSE(engine.RenderLoopback(stereo, 16));
    EXPECT_FALSE(engine.InitLoopback(0, 30));
    ASSERT_TRUE(engine.InitLoopback(48000, 30));
    EXPECT_FALSE(engine.InitLoopback(48000, 30)) << "running already";
    EXPECT_FALSE(engine.RenderLoopback(nullptr, 16));
    EXPECT_FALSE(engine.RenderLoopback(stereo, -1));
    EXPECT_TRUE(engine.RenderLoopback(stereo, 16));
    engine.Shutdown();
    EXPECT_FALSE(engine.RenderLoopback(stereo, 16));
    EXPECT_EQ(engine.GetDevice(), nullptr);
    ASSERT_TRUE(engine.InitLoopback(44100, 30)) << "a retry starts clean";
}

} // namespace
