/*
 * Exercises SoundEngine against OpenAL, asking for OpenAL Soft's null driver where the environment
 * names none, so no sound hardware is needed. The life-cycle tests check that Init builds the
 * device, context, main source, one thread and its locks, and that a second Init changes nothing.
 * They also check that Shutdown, destruction and a failing Init in a child process leave none of
 * these behind. Fixture-based tests then cover listener and world settings reaching both OpenAL
 * and the engine's cache, the distance-model table, the whole-versus-streamed size threshold,
 * loop-point splits, the sound cache, and removing all sources or all sounds.
 */
#include "sound/tests/Sound_EngineTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace
{

using SoundEngineTest::BufferSize;
using SoundEngineTest::EngineTest;
using SoundEngineTest::kRate;
using SoundEngineTest::SourceInt;

// The manager's own list mutex is always there.
constexpr std::size_t kManagerOwnMutexes = 1;

// ---- life cycle ----

TEST(SoundEngineLifeCycle, InitOnceShutdownRetryAndDestroy)
{
    // The final 0 keeps any ALSOFT_DRIVERS value already set; otherwise OpenAL Soft uses its null
    // backend.
    setenv("ALSOFT_DRIVERS", "null", 0);
    auto engine = std::make_unique<SoundEngine>();
    ASSERT_FALSE(engine->GetDeviceNames().empty());
    EXPECT_LT(engine->GetDefaultDeviceIndex(), static_cast<std::int32_t>(engine->GetDeviceNames().size()));
    EXPECT_FALSE(engine->IsInitialised());
    EXPECT_EQ(engine->GetMasterVolume(), 1.0f);
    EXPECT_EQ(engine->GetDistanceModel(), 2);
    EXPECT_EQ(engine->GetPeriod(), 1);

    // Any index outside the list opens the default device; so does a valid one.
    for (std::int32_t index : {-1, 0, 99})
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(engine->Init(index, 30));
        EXPECT_TRUE(engine->IsInitialised());
        EXPECT_EQ(engine->GetPeriod(), 30);
        EXPECT_NE(engine->GetDevice(), nullptr);
        EXPECT_EQ(alcGetCurrentContext(), engine->GetContext());
        // Init makes one thread, plus two locks and one condition beyond the manager's own list
        // mutex, and Shutdown below must remove exactly these.
        EXPECT_EQ(engine->GetThreadManager().GetThreadCount(), 1u);
        EXPECT_EQ(engine->GetThreadManager().GetMutexCount(), kManagerOwnMutexes + 2);
        EXPECT_EQ(engine->GetThreadManager().GetConditionCount(), 1u);
        EXPECT_FALSE(engine->GetVendor().empty());
        EXPECT_FALSE(engine->GetVersion().empty());
        EXPECT_FALSE(engine->GetRenderer().empty());
        EXPECT_GT(engine->GetSpeedOfSound(), 0.0f);
        ALint model = 0;
        alGetIntegerv(AL_DISTANCE_MODEL, &model);
        // Init sets the inverse-clamped model, the one that index 2, reported before Init, maps to
        // in the distance-model test's table.
        EXPECT_EQ(model, AL_INVERSE_DISTANCE_CLAMPED);
        SoundSource* main = engine->GetMainSource();
        ASSERT_NE(main, nullptr);
        // The main source is listener-relative and not looping, and it is the only managed source
        // after Init.
        EXPECT_TRUE(main->IsRelative());
        EXPECT_FALSE(main->GetLooping());
        EXPECT_EQ(engine->GetManagedSourceCount(), 1u);

        // A second Init changes nothing.
        ALCcontext* context = engine->GetContext();
        EXPECT_FALSE(engine->Init(-1, 50));
        EXPECT_EQ(engine->GetContext(), context);
        EXPECT_EQ(engine->GetMainSource(), main);
        EXPECT_EQ(engine->GetPeriod(), 30);
        EXPECT_EQ(engine->GetThreadManager().GetThreadCount(), 1u);

        // Shutdown undoes Init in full: device, context, main source, thread, locks and condition
        // go, and the cached vendor string and speed of sound are cleared.
        engine->Shutdown();
        EXPECT_FALSE(engine->IsInitialised());
        EXPECT_EQ(engine->GetDevice(), nullptr);
        EXPECT_EQ(engine->GetContext(), nullptr);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(engine->GetMainSource(), nullptr);
        EXPECT_EQ(engine->GetThreadManager().GetThreadCount(), 0u);
        EXPECT_EQ(engine->GetThreadManager().GetMutexCount(), kManagerOwnMutexes);
        EXPECT_EQ(engine->GetThreadManager().GetConditionCount(), 0u);
        EXPECT_TRUE(engine->GetVendor().empty());
        EXPECT_EQ(engine->GetSpeedOfSound(), 0.0f);
        engine->Shutdown(); // twice is harmless
    }
    ASSERT_TRUE(engine->Init(-1, 30));
    engine.reset(); // destruction shuts a running engine down
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// In a fresh process whose OpenAL may use no driver at all, so the device cannot open after the
// thread and the locks were made.
bool FailingInitLeavesNothing()
{
    auto engine = std::make_unique<SoundEngine>();
    // Two rounds show that a failed Init can be tried again and still leaves no thread, lock,
    // condition, device, context or main source.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (engine->Init(-1, 30) || engine->IsInitialised())
            return false;
        PAL::ThreadManager& manager = engine->GetThreadManager();
        if (manager.GetThreadCount() != 0 || manager.GetMutexCount() != kManagerOwnMutexes ||
            manager.GetConditionCount() != 0)
            return false;
        if (engine->GetDevice() || engine->GetContext() || alcGetCurrentContext() || engine->GetMainSource())
            return false;
    }
    engine.reset();
    return true;
}

TEST(SoundEngineLifeCycle, FailingInitLeavesNoThreadLockContextOrDevice)
{
    // The threadsafe style starts the child by running the test binary again, so nothing OpenAL
    // already set up in this process carries over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* previous = std::getenv("ALSOFT_DRIVERS");
    const std::string saved = previous ? previous : "";
    // Read by OpenAL when it starts, which happens afresh in the child.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    // The child exits 0 only when both failed rounds left nothing, and the parent matches no
    // output.
    EXPECT_EXIT(std::exit(FailingInitLeavesNothing() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // The old value, or its absence, is put back so later tests in this process see the same
    // driver choice.
    if (previous)
        setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
}

// ---- listener and world ----

TEST_F(EngineTest, ListenerSettingsReachOpenAlAndAreCached)
{
    // Each setter writes OpenAL and the engine's cached copy, and both are read back below and
    // must agree.
    ASSERT_TRUE(engine->SetListenerPosition(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(engine->SetListenerVelocity(-1.0f, 0.5f, 0.0f));
    ASSERT_TRUE(engine->SetListenerOrientation(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(engine->SetMasterVolume(0.25f));
    ASSERT_TRUE(engine->SetSpeedOfSound(300.0f));
    ASSERT_TRUE(engine->SetDopplerFactor(0.5f));

    ALfloat x = 0, y = 0, z = 0;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(Math::Vector3D(x, y, z), Math::Vector3D(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(engine->GetListenerPosition(), Math::Vector3D(1.0f, 2.0f, 3.0f));
    alGetListener3f(AL_VELOCITY, &x, &y, &z);
    EXPECT_EQ(Math::Vector3D(x, y, z), Math::Vector3D(-1.0f, 0.5f, 0.0f));
    EXPECT_EQ(engine->GetListenerVelocity(), Math::Vector3D(-1.0f, 0.5f, 0.0f));
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // From the raw array only the at z and up y parts are checked, while the engine's cached
    // vectors are compared whole.
    EXPECT_EQ(orientation[2], -1.0f);
    EXPECT_EQ(orientation[4], 1.0f);
    Math::Vector3D at, up;
    engine->GetListenerOrientation(at, up);
    EXPECT_EQ(at, Math::Vector3D(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(up, Math::Vector3D(0.0f, 1.0f, 0.0f));
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.25f);
    EXPECT_EQ(alGetFloat(AL_SPEED_OF_SOUND), 300.0f);
    EXPECT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 0.5f);
    EXPECT_EQ(engine->GetSpeedOfSound(), 300.0f);
    EXPECT_EQ(engine->GetDopplerFactor(), 0.5f);

    // Refused values change neither OpenAL nor the cache.
    EXPECT_FALSE(engine->SetMasterVolume(-1.0f));
    EXPECT_FALSE(engine->SetSpeedOfSound(0.0f));
    EXPECT_FALSE(engine->SetDopplerFactor(-2.0f));
    // A NaN coordinate is refused just like the out-of-range volume, speed and factor.
    EXPECT_FALSE(engine->SetListenerPosition(NAN, 0.0f, 0.0f));
    EXPECT_EQ(engine->GetMasterVolume(), 0.25f);
    EXPECT_EQ(engine->GetSpeedOfSound(), 300.0f);
    EXPECT_EQ(engine->GetDopplerFactor(), 0.5f);
    EXPECT_EQ(engine->GetListenerPosition(), Math::Vector3D(1.0f, 2.0f, 3.0f));
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.25f);
}

// Indices 0 to kDistanceModelCount - 1 map in order onto the seven OpenAL models listed. Any other
// index is accepted and stored, but OpenAL keeps the last model set, here exponent-clamped from
// index 6.
TEST_F(EngineTest, SevenDistanceModelsAndOthersOnlyStored)
{
    const ALenum models[] = {AL_NONE,
                             AL_INVERSE_DISTANCE,
                             AL_INVERSE_DISTANCE_CLAMPED,
                             AL_LINEAR_DISTANCE,
                             AL_LINEAR_DISTANCE_CLAMPED,
                             AL_EXPONENT_DISTANCE,
                             AL_EXPONENT_DISTANCE_CLAMPED};
    for (std::int32_t index = 0; index < SoundEngine::kDistanceModelCount; ++index)
    {
        ASSERT_TRUE(engine->SetDistanceModel(index));
        EXPECT_EQ(engine->GetDistanceModel(), index);
        ALint model = 0;
        alGetIntegerv(AL_DISTANCE_MODEL, &model);
        EXPECT_EQ(model, models[index]) << index;
    }
    for (std::int32_t index : {9, -1})
    {
        EXPECT_TRUE(engine->SetDistanceModel(index));
        EXPECT_EQ(engine->GetDistanceModel(), index);
        ALint model = 0;
        alGetIntegerv(AL_DISTANCE_MODEL, &model);
        EXPECT_EQ(model, AL_EXPONENT_DISTANCE_CLAMPED); // untouched
    }
}

// ---- sounds ----

struct ThresholdCase
{
    const char* name;
    bool ogg;
    std::uint32_t size; // PCM bytes (WAV) or stereo frames (Ogg)
    bool streamed;
};

class LoadSoundThreshold : public EngineTest, public ::testing::WithParamInterface<ThresholdCase>
{
};

// Below kWholeSoundThreshold a file loads whole into one cached buffer and its data is freed. At
// or above it the sound streams through two buffers, is never cached, and each load opens a new
// stream.
TEST_P(LoadSoundThreshold, WholeBelowStreamedAtOrAbove)
{
    const ThresholdCase& c = GetParam();
    const std::string path = c.ogg ? StereoOgg(c.name, c.size) : ByteWav(c.name, c.size);
    SoundData* sound = engine->LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(engine->FindSoundByName(path.c_str()), sound);
    EXPECT_EQ(engine->GetSound(engine->GetSoundCount() - 1), sound);
    const WaveInfo& wave = sound->GetWaveInfo();
    if (c.streamed)
    {
        EXPECT_EQ(sound->GetBufferCount(), 2u);
        EXPECT_TRUE(sound->IsOpen());
        // The chunk is half a second rounded down to whole frames. For example, 44100 bytes/s with
        // 4-byte frames gives 22050, cut to 22048.
        EXPECT_EQ(sound->GetChunkSize(), wave.averageBytesPerSecond / 2 / wave.blockAlign * wave.blockAlign);
        EXPECT_EQ(BufferSize(sound->GetBuffers()[0]), static_cast<ALint>(sound->GetChunkSize()));
        EXPECT_EQ(engine->FindSound(path.c_str(), 0.0f), nullptr); // streams are never cached
        // Each load makes its own stream.
        SoundData* again = engine->LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, sound);
    }
    else
    {
        EXPECT_EQ(sound->GetBufferCount(), 1u);
        EXPECT_FALSE(sound->IsOpen());
        EXPECT_EQ(sound->GetData(), nullptr); // freed once uploaded
        EXPECT_EQ(BufferSize(sound->GetBuffers()[0]), static_cast<ALint>(sound->GetDataSize()));
        EXPECT_EQ(engine->FindSound(path.c_str(), 0.0f), sound);
    }
}

// For WAV the threshold lies between 262143 and 262144 PCM bytes. Names come from the kind and the
// row index, since file names with dots are not valid test names.
INSTANTIATE_TEST_SUITE_P(Files, LoadSoundThreshold,
                         ::testing::Values(ThresholdCase{"below.wav", false, 262143, false},
                                           ThresholdCase{"at.wav", false, 262144, true},
                                           ThresholdCase{"short.ogg", true, kRate / 2, false},
                                           ThresholdCase{"long.ogg", true, kRate * 2, true}),
                         [](const auto& info) { return std::string(info.param.ogg ? "Ogg" : "Wav") +
                                                       std::to_string(info.index); });

// Each loader returns null and adds no sound for a missing WAV, a missing Ogg, a name that is
// neither .wav nor .ogg, and a stream asking for 5000 buffers.
TEST_F(EngineTest, LoadingFailuresGiveNull)
{
    EXPECT_EQ(engine->LoadSound(folder.Path("missing.wav").c_str(), SoundEngine::kWholeSoundThreshold), nullptr);
    EXPECT_EQ(engine->CreateSound(folder.Path("missing.ogg").c_str(), 0.5f), nullptr);
    EXPECT_EQ(engine->CreateStream(folder.Path("name.mp3").c_str(), 0.5f, 2), nullptr);
    const std::string wav = MonoWav("tone.wav", 1000);
    EXPECT_EQ(engine->CreateStream(wav.c_str(), 0.5f, 5000), nullptr); // more buffers than allowed
    EXPECT_EQ(engine->GetSoundCount(), 0u);
    EXPECT_EQ(engine->GetSound(0), nullptr);
}

// Refusals print the file as the system names it, whatever separators the engine path carries:
// a file that cannot be read, and (as on a machine without a sound device) a readable file whose
// buffers OpenAL refuses to an engine that never opened a device.
TEST(SoundEngineNames, RefusalsNameTheFileWithTheSystemsSeparatorOnly)
{
    SoundTesting::TempFolder folder;
    const std::string wav = folder.Path("GeneralMenuMusic.wav");
    ASSERT_TRUE(SoundTesting::WriteToneWav(wav, 1, 22050, 2205));
    // Turns every '/' into '\', as engine paths are written, and the printed line must then hold
    // no '\' at all.
    const auto enginePath = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    const std::pair<std::string, const char*> cases[] = {
        {wav, "OpenAL refused its buffers"},
        {folder.Path("missing.wav"), "cannot be opened"},
    };
    SoundEngine closed;
    for (const auto& [file, reason] : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(closed.LoadSound(enginePath(file).c_str(), SoundEngine::kWholeSoundThreshold), nullptr) << file;
        const std::string said = testing::internal::GetCapturedStderr();
        // The line gives the path in quotes as the system names it, then a colon and the reason.
        EXPECT_NE(said.find("Refused sound \"" + file + "\": " + reason), std::string::npos) << said;
        EXPECT_EQ(said.find('\\'), std::string::npos) << said;
    }
}

struct SplitCase
{
    float loopPoint;
    std::uint16_t channels; // 16-bit frames of 2 or 4 bytes
    std::uint32_t frames;
    // Loop point the sound stores and the cache is keyed on. Values above 1 become 1, and zero,
    // negative and NaN values become 0.
    float cachedPoint;
    std::int32_t split; // bytes in the intro buffer; -1 for one plain buffer
};

class LoopPointSplit : public EngineTest, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(LoopPointSplit, IntroAndLoopBuffersOnFrameBoundaries)
{
    const SplitCase& c = GetParam();
    const std::string path = c.channels == 1 ? MonoWav("loop.wav", c.frames) : StereoWav("loop.wav", c.frames);
    SoundData* sound = engine->CreateSound(path.c_str(), c.loopPoint);
    ASSERT_NE(sound, nullptr);
    // Bytes in the whole file: frames times channels times 2 for 16-bit samples.
    const auto size = static_cast<ALint>(c.frames * c.channels * 2);
    EXPECT_EQ(sound->GetLoopPoint(), c.cachedPoint);
    EXPECT_EQ(engine->FindSound(path.c_str(), c.cachedPoint), sound);
    // The source mode shows the split: static for one buffer, intro-then-loop for two.
    SoundSource* source = engine->CreateSource(sound, true, false);
    ASSERT_NE(source, nullptr);
    if (c.split < 0)
    {
        ASSERT_EQ(sound->GetBufferCount(), 1u);
        EXPECT_EQ(BufferSize(sound->GetBuffers()[0]), size);
        EXPECT_EQ(source->GetMode(), SoundSource::kModeStatic);
    }
    else
    {
        ASSERT_EQ(sound->GetBufferCount(), 2u);
        EXPECT_EQ(BufferSize(sound->GetBuffers()[0]), c.split);
        EXPECT_EQ(BufferSize(sound->GetBuffers()[1]), size - c.split);
        EXPECT_EQ(source->GetMode(), SoundSource::kModeIntroThenLoop);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, LoopPointSplit,
                         ::testing::Values(SplitCase{0.25f, 2, 25000, 0.25f, 25000},   // 100,000 bytes
                                           SplitCase{0.3f, 1, 50001, 0.3f, 30000},     // 100,002 bytes
                                           SplitCase{0.3333f, 2, 25000, 0.3333f, 33328}, // cut to 4 bytes
                                           SplitCase{0.3f, 1, 50000, 0.3f, 30000},
                                           SplitCase{1.5f, 2, 1000, 1.0f, 4000},       // empty loop part
                                           SplitCase{0.0f, 2, 1000, 0.0f, -1},
                                           SplitCase{-0.5f, 2, 1000, 0.0f, -1},
                                           SplitCase{NAN, 2, 1000, 0.0f, -1}));

TEST_F(EngineTest, CacheMatchesNameAndExactLoopPoint)
{
    const std::string a = MonoWav("a.wav", 4000);
    const std::string b = MonoWav("b.wav", 4000);
    SoundData* cut = engine->CreateSound(a.c_str(), 0.3f);
    SoundData* plain = engine->CreateSound(a.c_str(), 0.0f);
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(engine->FindSound(a.c_str(), 0.3f), cut);
    EXPECT_EQ(engine->FindSound(a.c_str(), 0.0f), plain);
    // Loop points must match exactly, so 0.3000001 finds nothing even though it is close to 0.3.
    EXPECT_EQ(engine->FindSound(a.c_str(), 0.3000001f), nullptr);
    EXPECT_EQ(engine->FindSound(b.c_str(), 0.3f), nullptr);
    // The first of several entries wins.
    SoundData* second = engine->CreateSound(a.c_str(), 0.3f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine->FindSound(a.c_str(), 0.3f), cut);
    EXPECT_EQ(engine->FindSoundByName(a.c_str()), cut);
    // Duplicate entries are kept, giving three sounds for two distinct keys, and lookups return
    // the earliest.
    EXPECT_EQ(engine->GetSoundCount(), 3u);
}

TEST_F(EngineTest, RemoveAllSourcesEmptiesBothListsAndTheSoundsAndKeepsTheMainSource)
{
    const std::string shortWav = MonoWav("short.wav", kRate);
    const std::string longWav = MonoWav("long.wav", kRate * 4); // streamed
    SoundData* whole = engine->LoadSound(shortWav.c_str(), SoundEngine::kWholeSoundThreshold);
    SoundData* stream = engine->LoadSound(longWav.c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(stream, nullptr);
    // At kRate frames per second the four-second file streams and the one-second file loads whole.
    ASSERT_EQ(stream->GetBufferCount(), 2u);
    SoundSource* managed = engine->CreateSource(stream, false, true);
    ASSERT_TRUE(engine->PlaySource(managed));
    ASSERT_TRUE(engine->Play2D(whole, nullptr, true, 1.0f, 1.0f));
    ASSERT_TRUE(engine->PlayMainSource(whole, true, 0.5f, 1.0f));
    // Managed sources are the main one plus the created one. Play2D adds a one-shot, while
    // PlayMainSource reuses the main source.
    EXPECT_EQ(engine->GetManagedSourceCount(), 2u);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 1u);
    const std::int32_t mainId = engine->GetMainSource()->GetId();

    // Removes every source but the main one, and every sound as well. The main source keeps its id
    // but is reset to no sound and not started.
    engine->RemoveAllSources();
    EXPECT_EQ(engine->GetManagedSourceCount(), 1u);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
    EXPECT_EQ(engine->GetSoundCount(), 0u);
    EXPECT_EQ(engine->FindSound(shortWav.c_str(), 0.0f), nullptr);
    EXPECT_EQ(engine->FindSoundByName(longWav.c_str()), nullptr);

    SoundSource* main = engine->GetMainSource();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetId(), mainId);
    EXPECT_EQ(main->GetSoundData(), nullptr);
    EXPECT_EQ(main->GetMode(), SoundSource::kModeNone);
    EXPECT_FALSE(main->IsStarted());
    EXPECT_EQ(engine->FindSource(mainId), main);

    // Still usable with sounds loaded afresh.
    SoundData* reloaded = engine->LoadSound(shortWav.c_str(), SoundEngine::kWholeSoundThreshold);
    SoundTesting::HeldDevice held(*engine); // the one-second tone cannot end before the question
    ASSERT_TRUE(held.IsHeld());
    ASSERT_TRUE(engine->PlayMainSource(reloaded, false, 0.5f, 1.5f));
    EXPECT_TRUE(engine->IsMainSourcePlaying());
    EXPECT_EQ(engine->GetMainSourceGain(), 0.5f);
    EXPECT_EQ(engine->GetMainSourcePitch(), 1.5f);
    EXPECT_FALSE(engine->GetMainSourceLooping());
    // Pausing leaves the OpenAL source paused, and stopping then ends playing.
    EXPECT_TRUE(engine->PauseMainSource());
    EXPECT_EQ(SourceInt(main, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_TRUE(engine->StopMainSource());
    EXPECT_FALSE(engine->IsMainSourcePlaying());
}

TEST_F(EngineTest, RemoveAllSoundsDetachesManagedSourcesAndDeletesOneShots)
{
    SoundData* sound = engine->LoadSound(MonoWav("tone.wav", kRate).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* managed = engine->CreateSource(sound, true, true);
    ASSERT_TRUE(engine->PlaySource(managed));
    // id receives the one-shot source's id, used below to show that source was deleted.
    std::int32_t id = 0;
    ASSERT_TRUE(engine->Play2D(sound, &id, true, 1.0f, 1.0f));

    // Removes every sound, deleting the one-shot sources and detaching managed ones from their
    // buffers and stopping them, while the managed ones stay counted.
    engine->RemoveAllSounds();
    EXPECT_EQ(engine->GetSoundCount(), 0u);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
    EXPECT_EQ(engine->FindSource(id), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), 2u);
    EXPECT_EQ(managed->GetSoundData(), nullptr);
    EXPECT_EQ(managed->GetMode(), SoundSource::kModeNone);
    EXPECT_EQ(SourceInt(managed, AL_BUFFER), 0);
    EXPECT_FALSE(engine->IsSourcePlaying(managed));
    // A streaming pass over the detached sources still reports success.
    EXPECT_TRUE(engine->RunStreamingPass());
}

} // namespace
