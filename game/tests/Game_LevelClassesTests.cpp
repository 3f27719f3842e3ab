// The level classes in whole Game frames over the screens' fixture levels: the screen flow's
// rows through real level switches (the last request of a frame winning, held keys and buttons
// not reaching the next screen), the loading screens' count, the start screen's logos, the
// options' marks, the playing levels' pause screen, intro and combo flash, the high-score table
// read from files in a temporary working directory, and the classes' registration.

#include "game/LevelClasses.h"
#include "game/StandInLevelFactory.h"
#include "game/tests/Game_PipeWatchdog.h"
#include "game/tests/Game_ScreensFixture.h"

#include "core/Core_ClassRegistry.h"
#include "pal/PAL_Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

using GameTesting::LevelSpec;
using GameTesting::SpriteSpec;
using ScreensTesting::Plain;
using ScreensTesting::ScreensTest;

// Adds nothing to ScreensTest; its fixture helpers (StartScreens, GoTo, Current, MoveTo, ClickAt
// and the rest) drive every test here.
class LevelClassesTest : public ScreensTest
{
};

// ---------------------------------------------------------------------------------------------
// Screen flow

enum class Act
{
    Tap,     // a key pressed for one frame
    Click,   // the cursor moved to (x, y), then the left button down for one frame
    Updates, // the level runs `count` updates (its first one included)
};

// One row of the flow table: starting on level index `from`, perform `act`, and expect level index
// `to` one frame after the act.
struct FlowRow
{
    std::uint32_t from;
    Act act;
    // For Act::Tap the key to press, with the character 'Q' standing for MyGame::kKeyQ; for
    // Act::Updates the number of updates to run; unused for Act::Click.
    int key;
    // The cursor position, read only for Act::Click rows.
    int x;
    int y;
    std::uint32_t to;
    const char* what;
};

constexpr int kBackspace = MyGame::kKeyBackspace;
constexpr int kReturn = MyGame::kKeyReturn;
constexpr int kSpace = MyGame::kKeySpace;

// Levels are given as indices; a row such as {10, Act::Updates, 60, 0, 0, 1} reads: on level 10,
// after its 60th update, the game moves to level 1.
const FlowRow kFlowRows[] = {
    {3, Act::Click, 0, 0, -80, 4, "main menu: play"},
    {3, Act::Click, 0, 200, -100, 18, "main menu: tutorial"},
    {3, Act::Click, 0, 200, -180, 6, "main menu: high scores"},
    {3, Act::Click, 0, -200, -200, 14, "main menu: options"},
    {3, Act::Click, 0, -150, -100, 7, "main menu: credits"},
    {4, Act::Click, 0, -100, 0, 10, "game mode: left choice clicked"},
    {4, Act::Click, 0, 100, 0, 17, "game mode: right choice clicked"},
    {4, Act::Tap, kBackspace, 0, 0, 3, "game mode: Backspace"},
    {4, Act::Tap, 'Q', 0, 0, 12, "game mode: Q"},
    {5, Act::Tap, kReturn, 0, 0, 4, "controls: Return replaces the level's own request for 3"},
    {5, Act::Click, 0, -250, -280, 4, "controls: play"},
    {5, Act::Tap, kBackspace, 0, 0, 3, "controls: Backspace"},
    {5, Act::Click, 0, 100, -280, 3, "controls: back"},
    {6, Act::Click, 0, 250, -260, 3, "high scores: back"},
    {7, Act::Tap, kReturn, 0, 0, 3, "credits: Return"},
    {7, Act::Tap, kBackspace, 0, 0, 3, "credits: Backspace"},
    {7, Act::Click, 0, 250, -260, 3, "credits: back"},
    {8, Act::Tap, kReturn, 0, 0, 3, "game over: Return"},
    {8, Act::Tap, kBackspace, 0, 0, 3, "game over: Backspace"},
    {9, Act::Tap, kReturn, 0, 0, 3, "victory: Return"},
    {9, Act::Tap, kBackspace, 0, 0, 3, "victory: Backspace"},
    {9, Act::Click, 0, 50, -180, 3, "victory: continue"},
    {10, Act::Updates, 60, 0, 0, 1, "loading the first campaign stage"},
    {16, Act::Updates, 60, 0, 0, 12, "loading the second campaign stage"},
    {17, Act::Updates, 60, 0, 0, 2, "loading survival"},
    {18, Act::Updates, 60, 0, 0, 0, "loading the tutorial"},
    {11, Act::Tap, kReturn, 0, 0, 12, "stage clear: Return"},
    {11, Act::Click, 0, 50, -180, 16, "stage clear: continue"},
    {14, Act::Tap, kBackspace, 0, 0, 3, "options: Backspace"},
    {14, Act::Click, 0, 250, -260, 3, "options: back"},
    {15, Act::Updates, 876, 0, 0, 3, "start screen: the sequence's end"},
};

// Maps the table's 'Q' to the game's key index; any other value is already a key index and passes
// through unchanged.
int KeyIndex(int key)
{
    return key == 'Q' ? MyGame::kKeyQ : key;
}

TEST_F(LevelClassesTest, TheScreenFlowRowsOfTheScreenClasses)
{
    // One game runs every row; GoTo re-enters the row's starting level each time, so no row
    // depends on where the previous one ended.
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    for (const FlowRow& row : kFlowRows)
    {
        SCOPED_TRACE(row.what);
        GoTo(*game, row.from);
        ASSERT_EQ(Current(*game), row.from);
        switch (row.act)
        {
        case Act::Tap:
            // The cursor goes to (0, 0) first, so a key row never inherits the position a previous
            // row's click left behind.
            MoveTo(*game, 0, 0);
            stepper->Tap(*game, KeyIndex(row.key));
            break;
        case Act::Click:
            ClickAt(*game, row.x, row.y);
            break;
        case Act::Updates:
            // GoTo ran the first update; the request comes with the last one.
            stepper->Steps(*game, row.key - 2);
            EXPECT_EQ(Current(*game), row.from) << "one update early";
            stepper->Step(*game);
            break;
        }
        EXPECT_EQ(Current(*game), row.from) << "the request waits for the next frame";
        // Level switches happen one frame after the request, so only this step shows `to`.
        stepper->Step(*game);
        EXPECT_EQ(Current(*game), row.to);
    }
}

TEST_F(LevelClassesTest, ReturnOnTheGameModeScreenFollowsTheCursorsChoice)
{
    MyGame* game = StartScreens(MyGame::kGameModeLevel);
    struct Case
    {
        int x;
        std::uint32_t to;
    };
    // The cursor's x picks the choice: -5 and 0 give level 10, 1 and 150 give 17, so the split
    // lies between x = 0 and x = 1.
    for (const Case& c : {Case{-5, 10}, Case{0, 10}, Case{1, 17}, Case{150, 17}})
    {
        SCOPED_TRACE(c.x);
        GoTo(*game, MyGame::kGameModeLevel);
        MoveTo(*game, c.x, 0);
        stepper->Tap(*game, kReturn);
        stepper->Step(*game);
        EXPECT_EQ(Current(*game), c.to);
    }
}

TEST_F(LevelClassesTest, AKeyHeldAcrossASwitchDoesNotActOnTheNextScreen)
{
    MyGame* game = StartScreens(MyGame::kControlsLevel);
    MoveTo(*game, -100, 0); // the game mode's left choice, once there
    // Return held on the controls screen: the first step makes the request for the game mode
    // screen, the second performs the switch.
    stepper->Hold(kReturn);
    stepper->Step(*game);
    stepper->Step(*game);
    ASSERT_EQ(Current(*game), MyGame::kGameModeLevel);
    // Five more frames with Return still down must not count as a press on the new screen.
    stepper->Steps(*game, 5);
    EXPECT_EQ(Current(*game), MyGame::kGameModeLevel) << "the held Return is not a new press";
    stepper->Release(kReturn);
    // A step with the key up before the tap makes the tap a new press; the cursor at x = -100 then
    // picks the left choice, the first campaign's loading screen.
    stepper->Step(*game);
    stepper->Tap(*game, kReturn);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kLoadCampaignILevel);
}

TEST_F(LevelClassesTest, AButtonHeldAcrossASwitchDoesNotActOnTheNextScreen)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    MoveTo(*game, 0, -80); // over "menu_play", the game mode's left half
    // The same pattern with the left mouse button: pressed over the menu's play button, held
    // through the switch, and no choice taken on the next screen until a release and a new click.
    stepper->SetButton(0, true);
    stepper->Step(*game);
    stepper->Step(*game);
    ASSERT_EQ(Current(*game), MyGame::kGameModeLevel);
    stepper->Steps(*game, 5);
    EXPECT_EQ(Current(*game), MyGame::kGameModeLevel) << "the mouse waits for the button's release";
    stepper->SetButton(0, false);
    Settle(*game);
    ClickNow(*game);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kLoadCampaignILevel);
}

TEST_F(LevelClassesTest, ALoadingScreenSwitchesOnItsSixtiethUpdateWhateverTheFrameTime)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    // Frame times from 1 ms to 0.5 s vary from update to update; the loading screen must still
    // switch on its update count alone.
    const float times[] = {0.001f, 0.5f, 1.0f / 60.0f, 0.1f};
    GoTo(*game, MyGame::kLoadSurvivalLevel);
    auto* load = dynamic_cast<LoadClass*>(game->GetCurrentLevelPtr());
    ASSERT_NE(load, nullptr);
    // GoTo has already run the first update.
    EXPECT_EQ(load->frameCounter, 1);
    for (int update = 2; update <= 59; ++update)
        stepper->Step(*game, times[update % 4]);
    EXPECT_EQ(load->frameCounter, 59);
    // A 2 s frame as the 60th update: the counter resets to 0 as the request is made, and the next
    // step, only 2 ms long, performs the switch.
    stepper->Step(*game, 2.0f);
    EXPECT_EQ(load->frameCounter, 0) << "the counter starts again with the request";
    EXPECT_EQ(Current(*game), MyGame::kLoadSurvivalLevel);
    stepper->Step(*game, 0.002f);
    EXPECT_EQ(Current(*game), MyGame::kSurvivalLevel);
    // GetTarget is called directly with a level index that is not a loading screen and must give
    // 0.
    EXPECT_EQ(LoadClass::GetTarget(MyGame::kStartMenuLevel), 0u) << "another level loads the tutorial";
}

// ---------------------------------------------------------------------------------------------
// Start screen

float OpacityOf(const char* name)
{
    // -1 for a missing sprite, which no expected opacity between 0 and 1 can match within the
    // tolerance.
    Marrowbeck::Sprite* sprite = FindSprite(name);
    return sprite ? sprite->GetOpacityValue() : -1.0f;
}

TEST_F(LevelClassesTest, TheStartScreenFadesTheLogosInTurnAndEndsAfterFrame875)
{
    MyGame* game = StartScreens(MyGame::kStartScreenLevel);
    struct Check
    {
        int frame;
        float calwick;
        float marrowbeck;
        float team;
    };
    // Each logo fades in by 0.01 per frame, holds, then fades out: calwick is 0 up to frame 30,
    // 0.01 at 31, 0.99 at 129 (98 frames later), holds to 180, reads 0.98 at 181 and 0 again by
    // 279; marrowbeck follows 250 frames later and team 250 after that, still at 0.03 on frame
    // 876.
    const Check checks[] = {
        {1, 0.0f, 0.0f, 0.0f},    {30, 0.0f, 0.0f, 0.0f},   {31, 0.01f, 0.0f, 0.0f},
        {129, 0.99f, 0.0f, 0.0f}, {180, 0.99f, 0.0f, 0.0f}, {181, 0.98f, 0.0f, 0.0f},
        {279, 0.0f, 0.0f, 0.0f},  {280, 0.0f, 0.0f, 0.0f},  {281, 0.0f, 0.01f, 0.0f},
        {379, 0.0f, 0.99f, 0.0f}, {480, 0.0f, 0.99f, 0.0f}, {579, 0.0f, 0.0f, 0.0f},
        {581, 0.0f, 0.0f, 0.01f}, {679, 0.0f, 0.0f, 0.99f}, {780, 0.0f, 0.0f, 0.99f},
        {781, 0.0f, 0.0f, 0.98f}, {875, 0.0f, 0.0f, 0.04f}, {876, 0.0f, 0.0f, 0.03f},
    };
    auto* start = dynamic_cast<StartScreenLevelClass*>(game->GetCurrentLevelPtr());
    ASSERT_NE(start, nullptr);
    int frame = 1; // the fixture's first frame
    for (const Check& check : checks)
    {
        SCOPED_TRACE(check.frame);
        // Steps one frame at a time up to the next check, so `frame` tracks the level's own
        // frameCounter.
        while (frame < check.frame)
        {
            stepper->Step(*game);
            ++frame;
        }
        ASSERT_EQ(Current(*game), MyGame::kStartScreenLevel);
        EXPECT_EQ(start->frameCounter, check.frame);
        EXPECT_NEAR(OpacityOf("calwick_logo"), check.calwick, 1e-4f);
        EXPECT_NEAR(OpacityOf("marrowbeck_logo"), check.marrowbeck, 1e-4f);
        EXPECT_NEAR(OpacityOf("team_logo"), check.team, 1e-4f);
        // The black backdrop stays fully opaque the whole time.
        EXPECT_EQ(OpacityOf("black"), 1.0f);
    }
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel) << "requested on frame 876";
}

TEST_F(LevelClassesTest, AnyHeldKeyEndsTheStartScreenAtOnce)
{
    // Pressed in the very first frame.
    MyGame* game = StartScreens(MyGame::kStartScreenLevel);
    // A key held from the level's first frame: the first step requests the start menu, the second
    // switches to it.
    stepper->Hold(53);
    stepper->Step(*game);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);
    // Every key is released between cases, so none is still down when the start screen is entered
    // again.
    stepper->ReleaseAll();
    for (int key : {kSpace, kReturn, MyGame::kKeyF6, kBackspace})
    {
        SCOPED_TRACE(key);
        GoTo(*game, MyGame::kStartScreenLevel);
        stepper->Hold(key);
        stepper->Step(*game);
        stepper->Step(*game);
        EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);
        stepper->ReleaseAll();
    }
}

TEST_F(LevelClassesTest, TheStartScreenWantsAFreshClick)
{
    MyGame* game = StartScreens(MyGame::kStartScreenLevel);
    // Held into the level: the mouse waits for its release and sees no click.
    stepper->SetButton(0, true);
    GoTo(*game, MyGame::kStartScreenLevel);
    stepper->Steps(*game, 10);
    EXPECT_EQ(Current(*game), MyGame::kStartScreenLevel);
    stepper->SetButton(0, false);
    // After the release the screen still waits; only the new click below ends it.
    Settle(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartScreenLevel);
    ClickNow(*game);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);
}

// ---------------------------------------------------------------------------------------------
// Options

std::vector<float> BarOpacities()
{
    // Each bar's opacity, or -1 for a missing or hidden bar, so a bar left hidden fails the
    // comparison with Bars.
    std::vector<float> opacities;
    for (int i = 1; i <= 10; ++i)
    {
        Marrowbeck::Sprite* bar = FindSprite(("bar" + std::to_string(i)).c_str());
        opacities.push_back(bar && bar->GetVisibleValue() ? bar->GetOpacityValue() : -1.0f);
    }
    return opacities;
}

// The expected bars: the first `on` fully opaque, the remaining ones at 0.3.
std::vector<float> Bars(int on)
{
    std::vector<float> opacities(10, 0.3f);
    for (int i = 0; i < on; ++i)
        opacities[static_cast<std::size_t>(i)] = 1.0f;
    return opacities;
}

TEST_F(LevelClassesTest, TheVolumeBarsShowTheVolumeInTenths)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    struct Case
    {
        float volume;
        int on;
    };
    // The cases fix where a bar turns on: 0.04 × 10 = 0.4 lights no bar, 0.05 × 10 = 0.5 lights
    // one, 0.5 lights five.
    for (const Case& c : {Case{1.0f, 10}, Case{0.5f, 5}, Case{0.04f, 0}, Case{0.05f, 1}, Case{0.0f, 0}})
    {
        SCOPED_TRACE(c.volume);
        game->SetMasterVolumeValue(c.volume);
        // The bars are created hidden; the level's first update shows them.
        GoTo(*game, MyGame::kOptionMenuLevel);
        EXPECT_EQ(BarOpacities(), Bars(c.on));
        auto* options = dynamic_cast<OptionLevelClass*>(game->GetCurrentLevelPtr());
        ASSERT_NE(options, nullptr);
        // volumeSteps must equal the number of lit bars.
        EXPECT_EQ(options->volumeSteps, c.on);
    }
}

TEST_F(LevelClassesTest, SevenStepsDownFromFullVolumeLeaveThreeBars)
{
    MyGame* game = StartScreens(MyGame::kOptionMenuLevel);
    ASSERT_EQ(game->GetMasterVolumeValue(), 1.0f);
    MoveTo(*game, -50, 150); // over "decrease"
    for (int i = 0; i < 7; ++i)
    {
        // Each press is a fresh click followed by its own update.
        ClickNow(*game);
        stepper->Step(*game);
    }
    // Seven decreases from 1.0 land just below 0.3, yet three bars must show: the just-under value
    // still counts as three tenths.
    EXPECT_LT(game->GetMasterVolumeValue(), 0.3f);
    EXPECT_GT(game->GetMasterVolumeValue(), 0.29f);
    // One more update so the bars reflect the last decrease.
    stepper->Step(*game);
    EXPECT_EQ(BarOpacities(), Bars(3));
}

TEST_F(LevelClassesTest, TheTickShowsTheFullScreenFlagAndOnlyLayerOnesTickCounts)
{
    MyGame* game = StartScreens(MyGame::kOptionMenuLevel);
    auto* options = dynamic_cast<OptionLevelClass*>(game->GetCurrentLevelPtr());
    ASSERT_NE(options, nullptr);
    for (bool full : {true, false, true})
    {
        SCOPED_TRACE(full);
        game->fullScreen = full;
        stepper->Step(*game);
        // 1.0 means the tick is lit, 0.3 dimmed; the flag is switched both ways and read again on
        // each update.
        EXPECT_EQ(OpacityOf("tick"), full ? 1.0f : 0.3f);
        EXPECT_EQ(options->fullScreenShown, full);
    }

    // A "tick" of another layer is not the full-screen mark.
    LevelSpec moved = ScreensTesting::Screen(MyGame::kOptionMenuLevel);
    for (auto& sprite : moved.layers[1].sprites)
        if (sprite.name == "tick")
            sprite.name = "not the tick";
    moved.layers[0].sprites.push_back(Plain("tick"));
    levels->Describe(MyGame::kOptionMenuLevel, moved);
    game->fullScreen = false;
    GoTo(*game, MyGame::kOptionMenuLevel);
    stepper->Step(*game);
    EXPECT_EQ(OpacityOf("tick"), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Playing levels

// The HUD layer's pause objects and intro, the map layer's hero (a plain sprite held in the
// animation the test sets) and tiles.
LevelSpec PlayingLevel(std::uint32_t index, const std::vector<std::string>& tiles)
{
    // A playing level for index: ClassLevel's layers plus the HUD pause sprites, pause texts whose
    // text equals their name, the hero, and the given tiles in layer 1.
    LevelSpec spec = GameTesting::ClassLevel(index);
    for (const char* name : {"esc_static", "esc", "backspace", "pause_bg"})
        spec.layers[0].sprites.push_back(Plain(name));
    for (const char* name : {"to_pause", "to_resume", "to_return", "pause", "intro"})
        spec.layers[0].texts.push_back({name, name});
    SpriteSpec hero = Plain("hero");
    // The hero is built from HeroAnimations so tests can switch it to the combo animation.
    hero.make = [] { return new Marrowbeck::Sprite(GameTesting::HeroAnimations()); };
    spec.layers[1].sprites.push_back(hero);
    for (const std::string& tile : tiles)
        spec.layers[1].sprites.push_back(Plain(tile));
    spec.finish = [](Marrowbeck::Level& level)
    {
        // Built hidden: the level's start shows it.
        level.GetLayerAt(0)->FindGameObjectByName("intro")->SetVisibleValue(false);
    };
    return spec;
}

// Names stem + first through stem + last, e.g. Named("c", 5, 16) gives c5 to c16.
std::vector<std::string> Named(const char* stem, int first, int last)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(std::string(stem).append(std::to_string(i)));
    return names;
}

bool Visible(const char* name)
{
    // Also false when no object of that name exists.
    Marrowbeck::GameObject* object = FindOfClass<Marrowbeck::GameObject>(name);
    return object && object->GetVisibleValue();
}

TEST_F(LevelClassesTest, APlayingLevelStartsUnpausedAndShowsThePauseScreenByThePause)
{
    // Levels 0, 1, 2 and 12 are the playing levels described here.
    for (std::uint32_t index : {0u, 1u, 2u, 12u})
        levels->Describe(index, PlayingLevel(index, {}));
    MyGame* game = StartMyGame(MyGame::kStartMenuLevel);
    const char* const running[] = {"esc_static", "to_pause"};
    const char* const pausing[] = {"esc", "pause", "to_resume", "to_return", "backspace", "pause_bg"};
    for (std::uint32_t index : {0u, 1u, 2u, 12u})
    {
        SCOPED_TRACE(index);
        GoTo(*game, index);
        // A tap of Escape pauses: paused becomes 1, the running HUD hides and the pause screen
        // shows.
        stepper->Tap(*game, MyGame::kKeyEscape);
        ASSERT_EQ(game->paused, 1);
        for (const char* name : running)
            EXPECT_FALSE(Visible(name)) << name;
        for (const char* name : pausing)
            EXPECT_TRUE(Visible(name)) << name;
        const std::int32_t pauseFrames = game->pauseFrames;
        // Leaving while paused: the next playing level starts unpaused, its count untouched.
        game->GoToLevelByIndex(index == 2 ? 12u : index == 12 ? 0u : index + 1);
        // paused is forced to 1 before the new level's first update, which must clear it.
        game->paused = 1;
        stepper->Step(*game);
        EXPECT_EQ(game->paused, 0);
        EXPECT_EQ(game->pauseFrames, pauseFrames);
        for (const char* name : running)
            EXPECT_TRUE(Visible(name)) << name;
        for (const char* name : pausing)
            EXPECT_FALSE(Visible(name)) << name;
    }
}

TEST_F(LevelClassesTest, TheIntroStaysFadesAndHides)
{
    levels->Describe(0, PlayingLevel(0, {}));
    MyGame* game = StartMyGame(0);
    EXPECT_TRUE(Visible("intro")) << "shown by the level's start";
    Marrowbeck::Text* intro = FindText("intro");
    ASSERT_NE(intro, nullptr);
    auto* level = dynamic_cast<PlayingLevelClass*>(game->GetCurrentLevelPtr());
    ASSERT_NE(level, nullptr);
    struct Check
    {
        int frame;
        float opacity;
        bool visible;
    };
    // The intro stays opaque until frame 400, then loses 0.005 per frame: 0.5 at 500, 0 at 600
    // and, 299 frames in, 1 - 1.495 = -0.495 at 699; at 700 it hides and its opacity stops
    // changing.
    const Check checks[] = {{400, 1.0f, true},    {401, 0.995f, true},  {500, 0.5f, true},
                            {600, 0.0f, true},    {699, -0.495f, true}, {700, -0.495f, false},
                            {760, -0.495f, false}};
    // Frames count the steps after StartMyGame, matching introFrames.
    int frame = 0;
    for (const Check& check : checks)
    {
        SCOPED_TRACE(check.frame);
        while (frame < check.frame)
        {
            stepper->Step(*game);
            ++frame;
        }
        EXPECT_EQ(level->introFrames, check.frame);
        EXPECT_NEAR(intro->GetOpacityValue(), check.opacity, 1e-3f);
        EXPECT_EQ(intro->GetVisibleValue(), check.visible);
    }
}

// A playing level, its own tiles, and names of other levels' tiles placed in it as well.
struct FlashLevel
{
    std::uint32_t index;
    std::vector<std::string> tiles;
    std::vector<std::string> others; // tiles of another level, left alone
};

TEST_F(LevelClassesTest, TheComboFlashesTheLevelsTiles)
{
    // Level 0 uses t-names, levels 1 and 12 split the c-names (c5 to c16 and c1 to c12), level 2
    // uses s-names; each case also holds a few of the others' names, which must stay at 1.0.
    const FlashLevel cases[] = {
        {0, {"t1", "t2", "t3"}, {"c1", "s1"}},
        {1, Named("c", 5, 16), {"c1", "c4", "t1"}},
        {12, Named("c", 1, 12), {"c13", "c16", "s2"}},
        {2, {"s1", "s2"}, {"t1", "c5"}},
    };
    for (const FlashLevel& c : cases)
    {
        std::vector<std::string> all = c.tiles;
        all.insert(all.end(), c.others.begin(), c.others.end());
        levels->Describe(c.index, PlayingLevel(c.index, all));
    }
    MyGame* game = StartMyGame(MyGame::kStartMenuLevel);
    // Flash frames 1 to 18 of a combo.
    const float sequence[] = {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f,
                              0.6f, 0.4f, 0.6f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.6f};
    for (const FlashLevel& c : cases)
    {
        SCOPED_TRACE(c.index);
        GoTo(*game, c.index);
        auto* level = dynamic_cast<PlayingLevelClass*>(game->GetCurrentLevelPtr());
        ASSERT_NE(level, nullptr);
        Marrowbeck::Sprite* hero = FindSprite("hero");
        ASSERT_NE(hero, nullptr);
        for (const std::string& tile : c.tiles)
            EXPECT_FLOAT_EQ(OpacityOf(tile.c_str()), 0.6f) << "at rest outside the combo";
        // Switching the hero to the combo animation starts the flash; flashFrames then rises by
        // one per update.
        hero->SetCurrentAnimationIndexValue(PlayingLevelClass::kComboAnimation, true);
        for (int frame = 1; frame <= 18; ++frame)
        {
            SCOPED_TRACE(frame);
            stepper->Step(*game);
            EXPECT_EQ(level->flashFrames, frame);
            for (const std::string& tile : c.tiles)
                EXPECT_FLOAT_EQ(OpacityOf(tile.c_str()), sequence[frame - 1]) << tile;
            for (const std::string& other : c.others)
                EXPECT_FLOAT_EQ(OpacityOf(other.c_str()), 1.0f) << other;
        }
        // Leaving the combo animation resets flashFrames to 0 and returns the tiles to 0.6 on the
        // next update.
        hero->SetCurrentAnimationIndexValue(0, true);
        stepper->Step(*game);
        EXPECT_EQ(level->flashFrames, 0);
        for (const std::string& tile : c.tiles)
            EXPECT_FLOAT_EQ(OpacityOf(tile.c_str()), 0.6f);
    }
}

TEST_F(LevelClassesTest, NoFlickerWhileATileIsMissingAndNothingWithoutAHero)
{
    // Level 0 lacks t2; with a tile missing the flash does not run at all, t1 and t3 staying at
    // 0.6 and flashFrames at 0.
    levels->Describe(0, PlayingLevel(0, {"t1", "t3"}));
    LevelSpec heroless = PlayingLevel(2, {"s1", "s2"});
    // The hero is layer 1's first sprite, since PlayingLevel adds it before the tiles; erasing it
    // leaves level 2 without a hero.
    heroless.layers[1].sprites.erase(heroless.layers[1].sprites.begin());
    levels->Describe(2, heroless);
    MyGame* game = StartMyGame(0);
    stepper->Step(*game);
    EXPECT_FLOAT_EQ(OpacityOf("t1"), 0.6f) << "the tiles there rest at 0.6";
    FindSprite("hero")->SetCurrentAnimationIndexValue(PlayingLevelClass::kComboAnimation, true);
    auto* level = dynamic_cast<PlayingLevelClass*>(game->GetCurrentLevelPtr());
    for (int frame = 0; frame < 20; ++frame)
    {
        stepper->Step(*game);
        EXPECT_FLOAT_EQ(OpacityOf("t1"), 0.6f);
        EXPECT_FLOAT_EQ(OpacityOf("t3"), 0.6f);
    }
    EXPECT_EQ(level->flashFrames, 0);

    GoTo(*game, MyGame::kSurvivalLevel);
    stepper->Steps(*game, 3);
    // s1 keeps the 1.0 it was built with.
    EXPECT_FLOAT_EQ(OpacityOf("s1"), 1.0f) << "without a hero nothing happens";
}

TEST(PlayingLevelFlash, TheOpacityOfEachFlashFrame)
{
    struct Case
    {
        std::int16_t frames;
        float opacity;
    };
    // FlashOpacity over the int16 range: 0.6 up to 10, 0.4 at 11, 0.6 at 12, 0.4 at 15 and 16, 0.6
    // at 18, 0.4 at 20, 0.6 at 24, and at the extremes 0.6 for -32768 and 32766 but 0.4 for 32767.
    const Case cases[] = {{-32768, 0.6f}, {0, 0.6f},  {10, 0.6f}, {11, 0.4f}, {12, 0.6f},    {15, 0.4f},
                          {16, 0.4f},     {18, 0.6f}, {20, 0.4f}, {24, 0.6f}, {32766, 0.6f}, {32767, 0.4f}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayingLevelClass::FlashOpacity(c.frames), c.opacity) << c.frames;
}

// ---------------------------------------------------------------------------------------------
// High-score table

// A fresh temporary folder as the working directory, the old one restored afterwards.
class HighScoreTableTest : public ScreensTest
{
protected:
    // mkdtemp replaces the XXXXXX in pattern in place and creates that folder; the working
    // directory moves there and Saves is made so the game's relative Saves/highscores.txt lands
    // inside it.
    void SetUp() override
    {
        ScreensTest::SetUp();
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "scoretableXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Saves");
    }
    void TearDown() override
    {
        // The old working directory comes back before the folder is removed.
        std::filesystem::current_path(previous);
        std::error_code error;
        // Owner permissions are added back so a file a test made read-only does not block
        // remove_all; errors from both calls go into error and are ignored.
        std::filesystem::permissions(folder / "Saves" / "highscores.txt", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(folder, error);
        ScreensTest::TearDown();
    }
    static void Write(const std::string& bytes)
    {
        // Truncates any earlier content, so each case's file holds exactly its bytes.
        std::ofstream("Saves/highscores.txt", std::ios::binary | std::ios::trunc) << bytes;
    }
    // "player0", "score0", ..., "player4", "score4": the file's order.
    static std::vector<std::string> Table()
    {
        std::vector<std::string> texts;
        for (int k = 0; k < 5; ++k)
            for (const char* stem : {"player", "score"})
            {
                Marrowbeck::Text* text = FindText((stem + std::to_string(k)).c_str());
                texts.push_back(text ? text->GetTextValue().ToStd() : "(missing)");
            }
        return texts;
    }
    // The file's lines, the rest as built.
    static std::vector<std::string> Expected(std::vector<std::string> lines)
    {
        std::vector<std::string> texts;
        for (int k = 0; k < 5; ++k)
            for (const char* stem : {"player", "score"})
                texts.push_back("as built " + std::string(stem) + std::to_string(k));
        for (std::size_t i = 0; i < lines.size(); ++i)
            texts[i] = lines[i];
        return texts;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

TEST_F(HighScoreTableTest, TheTableTakesTheFilesLines)
{
    struct Case
    {
        const char* what;
        const char* bytes; // null: no file
        std::vector<std::string> lines;
    };
    const std::vector<std::string> full = {"ann", "100", "bob", "200", "cid",
                                           "300", "dee", "400", "eve", "500"};
    // LF and CR LF read alike; an empty line is kept as an empty entry; a 12-character line ends
    // the reading, leaving only the lines before it, while nine characters are still taken; no
    // file leaves every text as built.
    const Case cases[] = {
        {"CR LF", "ann\r\n100\r\nbob\r\n200\r\ncid\r\n300\r\ndee\r\n400\r\neve\r\n500\r\n", full},
        {"LF", "ann\n100\nbob\n200\ncid\n300\ndee\n400\neve\n500\n", full},
        {"an empty line", "ann\r\n\r\nbob\r\n", {"ann", "", "bob"}},
        {"a 12-character third line", "ann\r\n100\r\nabcdefghijkl\r\n200\r\n", {"ann", "100"}},
        {"three lines", "ann\n100\nbob\n", {"ann", "100", "bob"}},
        {"nine characters", "abcdefghi\r\n999999999\r\n", {"abcdefghi", "999999999"}},
        {"no file", nullptr, {}},
    };
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from no file; the case with null bytes leaves it that way.
        std::filesystem::remove("Saves/highscores.txt");
        if (c.bytes)
            Write(c.bytes);
        GoTo(*game, MyGame::kHighscoreLevel);
        EXPECT_EQ(Table(), Expected(c.lines));
        // A further update must not change the table.
        stepper->Step(*game);
        EXPECT_EQ(Table(), Expected(c.lines)) << "read once, at the start";
    }
    // Reading never creates the file, not even in the case that had none.
    EXPECT_FALSE(std::filesystem::exists("Saves/highscores.txt")) << "never created";
}

TEST_F(HighScoreTableTest, AReadOnlyFileLeavesTheTableAsBuilt)
{
    Write("ann\n100\n");
    std::filesystem::permissions("Saves/highscores.txt", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    // If opening for writing still succeeds, as it can for root, the read-only setup proves
    // nothing, so the test is skipped.
    if (std::ofstream("Saves/highscores.txt", std::ios::in | std::ios::out | std::ios::binary).is_open())
        GTEST_SKIP() << "this user may write a read-only file (root)";
    MyGame* game = StartScreens(MyGame::kHighscoreLevel);
    stepper->Step(*game);
    EXPECT_EQ(Table(), Expected({}));
}

TEST_F(HighScoreTableTest, APipeOrALinkUnderTheNameLeavesTheTableAsBuiltAtOnce)
{
    // The symbolic link's target: a regular file with valid lines, which must still be ignored.
    std::ofstream("elsewhere.txt", std::ios::binary) << "ann\n100\n";
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    for (bool pipe : {true, false})
    {
        SCOPED_TRACE(pipe ? "named pipe" : "symbolic link");
        std::filesystem::remove("Saves/highscores.txt");
        // Opening a named pipe for reading blocks until a writer appears; ReturnsWithoutThePipe
        // checks that the level switch comes back without one.
        if (pipe)
            ASSERT_EQ(mkfifo("Saves/highscores.txt", 0600), 0);
        else
            std::filesystem::create_symlink(folder / "elsewhere.txt", "Saves/highscores.txt");
        EXPECT_TRUE(GameTesting::ReturnsWithoutThePipe("Saves/highscores.txt",
                                                       [&] { GoTo(*game, MyGame::kHighscoreLevel); }));
        EXPECT_EQ(Table(), Expected({}));
        // Back to the start menu so the next case enters the high-score screen afresh.
        GoTo(*game, MyGame::kStartMenuLevel);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration and the stand-in factory

TEST(LevelClassRegistry, EachClassIsMadeByItsNameAndTheStandInBuildsEachLevelAsItsClass)
{
    // Each level class name must create a Level through the registry and report that same class
    // name.
    for (const char* name : {"BackToMenuClass", "HighScoresMenuClass", "LoadClass", "NextLevelClass",
                             "OptionLevelClass", "PlayingLevelClass", "StartScreenLevelClass"})
    {
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        ASSERT_NE(dynamic_cast<Marrowbeck::Level*>(made.Get()), nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
    }
    // The class expected for each level index; indices 3 and 13 map to the plain
    // Marrowbeck::Level.
    const char* const expected[] = {"PlayingLevelClass",
                                    "PlayingLevelClass",
                                    "PlayingLevelClass",
                                    "Marrowbeck::Level",
                                    "BackToMenuClass",
                                    "BackToMenuClass",
                                    "HighScoresMenuClass",
                                    "BackToMenuClass",
                                    "BackToMenuClass",
                                    "BackToMenuClass",
                                    "LoadClass",
                                    "NextLevelClass",
                                    "PlayingLevelClass",
                                    "Marrowbeck::Level",
                                    "OptionLevelClass",
                                    "StartScreenLevelClass",
                                    "LoadClass",
                                    "LoadClass",
                                    "LoadClass"};
    Core::ObjectHandle<StandInLevelFactory> standIn(new StandInLevelFactory());
    for (std::uint32_t index = 0; index < MyGame::kLevelCount; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_STREQ(GetLevelClassName(index), expected[index]);
        Marrowbeck::LevelHandle level = standIn->CreateLevel(index);
        ASSERT_TRUE(level);
        EXPECT_STREQ(level->GetClassName(), expected[index]);
        EXPECT_EQ(level->GetLayersCountValue(), 2u);
        level->End();
    }
    // An index past the last level falls back to Marrowbeck::Level.
    EXPECT_STREQ(GetLevelClassName(MyGame::kLevelCount), "Marrowbeck::Level");
}

} // namespace
