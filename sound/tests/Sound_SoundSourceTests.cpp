/*
 * Tests how SoundSource objects and the SoundEngine calls that manage them behave: cached defaults
 * before OpenAL, id numbering, how attaching a sound picks static, intro-then-loop or streamed
 * mode, refusal of null arguments and bad setter values, stop and rewind, and the settings given
 * to one-shot sources. The later tests check the ownership rule that a stream belongs to one
 * source at a time while whole sounds play on many sources at once. Most tests use the EngineTest
 * fixture's `engine`, MonoWav files and DriveUntil, which waits on a condition while the engine's
 * streaming passes run. HeldDevice holds the device still so queued audio cannot run out between
 * two checks, and OpenAlRefusing makes OpenAL refuse calls inside its scope.
 */
#include "sound/tests/Sound_EngineTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace
{

using SoundEngineTest::EngineTest;
using SoundEngineTest::kRate;
using SoundEngineTest::SourceInt;
using SoundEngineTest::StreamPosition;
using SoundTesting::HeldDevice;
using SoundTesting::OpenAlRefusing;
using SoundTesting::WaitUntil;

// A plain TEST with no fixture, so no OpenAL context exists; a source that was never created must
// still report its cached defaults, such as full 360 degree cone angles, zero cone outer gain and
// zero reference and maximum distance.
TEST(SoundSourceDefaults, CacheStartsAtTheDefaultsWithoutOpenAl)
{
    SoundSource source;
    EXPECT_FALSE(source.IsCreated());
    EXPECT_EQ(source.GetMode(), SoundSource::kModeNone);
    EXPECT_EQ(source.GetId(), 0);
    EXPECT_EQ(source.GetPosition(), Math::Vector3D());
    EXPECT_EQ(source.GetConeInnerAngle(), 360.0f);
    EXPECT_EQ(source.GetConeOuterAngle(), 360.0f);
    EXPECT_EQ(source.GetGain(), 1.0f);
    EXPECT_EQ(source.GetMinGain(), 1.0f);
    EXPECT_EQ(source.GetMaxGain(), 1.0f);
    EXPECT_EQ(source.GetConeOuterGain(), 0.0f);
    EXPECT_EQ(source.GetPitch(), 1.0f);
    EXPECT_EQ(source.GetRolloffFactor(), 1.0f);
    EXPECT_EQ(source.GetReferenceDistance(), 0.0f);
    EXPECT_EQ(source.GetMaxDistance(), 0.0f);
    EXPECT_FALSE(source.GetLooping());
    EXPECT_FALSE(source.IsStarted());
    EXPECT_EQ(source.GetSourceName(), 0u);
    EXPECT_EQ(source.GetSoundData(), nullptr);
}

// Ids come from one counter shared by loose sources, one-shots and engine-made sources: first gets
// n, second n+1, the Play2D one-shot n+2 and the next CreateSource n+3.
TEST_F(EngineTest, IdsCountUpAcrossSourcesAndASecondCreateFails)
{
    SoundSource first;
    SoundSource second;
    ASSERT_TRUE(first.Create(false, false));
    ASSERT_TRUE(second.Create(true, true));
    EXPECT_GT(first.GetId(), 0);
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    // The first Create argument sets AL_SOURCE_RELATIVE, as the two sources created with false and
    // with true show.
    EXPECT_EQ(SourceInt(&first, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(SourceInt(&second, AL_SOURCE_RELATIVE), AL_TRUE);
    // The second argument is only cached as the looping wish until a sound is attached.
    EXPECT_TRUE(second.GetLooping());
    EXPECT_EQ(SourceInt(&second, AL_LOOPING), AL_FALSE); // nothing attached: only the wish

    const ALuint name = first.GetSourceName();
    // A second Create on a live source fails even with other flags, and keeps its OpenAL name and
    // id; it does not use up an id either, since second is still first plus one.
    EXPECT_FALSE(first.Create(true, true));
    EXPECT_EQ(first.GetSourceName(), name);
    EXPECT_EQ(first.GetId(), second.GetId() - 1);

    std::int32_t oneShot = 0;
    // kWholeSoundThreshold makes LoadSound keep this 1000-sample file as a whole sound, so Play2D
    // and CreateSource can both attach it.
    SoundData* sound = engine->LoadSound(MonoWav("id.wav", 1000).c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_TRUE(engine->Play2D(sound, &oneShot, false, 1.0f, 1.0f));
    EXPECT_EQ(oneShot, second.GetId() + 1);
    EXPECT_EQ(engine->CreateSource(sound, true, false)->GetId(), oneShot + 1);
}

// One row per attach mode, with the buffer count and AL_LOOPING value that mode must produce.
struct ModeCase
{
    const char* name;
    // A loop point of zero gives the static mode; 0.5 gives intro-then-loop with two buffers.
    float loopPoint;     // for a whole sound
    bool streamed;       // CreateStream instead
    std::int32_t mode;
    ALint queued;        // AL_BUFFERS_QUEUED after Attach
    ALint loopingInAl;   // AL_LOOPING with the looping wish set
};

class PlayModes : public EngineTest, public ::testing::WithParamInterface<ModeCase>
{
};

// CreateSource is asked to loop in every row, but only the static mode passes that wish to
// AL_LOOPING; the other two modes leave AL_LOOPING false.
TEST_P(PlayModes, AttachChoosesTheModeAndOnlyStaticLoopsInOpenAl)
{
    const ModeCase& c = GetParam();
    const std::string path = MonoWav("mode.wav", kRate);
    // The stream uses 0.1 s chunks and three buffers, which is why the streamed row expects three
    // queued after Attach.
    SoundData* sound = c.streamed ? engine->CreateStream(path.c_str(), 0.1f, 3)
                                  : engine->CreateSound(path.c_str(), c.loopPoint);
    ASSERT_NE(sound, nullptr);
    SoundSource* source = engine->CreateSource(sound, true, true);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetMode(), c.mode);
    EXPECT_EQ(source->GetSoundData(), sound);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), c.queued);
    EXPECT_EQ(SourceInt(source, AL_LOOPING), c.loopingInAl);

    // Changing the wish reaches OpenAL only in static mode; it is cached in every mode.
    EXPECT_TRUE(source->SetLooping(false));
    EXPECT_FALSE(source->GetLooping());
    EXPECT_EQ(SourceInt(source, AL_LOOPING), AL_FALSE);
    // Setting the wish back to true restores the row's expected AL_LOOPING, so the toggle is
    // symmetric in every mode.
    EXPECT_TRUE(source->SetLooping(true));
    EXPECT_EQ(SourceInt(source, AL_LOOPING), c.loopingInAl);

    ASSERT_TRUE(engine->PlaySource(source));
    EXPECT_TRUE(engine->IsSourcePlaying(source));
    EXPECT_TRUE(engine->IsSourceStarted(source));
    // Playing again is refused, says it plays on and leaves it playing.
    bool playsOn = false;
    // The second PlaySource returns false yet sets playsOn, so a caller can tell "already playing"
    // from a failure.
    EXPECT_FALSE(engine->PlaySource(source, &playsOn));
    EXPECT_TRUE(playsOn);
    EXPECT_TRUE(engine->IsSourcePlaying(source));

    // After a pause the source is not playing, but it still counts as started and as
    // playing-or-paused.
    EXPECT_TRUE(engine->PauseSource(source));
    EXPECT_FALSE(engine->IsSourcePlaying(source));
    EXPECT_TRUE(source->IsPlayingOrPaused());
    EXPECT_TRUE(engine->IsSourceStarted(source));

    // Detaching leaves no buffer behind.
    ASSERT_TRUE(source->Attach(nullptr));
    EXPECT_EQ(source->GetMode(), SoundSource::kModeNone);
    EXPECT_EQ(source->GetSoundData(), nullptr);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 0);
    EXPECT_FALSE(source->IsStarted());
}

// The last argument names each instance after its row, so failures read as
// Modes/PlayModes.X/Static and so on.
INSTANTIATE_TEST_SUITE_P(Modes, PlayModes,
                         ::testing::Values(ModeCase{"Static", 0.0f, false, SoundSource::kModeStatic, 1, AL_TRUE},
                                           ModeCase{"IntroThenLoop", 0.5f, false, SoundSource::kModeIntroThenLoop,
                                                    2, AL_FALSE},
                                           ModeCase{"Streamed", 0.0f, true, SoundSource::kModeStreamed, 3,
                                                    AL_FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every engine call refuses null sources and unknown negative ids instead of touching OpenAL.
TEST_F(EngineTest, NullArgumentsAreRefused)
{
    EXPECT_EQ(engine->CreateSource(nullptr, true, false), nullptr);
    EXPECT_FALSE(engine->RemoveSource(nullptr));
    EXPECT_FALSE(engine->PlaySource(nullptr));
    EXPECT_FALSE(engine->PauseSource(nullptr));
    EXPECT_FALSE(engine->StopSource(nullptr));
    EXPECT_FALSE(engine->RewindSource(nullptr));
    EXPECT_FALSE(engine->IsSourcePlaying(nullptr));
    EXPECT_FALSE(engine->IsSourceStarted(nullptr));
    EXPECT_FALSE(engine->Play2D(nullptr, nullptr, false, 1.0f, 1.0f));
    EXPECT_FALSE(engine->StopSourceById(-5));
    EXPECT_FALSE(engine->IsSourcePlayingById(-5));
    EXPECT_EQ(engine->FindSource(-5), nullptr);
    // A source the engine did not make is in neither list, so RemoveSource cannot find it by
    // identity.
    SoundSource stranger;
    EXPECT_FALSE(engine->RemoveSource(&stranger));
    // No call above added anything: the counts stay at the one managed source the fixture starts
    // with and at zero one-shots.
    EXPECT_EQ(engine->GetManagedSourceCount(), 1u);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
}

// A setter, its getter, a value OpenAL takes and one it refuses.
struct SetterCase
{
    const char* name;
    // Member-function pointers convert into these std::function wrappers, so one loop can drive
    // every float setter.
    std::function<bool(SoundSource&, float)> set;
    std::function<float(const SoundSource&)> get;
    ALenum parameter;
    float good;
    // Each bad value lies outside what OpenAL accepts for the parameter, for example a negative
    // gain, a cone outer gain of 2 or a cone inner angle of 400 degrees.
    float bad;
};

// Each setter must apply a good value, then refuse a bad one and NaN while leaving both its cached
// value and OpenAL's value at the good one.
TEST_F(EngineTest, FailedSetterKeepsItsCacheAndOpenAlsValue)
{
    SoundData* sound = engine->LoadSound(MonoWav("set.wav", 1000).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* source = engine->CreateSource(sound, false, false);
    ASSERT_NE(source, nullptr);
    const SetterCase cases[] = {
        {"gain", &SoundSource::SetGain, &SoundSource::GetGain, AL_GAIN, 0.5f, -1.0f},
        {"min gain", &SoundSource::SetMinGain, &SoundSource::GetMinGain, AL_MIN_GAIN, 0.25f, -1.0f},
        {"max gain", &SoundSource::SetMaxGain, &SoundSource::GetMaxGain, AL_MAX_GAIN, 0.75f, -0.5f},
        {"cone outer gain", &SoundSource::SetConeOuterGain, &SoundSource::GetConeOuterGain, AL_CONE_OUTER_GAIN,
         0.5f, 2.0f},
        {"pitch", &SoundSource::SetPitch, &SoundSource::GetPitch, AL_PITCH, 1.5f, -1.0f},
        {"cone inner", &SoundSource::SetConeInnerAngle, &SoundSource::GetConeInnerAngle, AL_CONE_INNER_ANGLE,
         90.0f, 400.0f},
        {"cone outer", &SoundSource::SetConeOuterAngle, &SoundSource::GetConeOuterAngle, AL_CONE_OUTER_ANGLE,
         180.0f, -1.0f},
        {"rolloff", &SoundSource::SetRolloffFactor, &SoundSource::GetRolloffFactor, AL_ROLLOFF_FACTOR, 2.0f, -1.0f},
        {"reference", &SoundSource::SetReferenceDistance, &SoundSource::GetReferenceDistance,
         AL_REFERENCE_DISTANCE, 3.0f, -1.0f},
        {"max distance", &SoundSource::SetMaxDistance, &SoundSource::GetMaxDistance, AL_MAX_DISTANCE, 50.0f,
         -1.0f},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ASSERT here so that a setter failing with a good value stops the case before the
        // refusals are checked.
        ASSERT_TRUE(c.set(*source, c.good));
        EXPECT_FALSE(c.set(*source, c.bad));
        EXPECT_FALSE(c.set(*source, NAN));
        EXPECT_EQ(c.get(*source), c.good);
        ALfloat value = 0.0f;
        // Reads the value straight from OpenAL, bypassing the cache, to show the refused calls
        // changed nothing there either.
        alGetSourcef(source->GetSourceName(), c.parameter, &value);
        EXPECT_EQ(value, c.good);
    }

    using Vector = bool (SoundSource::*)(float, float, float);
    using VectorGet = const Math::Vector3D& (SoundSource::*)() const;
    // Vector setters use the same rule: NaN in any one component refuses the whole vector.
    const std::tuple<Vector, VectorGet, ALenum> vectors[] = {
        {&SoundSource::SetPosition, &SoundSource::GetPosition, AL_POSITION},
        {&SoundSource::SetVelocity, &SoundSource::GetVelocity, AL_VELOCITY},
        {&SoundSource::SetDirection, &SoundSource::GetDirection, AL_DIRECTION},
    };
    for (const auto& [set, get, parameter] : vectors)
    {
        // The vector mixes signs, so a swapped or dropped component would show in the comparison.
        ASSERT_TRUE((source->*set)(1.0f, -2.0f, 3.0f));
        EXPECT_FALSE((source->*set)(NAN, 0.0f, 0.0f));
        EXPECT_EQ((source->*get)(), Math::Vector3D(1.0f, -2.0f, 3.0f));
        ALfloat x = 0, y = 0, z = 0;
        alGetSource3f(source->GetSourceName(), parameter, &x, &y, &z);
        EXPECT_EQ(Math::Vector3D(x, y, z), Math::Vector3D(1.0f, -2.0f, 3.0f));
    }

    // A source without an OpenAL source fails every call and keeps its defaults.
    SoundSource uncreated;
    EXPECT_FALSE(uncreated.SetGain(0.5f));
    EXPECT_FALSE(uncreated.Play());
    EXPECT_FALSE(uncreated.IsStarted());
    EXPECT_EQ(uncreated.GetGain(), 1.0f);
}

TEST_F(EngineTest, StopAndRewindOfAStreamRefillFromTheStart)
{
    // 8 chunks of 50 ms.
    SoundData* sound = engine->CreateStream(MonoWav("stream.wav", kRate * 4 / 10).c_str(), 0.05f, 2);
    ASSERT_NE(sound, nullptr);
    const std::int64_t chunk = sound->GetChunkSize();
    ASSERT_EQ(chunk, 4410);
    // Creating the stream already fills both buffers, so the read position starts at two chunks,
    // not zero.
    EXPECT_EQ(StreamPosition(sound), 2 * chunk);
    SoundSource* source = engine->CreateSource(sound, true, false);
    ASSERT_TRUE(engine->PlaySource(source));
    // Let the passes read past four chunks so the rewind below has real progress to undo.
    ASSERT_TRUE(DriveUntil([&] { return StreamPosition(sound) >= 4 * chunk; }));

    // Rewinding a playing stream refills it and plays on (the device held still, so the 100 ms
    // queued cannot run out before the question).
    {
        HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        // Rewinding resets the read position to the start and refills the two buffers, so the
        // position is back at 2 * chunk.
        ASSERT_TRUE(engine->RewindSource(source));
        EXPECT_EQ(StreamPosition(sound), 2 * chunk);
        EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
        EXPECT_TRUE(engine->IsSourcePlaying(source));
        EXPECT_TRUE(engine->IsSourceStarted(source));
    }

    ASSERT_TRUE(DriveUntil([&] { return StreamPosition(sound) >= 3 * chunk; }));
    // Stop does more than halt the source: it returns it to AL_INITIAL with two fresh buffers
    // queued, none processed, and the data rewound to two chunks.
    ASSERT_TRUE(engine->StopSource(source));
    EXPECT_FALSE(engine->IsSourceStarted(source));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(StreamPosition(sound), 2 * chunk);

    // Ready to play again, from the start.
    {
        HeldDevice held(*engine);
        // Inside HeldDevice the stopped stream plays again straight from its refilled start.
        ASSERT_TRUE(engine->PlaySource(source));
        EXPECT_TRUE(engine->IsSourcePlaying(source));
    }
    // Rewinding a stopped stream leaves it stopped.
    ASSERT_TRUE(engine->StopSourceById(source->GetId()));
    // Rewinding a stopped stream refills it but does not start it.
    ASSERT_TRUE(engine->RewindSourceById(source->GetId()));
    EXPECT_FALSE(engine->IsSourcePlayingById(source->GetId()));
    EXPECT_FALSE(engine->IsSourceStartedById(source->GetId()));
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
}

TEST_F(EngineTest, RewindOfAStaticSourceRestartsOnlyAPlayingOne)
{
    SoundData* sound = engine->LoadSound(MonoWav("static.wav", kRate * 2).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* source = engine->CreateSource(sound, true, false);
    ASSERT_TRUE(engine->PlaySource(source));
    // Wait for more than 2000 samples of progress so the offset after the rewind can be shown to
    // go back.
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(source, AL_SAMPLE_OFFSET) > 2000; }));
    const ALint before = SourceInt(source, AL_SAMPLE_OFFSET);
    {
        HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(engine->RewindSource(source));
        EXPECT_TRUE(engine->IsSourcePlaying(source));
        // With the device held, the offset after the rewind must be lower than the one read before
        // it.
        EXPECT_LT(SourceInt(source, AL_SAMPLE_OFFSET), before);
    }

    ASSERT_TRUE(engine->StopSource(source));
    EXPECT_FALSE(engine->IsSourceStarted(source));
    // Rewinding a stopped static source succeeds but leaves it in AL_INITIAL, not playing.
    ASSERT_TRUE(engine->RewindSource(source));
    EXPECT_FALSE(engine->IsSourcePlaying(source));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_FALSE(engine->IsSourceStarted(source));
}

// RemoveSource searches both the managed list and the one-shot list by pointer, and it works while
// the sources are playing.
TEST_F(EngineTest, RemoveSourceFindsEitherListByIdentity)
{
    SoundData* sound = engine->LoadSound(MonoWav("rm.wav", kRate).c_str(), SoundEngine::kWholeSoundThreshold);
    SoundSource* managed = engine->CreateSource(sound, true, true);
    ASSERT_TRUE(engine->PlaySource(managed));
    std::int32_t id = 0;
    ASSERT_TRUE(engine->Play2D(sound, &id, true, 1.0f, 1.0f));
    SoundSource* oneShot = engine->FindSource(id);
    ASSERT_NE(oneShot, nullptr);
    EXPECT_EQ(engine->FindSource(managed->GetId()), managed);

    EXPECT_TRUE(engine->RemoveSource(managed));
    // A second removal of the same pointer fails because it was erased from its list the first
    // time.
    EXPECT_FALSE(engine->RemoveSource(managed));
    EXPECT_TRUE(engine->RemoveSource(oneShot));
    EXPECT_EQ(engine->GetManagedSourceCount(), 1u);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
    EXPECT_EQ(engine->FindSource(id), nullptr);
}

// Each one-shot call must copy its arguments into the new source's cache, read back here through
// FindSource by the returned id.
TEST_F(EngineTest, OneShotSourcesTakeTheirSettings)
{
    SoundData* sound = engine->LoadSound(MonoWav("shot.wav", kRate).c_str(), SoundEngine::kWholeSoundThreshold);
    std::int32_t flat = 0;
    std::int32_t spatial = 0;
    std::int32_t cone = 0;
    // Play2D takes gain 0.5 and pitch 1.25, and its source must be relative.
    ASSERT_TRUE(engine->Play2D(sound, &flat, false, 0.5f, 1.25f));
    // The spatial one-shot asks to loop, and a whole sound is static, so AL_LOOPING itself becomes
    // true.
    ASSERT_TRUE(engine->Play3D(sound, &spatial, {1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, 0.0f}, 2.0f, 4.0f, 40.0f, true,
                               0.75f, 0.8f));
    // The third vector {9, 9, 9} is passed but not applied; the source's direction stays the zero
    // vector.
    ASSERT_TRUE(engine->Play3DWithCone(sound, &cone, {4.0f, 0.0f, 0.0f}, {}, {9.0f, 9.0f, 9.0f}, 45.0f, 90.0f,
                                       0.25f, 1.5f, 2.5f, 30.0f, false, 1.0f, 1.0f));
    EXPECT_EQ(engine->GetOneShotSourceCount(), 3u);

    const SoundSource* a = engine->FindSource(flat);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsRelative());
    EXPECT_EQ(a->GetGain(), 0.5f);
    EXPECT_EQ(a->GetPitch(), 1.25f);
    EXPECT_TRUE(a->IsStarted());

    const SoundSource* b = engine->FindSource(spatial);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsRelative());
    EXPECT_EQ(b->GetPosition(), Math::Vector3D(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b->GetVelocity(), Math::Vector3D(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(b->GetRolloffFactor(), 2.0f);
    EXPECT_EQ(b->GetReferenceDistance(), 4.0f);
    EXPECT_EQ(b->GetMaxDistance(), 40.0f);
    EXPECT_TRUE(b->GetLooping());
    EXPECT_EQ(SourceInt(b, AL_LOOPING), AL_TRUE);

    const SoundSource* c = engine->FindSource(cone);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetConeInnerAngle(), 45.0f);
    EXPECT_EQ(c->GetConeOuterAngle(), 90.0f);
    EXPECT_EQ(c->GetConeOuterGain(), 0.25f);
    EXPECT_EQ(c->GetDirection(), Math::Vector3D()); // the extra vector is not applied

    // A refused setting removes the source again.
    std::int32_t refusedId = 0;
    // A gain of -1 is refused: Play2D still hands out an id, but the source is removed again, so
    // FindSource returns null and the one-shot count stays 3.
    EXPECT_FALSE(engine->Play2D(sound, &refusedId, false, -1.0f, 1.0f));
    EXPECT_GT(refusedId, cone);
    EXPECT_EQ(engine->FindSource(refusedId), nullptr);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 3u);
}

// ---- a stream belongs to one source; whole sounds are shared ----

// Lines written to stderr while `attempts` runs.
std::string StderrOf(const std::function<void()>& attempts)
{
    testing::internal::CaptureStderr();
    attempts();
    return testing::internal::GetCapturedStderr();
}

// While one source holds a stream, every other way of attaching that stream fails and logs one
// line; the holder keeps streaming untouched.
TEST_F(EngineTest, AStreamHeldByOneSourceIsRefusedToEveryOther)
{
    // 8 chunks of 50 ms.
    const std::string path = MonoWav("theme.wav", kRate * 4 / 10);
    SoundData* stream = engine->CreateStream(path.c_str(), 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    const std::int64_t chunk = stream->GetChunkSize();
    SoundSource* holder = engine->CreateSource(stream, true, false);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(engine->PlaySource(holder));
    const std::size_t managed = engine->GetManagedSourceCount();

    // A loose source made with Create, not through the engine, to show Attach itself enforces the
    // rule.
    SoundSource loose;
    ASSERT_TRUE(loose.Create(true, false));
    const std::string said = StderrOf([&] {
        EXPECT_EQ(engine->CreateSource(stream, true, false), nullptr);
        EXPECT_FALSE(engine->Play2D(stream, nullptr, true, 1.0f, 1.0f));
        EXPECT_FALSE(engine->PlayMainSource(stream, true, 1.0f, 1.0f));
        EXPECT_FALSE(loose.Attach(stream));
    });
    // One line for each refusal, naming the sound.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
    EXPECT_NE(said.find("Refused stream \"" + path + "\""), std::string::npos) << said;
    // Failed attempts add no managed source and no one-shot, and the loose source stays empty with
    // nothing queued.
    EXPECT_EQ(engine->GetManagedSourceCount(), managed);
    EXPECT_EQ(engine->GetOneShotSourceCount(), 0u);
    EXPECT_EQ(loose.GetSoundData(), nullptr);
    EXPECT_EQ(loose.GetMode(), SoundSource::kModeNone);
    EXPECT_EQ(SourceInt(&loose, AL_BUFFERS_QUEUED), 0);

    // The holder streams on alone: refilling a played buffer raises no OpenAL error (no other
    // source has it queued), and the passes keep it going to the end of its data.
    EXPECT_EQ(holder->GetSoundData(), stream);
    // Wait until a buffer has played, so Refill below has one to unqueue and fill again.
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(holder, AL_BUFFERS_PROCESSED) >= 1; }));
    const std::int64_t before = StreamPosition(stream);
    // Clears any pending OpenAL error so the next check sees only what Refill raised.
    alGetError();
    holder->Refill();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_GT(StreamPosition(stream), before);
    // Keep driving past five of the eight chunks, then change gain and pitch, which must still
    // apply to a streaming holder.
    ASSERT_TRUE(DriveUntil([&] { return StreamPosition(stream) >= 5 * chunk; }));
    EXPECT_TRUE(holder->SetGain(0.5f));
    EXPECT_TRUE(holder->SetPitch(1.5f));
    EXPECT_EQ(SourceInt(holder, AL_BUFFERS_QUEUED), 2);
    // Played out (not "playing now": what is left lasts about 170 ms at this pitch, less than a
    // loaded machine can take between two questions), stopped and rewound by the passes.
    EXPECT_TRUE(DriveUntil([&] { return !engine->IsSourceStarted(holder); }));
    // The passes stopped it at the end of its data and rewound it, which leaves the position back
    // at two prefilled chunks.
    EXPECT_EQ(StreamPosition(stream), 2 * chunk);
    // Its own stream attaches to it again.
    EXPECT_TRUE(holder->Attach(stream));
    EXPECT_EQ(holder->GetMode(), SoundSource::kModeStreamed);
}

// One row per way a holder can release a stream; `oneShot` says the holder is a Play2D source
// rather than a managed one.
struct LetGoCase
{
    const char* name;
    bool oneShot;
    // Makes the holder let go of the stream; `other` is a whole sound.
    std::function<void(SoundEngine&, SoundSource*, SoundData* other)> letGo;
};

// Lets googletest print a row by its name instead of dumping the std::function bytes.
void PrintTo(const LetGoCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamLetGo : public EngineTest, public ::testing::WithParamInterface<LetGoCase>
{
};

TEST_P(StreamLetGo, AStreamLetGoOfAttachesToTheNextSource)
{
    const LetGoCase& c = GetParam();
    // Three chunks of 50 ms.
    SoundData* stream = engine->CreateStream(MonoWav("let.wav", kRate * 3 / 20).c_str(), 0.05f, 2);
    SoundData* other = engine->LoadSound(MonoWav("other.wav", kRate / 10).c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(other, nullptr);
    SoundSource* holder = nullptr;
    std::int32_t id = 0;
    if (c.oneShot)
    {
        ASSERT_TRUE(engine->Play2D(stream, &id, false, 1.0f, 1.0f));
        holder = engine->FindSource(id); // only this test's passes erase one-shots
    }
    else
    {
        holder = engine->CreateSource(stream, true, false);
        ASSERT_TRUE(engine->PlaySource(holder));
    }
    ASSERT_NE(holder, nullptr);
    // Proves the stream is held before letting go; the refusal's stderr line is captured and
    // thrown away.
    StderrOf([&] { EXPECT_EQ(engine->CreateSource(stream, true, false), nullptr); });

    c.letGo(*engine, holder, other);
    if (c.oneShot)
    {
        // A one-shot releases the stream only once it has played out and a pass erases it, so wait
        // for that.
        ASSERT_TRUE(DriveUntil([&] { return engine->FindSource(id) == nullptr; }));
    }

    SoundSource* next = engine->CreateSource(stream, true, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetMode(), SoundSource::kModeStreamed);
    // The previous holder read part of the data, so stop the new source to rewind it before
    // playing.
    ASSERT_TRUE(engine->StopSource(next)); // back to the start of the data
    ASSERT_TRUE(engine->PlaySource(next));
    // It streams to its end.
    EXPECT_TRUE(DriveUntil([&] { return !engine->IsSourceStarted(next); }));
}

// Removing, detaching, attaching another sound and a one-shot ending must each free the stream for
// the next source.
INSTANTIATE_TEST_SUITE_P(
    Ways, StreamLetGo,
    ::testing::Values(
        LetGoCase{"Removed", false, [](SoundEngine& e, SoundSource* s, SoundData*) { ASSERT_TRUE(e.RemoveSource(s)); }},
        LetGoCase{"Detached", false, [](SoundEngine&, SoundSource* s, SoundData*) { ASSERT_TRUE(s->Attach(nullptr)); }},
        LetGoCase{"GivenAWholeSound", false,
                  [](SoundEngine&, SoundSource* s, SoundData* other) { ASSERT_TRUE(s->Attach(other)); }},
        LetGoCase{"OneShotEnded", true, [](SoundEngine&, SoundSource*, SoundData*) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Declared ahead because RefusedCase's callback takes the fixture by reference.
class StreamLetGoWhileRefused;

struct RefusedCase
{
    const char* name;
    bool oneShot;
    // Makes the holder let go of the stream while OpenAL refuses every call; true when the
    // holder still lives afterwards.
    std::function<bool(StreamLetGoWhileRefused&, SoundEngine&, SoundSource*, std::int32_t id)> letGo;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamLetGoWhileRefused : public EngineTest, public ::testing::WithParamInterface<RefusedCase>
{
public:
    // Lets the case lambdas, which are not members of the fixture, run DriveUntil through the
    // fixture object.
    bool Drive(const std::function<bool()>& condition) { return DriveUntil(condition); }
};

TEST_P(StreamLetGoWhileRefused, AStreamWhoseHolderFailedToUnbindAttachesToTheNextSource)
{
    const RefusedCase& c = GetParam();
    // Three chunks of 50 ms.
    SoundData* stream = engine->CreateStream(MonoWav("refused.wav", kRate * 3 / 20).c_str(), 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    SoundSource* holder = nullptr;
    std::int32_t id = 0;
    if (c.oneShot)
    {
        ASSERT_TRUE(engine->Play2D(stream, &id, false, 1.0f, 1.0f));
        holder = engine->FindSource(id);
    }
    else
    {
        holder = engine->CreateSource(stream, true, false);
        ASSERT_TRUE(engine->PlaySource(holder));
    }
    ASSERT_NE(holder, nullptr);
    // GetStreamHolder names the single source allowed to stream this data.
    EXPECT_EQ(stream->GetStreamHolder(), holder);

    bool holderLives = false;
    {
        // OpenAL refuses calls only inside this scope, so the letting go runs under refusal and
        // the checks after it run normally.
        OpenAlRefusing refusing;
        holderLives = c.letGo(*this, *engine, holder, id);
    }
    // Even though OpenAL refused to unqueue the buffers, the stream must forget its holder so it
    // is not locked for good.
    EXPECT_EQ(stream->GetStreamHolder(), nullptr);
    if (holderLives)
    {
        // It no longer streams from the data; a later detach unbinds what OpenAL kept.
        EXPECT_EQ(holder->GetMode(), SoundSource::kModeNone);
        // Once OpenAL works again, Detach on the surviving holder unbinds the buffers it still had
        // queued and succeeds.
        EXPECT_TRUE(holder->Detach());
        EXPECT_EQ(holder->GetSoundData(), nullptr);
        EXPECT_EQ(SourceInt(holder, AL_BUFFERS_QUEUED), 0);
    }

    // Taken by the next source without a refusal.
    SoundSource* next = nullptr;
    const std::string said = StderrOf([&] { next = engine->CreateSource(stream, true, false); });
    // Empty stderr means the new source took the stream without any refusal line.
    EXPECT_EQ(said, "");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetMode(), SoundSource::kModeStreamed);
    EXPECT_EQ(stream->GetStreamHolder(), next);
    if (holderLives)
    {
        // Only when the holder survived did it consume part of the data, so rewind the next source
        // before playing it to the end.
        ASSERT_TRUE(engine->StopSource(next)); // back to the start of the data
        ASSERT_TRUE(engine->PlaySource(next));
        EXPECT_TRUE(DriveUntil([&] { return !engine->IsSourceStarted(next); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StreamLetGoWhileRefused,
    ::testing::Values(
        RefusedCase{"Detached", false,
                    [](StreamLetGoWhileRefused&, SoundEngine&, SoundSource* s, std::int32_t) {
                        // Detach reports the refused unbind by returning false, yet the stream is
                        // still released.
                        EXPECT_FALSE(s->Detach());
                        return true;
                    }},
        RefusedCase{"GivenNothing", false,
                    [](StreamLetGoWhileRefused&, SoundEngine&, SoundSource* s, std::int32_t) {
                        EXPECT_FALSE(s->Attach(nullptr));
                        return true;
                    }},
        // The source's destructor is the last to try.
        RefusedCase{"Removed", false,
                    [](StreamLetGoWhileRefused&, SoundEngine& e, SoundSource* s, std::int32_t) {
                        // RemoveSource itself succeeds; the refused unbind happens in the source's
                        // destructor.
                        EXPECT_TRUE(e.RemoveSource(s));
                        return false;
                    }},
        // The streaming pass finds it ended (its state cannot be read) and erases it.
        RefusedCase{"OneShotErased", true,
                    [](StreamLetGoWhileRefused& t, SoundEngine& e, SoundSource*, std::int32_t id) {
                        // Under refusal the pass cannot read the one-shot's state, treats it as
                        // ended and erases it.
                        EXPECT_TRUE(t.Drive([&] { return e.FindSource(id) == nullptr; }));
                        return false;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sounds deleted while OpenAL refuses to unbind them: no source keeps naming them.
TEST_F(EngineTest, SoundsRemovedWhileOpenAlRefusesLeaveNoSourceNamingThem)
{
    // One stream and one whole sound, each attached to its own managed source, so both kinds of
    // unbind are refused.
    SoundData* stream = engine->CreateStream(MonoWav("gone.wav", kRate * 3 / 20).c_str(), 0.05f, 2);
    SoundData* whole = engine->LoadSound(MonoWav("whole.wav", kRate / 10).c_str(), SoundEngine::kWholeSoundThreshold);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(whole, nullptr);
    SoundSource* streamed = engine->CreateSource(stream, true, false);
    SoundSource* stat = engine->CreateSource(whole, true, false);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(stat, nullptr);
    {
        OpenAlRefusing refusing;
        // RemoveAllSounds runs while OpenAL refuses, so the sources cannot unqueue the buffers of
        // the sounds being deleted.
        engine->RemoveAllSounds();
    }
    // Each source must drop its pointer and mode anyway, so nothing keeps naming deleted data.
    for (SoundSource* source : {streamed, stat})
    {
        EXPECT_EQ(source->GetSoundData(), nullptr);
        EXPECT_EQ(source->GetMode(), SoundSource::kModeNone);
    }
    // Removing them now reads no deleted sound.
    EXPECT_TRUE(engine->RemoveSource(streamed));
    EXPECT_TRUE(engine->RemoveSource(stat));
}

// Whole sounds are shared: the same SoundData plays at once on two managed sources, a one-shot and
// the main source.
TEST_F(EngineTest, WholeSoundsPlayOnManySourcesAtOnce)
{
    const std::string path = MonoWav("shared.wav", kRate / 2);
    // Both the plain whole sound and the intro-then-loop sound with a 0.5 loop point are tried.
    SoundData* sounds[] = {engine->LoadSound(path.c_str(), SoundEngine::kWholeSoundThreshold),
                           engine->CreateSound(path.c_str(), 0.5f)};
    for (SoundData* sound : sounds)
    {
        ASSERT_NE(sound, nullptr);
        // The buffer count tells the two sounds apart in a failure message.
        SCOPED_TRACE(sound->GetBufferCount());
        SoundSource* first = engine->CreateSource(sound, true, true);
        SoundSource* second = engine->CreateSource(sound, true, true);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::int32_t id = 0;
        // Held still: the intro-then-loop sound's half second would otherwise end unseen.
        HeldDevice held(*engine);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(engine->Play2D(sound, &id, true, 1.0f, 1.0f));
        ASSERT_TRUE(engine->PlayMainSource(sound, true, 1.0f, 1.0f));
        ASSERT_TRUE(engine->PlaySource(first));
        ASSERT_TRUE(engine->PlaySource(second));
        // One streaming pass after starting all four must not stop any of them, so all four still
        // report playing.
        ASSERT_TRUE(engine->RunStreamingPass());
        EXPECT_TRUE(engine->IsSourcePlaying(first));
        EXPECT_TRUE(engine->IsSourcePlaying(second));
        EXPECT_TRUE(engine->IsSourcePlayingById(id));
        EXPECT_TRUE(engine->IsMainSourcePlaying());
    }
}

} // namespace
