// Sound objects with the Game's real sound engine on OpenAL Soft's null driver: sources made on
// play and removed after the end, restart rules, settings kept across sources, position modes
// read back from OpenAL, whole against streamed loading and the shared cache, saved and network
// forms, the clone.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_Sound.h"
#include "sound/testing/Sound_TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::Sound;
using Marrowbeck::Testing::GameTest;
using SoundTesting::WaitUntil;

using SoundHandle = Core::ObjectHandle<Sound>;

// Reads one float property straight from the OpenAL source behind a SoundSource, so the tests
// check what OpenAL holds and not the Sound's own record. The value starts at -1, so a query that
// writes nothing returns -1, which no offset, gain or pitch checked below can equal.
float SourceFloat(SoundSource* source, ALenum parameter)
{
    ALfloat value = -1.0f;
    alGetSourcef(source->GetSourceName(), parameter, &value);
    return value;
}

// Reads the source's AL_POSITION back from OpenAL. The position-mode test compares x, y and z with
// the values the Sound was given.
Math::Vector3D SourcePosition(SoundSource* source)
{
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(source->GetSourceName(), AL_POSITION, &x, &y, &z);
    return Math::Vector3D(x, y, z);
}

// Fixture that builds a Game with a running sound engine and writes four mono test tones into the
// program's Resources/Sounds folder before each test.
class SoundObjectTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skipped fixture builds no Game, so nothing below may run.
        if (IsSkipped())
            return;
        BuildGame();
        engine = Marrowbeck::GameSoundEngine();
        ASSERT_TRUE(engine && engine->IsInitialised());
        std::filesystem::create_directories(programFolder.Path("Resources/Sounds"));
        // 0.1 s, 2 s (both whole) and the two sizes either side of the whole-load threshold.
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/short.wav"), 1, 22050, 2205));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/long.wav"), 1, 8000, 16000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/below.wav"), 1, 44100,
                                               Sound::kWholeSoundThreshold / 2 - 1));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/at.wav"), 1, 44100,
                                               Sound::kWholeSoundThreshold / 2));
        // Every managed-source count below is compared with this base, so sources the engine
        // already holds at this point do not affect the checks.
        baseSources = engine->GetManagedSourceCount();
    }

    static Core::String PathOf(const char* file)
    {
        // Builds the full path with backslashes. Tests compare GetFileNameValue with this string,
        // so the Sound is expected to keep the full path in exactly this form.
        return Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Sounds\\" + file;
    }

    // As the level builders make their sounds.
    static SoundHandle Built(const char* file, const char* name = "fx", float volume = 1.0f)
    {
        SoundHandle sound(new Sound(PathOf(file), 0, 10.0f, false, 0.0f, false));
        sound->SetNameValue(name);
        sound->SetPositionPoint(Math::Vector2D(0.0f, 0.0f));
        sound->SetVolumeValue(volume);
        sound->SetPitchValue(1.0f);
        sound->SetLifeTimeValue(0.0f);
        return sound;
    }

    // Updates the sound until its source is gone (bounded).
    static bool SourceRemovedByUpdates(Sound& sound)
    {
        // Each poll runs one 16 ms update, because only Update removes a finished source. Polling
        // alone would never see the pointer turn null.
        return WaitUntil([&] {
            sound.Update(0.016f);
            return sound.GetSoundSourcePtr() == nullptr;
        });
    }

    SoundEngine* engine = nullptr;
    std::size_t baseSources = 0;
};

TEST_F(SoundObjectTest, PlaysOnlyOnceStartedAndTheUpdateAfterItsEndRemovesTheSource)
{
    // short.wav lasts 0.1 s (2205 frames at 22050 Hz), so it ends quickly under repeated updates.
    SoundHandle sound = Built("short.wav");
    ASSERT_NE(sound->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(sound->GetFileNameValue(), PathOf("short.wav"));
    // Updates alone never create a source: playback needs an explicit StartSource.
    for (int i = 0; i < 5; ++i)
        sound->Update(0.016f);
    EXPECT_EQ(sound->GetSoundSourcePtr(), nullptr);
    EXPECT_FALSE(sound->IsPlayingValue());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);

    sound->StartSource(false);
    ASSERT_NE(sound->GetSoundSourcePtr(), nullptr);
    // Position mode 0 gives a listener-relative source.
    EXPECT_TRUE(sound->GetSoundSourcePtr()->IsRelative());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 1);
    EXPECT_TRUE(SourceRemovedByUpdates(*sound));
    EXPECT_FALSE(sound->IsPlayingValue());
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);

    // It plays again with a new source.
    sound->StartSource(false);
    EXPECT_NE(sound->GetSoundSourcePtr(), nullptr);
}

// The object's own record of its orders, kept on the caller's thread: a short sound that ran to
// its end (its source stopped by the streaming thread and removed by the update) stays started
// until it is stopped, so whether it was started has one answer however late the caller asks.
TEST_F(SoundObjectTest, StartsAreRecordedPastTheSoundsEndUntilAStop)
{
    SoundHandle sound = Built("short.wav");
    EXPECT_FALSE(sound->WasStartedValue());
    EXPECT_EQ(sound->GetStartCountValue(), 0u);
    sound->StartSource(false);
    EXPECT_TRUE(sound->WasStartedValue());
    ASSERT_TRUE(SourceRemovedByUpdates(*sound));
    EXPECT_FALSE(sound->IsPlayingValue());
    EXPECT_TRUE(sound->WasStartedValue());
    EXPECT_EQ(sound->GetStartCountValue(), 1u);

    // Held still from here: a source that plays plays on.
    SoundTesting::HeldDevice held(*engine);
    ASSERT_TRUE(held.IsHeld());
    struct Case
    {
        const char* order;
        std::function<void(Sound&)> give;
        bool started;
        std::uint32_t starts;
    };
    // Each case runs on the state the previous case left, so the order matters. A start on a sound
    // that is already playing does not count again, a restart (StartSource(true)) does, and pause
    // and rewind leave the started state alone. Destroy requests, InitSound and Release clear the
    // started state but keep the count.
    const Case cases[] = {
        {"stop", [](Sound& s) { s.StopSource(); }, false, 1},
        {"start again", [](Sound& s) { s.StartSource(false); }, true, 2},
        {"start while it plays", [](Sound& s) { s.StartSource(false); }, true, 2},
        {"pause", [](Sound& s) { s.PauseSource(); }, true, 2},
        {"restart", [](Sound& s) { s.StartSource(true); }, true, 3},
        {"rewind", [](Sound& s) { s.RewindSource(); }, true, 3},
        {"destroy request", [](Sound& s) { s.RequestDestroy(); }, false, 3},
        {"start after it", [](Sound& s) { s.StartSource(false); }, true, 4},
        {"a new file", [](Sound& s) { s.InitSound(PathOf("long.wav"), 0, 10.0f, false, 0.0f, false); }, false, 4},
        {"start of it", [](Sound& s) { s.StartSource(false); }, true, 5},
        {"release", [](Sound& s) { s.Release(); }, false, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        c.give(*sound);
        EXPECT_EQ(sound->WasStartedValue(), c.started);
        EXPECT_EQ(sound->GetStartCountValue(), c.starts);
    }
}

// A start OpenAL refuses starts nothing: the object is not started and no start is counted,
// whether its source was made before or the refused start would make it.
TEST_F(SoundObjectTest, AStartOpenAlRefusesLeavesTheSoundNotStarted)
{
    // long.wav lasts 2 s (16000 frames at 8000 Hz). Its source still exists when the start is
    // refused, which covers the "made before" half of the rule.
    SoundHandle sound = Built("long.wav");
    sound->StartSource(false);
    ASSERT_NE(sound->GetSoundSourcePtr(), nullptr);
    sound->StopSource();
    ASSERT_FALSE(sound->WasStartedValue());
    {
        SoundTesting::OpenAlRefusing refusing;
        sound->StartSource(false);
        EXPECT_FALSE(sound->WasStartedValue());
        sound->StartSource(true);
        EXPECT_FALSE(sound->WasStartedValue());
    }
    EXPECT_EQ(sound->GetStartCountValue(), 1u);
    sound->StartSource(false);
    EXPECT_TRUE(sound->WasStartedValue());
    EXPECT_EQ(sound->GetStartCountValue(), 2u);

    // fresh has never had a source, so the refused start is also the one that would have made it.
    SoundHandle fresh = Built("short.wav", "fresh");
    {
        SoundTesting::OpenAlRefusing refusing;
        fresh->StartSource(false);
    }
    EXPECT_FALSE(fresh->WasStartedValue());
    EXPECT_EQ(fresh->GetStartCountValue(), 0u);
}

TEST_F(SoundObjectTest, StartWithoutRestartPlaysOnAndWithRestartStartsOver)
{
    SoundHandle sound = Built("long.wav");
    sound->StartSource(false);
    SoundSource* source = sound->GetSoundSourcePtr();
    ASSERT_NE(source, nullptr);
    // Waits until more than 0.5 s has played, so a restart, which must fall below 0.4 s, is
    // clearly different from playing on.
    ASSERT_TRUE(WaitUntil([&] { return SourceFloat(source, AL_SEC_OFFSET) > 0.5f; }));

    // Held still: what is left of the two seconds cannot end before the questions.
    SoundTesting::HeldDevice held(*engine);
    ASSERT_TRUE(held.IsHeld());
    // Without restart, a start on a playing source keeps the same source at the same offset.
    sound->StartSource(false);
    EXPECT_EQ(sound->GetSoundSourcePtr(), source);
    EXPECT_GT(SourceFloat(source, AL_SEC_OFFSET), 0.5f);
    EXPECT_TRUE(sound->IsPlayingValue());

    // A restart keeps the same SoundSource and moves its offset back near the beginning.
    sound->StartSource(true);
    EXPECT_EQ(sound->GetSoundSourcePtr(), source);
    EXPECT_LT(SourceFloat(source, AL_SEC_OFFSET), 0.4f);
    EXPECT_TRUE(sound->IsPlayingValue());
}

TEST_F(SoundObjectTest, VolumeAndPitchRulesAndSettingsMadeWithoutASourceReachTheNextOne)
{
    SoundHandle sound = Built("long.wav");
    struct Case
    {
        float volume, pitch;
        float expectedVolume, expectedPitch;
    };
    // Negative volumes and pitches not above 0 keep the value before.
    const Case cases[] = {{0.5f, 1.5f, 0.5f, 1.5f}, {-1.0f, 0.0f, 0.5f, 1.5f}, {0.0f, -2.0f, 0.0f, 1.5f},
                          {0.3f, 0.75f, 0.3f, 0.75f}};
    for (const Case& c : cases)
    {
        sound->SetVolumeValue(c.volume);
        sound->SetPitchValue(c.pitch);
        EXPECT_FLOAT_EQ(sound->GetVolumeValue(), c.expectedVolume);
        EXPECT_FLOAT_EQ(sound->GetPitchValue(), c.expectedPitch);
    }
    sound->SetLoopingValue(true);
    sound->StartSource(false);
    SoundSource* source = sound->GetSoundSourcePtr();
    ASSERT_NE(source, nullptr);
    // Volume, pitch and looping set with no source present are applied when the source is created.
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.3f);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_PITCH), 0.75f);
    EXPECT_TRUE(source->GetLooping());

    // With a source the settings reach it at once; silence is a volume.
    sound->SetVolumeValue(0.0f);
    sound->SetPitchValue(1.25f);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.0f);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_PITCH), 1.25f);
    EXPECT_FLOAT_EQ(sound->GetVolumeValue(), 0.0f);
    sound->SetVolumeValue(-0.5f);
    // A negative volume is still ignored once a source exists, so the gain stays at the 0 set
    // before it.
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.0f);

    // The intensity reaches the source at the next update.
    sound->SetIntensityValue(42.0f);
    // SetIntensityValue alone does not touch the source; the checks on either side of the Update
    // show the new value arrives only through it.
    EXPECT_NE(SourceFloat(source, AL_REFERENCE_DISTANCE), 42.0f);
    sound->Update(0.016f);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_REFERENCE_DISTANCE), 42.0f);
}

TEST_F(SoundObjectTest, PositionModesPlaceTheSource)
{
    // No active listener and no layer: modes 1 and 2 use depth 0; mode 0 never moves.
    for (std::int32_t mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        // Looping, so the 2 s sound keeps its source through the update and the position read.
        SoundHandle sound(new Sound(PathOf("long.wav"), mode, 10.0f, true, 0.0f, false));
        sound->SetPositionXY(30.0f, -12.0f);
        sound->StartSource(false);
        SoundSource* source = sound->GetSoundSourcePtr();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->IsRelative(), mode == 0);
        // Position is read only after one update, so the check covers what Update writes to the
        // source.
        sound->Update(0.016f);
        const Math::Vector3D at = SourcePosition(source);
        if (mode == 0)
        {
            EXPECT_FLOAT_EQ(at.x, 0.0f);
            EXPECT_FLOAT_EQ(at.y, 0.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(at.x, 30.0f);
            EXPECT_FLOAT_EQ(at.y, -12.0f);
        }
        EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
}

TEST_F(SoundObjectTest, PausedSourceStaysAndPlaysOn)
{
    SoundHandle sound = Built("short.wav");
    sound->StartSource(false);
    // The pause comes straight after the start, before the 0.1 s sound can end.
    sound->PauseSource();
    SoundSource* source = sound->GetSoundSourcePtr();
    ASSERT_NE(source, nullptr);
    // Several streaming passes and far longer than the sound: the paused source is kept.
    const std::uint64_t passes = engine->GetStreamingPassCount();
    // Waits for more than three further streaming passes, giving the streaming thread repeated
    // chances to stop the paused source.
    ASSERT_TRUE(WaitUntil([&] { return engine->GetStreamingPassCount() > passes + 3; }));
    for (int i = 0; i < 10; ++i)
        sound->Update(0.016f);
    EXPECT_EQ(sound->GetSoundSourcePtr(), source);
    EXPECT_FALSE(sound->IsPlayingValue());
    // Resuming uses the kept source rather than making a new one, and that source is then removed
    // normally at its end.
    sound->StartSource(false);
    EXPECT_EQ(sound->GetSoundSourcePtr(), source);
    EXPECT_TRUE(SourceRemovedByUpdates(*sound));
}

TEST_F(SoundObjectTest, LoopingSourceStaysUntilStoppedAndDestroyReleaseAndDestructorRemoveIt)
{
    SoundHandle sound(new Sound(PathOf("short.wav"), 0, 10.0f, true, 0.0f, false));
    sound->StartSource(false);
    SoundSource* source = sound->GetSoundSourcePtr();
    ASSERT_NE(source, nullptr);
    const std::uint64_t passes = engine->GetStreamingPassCount();
    // A 0.1 s looping sound passes its end many times in eight streaming passes. A source still
    // present and playing here shows that looping keeps it.
    ASSERT_TRUE(WaitUntil([&] {
        sound->Update(0.016f);
        return SourceFloat(source, AL_SEC_OFFSET) > 0.0f && engine->GetStreamingPassCount() > passes + 8;
    }));
    EXPECT_EQ(sound->GetSoundSourcePtr(), source);
    EXPECT_TRUE(sound->IsPlayingValue());

    // A destroy request clears the playing state at once; the source itself goes at the next
    // update.
    sound->RequestDestroy();
    EXPECT_TRUE(sound->IsDestroyRequestedValue());
    EXPECT_FALSE(sound->IsPlayingValue());
    sound->Update(0.016f);
    EXPECT_EQ(sound->GetSoundSourcePtr(), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);

    // Released (as a layer does) or destroyed outright, a playing sound leaves no source.
    SoundHandle released(new Sound(PathOf("short.wav"), 0, 10.0f, true, 0.0f, false));
    released->StartSource(false);
    {
        SoundHandle dropped(new Sound(PathOf("long.wav"), 1, 10.0f, true, 0.0f, false));
        dropped->StartSource(false);
        // Two live sources: released and dropped.
        EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 2);
    }
    // Destroying the handle of a playing sound at the end of the scope removes its source without
    // any update.
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources + 1);
    // Release removes the source immediately, with no update needed.
    released->Release();
    EXPECT_EQ(released->GetSoundSourcePtr(), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), baseSources);
}

TEST_F(SoundObjectTest, ShortFilesLoadWholeAndShareTheCacheLongOnesStreamEach)
{
    SoundHandle a = Built("below.wav");
    SoundHandle b = Built("below.wav");
    ASSERT_NE(a->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(a->GetSoundDataPtr(), b->GetSoundDataPtr());
    // A whole load is one buffer, and the engine cache returns this same data for the path, so a
    // second Sound shares it.
    EXPECT_EQ(a->GetSoundDataPtr()->GetBufferCount(), 1u);
    EXPECT_EQ(engine->FindSound(PathOf("below.wav"), 0.0f), a->GetSoundDataPtr());

    SoundHandle c = Built("at.wav");
    SoundHandle d = Built("at.wav");
    ASSERT_NE(c->GetSoundDataPtr(), nullptr);
    ASSERT_NE(d->GetSoundDataPtr(), nullptr);
    // Streamed data is made once per Sound, uses two buffers and is not placed in the cache.
    EXPECT_NE(c->GetSoundDataPtr(), d->GetSoundDataPtr());
    EXPECT_EQ(c->GetSoundDataPtr()->GetBufferCount(), 2u);
    EXPECT_EQ(engine->FindSound(PathOf("at.wav"), 0.0f), nullptr);

    // The load-whole flag and a loop start load long files whole; a loop start splits them.
    SoundHandle whole(new Sound(PathOf("at.wav"), 0, 10.0f, false, 0.0f, true));
    ASSERT_NE(whole->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(whole->GetSoundDataPtr()->GetBufferCount(), 1u);
    // Loop start 0.5 with looping gives split data: two buffers, with the loop point stored on the
    // data.
    SoundHandle split(new Sound(PathOf("at.wav"), 0, 10.0f, true, 0.5f, false));
    ASSERT_NE(split->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(split->GetSoundDataPtr()->GetBufferCount(), 2u);
    EXPECT_FLOAT_EQ(split->GetSoundDataPtr()->GetLoopPoint(), 0.5f);
    SoundHandle again(new Sound(PathOf("at.wav"), 0, 10.0f, true, 0.5f, false));
    // A second Sound with the same loop start shares the split data, so that form is cached.
    EXPECT_EQ(again->GetSoundDataPtr(), split->GetSoundDataPtr());

    // A missing file leaves the sound silent: it plays nothing and raises nothing.
    SoundHandle missing = Built("missing.wav");
    // An unreadable file leaves no data and an empty file name rather than the requested path.
    EXPECT_EQ(missing->GetSoundDataPtr(), nullptr);
    EXPECT_TRUE(missing->GetFileNameValue().empty());
    missing->StartSource(true);
    missing->Update(0.016f);
    EXPECT_EQ(missing->GetSoundSourcePtr(), nullptr);
    EXPECT_FALSE(missing->IsPlayingValue());
}

// The saved bytes with the length-prefixed `from` replaced by `to`.
std::vector<std::uint8_t> ReplaceName(const std::vector<std::uint8_t>& bytes, const std::string& from,
                                      const std::string& to)
{
    // Builds a 4-byte length in host byte order followed by the text, the form the needle is
    // searched for in the saved bytes.
    auto prefixed = [](const std::string& text) {
        std::vector<std::uint8_t> out(4);
        const std::uint32_t length = static_cast<std::uint32_t>(text.size());
        std::memcpy(out.data(), &length, 4);
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    const std::vector<std::uint8_t> needle = prefixed(from);
    // Only the first match is replaced. Everything before and after it is copied unchanged, so the
    // object's other fields keep their saved bytes.
    auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    EXPECT_NE(at, bytes.end());
    std::vector<std::uint8_t> out(bytes.begin(), at);
    const std::vector<std::uint8_t> replacement = prefixed(to);
    out.insert(out.end(), replacement.begin(), replacement.end());
    out.insert(out.end(), at + static_cast<std::ptrdiff_t>(needle.size()), bytes.end());
    return out;
}

TEST_F(SoundObjectTest, SavedFormRoundTripRestartsAPlayingSound)
{
    // Position mode 2, intensity 7, looping, loop start 0 and loaded whole, so every saved field
    // below has a value that differs from the defaults.
    SoundHandle sound(new Sound(PathOf("long.wav"), 2, 7.0f, true, 0.0f, true));
    sound->SetNameValue("engine");
    sound->SetVolumeValue(0.4f);
    sound->SetPitchValue(1.2f);
    sound->StartSource(false);
    SoundSource* source = sound->GetSoundSourcePtr();
    ASSERT_TRUE(WaitUntil([&] { return SourceFloat(source, AL_SEC_OFFSET) > 0.2f; }));

    Core::MemoryFile file;
    file.WriteObject(sound.Get());
    // The tail after the game object's part, byte for byte.
    Core::MemoryFile tail;
    // The file is saved by name only, not by its full path. The remaining fields are mode, loop
    // start, the looping byte, volume, pitch and intensity, then two bytes that are both 1 for
    // this whole-loaded, playing sound.
    Core::WriteString(tail, "long.wav");
    Core::WriteInt32(tail, 2);
    Core::WriteFloat(tail, 0.0f);
    tail.Write8(1);
    Core::WriteFloat(tail, 0.4f);
    Core::WriteFloat(tail, 1.2f);
    Core::WriteFloat(tail, 7.0f);
    tail.Write8(1);
    tail.Write8(1);
    const std::vector<std::uint8_t>& saved = file.GetBuffer().bytes;
    const std::vector<std::uint8_t>& expected = tail.GetBuffer().bytes;
    ASSERT_GE(saved.size(), expected.size());
    // Compares only the end of the saved bytes; the part written before it is not checked here.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), saved.end() - static_cast<std::ptrdiff_t>(expected.size())));

    Core::MemoryFile reading(saved.data(), saved.size());
    SoundHandle loaded(reading.ReadObjectAs<Sound>());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(reading.HasFailed());
    EXPECT_EQ(loaded->GetNameValue(), "engine");
    EXPECT_EQ(loaded->GetFileNameValue(), PathOf("long.wav"));
    EXPECT_EQ(loaded->GetSoundDataPtr(), sound->GetSoundDataPtr()); // loaded whole: shared
    EXPECT_EQ(loaded->GetPositionModeValue(), 2);
    EXPECT_TRUE(loaded->GetLoopingValue());
    EXPECT_TRUE(loaded->GetLoadWholeValue());
    EXPECT_FLOAT_EQ(loaded->GetIntensityValue(), 7.0f);
    EXPECT_FLOAT_EQ(loaded->GetVolumeValue(), 0.4f);
    EXPECT_FLOAT_EQ(loaded->GetPitchValue(), 1.2f);
    ASSERT_NE(loaded->GetSoundSourcePtr(), nullptr);
    EXPECT_TRUE(loaded->IsPlayingValue());
    // The loaded sound makes its own source and plays from near the start, not from the saved
    // offset.
    EXPECT_LT(SourceFloat(loaded->GetSoundSourcePtr(), AL_SEC_OFFSET), 0.2f);

    // Stored names are cut to their last component inside the sounds folder; ".." loads nothing.
    struct Case
    {
        const char* stored;
        bool loads;
    };
    // Each stored name is swapped into the saved bytes in place of "long.wav". Any path ending in
    // short.wav resolves to the sounds folder copy; ".." and the empty name load no data and make
    // no source.
    const Case cases[] = {{"..\\..\\Sounds\\short.wav", true}, {"a/b/short.wav", true},
                          {"C:\\elsewhere\\short.wav", true}, {"..", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const std::vector<std::uint8_t> bytes = ReplaceName(saved, "long.wav", c.stored);
        Core::MemoryFile crafted(bytes.data(), bytes.size());
        SoundHandle read(crafted.ReadObjectAs<Sound>());
        ASSERT_TRUE(read);
        if (c.loads)
        {
            ASSERT_NE(read->GetSoundDataPtr(), nullptr);
            EXPECT_EQ(read->GetFileNameValue(), PathOf("short.wav"));
        }
        else
        {
            EXPECT_EQ(read->GetSoundDataPtr(), nullptr);
            EXPECT_EQ(read->GetSoundSourcePtr(), nullptr);
        }
    }
}

TEST_F(SoundObjectTest, NetworkSynchronisationCarriesSettingsAndPlayState)
{
    SoundHandle host = Built("long.wav", "music");
    // The peer starts with the same file and no source, so everything it gains comes from the
    // message.
    SoundHandle peer = Built("long.wav", "music");
    host->SetVolumeValue(0.5f);
    host->SetPitchValue(1.3f);
    host->SetIntensityValue(4.0f);
    host->SetLoopingValue(true);
    host->StartSource(false);

    Core::MemoryFile message;
    host->NetworkSyncSend(message);
    const std::vector<std::uint8_t> bytes = message.GetBuffer().bytes;
    Core::MemoryFile received(bytes.data(), bytes.size());
    // Receiving a playing state makes the peer's source and applies looping to it.
    peer->NetworkSyncReceive(received);
    EXPECT_FALSE(received.HasFailed());
    ASSERT_NE(peer->GetSoundSourcePtr(), nullptr);
    EXPECT_TRUE(peer->IsPlayingValue());
    EXPECT_TRUE(peer->GetLoopingValue());
    EXPECT_FLOAT_EQ(peer->GetVolumeValue(), 0.5f);
    EXPECT_FLOAT_EQ(peer->GetPitchValue(), 1.3f);
    EXPECT_FLOAT_EQ(peer->GetIntensityValue(), 4.0f);
    EXPECT_TRUE(peer->GetSoundSourcePtr()->GetLooping());

    // A short message changes nothing.
    Core::MemoryFile cut(bytes.data(), bytes.size() - 1);
    peer->SetVolumeValue(0.9f);
    peer->NetworkSyncReceive(cut);
    EXPECT_FLOAT_EQ(peer->GetVolumeValue(), 0.9f);
    EXPECT_TRUE(peer->IsPlayingValue());

    host->StopSource();
    Core::MemoryFile stopped;
    host->NetworkSyncSend(stopped);
    Core::MemoryFile stoppedReceived(stopped.GetBuffer().GetData(), stopped.GetBuffer().GetSize());
    // A stop message clears the playing state at once; the peer's source is removed only at its
    // next update.
    peer->NetworkSyncReceive(stoppedReceived);
    EXPECT_FALSE(peer->IsPlayingValue());
    peer->Update(0.016f);
    EXPECT_EQ(peer->GetSoundSourcePtr(), nullptr);
}

TEST_F(SoundObjectTest, CloneTakesTheSettingsNameAndPositionWithoutSource)
{
    SoundHandle sound(new Sound(PathOf("short.wav"), 2, 6.0f, true, 0.0f, true));
    sound->SetNameValue("step");
    sound->SetPositionXY(5.0f, 6.0f);
    sound->SetVolumeValue(0.25f);
    sound->SetPitchValue(0.8f);
    sound->SetLifeTimeValue(3.0f);
    sound->SetZOrderValue(4.0f);
    sound->StartSource(false);

    // The clone comes from Create on a playing sound. It shares cached whole data and settings but
    // gets no source, and lifetime and z-order go back to 0. It also gets its own ID.
    SoundHandle clone(sound->Create());
    EXPECT_EQ(clone->GetNameValue(), "step");
    EXPECT_FLOAT_EQ(clone->GetPositionXValue(), 5.0f);
    EXPECT_FLOAT_EQ(clone->GetPositionYValue(), 6.0f);
    EXPECT_EQ(clone->GetFileNameValue(), sound->GetFileNameValue());
    EXPECT_EQ(clone->GetSoundDataPtr(), sound->GetSoundDataPtr());
    EXPECT_EQ(clone->GetPositionModeValue(), 2);
    EXPECT_FLOAT_EQ(clone->GetIntensityValue(), 6.0f);
    EXPECT_TRUE(clone->GetLoopingValue());
    EXPECT_TRUE(clone->GetLoadWholeValue());
    EXPECT_FLOAT_EQ(clone->GetVolumeValue(), 0.25f);
    EXPECT_FLOAT_EQ(clone->GetPitchValue(), 0.8f);
    EXPECT_EQ(clone->GetSoundSourcePtr(), nullptr);
    EXPECT_FLOAT_EQ(clone->GetLifeTimeValue(), 0.0f);
    EXPECT_FLOAT_EQ(clone->GetZOrderValue(), 0.0f);
    EXPECT_NE(clone->GetIDValue(), sound->GetIDValue());
}

// Runs without the fixture, so no Game or sound engine exists here.
TEST(SoundObjectAloneTest, RegisteredWithTheBuildersDefaults)
{
    // Creates the object by class name through the registry. Its defaults must match the
    // constructor arguments Built uses.
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("Marrowbeck::Sound"));
    ASSERT_TRUE(made);
    auto* sound = dynamic_cast<Sound*>(made.Get());
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->GetClassName(), "Marrowbeck::Sound");
    // The size the object reports must be that of Sound itself.
    EXPECT_EQ(sound->GetSize(), sizeof(Sound));
    EXPECT_EQ(sound->GetSoundDataPtr(), nullptr);
    EXPECT_FALSE(sound->GetLoopingValue());
    EXPECT_FLOAT_EQ(sound->GetLoopStartValue(), 0.0f);
    EXPECT_EQ(sound->GetPositionModeValue(), 0);
    EXPECT_FLOAT_EQ(sound->GetVolumeValue(), 1.0f);
    EXPECT_FLOAT_EQ(sound->GetPitchValue(), 1.0f);
    EXPECT_FLOAT_EQ(sound->GetIntensityValue(), 10.0f);
    EXPECT_FALSE(sound->GetLoadWholeValue());
    // Without a Game nothing plays and nothing fails.
    sound->StartSource(true);
    sound->Update(0.1f);
    EXPECT_FALSE(sound->IsPlayingValue());
}

} // namespace
