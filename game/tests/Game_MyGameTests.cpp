// MyGame with the fixture's real engines and GUI manager, scripted keys and the test's dt: its
// construction and start-up values, the pause in the playing levels, Backspace, the volume,
// mute and full-screen keys in every level, the score table, the main menu's score reset and the
// GUI cursor of the name entry.

#include "game/GameFinders.h"
#include "game/LevelNames.h"
#include "game/MyGame.h"
#include "game/StandInLevelFactory.h"
#include "game/testing/Game_TestSupport.h"

#include "framework/Marrowbeck_JukeBox.h"
#include "gui/Gui_HUD.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

using GameTesting::LevelSpec;
using GameTesting::MyGameTest;

// Returns 0, which is none of the AL_* states, for a null source, so a missing juke-box source
// fails the state checks.
ALint SourceState(SoundSource* source)
{
    ALint state = 0;
    if (source)
        alGetSourcei(source->GetSourceName(), AL_SOURCE_STATE, &state);
    return state;
}

// A playing level's shape: HUD and map layers and a juke-box.
LevelSpec WithMusic()
{
    LevelSpec spec = GameTesting::EmptyLevel();
    spec.music = true;
    return spec;
}

// Level 12 counts as a playing level too, which is why the non-playing test skips it.
constexpr std::uint32_t kPlayingLevels[] = {0, 1, 2, 12};

class MyGameKeysTest : public MyGameTest
{
protected:
    void Idle(MyGame& game, int frames) { stepper->Steps(game, frames); }
    void Escape(MyGame& game) { stepper->Tap(game, MyGame::kKeyEscape); }
};

TEST_F(MyGameKeysTest, TheConstructorConfiguresTheEngineAndStartUpSetsTheFields)
{
    // Built without the fixture's builder, which turns the limiter off.
    factory = levels;
    // 19 is past the last level index, and the constructor falls back to starting at 0.
    MyGame* made = new MyGame(levels.Get(), SmallWindow(), 19);
    game = made;
    EXPECT_TRUE(made->IsFrameRateLocked());
    EXPECT_EQ(made->GetDesiredFrameRate(), 60.0);
    EXPECT_EQ(made->GetMasterVolumeValue(), 1.0f);
    EXPECT_EQ(made->GetSoundEnginePtr()->GetMasterVolume(), 1.0f);
    EXPECT_EQ(made->GetPhysicsEnginePtr()->GetScaleValue(), 15.0f);
    EXPECT_EQ(made->GetPhysicsEnginePtr()->GetAccuracyValue(), 150u);
    EXPECT_EQ(made->GetTitleValue(), "TeamOrvesk_Emberhold");
    EXPECT_EQ(made->GetIconValue(), Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\GameIcon\\GameIcon.ico");
    EXPECT_EQ(made->GetStartingLevelIndexValue(), 0u) << "an index past the levels starts at 0";
    EXPECT_EQ(GetMyGame(), made);
    // Destroying the game also clears the global that GetMyGame answers.
    DestroyGame();
    EXPECT_EQ(GetMyGame(), nullptr);
}

TEST_F(MyGameKeysTest, StartUpGivesTheFieldsTheirFirstValuesOnceAndHidesTheCursor)
{
    MyGame* made = BuildMyGame(MyGame::kStartScreenLevel);
    // Every field starts away from its start-up value, so each check below proves Start wrote it.
    made->score = 70;
    made->paused = 1;
    made->pauseFrames = 9;
    made->soundsRunning = 0;
    made->fullScreen = !made->IsFullScreen();
    made->muted = 1;
    made->SetMasterVolumeValue(0.25f);
    auto* hud = GUI::HUD::GetInstance();
    ASSERT_NE(hud, nullptr);
    hud->SetCursorVisible(true);
    stepper->Start(*made);
    EXPECT_EQ(made->GetCurrentLevelIndexValue(), MyGame::kStartScreenLevel);
    EXPECT_EQ(made->score, 0);
    EXPECT_EQ(made->paused, 0);
    EXPECT_EQ(made->pauseFrames, 0);
    EXPECT_EQ(made->soundsRunning, 1);
    // The start asks for full screen; the field says what the window got.
    EXPECT_EQ(made->fullScreen, made->IsFullScreen());
    EXPECT_EQ(made->muted, 0);
    EXPECT_EQ(made->GetMasterVolumeValue(), 1.0f);
    EXPECT_FALSE(hud->IsCursorVisible());
    // Later levels keep the fields.
    made->score = 40;
    GoTo(*made, 7);
    EXPECT_EQ(made->score, 40);
}

// The juke-box pauses with the game and, once the pause ends, restarts from track 0. An Escape
// that comes too soon after a pause began is ignored; these Idle counts pin the first frame at
// which it is accepted.
TEST_F(MyGameKeysTest, EscapePausesEachPlayingLevelAndEndsThePauseFromItsFifthFrameOn)
{
    for (std::uint32_t level : kPlayingLevels)
        levels->Describe(level, WithMusic());
    MyGame* made = StartMyGame(0);
    for (std::uint32_t level : kPlayingLevels)
    {
        SCOPED_TRACE(level);
        GoTo(*made, level);
        Idle(*made, 2);
        Marrowbeck::JukeBox* music = made->GetCurrentLevelPtr()->GetJukeBoxPtr();
        ASSERT_NE(music, nullptr);
        ASSERT_EQ(SourceState(music->GetCurrentSourcePtr()), AL_PLAYING);

        // First pause: Escape again in the third frame after is ignored, in the fifth it ends it.
        Escape(*made);
        EXPECT_EQ(made->paused, 1);
        EXPECT_EQ(made->pauseFrames, 1);
        EXPECT_EQ(SourceState(music->GetCurrentSourcePtr()), AL_PAUSED);
        Idle(*made, 2);
        Escape(*made);
        EXPECT_EQ(made->paused, 1) << "third frame";
        Idle(*made, 1);
        Escape(*made);
        EXPECT_EQ(made->paused, 0) << "fifth frame";
        EXPECT_EQ(made->pauseFrames, 0);
        EXPECT_EQ(music->GetCurrentTrackValue(), 0);
        EXPECT_EQ(SourceState(music->GetCurrentSourcePtr()), AL_PLAYING) << "track 0 started again";

        // Second pause: the second and fourth frames are ignored, the sixth ends it.
        Idle(*made, 1);
        Escape(*made);
        ASSERT_EQ(made->paused, 1);
        Idle(*made, 1);
        Escape(*made);
        EXPECT_EQ(made->paused, 1) << "second frame";
        Idle(*made, 1);
        Escape(*made);
        EXPECT_EQ(made->paused, 1) << "fourth frame";
        // The count keeps running while Escapes are ignored.
        EXPECT_EQ(made->pauseFrames, 5);
        Idle(*made, 1);
        Escape(*made);
        EXPECT_EQ(made->paused, 0) << "sixth frame";
        EXPECT_FALSE(made->IsLevelChangePending());
    }
}

TEST_F(MyGameKeysTest, EscapeAndBackspaceDoNothingOutsideThePlayingLevels)
{
    MyGame* made = StartMyGame(3);
    for (std::uint32_t level = 3; level < MyGame::kLevelCount; ++level)
    {
        if (level == 12)
            continue;
        SCOPED_TRACE(level);
        GoTo(*made, level);
        Idle(*made, 1);
        Escape(*made);
        EXPECT_EQ(made->paused, 0);
        EXPECT_EQ(made->pauseFrames, 0);
        // Paused by a playing level and left: nothing counts here.
        made->paused = 1;
        Idle(*made, 3);
        EXPECT_EQ(made->pauseFrames, 0);
        Escape(*made);
        EXPECT_EQ(made->paused, 1);
        made->paused = 0;
        Idle(*made, 1);
        stepper->Tap(*made, MyGame::kKeyBackspace);
        EXPECT_FALSE(made->IsLevelChangePending());
    }
}

TEST_F(MyGameKeysTest, BackspaceGoesToTheMainMenuKeepingThePauseAndANewPauseStartsItsOwnCount)
{
    levels->Describe(0, WithMusic());
    MyGame* made = StartMyGame(0);
    Idle(*made, 2);
    Escape(*made);
    Idle(*made, 8);
    // 1 for the Escape frame plus 8 idle frames.
    ASSERT_EQ(made->pauseFrames, 9);
    stepper->Tap(*made, MyGame::kKeyBackspace); // still paused in level 0: the tenth frame
    EXPECT_TRUE(made->IsLevelChangePending());
    EXPECT_EQ(made->GetRequestedLevelIndexValue(), MyGame::kStartMenuLevel);
    Idle(*made, 1);
    EXPECT_EQ(made->GetCurrentLevelIndexValue(), MyGame::kStartMenuLevel);
    EXPECT_EQ(made->paused, 1) << "the pause survives into the menus";
    Idle(*made, 3);
    // The Backspace frame made it 10 and the menus add nothing, so the count freezes on leaving.
    EXPECT_EQ(made->pauseFrames, 10);

    // The playing level's class clears the pause when it starts; the next Escape pauses, and
    // the count left over from the last pause does not end the new one in the same frame.
    GoTo(*made, 0);
    made->paused = 0;
    Idle(*made, 1);
    Escape(*made);
    EXPECT_EQ(made->paused, 1);
    // A new pause restarts its count at 1 instead of going on from 10.
    EXPECT_EQ(made->pauseFrames, 1);
}

TEST_F(MyGameKeysTest, VolumeMuteAndFullScreenKeysWorkInEveryLevelWithinTheirLimits)
{
    struct Case
    {
        float volume;
        std::int32_t muted;
        int key;
        float expected;
        std::int32_t mutedAfter;
    };
    // F8 mutes to 0 or unmutes to 1.0; F7 adds 0.1 up to 1.0 and leaves muted alone; F6 takes off
    // 0.1 down to 0. The checks read the sound engine's volume, not the game's field.
    const Case cases[] = {
        {0.6f, 0, MyGame::kKeyF8, 0.0f, 1},   {0.0f, 1, MyGame::kKeyF8, 1.0f, 0},  {1.0f, 0, MyGame::kKeyF8, 0.0f, 1},
        {0.4f, 1, MyGame::kKeyF8, 1.0f, 0},   {3.0f, 0, MyGame::kKeyF8, 2.0f, 1},  {0.95f, 0, MyGame::kKeyF7, 1.0f, 0},
        {1.0f, 0, MyGame::kKeyF7, 1.0f, 0},   {0.3f, 1, MyGame::kKeyF7, 0.4f, 1},  {0.05f, 0, MyGame::kKeyF6, 0.0f, 0},
        {0.0f, 0, MyGame::kKeyF6, 0.0f, 0},   {0.5f, 0, MyGame::kKeyF6, 0.4f, 0},
    };
    MyGame* made = StartMyGame(0);
    for (std::uint32_t level = 0; level < MyGame::kLevelCount; ++level)
    {
        SCOPED_TRACE(level);
        GoTo(*made, level);
        Idle(*made, 1);
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.key);
            SCOPED_TRACE(test.volume);
            made->SetMasterVolumeValue(test.volume);
            made->muted = test.muted;
            stepper->Tap(*made, test.key);
            EXPECT_NEAR(made->GetSoundEnginePtr()->GetMasterVolume(), test.expected, 1e-6f);
            EXPECT_EQ(made->muted, test.mutedAfter);
            Idle(*made, 1);
        }
        // F12 switches where the window can be switched; the field follows the window either way.
        const bool before = made->fullScreen;
        stepper->Tap(*made, MyGame::kKeyF12);
        // The field follows the window whether or not it switched; the second F12 runs only when
        // the first one took effect.
        EXPECT_EQ(made->fullScreen, made->IsFullScreen());
        if (made->fullScreen != before)
        {
            stepper->Tap(*made, MyGame::kKeyF12);
            EXPECT_EQ(made->fullScreen, before);
        }
        Idle(*made, 1);
    }
}

TEST_F(MyGameKeysTest, TheScoreResetsInTheMainMenuOnlyAndTheCursorShowsInTheNameEntryOnly)
{
    MyGame* made = StartMyGame(0);
    GUI::HUD* hud = GUI::HUD::GetInstance();
    ASSERT_NE(hud, nullptr);
    for (std::uint32_t level = 0; level < MyGame::kLevelCount; ++level)
    {
        SCOPED_TRACE(level);
        // The request and the following frame apply the level; the score reset and the cursor's
        // visibility are both checked after that frame.
        made->GoToLevelByIndex(level);
        made->score = 50;
        stepper->Step(*made);
        EXPECT_EQ(made->score, level == MyGame::kStartMenuLevel ? 0 : 50);
        EXPECT_EQ(hud->IsCursorVisible(), level == MyGame::kEnterNameLevel);
    }
}

TEST_F(MyGameKeysTest, TheScoreTable)
{
    struct Case
    {
        std::int32_t before;
        const char* name;
        std::int32_t after;
    };
    // Names match exactly ("Imp" and "imp " score nothing); "hero" takes 5 but never below 0, so 3
    // becomes 0; a negative score becomes 0 even for an unknown name.
    const Case cases[] = {
        {0, "imp", 10},        {0, "pig", 20},       {0, "minipig", 15},          {0, "sleepypig", 20},
        {0, "wraith", 15},     {0, "miniwraith", 10}, {0, "wall", 20},            {0, "heal", 10},
        {10, "hero", 5},       {3, "hero", 0},       {0, "hero", 0},              {7, "masterpig", 7},
        {7, "masterimp", 7},   {7, "masterminipig", 7}, {7, "masterminiwraith", 7}, {7, "Imp", 7},
        {7, "imp ", 7},        {7, "", 7},           {-4, "nothing", 0},
    };
    MyGame* made = BuildMyGame(0);
    for (const Case& test : cases)
    {
        made->score = test.before;
        made->AddScore(test.name);
        EXPECT_EQ(made->score, test.after) << test.before << " " << test.name;
    }
}

TEST_F(MyGameKeysTest, TheStandInFactoryKnowsTheLevelsByIndexAndName)
{
    Core::ObjectHandle<StandInLevelFactory> standIn(new StandInLevelFactory());
    factory = levels;
    game = new MyGame(standIn.Get(), SmallWindow(), MyGame::kStartScreenLevel);
    EXPECT_EQ(standIn->GetLevelsCount(), 19u);
    for (std::uint32_t index = 0; index < 19; ++index)
    {
        SCOPED_TRACE(index);
        std::uint32_t found = 99;
        const Core::String name = Core::String(std::string(kLevelNames[index]));
        // Name lookup succeeds for every index and is case-sensitive, as the lowercase
        // "start_screen_level_15" below shows.
        ASSERT_TRUE(standIn->GetLevelIndexByName(name, found));
        EXPECT_EQ(found, index);
        Marrowbeck::LevelHandle level = standIn->CreateLevel(index);
        ASSERT_NE(level.Get(), nullptr);
        EXPECT_EQ(level->GetNameValue(), name);
        ASSERT_EQ(level->GetLayersCountValue(), 2u);
        EXPECT_EQ(level->GetLayerAt(0)->GetNameValue(), "HUD");
        EXPECT_EQ(level->GetLayerAt(1)->GetNameValue(), "Map");
        // Each level is ended before the next one is created.
        level->End();
    }
    std::uint32_t unchanged = 7;
    // On a failed lookup the out value keeps its 7.
    EXPECT_FALSE(standIn->GetLevelIndexByName("start_screen_level_15", unchanged));
    EXPECT_EQ(unchanged, 7u);
    // 19 is one past the last level, so no level is made.
    EXPECT_EQ(standIn->CreateLevel(19).Get(), nullptr);
    EXPECT_EQ(kLevelNames[15], "Start_Screen_Level_15");
    EXPECT_EQ(kLevelNames[10], "Load_CampaignI_Level10");
}

TEST_F(MyGameKeysTest, TheTypedFindersAnswerTheFirstObjectOfTheirClassOverTheLayers)
{
    LevelSpec spec = GameTesting::EmptyLevel();
    spec.layers[0].texts.push_back({"score", "Score"});
    spec.layers[1].sprites.emplace_back().name = "score";
    spec.layers[1].texts.push_back({"label", "second"});
    spec.layers[1].sounds.push_back({"note"});
    levels->Describe(0, spec);
    MyGame* made = StartMyGame(0);
    // The layers are searched in order and per class: the "score" text in layer 0 and the "score"
    // sprite in layer 1 are each found by their own finder.
    EXPECT_EQ(FindText("score"), GameTesting::GameLevelFactory::Find(0, "score"));
    EXPECT_EQ(FindSprite("score"), GameTesting::GameLevelFactory::Find(1, "score"));
    EXPECT_EQ(FindText("label"), GameTesting::GameLevelFactory::Find(1, "label"));
    EXPECT_NE(FindSound("note"), nullptr);
    // A text and a sprite named "score" exist, but no sound, so the sound finder answers null.
    EXPECT_EQ(FindSound("score"), nullptr);
    EXPECT_EQ(FindSprite("missing"), nullptr);
    DestroyGame();
    // With the game destroyed there is no level to search.
    EXPECT_EQ(FindText("score"), nullptr) << "no level";
    (void)made;
}

} // namespace
