// The game's mixed sound, rendered on the game's clock: the real game (MyGame over MyLevelFactory
// on the generated resources, under Xvfb) plays on OpenAL Soft's loopback device, and each frame
// of 1/60 s is followed by exactly 1/60 s of its mix (32-bit float, so nothing is clamped and no
// limiter hides a peak), however long the machine takes over either. A busy stretch of Survival
// and Stage II up to a wall smashed sit near the loudness games aim at (-23 LUFS integrated,
// ITU-R BS.1770) with a true peak no higher than -1 dBTP. Each mix is written to the build folder
// for listening.

#include "game/levels/tests/Levels_RouteController.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/Platforms.h"
#include "game/levels/testing/Levels_ScreenFixture.h"
#include "game/testing/Game_TestSupport.h"
#include "math/Math_Random.h"
#include "sound/Sound_LoudnessMeter.h"
#include "sound/Sound_SoundData.h"
#include "sound/Sound_WavWriter.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Manifest.h"
#include "tools/resgen/Resgen_Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr int kSecond = 60;
constexpr int kFramesPerStep = kRate / kSecond;
constexpr double kTargetLoudness = -23.0;  // LUFS
constexpr double kLoudnessTolerance = 2.0; // LU
constexpr double kTruePeakCeiling = -1.0;  // dBTP

constexpr std::array<const char*, 16> kSoundNames = {
    "jogging",        "dmg_from_air", "dmg_from_ground", "smash",       "rumble",
    "took_heavy_dmg", "jump",         "wall_crumbling",  "heal",        "imp_dies",
    "overhead_sound", "slash",        "pig_dies",        "wraith_dies", "fire",
    "note",
};

struct MixMeasure
{
    Loudness::Figures figures;
    int samplesAtFullScale = 0; // at or above 0.99
    double seconds = 0.0;
};

std::string Describe(const MixMeasure& m, const std::set<std::string>& heard)
{
    char text[256];
    std::snprintf(
        text, sizeof text,
        "%.1f s: integrated %.1f LUFS, true peak %.2f dBTP, sample peak %.3f (%.2f dBFS), %d samples at "
        "full scale; heard:",
        m.seconds, m.figures.integrated, Loudness::ToDecibels(m.figures.truePeak), m.figures.samplePeak,
        Loudness::ToDecibels(m.figures.samplePeak), m.samplesAtFullScale);
    std::string described = text;
    for (const std::string& name : heard)
        described += " " + name;
    return described;
}

// Stereo 32-bit float, for listening.
void WriteFloatWav(const std::string& path, const std::vector<float>& stereo)
{
    struct
    {
        std::uint16_t tag = 3; // IEEE float
        std::uint16_t channels = 2;
        std::uint32_t rate = kRate;
        std::uint32_t bytesPerSecond = kRate * 8;
        std::uint16_t blockAlign = 8;
        std::uint16_t bits = 32;
    } format;
    static_assert(sizeof format == 16);
    WavWriter writer;
    writer.AddChunk("fmt ", &format, sizeof format);
    writer.AddDataChunk(stereo.data(), static_cast<std::uint32_t>(stereo.size() * sizeof(float)));
    EXPECT_TRUE(writer.WriteToFile(path.c_str())) << path;
}

class MixTest : public Levels::Testing::ScreenTest
{
protected:
    // The game's sound engine moves to the loopback device before anything is loaded.
    void BeforeStart(MyGame& game) override
    {
        SoundEngine* sound = game.GetSoundEnginePtr();
        ASSERT_NE(sound, nullptr);
        sound->Shutdown();
        ASSERT_TRUE(sound->InitLoopback(kRate, 30)) << "no loopback device";
        loopback = true;
    }

    // The game runs the main menu, then the level is asked for and its first frame runs.
    void Enter(std::uint32_t level)
    {
        mix.clear();
        BuildLevel(MyGame::kStartMenuLevel);
        ASSERT_TRUE(loopback);
        ASSERT_TRUE(running->GetSoundEnginePtr()->IsInitialised());
        FrameStep();
        running->GoToLevelByIndex(level);
        FrameStep();
        ASSERT_EQ(CurrentLevel(), level);
        ASSERT_NE(FindHero(), nullptr);
        // Frames are not drawn: the viewport's camera is lent away so the update runs alone.
        if (Marrowbeck::Viewport* viewport = running->GetCurrentLevelPtr()->GetViewportAt(0))
        {
            lentCamera = viewport->GetCameraObject();
            lentFrom = viewport;
            viewport->SetCameraValue(nullptr);
        }
    }

    void TearDown() override
    {
        ReturnCamera();
        ScreenTest::TearDown();
    }

    void ReturnCamera()
    {
        Marrowbeck::Level* level = running ? running->GetCurrentLevelPtr() : nullptr;
        if (level && lentFrom && level->GetViewportAt(0) == lentFrom && !lentFrom->GetCameraObject())
            lentFrom->SetCameraValue(lentCamera.Get());
        lentCamera = nullptr;
        lentFrom = nullptr;
    }

    // One frame of the game, then 1/60 s of its mix.
    void FrameStep()
    {
        Step();
        const std::size_t at = mix.size();
        mix.resize(at + 2 * kFramesPerStep);
        ASSERT_TRUE(running->GetSoundEnginePtr()->RenderLoopback(mix.data() + at, kFramesPerStep));
        for (const char* name : kSoundNames)
            if (GameTesting::Playing(name))
                heard.insert(name);
    }

    // The mix so far, measured, reported and written beside the test for listening.
    MixMeasure Recorded()
    {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        MixMeasure measure;
        measure.figures = Loudness::Measure(mix, 2, kRate);
        measure.samplesAtFullScale = static_cast<int>(
            std::count_if(mix.begin(), mix.end(), [](float sample) { return std::fabs(sample) >= 0.99f; }));
        measure.seconds = static_cast<double>(mix.size() / 2) / kRate;
        std::printf("%s: %s\n", name.c_str(), Describe(measure, heard).c_str());
        WriteFloatWav(std::string(EMBERHOLD_MIX_FOLDER) + "/" + name + ".wav", mix);
        return measure;
    }

    void ExpectTheTargetLoudnessAndHeadroom(const MixMeasure& measured) const
    {
        EXPECT_NEAR(measured.figures.integrated, kTargetLoudness, kLoudnessTolerance)
            << Describe(measured, heard);
        EXPECT_LE(Loudness::ToDecibels(measured.figures.truePeak), kTruePeakCeiling)
            << Describe(measured, heard);
        EXPECT_EQ(measured.samplesAtFullScale, 0) << Describe(measured, heard);
    }

    Marrowbeck::Layer* Map() const { return running->GetCurrentLevelPtr()->GetLayerAt(1); }

    std::set<std::string> heard;
    std::vector<float> mix; // interleaved stereo at kRate
    bool loopback = false;
    Core::ObjectHandle<Marrowbeck::Camera> lentCamera;
    Marrowbeck::Viewport* lentFrom = nullptr;
};

// The loudest burst one frame of a fight can start, a smash that fells a wall and an enemy of each
// kind and lights a power square while the hero is burnt and badly hurt, at the volume the levels
// give each (1.0), in the middle as the levels place them.
constexpr std::array<std::string_view, 9> kBurst = {
    "smash",        "rumble",      "wallcrumbling", "Imp_Death",
    "MiniPig_dies", "Wraith_Dies", "note",          "Hero_Takes_Critical_Damage",
    "Fire",
};

// A generated 16-bit file's samples in -1..1.
std::vector<float> ReadPcm(const std::string& path)
{
    SoundData data;
    EXPECT_EQ(data.LoadWhole(path.c_str()), kSoundOk) << path;
    std::vector<float> samples(data.GetData() ? data.GetDataSize() / 2 : 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::int16_t sample = 0;
        std::memcpy(&sample, data.GetData() + 2 * i, 2);
        samples[i] = static_cast<float>(sample) / 32767.0f;
    }
    return samples;
}

// The burst over every track, started so that the burst's loudest moment meets the track's
// loudest sample of the same sign: the worst the game can bring together stays at or below -1 dBTP
// in its stereo mix.
TEST(MixBurstTest, TheLoudestBurstOverEveryTrackAtItsLoudestKeepsHeadroom)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.InitLoopback(kRate, 30));
    const std::filesystem::path generated = RESGEN_OUTPUT_FOLDER;
    std::map<std::string_view, std::string> effects; // event -> its first file
    std::vector<std::string> tracks;
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        const std::string path = (generated / Resgen::GetOutputPath(record)).string();
        if (record.kind == Resgen::ResourceKind::Sound)
            effects.emplace(Resgen::GetEffectEvent(record.path), path);
        else if (record.kind == Resgen::ResourceKind::Music)
            tracks.push_back(path);
    }
    ASSERT_FALSE(tracks.empty());

    std::vector<float> burst;
    std::vector<SoundData*> burstSounds;
    for (std::string_view event : kBurst)
    {
        const auto found = effects.find(event);
        ASSERT_NE(found, effects.end()) << event;
        const std::vector<float> samples = ReadPcm(found->second);
        burst.resize(std::max(burst.size(), samples.size()), 0.0f);
        for (std::size_t i = 0; i < samples.size(); ++i)
            burst[i] += samples[i];
        burstSounds.push_back(engine.CreateSound(found->second.c_str(), 0.0f));
        ASSERT_NE(burstSounds.back(), nullptr) << event;
    }
    const auto burstPeak = std::max_element(burst.begin(), burst.end(),
                                            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const float sign = *burstPeak < 0.0f ? -1.0f : 1.0f;
    const auto burstPeakAt = static_cast<std::size_t>(burstPeak - burst.begin());

    for (const std::string& track : tracks)
    {
        SCOPED_TRACE(track);
        const std::vector<float> music = ReadPcm(track);
        ASSERT_FALSE(music.empty());
        const auto musicPeakAt =
            static_cast<std::size_t>(std::max_element(music.begin(), music.end(),
                                                      [&](float a, float b) { return sign * a < sign * b; }) -
                                     music.begin());
        // Both files are at one rate; the track loops, as the levels' tracks do.
        const std::size_t offset = (musicPeakAt + music.size() - burstPeakAt % music.size()) % music.size();
        SoundSource* source = engine.CreateSource(engine.CreateSound(track.c_str(), 0.0f), true, true);
        ASSERT_NE(source, nullptr);
        alSourcei(source->GetSourceName(), AL_SAMPLE_OFFSET, static_cast<ALint>(offset));
        ASSERT_TRUE(engine.PlaySource(source));
        for (SoundData* sound : burstSounds)
            ASSERT_TRUE(engine.Play2D(sound, nullptr, false, 1.0f, 1.0f));

        std::vector<float> mix(2 * static_cast<std::size_t>(kRate) * 3 / 2);
        ASSERT_TRUE(engine.RenderLoopback(mix.data(), kRate * 3 / 2));
        const Loudness::Figures figures = Loudness::Measure(mix, 2, kRate);
        std::printf("burst over %s: true peak %.2f dBTP\n", std::filesystem::path(track).filename().c_str(),
                    Loudness::ToDecibels(figures.truePeak));
        EXPECT_LE(Loudness::ToDecibels(figures.truePeak), kTruePeakCeiling);
        EXPECT_EQ(engine.GetOneShotSourceCount(), 0u) << "the burst outlasted the render";
        ASSERT_TRUE(engine.RemoveSource(source));
    }
}

// A busy minute of Survival: the hero, kept alive, goes for the nearest enemy and strikes with
// every attack it has (the combo whenever its power allows), jumping between fights, while the
// waves come.
TEST_F(MixTest, ABusyMinuteOfSurvivalSitsAtTheTargetLoudnessWithHeadroom)
{
    ASSERT_NO_FATAL_FAILURE(Enter(MyGame::kSurvivalLevel));
    Marrowbeck::RandomSeed(7);
    const std::array<int, 4> attacks = {HeroClass::kKeyS, HeroClass::kKeyD, HeroClass::kKeyA,
                                        HeroClass::kKeyS};
    int nextAttack = 0;
    int sinceTap = 0;
    for (int frame = 0; frame < 60 * kSecond; ++frame)
    {
        HeroClass* hero = FindHero();
        ASSERT_NE(hero, nullptr) << frame;
        hero->health = hero->maxHealth;
        stepper->ReleaseAll();
        ++sinceTap;
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        const Marrowbeck::GameObject* nearest = nullptr;
        for (const Marrowbeck::GameObject* object : objects)
            if (object && Levels::Testing::IsLivingEnemy(*object) &&
                (!nearest || std::fabs(object->GetPositionXValue() - hero->GetPositionXValue()) <
                                 std::fabs(nearest->GetPositionXValue() - hero->GetPositionXValue())))
                nearest = object;
        if (nearest)
        {
            const float dx = nearest->GetPositionXValue() - hero->GetPositionXValue();
            const bool left = dx < 0.0f;
            if (std::fabs(dx) > 70.0f)
                PressKey(left ? HeroClass::kKeyLeft : HeroClass::kKeyRight);
            else if (hero->facingLeft != left)
                PressKey(left ? HeroClass::kKeyLeft : HeroClass::kKeyRight);
            else if (sinceTap > 20)
            {
                PressKey(hero->power >= 100 ? HeroClass::kKeyC : attacks[nextAttack++ % attacks.size()]);
                sinceTap = 0;
            }
        }
        else if (frame % 90 == 0)
            PressKey(HeroClass::kKeyUp);
        FrameStep();
    }
    const MixMeasure measured = Recorded();
    // The stretch was busy: most of the game's sounds played.
    EXPECT_GE(heard.size(), 8u) << Describe(measured, heard);
    ExpectTheTargetLoudnessAndHeadroom(measured);
}

// Stage II with its enemies, walked by the route controller until it has smashed the first wall
// in its way and the wall has crumbled.
TEST_F(MixTest, StageTwosWallSmashSitsAtTheTargetLoudnessWithHeadroom)
{
    ASSERT_NO_FATAL_FAILURE(Enter(MyGame::kCampaignPartIILevel));
    const Resgen::Plans::LevelPlan* plan =
        Resgen::Plans::GetPlan(static_cast<int>(MyGame::kCampaignPartIILevel));
    ASSERT_NE(plan, nullptr);
    Levels::Testing::RouteController controller(*plan);
    int smashedAt = -1;
    for (int frame = 0; frame < 40 * kSecond && (smashedAt < 0 || frame < smashedAt + 3 * kSecond); ++frame)
    {
        HeroClass* hero = FindHero();
        ASSERT_NE(hero, nullptr) << frame;
        hero->health = hero->maxHealth;
        Levels::Testing::FrameKeys keys = controller.Decide(*hero, *Map());
        // The smash that broke the wall runs its course, as a player waits for the wall to fall:
        // the route would walk on (cutting the blow short of its sound) unless an enemy held it.
        if (smashedAt >= 0 && hero->GetCurrentAnimationIndexValue() == HeroClass::kSmash &&
            !hero->IsEndOfAnimationValue())
            keys = Levels::Testing::FrameKeys{};
        stepper->ReleaseAll();
        if (keys.left)
            PressKey(HeroClass::kKeyLeft);
        if (keys.right)
            PressKey(HeroClass::kKeyRight);
        if (keys.up)
            PressKey(HeroClass::kKeyUp);
        if (keys.tap >= 0)
            PressKey(keys.tap);
        FrameStep();
        ASSERT_FALSE(RequestedLevel().has_value()) << frame;
        if (smashedAt < 0)
        {
            Marrowbeck::GameObjectList objects;
            Map()->CollectGameObjects(objects);
            for (const Marrowbeck::GameObject* object : objects)
                if (object && Levels::Testing::IsWallName(object->GetNameValue()) &&
                    Levels::Testing::IsCrumbling(*object))
                    smashedAt = frame;
        }
    }
    ASSERT_GE(smashedAt, 0) << "no wall smashed";
    const MixMeasure measured = Recorded();
    EXPECT_EQ(heard.count("wall_crumbling"), 1u) << Describe(measured, heard);
    EXPECT_EQ(heard.count("smash"), 1u) << Describe(measured, heard);
    ExpectTheTargetLoudnessAndHeadroom(measured);
}

} // namespace
