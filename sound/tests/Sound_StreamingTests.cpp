#include "sound/tests/Sound_EngineTestFixture.h"
#include "sound/tests/Sound_VorbisFixtures.h"

#include "sound/Sound_VorbisSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

using SoundEngineTest::EngineTest;
using SoundEngineTest::kRate;
using SoundEngineTest::SourceInt;
using SoundEngineTest::StreamPosition;
using SoundTesting::HeldDevice;
using SoundTesting::NullDriverEngine;
using SoundTesting::WaitUntil;

// ---- the rules of one pass, driven from the test ----

TEST_F(EngineTest, EndedStaticSoundsEraseOneShotsAndOnlyStopManagedSources)
{
    SoundData* sound = engine->LoadSound(MonoWav("blip.wav", kRate * 2 / 5).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundData* long_ = engine->LoadSound(MonoWav("long.wav", kRate).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* managed = engine->CreateSource(sound, true, false);
    std::int32_t oneShot = 0;
    std::int32_t paused = 0;
    ASSERT_TRUE(engine->Play2D(long_, &paused, false, 1.0f, 1.0f));
    ASSERT_TRUE(engine->PauseSource(engine->FindSource(paused)));

    // Playing or paused: kept, still started (the device held still, so none can end first).
    {
        HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(engine->Play2D(sound, &oneShot, false, 1.0f, 1.0f));
        ASSERT_TRUE(engine->PlaySource(managed));
        ASSERT_TRUE(engine->RunStreamingPass());
        EXPECT_NE(engine->FindSource(oneShot), nullptr);
        EXPECT_NE(engine->FindSource(paused), nullptr);
        EXPECT_TRUE(engine->IsSourceStarted(managed));
    }

    ASSERT_TRUE(WaitUntil([&] { return !engine->IsSourcePlaying(managed) && !engine->IsSourcePlayingById(oneShot); }));
    EXPECT_TRUE(engine->IsSourceStarted(managed)); // OpenAL ended it; no pass has seen it yet
    ASSERT_TRUE(engine->RunStreamingPass());
    EXPECT_EQ(engine->FindSource(oneShot), nullptr);
    EXPECT_NE(engine->FindSource(paused), nullptr);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 1u);
    EXPECT_EQ(engine->FindSource(managed->GetId()), managed);
    EXPECT_FALSE(engine->IsSourceStarted(managed));
    EXPECT_EQ(managed->GetSoundData(), sound);
    // It plays again on request.
    EXPECT_TRUE(engine->PlaySource(managed));
}

struct StreamEndCase
{
    const char* name;
    bool oneShot;
    bool looping;
};

class StreamEnd : public EngineTest, public ::testing::WithParamInterface<StreamEndCase>
{
};

TEST_P(StreamEnd, LoopingWrapsNonLoopingEnds)
{
    const StreamEndCase& c = GetParam();
    // Three chunks of 50 ms.
    SoundData* sound = engine->CreateStream(MonoWav("end.wav", kRate * 3 / 20).c_str(), 0.05f, 2);
    ASSERT_NE(sound, nullptr);
    const std::int64_t chunk = sound->GetChunkSize();
    SoundSource* managed = nullptr;
    std::int32_t id = 0;
    if (c.oneShot)
    {
        ASSERT_TRUE(engine->Play2D(sound, &id, c.looping, 1.0f, 1.0f));
    }
    else
    {
        managed = engine->CreateSource(sound, true, c.looping);
        ASSERT_TRUE(engine->PlaySource(managed));
        id = managed->GetId();
    }

    if (c.looping)
    {
        // The refill wraps to the start when a read yields nothing.
        std::int64_t highest = 0;
        bool wrapped = false;
        ASSERT_TRUE(DriveUntil([&] {
            const std::int64_t position = StreamPosition(sound);
            wrapped = wrapped || position < highest;
            highest = std::max(highest, position);
            return wrapped && position >= 2 * chunk;
        }));
        // One pass may read the last chunk and wrap at once, so the end itself need not be seen.
        EXPECT_GE(highest, 2 * chunk);
        EXPECT_LE(highest, 3 * chunk);
        EXPECT_TRUE(engine->IsSourceStartedById(id));
        // A loaded machine can let the queue run dry; the next pass starts it again, and the
        // device held still keeps it playing until the question.
        HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(engine->RunStreamingPass());
        EXPECT_TRUE(engine->IsSourcePlayingById(id));
        return;
    }

    if (c.oneShot)
    {
        ASSERT_TRUE(DriveUntil([&] { return engine->FindSource(id) == nullptr; }));
        EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
        return;
    }
    // A managed stream ends stopped, rewound and refilled, ready to play again.
    ASSERT_TRUE(DriveUntil([&] { return !engine->IsSourceStarted(managed); }));
    EXPECT_EQ(SourceInt(managed, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(SourceInt(managed, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(StreamPosition(sound), 2 * chunk);
    EXPECT_EQ(engine->FindSource(id), managed);
    HeldDevice held(*engine);
    ASSERT_TRUE(engine->PlaySource(managed));
    EXPECT_TRUE(engine->IsSourcePlaying(managed));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamEnd,
                         ::testing::Values(StreamEndCase{"ManagedLooping", false, true},
                                           StreamEndCase{"ManagedOnce", false, false},
                                           StreamEndCase{"OneShotLooping", true, true},
                                           StreamEndCase{"OneShotOnce", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StarvedStreamIsRestartedByTheNextPass)
{
    // Eight chunks of 50 ms; no pass runs until both queued ones have played.
    SoundData* sound = engine->CreateStream(MonoWav("starve.wav", kRate * 4 / 10).c_str(), 0.05f, 2);
    SoundSource* source = engine->CreateSource(sound, true, false);
    ASSERT_TRUE(engine->PlaySource(source));
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED; }));
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
    EXPECT_TRUE(engine->IsSourceStarted(source));

    HeldDevice held(*engine);
    ASSERT_TRUE(held.IsHeld());
    ASSERT_TRUE(engine->RunStreamingPass());
    EXPECT_TRUE(engine->IsSourcePlaying(source));
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(StreamPosition(sound), 4 * static_cast<std::int64_t>(sound->GetChunkSize()));
}

struct IntroCase
{
    const char* name;
    bool oneShot;
    bool waitForBoth; // the pass comes after the loop part has played too
};

class IntroThenLoop : public EngineTest, public ::testing::WithParamInterface<IntroCase>
{
};

TEST_P(IntroThenLoop, ThePassDropsThePlayedIntroAndLoopsTheRest)
{
    const IntroCase& c = GetParam();
    // 60 ms of intro, 240 ms of loop.
    SoundData* sound = engine->CreateSound(MonoWav("intro.wav", kRate * 3 / 10).c_str(), 0.2f);
    ASSERT_NE(sound, nullptr);
    std::int32_t id = 0;
    if (c.oneShot)
    {
        ASSERT_TRUE(engine->Play2D(sound, &id, true, 1.0f, 1.0f));
    }
    else
    {
        SoundSource* managed = engine->CreateSource(sound, true, true);
        ASSERT_TRUE(engine->PlaySource(managed));
        id = managed->GetId();
    }
    SoundSource* source = engine->FindSource(id); // only this test's passes erase one-shots
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(SourceInt(source, AL_LOOPING), AL_FALSE);
    const ALint wanted = c.waitForBoth ? 2 : 1;
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(source, AL_BUFFERS_PROCESSED) >= wanted; }));

    ASSERT_TRUE(engine->RunStreamingPass());
    ASSERT_EQ(engine->FindSource(id), source);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(SourceInt(source, AL_LOOPING), AL_TRUE);
    EXPECT_TRUE(engine->IsSourcePlayingById(id));

    // Looping on: later passes leave it playing the loop part.
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(source, AL_SAMPLE_OFFSET) > 1000; }));
    ASSERT_TRUE(engine->RunStreamingPass());
    EXPECT_TRUE(engine->IsSourcePlayingById(id));
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntroThenLoop,
                         ::testing::Values(IntroCase{"ManagedAfterIntro", false, false},
                                           IntroCase{"ManagedAfterBoth", false, true},
                                           IntroCase{"OneShotAfterIntro", true, false},
                                           IntroCase{"OneShotAfterBoth", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, IntroThenLoopWithoutLoopingPlaysBothOnceAndEnds)
{
    SoundData* sound = engine->CreateSound(MonoWav("once.wav", kRate / 10).c_str(), 0.5f);
    std::int32_t id = 0;
    ASSERT_TRUE(engine->Play2D(sound, &id, false, 1.0f, 1.0f));
    SoundSource* managed = engine->CreateSource(sound, true, false);
    ASSERT_TRUE(engine->PlaySource(managed));
    ASSERT_TRUE(engine->RunStreamingPass());
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(managed, AL_BUFFERS_PROCESSED) == 2; }));
    EXPECT_EQ(SourceInt(managed, AL_SOURCE_STATE), AL_STOPPED);
    ASSERT_TRUE(DriveUntil([&] { return engine->FindSource(id) == nullptr; }));
    EXPECT_EQ(SourceInt(managed, AL_BUFFERS_QUEUED), 2); // untouched: both stay queued
}

// ---- the real thread ----

TEST(SoundStreamingThread, KeepsStreamsGoingAndErasesEndedOneShots)
{
    SoundTesting::TempFolder folder;
    const std::string music = folder.Path("music.ogg");
    const std::string blip = folder.Path("blip.wav");
    const std::string voice = folder.Path("voice.wav");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(music, 2, kRate, kRate / 5));
    ASSERT_TRUE(SoundTesting::WriteToneWav(blip, 1, kRate, kRate / 20));
    ASSERT_TRUE(SoundTesting::WriteToneWav(voice, 1, kRate, kRate / 5));
    NullDriverEngine engine(10);
    ASSERT_TRUE(engine.IsReady());

    SoundData* looped = engine->CreateStream(music.c_str(), 0.05f, 2);
    SoundData* once = engine->CreateStream(voice.c_str(), 0.05f, 2);
    SoundData* shot = engine->LoadSound(blip.c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_NE(looped, nullptr);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(shot, nullptr);
    SoundSource* loopSource = engine->CreateSource(looped, true, true);
    SoundSource* onceSource = engine->CreateSource(once, true, false);
    ASSERT_TRUE(engine->PlaySource(loopSource));
    ASSERT_TRUE(engine->PlaySource(onceSource));
    std::int32_t shotId = 0;
    ASSERT_TRUE(engine->Play2D(shot, &shotId, false, 1.0f, 1.0f));

    EXPECT_TRUE(WaitUntil([&] { return engine->GetOneShotSourceCount() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return !engine->IsSourceStarted(onceSource); }));
    // Far past the 200 ms of its data, the looping stream still plays.
    const std::uint64_t passes = engine->GetStreamingPassCount();
    EXPECT_TRUE(WaitUntil([&] { return engine->GetStreamingPassCount() >= passes + 60; }));
    // A pass restarts it should a busy machine have let it run dry for a moment; with the device
    // held still, it plays from the next whole pass until the question.
    HeldDevice held(*engine);
    ASSERT_TRUE(held.IsHeld());
    const std::uint64_t heldPasses = engine->GetStreamingPassCount();
    EXPECT_TRUE(WaitUntil([&] { return engine->GetStreamingPassCount() >= heldPasses + 2; }));
    EXPECT_TRUE(engine->IsSourcePlaying(loopSource));
    EXPECT_TRUE(engine->IsSourceStarted(loopSource));
    EXPECT_GE(engine->GetStreamingThreadCpuSeconds(), 0.0);
}

// A chain of links whose setup headers are at the bounds: the streaming thread builds each
// link's decoder as the stream reaches it, and plays it to the end. A chain of such links past
// the bound over all links (the codewords set up) is refused before anything is built, in one
// line.
TEST(SoundStreamingThread, PlaysLinksAtTheSetupBoundsAndRefusesMore)
{
    SoundTesting::TempFolder folder;
    const std::string atBounds = folder.Path("at_bounds.ogg");
    const std::string past = folder.Path("past.ogg");
    ASSERT_TRUE(VorbisFixture::WriteOggAsking(atBounds, kMostVorbisSetupEntries, 16));
    ASSERT_TRUE(VorbisFixture::WriteOggAsking(past, kMostVorbisSetupEntries, 80));
    NullDriverEngine engine(10);
    ASSERT_TRUE(engine.IsReady());

    for (bool loadSound : {false, true})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadSound ? engine->LoadSound(past.c_str(), 0) : engine->CreateStream(past.c_str(), 0.05f, 2),
                  nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("codewords the decoder is allowed to set up over all links (link "), std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }

    testing::internal::CaptureStderr();
    SoundData* stream = engine->CreateStream(atBounds.c_str(), 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    SoundSource* source = engine->CreateSource(stream, true, false);
    ASSERT_TRUE(engine->PlaySource(source));
    EXPECT_TRUE(WaitUntil([&] { return !engine->IsSourceStarted(source); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- destruction ----

TEST(SoundEngineDestruction, WhileStreamsAndOneShotsPlay)
{
    SoundTesting::TempFolder folder;
    const std::string music = folder.Path("music.ogg");
    const std::string speech = folder.Path("speech.wav");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(music, 2, kRate, kRate * 2));
    ASSERT_TRUE(SoundTesting::WriteToneWav(speech, 2, kRate, kRate * 2));
    for (std::int32_t period : {1, NullDriverEngine::kLongPeriod})
    {
        SCOPED_TRACE(period);
        auto engine = std::make_unique<NullDriverEngine>(period);
        ASSERT_TRUE(engine->IsReady());
        SoundEngine& sounds = **engine;
        for (const std::string& path : {music, speech})
        {
            SoundData* stream = sounds.LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold);
            ASSERT_NE(stream, nullptr);
            ASSERT_EQ(stream->GetBufferCount(), 2u);
            ASSERT_TRUE(sounds.PlaySource(sounds.CreateSource(stream, true, true)));
            ASSERT_TRUE(sounds.Play2D(sounds.CreateStream(path.c_str(), 0.05f, 3), nullptr, true, 1.0f, 1.0f));
            ASSERT_TRUE(sounds.Play2D(sounds.CreateSound(path.c_str(), 0.5f), nullptr, true, 1.0f, 1.0f));
        }
        // The third sound is whole (the two streams before it are held by their sources).
        ASSERT_TRUE(sounds.PlayMainSource(sounds.GetSound(2), true, 1.0f, 1.0f));
        const std::uint64_t passes = sounds.GetStreamingPassCount();
        if (period == 1)
        {
            ASSERT_TRUE(WaitUntil([&] { return sounds.GetStreamingPassCount() > passes + 5; }));
        }
        engine.reset();
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }
}

} // namespace
