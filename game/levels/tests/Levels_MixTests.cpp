// The game's mixed sound, recorded: OpenAL Soft's wave driver writes what the game plays to a
// file (32-bit float, so nothing is clamped and no limiter hides a peak), while the real game
// (MyGame over MyLevelFactory on the generated resources, under Xvfb) is driven through a busy
// stretch of Survival and through Stage II up to a wall smashed. The driver mixes in real time,
// so frames are paced to at least 1/60 s of wall time apart: sounds never crowd closer than a
// player would hear them. Nothing of the mix may reach full scale.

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

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// OpenAL Soft reads its driver choice and configuration when it is first used: both are set
// before the program's main runs.
class WaveDriver
{
public:
    WaveDriver()
    {
        folder = fs::temp_directory_path() / ("emberhold_mix_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        recording = folder / "mix.wav";
        const fs::path conf = folder / "alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n"
                               "output-limiter = false\n[wave]\nfile = "
                            << recording.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    ~WaveDriver()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    WaveDriver(const WaveDriver&) = delete;
    WaveDriver& operator=(const WaveDriver&) = delete;

    fs::path folder;
    fs::path recording;
};
const WaveDriver g_waveDriver;

// The samples of a float WAV file as the wave driver leaves it (plain or extensible format
// header); empty when it is not one.
std::vector<float> ReadFloatWav(const fs::path& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto u16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    bool isFloat = false;
    channels = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && body + 16 <= bytes.size())
        {
            const std::uint16_t tag = u16(body);
            channels = u16(body + 2);
            const std::uint16_t bits = u16(body + 14);
            // The extensible header names the sample kind in its sub-format's first two bytes.
            const std::uint16_t kind = tag == 0xFFFE && body + 26 <= bytes.size() ? u16(body + 24) : tag;
            isFloat = kind == 3 && bits == 32;
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            if (!isFloat || channels < 1)
                return {};
            // The sizes are written when the device closes; a file cut short keeps what it has.
            const std::size_t available = bytes.size() - body;
            const std::size_t length = size == 0 || size > available ? available : size;
            std::vector<float> samples(length / 4);
            std::memcpy(samples.data(), bytes.data() + body, samples.size() * 4);
            return samples;
        }
        at = body + size + (size & 1u);
    }
    return {};
}

struct MixMeasure
{
    float peak = 0.0f;
    int samplesAtFullScale = 0; // at or above 0.99
    int loudHalfSeconds = 0;    // with a sample above 0.95
    int halfSeconds = 0;
    double rms = 0.0;
};

MixMeasure Measure(const std::vector<float>& samples, int channels)
{
    MixMeasure measure;
    const std::size_t half = static_cast<std::size_t>(44100 / 2 * channels);
    double squares = 0.0;
    float halfPeak = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const float magnitude = std::fabs(samples[i]);
        measure.peak = std::max(measure.peak, magnitude);
        halfPeak = std::max(halfPeak, magnitude);
        squares += static_cast<double>(samples[i]) * samples[i];
        if (magnitude >= 0.99f)
            ++measure.samplesAtFullScale;
        if ((i + 1) % half == 0 || i + 1 == samples.size())
        {
            ++measure.halfSeconds;
            measure.loudHalfSeconds += halfPeak > 0.95f ? 1 : 0;
            halfPeak = 0.0f;
        }
    }
    measure.rms = samples.empty() ? 0.0 : std::sqrt(squares / static_cast<double>(samples.size()));
    return measure;
}

std::string Describe(const MixMeasure& m, const std::set<std::string>& heard)
{
    std::string text = "peak " + std::to_string(m.peak) + ", " + std::to_string(m.samplesAtFullScale) +
                       " samples at full scale, " + std::to_string(m.loudHalfSeconds) + " of " +
                       std::to_string(m.halfSeconds) + " half-seconds above 0.95, rms " + std::to_string(m.rms) +
                       "; heard:";
    for (const std::string& name : heard)
        text += " " + name;
    return text;
}

constexpr int kSecond = 60;
constexpr std::array<const char*, 16> kSoundNames = {
    "jogging", "dmg_from_air", "dmg_from_ground", "smash", "rumble", "took_heavy_dmg", "jump", "wall_crumbling",
    "heal", "imp_dies", "overhead_sound", "slash", "pig_dies", "wraith_dies", "fire", "note",
};

class MixTest : public Levels::Testing::ScreenTest
{
protected:
    // The game runs the main menu, then the level is asked for and its first frame runs.
    void Enter(std::uint32_t level)
    {
        fs::remove(g_waveDriver.recording);
        BuildLevel(MyGame::kStartMenuLevel);
        ASSERT_NE(running->GetSoundEnginePtr(), nullptr);
        ASSERT_TRUE(running->GetSoundEnginePtr()->IsInitialised()) << "no wave device";
        PacedStep();
        running->GoToLevelByIndex(level);
        PacedStep();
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

    // One frame, at least 1/60 s of wall time after the last one; a late frame is not made up
    // by hurrying the next.
    void PacedStep()
    {
        const auto due = lastStep + std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
        lastStep = std::chrono::steady_clock::now();
        Step();
        for (const char* name : kSoundNames)
            if (GameTesting::Playing(name))
                heard.insert(name);
    }

    // The game ends, the device closes and the driver's file is read.
    MixMeasure Recorded()
    {
        ReturnCamera();
        EndGame();
        int channels = 0;
        const std::vector<float> samples = ReadFloatWav(g_waveDriver.recording, channels);
        EXPECT_EQ(channels, 2);
        EXPECT_GT(samples.size(), static_cast<std::size_t>(44100 * 2)) << g_waveDriver.recording;
        const MixMeasure measure = Measure(samples, std::max(channels, 1));
        std::printf("%s: %s\n", testing::UnitTest::GetInstance()->current_test_info()->name(),
                    Describe(measure, heard).c_str());
        return measure;
    }

    Marrowbeck::Layer* Map() const { return running->GetCurrentLevelPtr()->GetLayerAt(1); }

    std::set<std::string> heard;
    std::chrono::steady_clock::time_point lastStep = std::chrono::steady_clock::now();
    Core::ObjectHandle<Marrowbeck::Camera> lentCamera;
    Marrowbeck::Viewport* lentFrom = nullptr;
};

// A busy minute of Survival: the hero, kept alive, goes for the nearest enemy and strikes with
// every attack it has (the combo whenever its power allows), jumping between fights, while the
// waves come.
TEST_F(MixTest, ABusyMinuteOfSurvivalStaysBelowFullScale)
{
    ASSERT_NO_FATAL_FAILURE(Enter(MyGame::kSurvivalLevel));
    Marrowbeck::RandomSeed(7);
    const std::array<int, 4> attacks = {HeroClass::kKeyS, HeroClass::kKeyD, HeroClass::kKeyA, HeroClass::kKeyS};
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
        PacedStep();
    }
    const MixMeasure mix = Recorded();
    // The stretch was busy: most of the game's sounds played, and the mix carried sound.
    EXPECT_GE(heard.size(), 8u) << Describe(mix, heard);
    EXPECT_GT(mix.rms, 0.01) << Describe(mix, heard);
    EXPECT_LT(mix.peak, 0.99f) << Describe(mix, heard);
    EXPECT_EQ(mix.samplesAtFullScale, 0) << Describe(mix, heard);
}

// Stage II with its enemies, walked by the route controller until it has smashed the first wall
// in its way and the wall has crumbled.
TEST_F(MixTest, StageTwosWallSmashStaysBelowFullScale)
{
    ASSERT_NO_FATAL_FAILURE(Enter(MyGame::kCampaignPartIILevel));
    const Resgen::Plans::LevelPlan* plan = Resgen::Plans::GetPlan(static_cast<int>(MyGame::kCampaignPartIILevel));
    ASSERT_NE(plan, nullptr);
    Levels::Testing::RouteController controller(*plan);
    int smashedAt = -1;
    for (int frame = 0; frame < 40 * kSecond && (smashedAt < 0 || frame < smashedAt + 3 * kSecond); ++frame)
    {
        HeroClass* hero = FindHero();
        ASSERT_NE(hero, nullptr) << frame;
        hero->health = hero->maxHealth;
        const Levels::Testing::FrameKeys keys = controller.Decide(*hero, *Map());
        stepper->ReleaseAll();
        if (keys.left)
            PressKey(HeroClass::kKeyLeft);
        if (keys.right)
            PressKey(HeroClass::kKeyRight);
        if (keys.up)
            PressKey(HeroClass::kKeyUp);
        if (keys.tap >= 0)
            PressKey(keys.tap);
        PacedStep();
        ASSERT_FALSE(RequestedLevel().has_value()) << frame;
        if (smashedAt < 0)
        {
            Marrowbeck::GameObjectList objects;
            Map()->CollectGameObjects(objects);
            for (const Marrowbeck::GameObject* object : objects)
                if (object && Levels::Testing::IsWallName(object->GetNameValue()) && Levels::Testing::IsCrumbling(*object))
                    smashedAt = frame;
        }
    }
    ASSERT_GE(smashedAt, 0) << "no wall smashed";
    const MixMeasure mix = Recorded();
    EXPECT_EQ(heard.count("wall_crumbling"), 1u) << Describe(mix, heard);
    EXPECT_EQ(heard.count("smash"), 1u) << Describe(mix, heard);
    EXPECT_LT(mix.peak, 0.99f) << Describe(mix, heard);
    EXPECT_EQ(mix.samplesAtFullScale, 0) << Describe(mix, heard);
}

} // namespace
