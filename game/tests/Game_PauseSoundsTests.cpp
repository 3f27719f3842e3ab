// The game's sixteen named effects looping on OpenAL Soft's null driver: each is paused once at
// the start of a pause, nothing is resumed when it ends, and names the level lacks are skipped.

#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "framework/Marrowbeck_Sound.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using GameTesting::LevelSpec;

const std::vector<std::string> kEffects = {"jogging",     "dmg_from_air",   "dmg_from_ground", "smash",
                                           "rumble",      "took_heavy_dmg", "jump",            "wall_crumbling",
                                           "heal",        "imp_dies",       "overhead_sound",  "slash",
                                           "pig_dies",    "wraith_dies",    "fire",            "note"};

ALint StateOf(const std::string& name)
{
    Marrowbeck::Sound* sound = FindSound(name.c_str());
    if (!sound || !sound->GetSoundSourcePtr())
        return 0;
    ALint state = 0;
    alGetSourcei(sound->GetSoundSourcePtr()->GetSourceName(), AL_SOURCE_STATE, &state);
    return state;
}

class PauseSoundsTest : public GameTesting::MyGameTest
{
protected:
    // Level 0's map layer holds `names` and "music_box", which no pause touches.
    MyGame* Start(const std::vector<std::string>& names)
    {
        LevelSpec spec = GameTesting::EmptyLevel();
        for (const std::string& name : names)
            spec.layers[1].sounds.push_back({name, true});
        spec.layers[1].sounds.push_back({"music_box", true});
        levels->Describe(0, spec);
        MyGame* made = StartMyGame(0);
        stepper->Steps(*made, 2); // the sounds enter their layer
        for (const std::string& name : names)
            Play(name);
        Play("music_box");
        stepper->Step(*made);
        return made;
    }
    static void Play(const std::string& name)
    {
        Marrowbeck::Sound* sound = FindSound(name.c_str());
        ASSERT_NE(sound, nullptr) << name;
        sound->StartSource(false);
    }
    void Escape(MyGame& made) { stepper->Tap(made, MyGame::kKeyEscape); }
};

TEST_F(PauseSoundsTest, EachEffectIsPausedOncePerPauseAndNoneResumes)
{
    MyGame* made = Start(kEffects);
    for (const std::string& name : kEffects)
        ASSERT_EQ(StateOf(name), AL_PLAYING) << name;

    Escape(*made);
    for (const std::string& name : kEffects)
        EXPECT_EQ(StateOf(name), AL_PAUSED) << name;
    EXPECT_EQ(StateOf("music_box"), AL_PLAYING);
    EXPECT_EQ(made->soundsRunning, 0);

    // An effect started again during the pause is not paused a second time.
    Play("slash");
    stepper->Steps(*made, 10);
    EXPECT_EQ(StateOf("slash"), AL_PLAYING);

    // The end of the pause resumes nothing.
    Escape(*made);
    ASSERT_EQ(made->paused, 0);
    stepper->Steps(*made, 3);
    EXPECT_EQ(made->soundsRunning, 1);
    EXPECT_EQ(StateOf("jogging"), AL_PAUSED);
    EXPECT_EQ(StateOf("note"), AL_PAUSED);

    // The next pause pauses what plays again.
    Escape(*made);
    EXPECT_EQ(StateOf("slash"), AL_PAUSED);
}

TEST_F(PauseSoundsTest, NamesTheLevelLacksAreSkipped)
{
    MyGame* made = Start({"smash", "fire"});
    Escape(*made);
    EXPECT_EQ(StateOf("smash"), AL_PAUSED);
    EXPECT_EQ(StateOf("fire"), AL_PAUSED);
    EXPECT_EQ(StateOf("music_box"), AL_PLAYING);
    EXPECT_EQ(made->paused, 1);
}

} // namespace
