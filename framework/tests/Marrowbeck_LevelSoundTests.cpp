// Sound objects and juke-boxes inside levels of a running Game: the level's juke-box updated in
// the frame's first pass, stopped when the level ends and saved by reference; juke-boxes built
// as the level factory builds them surviving level switches with no source left behind; sound
// positions at the depth of the listener's layer or their own.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "math/Math_Random.h"
#include "sound/testing/Sound_TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>

namespace
{

using Marrowbeck::Camera;
using Marrowbeck::Game;
using Marrowbeck::JukeBox;
using Marrowbeck::JukeBoxHandle;
using Marrowbeck::Layer;
using Marrowbeck::Level;
using Marrowbeck::LevelHandle;
using Marrowbeck::Sound;

float AlGain(SoundSource* source)
{
    ALfloat value = -1.0f;
    alGetSourcef(source->GetSourceName(), AL_GAIN, &value);
    return value;
}

// As the level factory builds a level's juke-box: one track, fade time, no shuffle, repeat,
// started, then the music volume at once.
JukeBoxHandle FactoryJukeBox(const char* track, float fadeTime, bool repeat, float volume)
{
    Core::StringList tracks{Game::GetProgramDirectory() + track};
    JukeBoxHandle box(new JukeBox(tracks));
    box->SetFadeTimeValue(fadeTime);
    Marrowbeck::RandomSeed(static_cast<unsigned int>(std::time(nullptr)));
    box->SetShuffleValue(false);
    box->SetRepeatValue(repeat);
    box->PlayTrack(-1);
    box->SetMusicVolumeValue(volume, 0.0f);
    return box;
}

constexpr const char* kMenuMusic = "\\Resources\\JukeBoxes\\Menu\\GeneralMenuMusic.wav";
constexpr const char* kGameOverMusic = "\\Resources\\JukeBoxes\\GameOver\\GameOver.wav";

class LevelSoundTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        Camera::ResetProcessState();
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
        std::filesystem::create_directories(programFolder.Path("Resources/JukeBoxes/Menu"));
        std::filesystem::create_directories(programFolder.Path("Resources/JukeBoxes/GameOver"));
        std::filesystem::create_directories(programFolder.Path("Resources/Sounds"));
        // Ten seconds each: the menu music streamed, the game-over music whole.
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/Menu/GeneralMenuMusic.wav"), 1,
                                               16000, 160000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/JukeBoxes/GameOver/GameOver.wav"), 1,
                                               8000, 80000));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/jump.wav"), 1, 8000, 16000));
    }
    void TearDown() override
    {
        held.reset(); // before the Game closes the device
        GameTest::TearDown();
        clock.reset();
        Camera::ResetProcessState();
    }

    // Level 0: a map layer with a sound made as the builders make it, the menu music (fade 1 s,
    // repeat). Level 1: the game-over music (fade 1 s, no repeat). Both at volume 0.8.
    static LevelHandle MusicLevel(std::uint32_t index)
    {
        LevelHandle level(new Level());
        Core::ObjectHandle<Layer> layer(new Layer(0.0f));
        level->AppendLayer(layer.Get());
        if (index == 0)
        {
            auto* sound = new Sound(Game::GetProgramDirectory() + "\\Resources\\Sounds\\jump.wav", 0, 10.0f, false,
                                    0.0f, false);
            sound->SetNameValue("jump");
            sound->SetVolumeValue(0.52f);
            layer->Add(sound);
        }
        level->AttachJukeBox(index == 0 ? FactoryJukeBox(kMenuMusic, 1.0f, true, 0.8f).Get()
                                        : FactoryJukeBox(kGameOverMusic, 1.0f, false, 0.8f).Get());
        return level;
    }

    Game* Start()
    {
        auto* levelFactory = new Marrowbeck::Testing::TestLevelFactory(2);
        levelFactory->builder = &MusicLevel;
        Game* made = BuildGameOver(levelFactory, 0);
        // The music is timed by the frames' clock; the device held still keeps a stream from
        // running dry while a loaded machine starves the streaming thread, so "plays" has one
        // answer.
        held = std::make_unique<SoundTesting::HeldDevice>(*made->GetSoundEnginePtr());
        EXPECT_TRUE(held->IsHeld());
        made->Update(); // start-up: level 0
        return made;
    }

    // One frame of `milliseconds`.
    void Frame(Game& made, double milliseconds)
    {
        clock->Advance(milliseconds);
        made.Update();
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    std::unique_ptr<SoundTesting::HeldDevice> held;
};

TEST_F(LevelSoundTest, LevelJukeBoxesPlayThroughLevelSwitchesWithNoSourceLeftBehind)
{
    Game* made = Start();
    SoundEngine* engine = made->GetSoundEnginePtr();
    ASSERT_NE(engine, nullptr);
    Level* first = made->GetCurrentLevelPtr();
    ASSERT_NE(first, nullptr);
    JukeBox* menu = first->GetJukeBoxPtr();
    ASSERT_NE(menu, nullptr);
    // Started by its builder: track 0, silent until the level's first pass sets the volume.
    EXPECT_EQ(menu->GetCurrentTrackValue(), 0);
    ASSERT_NE(menu->GetCurrentSourcePtr(), nullptr);
    Frame(*made, 20.0);
    Frame(*made, 20.0);
    EXPECT_FLOAT_EQ(AlGain(menu->GetCurrentSourcePtr()), 0.8f);
    EXPECT_TRUE(menu->IsPlayingValue());
    EXPECT_GT(menu->GetTrackTimeValue(), 0.0f); // the first pass updates it with the frame time
    Frame(*made, 50.0);
    const float heard = menu->GetTrackTimeValue();
    Frame(*made, 50.0); // a frame steps by the time the frame before it took
    EXPECT_NEAR(menu->GetTrackTimeValue() - heard, 0.05f, 1e-4f);

    Sound* jump = Marrowbeck::FindGameObjectByName<Sound>("jump");
    ASSERT_NE(jump, nullptr);
    jump->StartSource(false);
    EXPECT_TRUE(jump->IsPlayingValue());
    const std::size_t withBoth = engine->GetManagedSourceCount();

    made->GoToLevelByIndex(1);
    for (int i = 0; i < 10 && made->GetCurrentLevelIndexValue() != 1; ++i)
        Frame(*made, 20.0);
    ASSERT_EQ(made->GetCurrentLevelIndexValue(), 1u);
    // Only the new level's music has a source (beside the engine's own main source).
    EXPECT_EQ(engine->GetManagedSourceCount(), withBoth - 1);
    JukeBox* gameOver = made->GetCurrentLevelPtr()->GetJukeBoxPtr();
    ASSERT_NE(gameOver, nullptr);
    Frame(*made, 20.0);
    EXPECT_FLOAT_EQ(AlGain(gameOver->GetCurrentSourcePtr()), 0.8f);
    EXPECT_TRUE(gameOver->IsPlayingValue());

    // Without repeat the music plays once (by frame time), fades out its last second and stays
    // silent.
    for (int i = 0; i < 110; ++i)
        Frame(*made, 100.0);
    EXPECT_EQ(gameOver->GetCurrentSourcePtr(), nullptr);
    EXPECT_EQ(gameOver->GetPreviousSourcePtr(), nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), withBoth - 2);

    // Back to the first level: a new juke-box starts its (streamed) track from the beginning.
    made->GoToLevelByIndex(0);
    for (int i = 0; i < 10 && made->GetCurrentLevelIndexValue() != 0; ++i)
        Frame(*made, 20.0);
    ASSERT_EQ(made->GetCurrentLevelIndexValue(), 0u);
    JukeBox* again = made->GetCurrentLevelPtr()->GetJukeBoxPtr();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(engine->GetManagedSourceCount(), withBoth - 1);
    // With repeat it cross-fades into itself and keeps playing with one source.
    for (int i = 0; i < 120; ++i)
        Frame(*made, 100.0);
    EXPECT_TRUE(again->IsPlayingValue());
    EXPECT_EQ(engine->GetManagedSourceCount(), withBoth - 1);
}

TEST_F(LevelSoundTest, EndingALevelStopsItsJukeBoxAndTheSavedLevelNamesIt)
{
    Game* made = Start();
    (void)made;
    LevelHandle level(new Level());
    JukeBoxHandle box = FactoryJukeBox(kGameOverMusic, 1.0f, false, 0.8f);
    level->AttachJukeBox(box.Get());
    EXPECT_EQ(level->GetJukeBoxPtr(), box.Get());

    Core::MemoryFile file;
    file.WriteObject(level.Get());
    const std::vector<std::uint8_t> bytes = file.GetBuffer().bytes;
    Core::MemoryFile reading(bytes.data(), bytes.size());
    LevelHandle loaded(reading.ReadObjectAs<Level>());
    ASSERT_TRUE(loaded);
    JukeBox* loadedBox = loaded->GetJukeBoxPtr();
    ASSERT_NE(loadedBox, nullptr);
    EXPECT_NE(loadedBox, box.Get());
    EXPECT_TRUE(loadedBox->IsPlayingValue()); // a loaded juke-box plays
    EXPECT_EQ(loadedBox->GetTracks().size(), 1u);

    level->End();
    EXPECT_EQ(level->GetJukeBoxPtr(), nullptr);
    EXPECT_FALSE(box->IsPlayingFlag());
    EXPECT_EQ(box->GetCurrentSourcePtr(), nullptr);
    EXPECT_NE(box->GetPreviousSourcePtr(), nullptr); // fading out until the engine's clean-up
    loaded->End();
}

TEST_F(LevelSoundTest, PositionModesTakeTheDepthOfTheListenersLayerOrTheirOwn)
{
    Start();
    Core::ObjectHandle<Layer> near(new Layer(3.0f));
    Core::ObjectHandle<Layer> far(new Layer(5.0f));
    Core::ObjectHandle<Camera> camera(new Camera(45.0f));
    camera->SetActiveListener();
    const Core::String path = Game::GetProgramDirectory() + "\\Resources\\Sounds\\jump.wav";
    for (std::int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Core::ObjectHandle<Sound> sound(new Sound(path, mode, 10.0f, true, 0.0f, false));
        sound->SetPositionXY(7.0f, 8.0f);
        sound->SetLayerPtr(near.Get());
        sound->StartSource(false);
        ASSERT_NE(sound->GetSoundSourcePtr(), nullptr);
        struct Step
        {
            Layer* listenerLayer;
            float expected;
        };
        // Mode 1: the listener's depth (0 when it is in no layer); mode 2: its own layer's.
        const Step steps[] = {{far.Get(), mode == 1 ? 5.0f : 3.0f}, {nullptr, mode == 1 ? 0.0f : 3.0f}};
        for (const Step& step : steps)
        {
            camera->SetLayerPtr(step.listenerLayer);
            sound->Update(0.016f);
            ALfloat x = 0, y = 0, z = -1;
            alGetSource3f(sound->GetSoundSourcePtr()->GetSourceName(), AL_POSITION, &x, &y, &z);
            EXPECT_FLOAT_EQ(x, 7.0f);
            EXPECT_FLOAT_EQ(y, 8.0f);
            EXPECT_FLOAT_EQ(z, step.expected);
        }
        sound->SetLayerPtr(nullptr);
    }
    camera->SetLayerPtr(nullptr);
}

} // namespace
