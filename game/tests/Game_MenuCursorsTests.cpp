// The menu cursors in whole Game frames over the screens' fixture levels, the mouse scripted by
// layer position: start positions and following the mouse, regions (truncated, inclusive) and
// tints (strict, on the float position) at their bounds, the hovered entry and the select
// sound, every entry's action (the program's exit included), the volume and full-screen
// controls, the game mode's choice, and the classes' registration.

#include "game/MenuCursors.h"
#include "game/tests/Game_ScreensFixture.h"

#include "core/Core_ClassRegistry.h"
#include "pal/PAL_Window.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using ScreensTesting::ScreensTest;

// Screen-fixture helpers that look objects up by name and answer a sentinel instead of
// dereferencing null, so a missing sprite fails a comparison rather than crashing the run.
class MenuCursorsTest : public ScreensTest
{
protected:
    // FindOfClass can answer null; the helpers below test for that before touching the object.
    static Marrowbeck::GameObject* Object(const char* name)
    {
        return FindOfClass<Marrowbeck::GameObject>(name);
    }
    // -1 is a scale that no expectation in these tests uses, so an absent object always shows up
    // as a failed scale check.
    static float ScaleOf(const char* name)
    {
        Marrowbeck::GameObject* object = Object(name);
        return object ? object->GetScaleXValue() : -1.0f;
    }
    // A zero colour stands in for a missing cursor so the tint comparisons fail instead of
    // dereferencing null.
    static Color CursorColour()
    {
        Marrowbeck::GameObject* cursor = Object("cursor");
        return cursor ? cursor->GetModulationColorValue() : Color(0, 0, 0, 0);
    }
    // The cursor to (x, y) and one frame (the mouse polls already).
    void Hover(MyGame& game, int x, int y)
    {
        // PointAt only sets the scripted mouse; the cursor object reads it during the Step that
        // follows.
        stepper->PointAt(game, x, y);
        stepper->Step(game);
    }
};

// Each case's mouse position is in client pixels; the cursor's expected layer position is that
// point shifted by (-300, -400), so level 5's (280, 150) puts the cursor at (-20, -250) and the
// system cursor at y = 600 - 1 - 150 = 449.
TEST_F(MenuCursorsTest, EachCursorStartsWhereItMovesTheMouseAndThenFollowsIt)
{
    struct Case
    {
        std::uint32_t level;
        int mouseX;
        int mouseY;
    };
    const Case cases[] = {{3, 300, 250}, {5, 280, 150},  {6, 300, 250}, {7, 300, 250},
                          {9, 150, 250}, {11, 150, 250}, {14, 300, 250}};
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // The mouse is parked at (400, 100) first, so a match afterwards proves the level moved it
        // rather than finding it already there.
        stepper->PointAt(*game, 400, 100);
        GoTo(*game, c.level);
        // The system cursor at the client point, y counted from the bottom of the 600 rows.
        EXPECT_EQ(stepper->device.cursor.x, c.mouseX);
        EXPECT_EQ(stepper->device.cursor.y, 600 - 1 - c.mouseY);
        ASSERT_NE(Object("cursor"), nullptr);
        EXPECT_EQ(Object("cursor")->GetPositionValue(),
                  Math::Vector2D(static_cast<float>(c.mouseX - 300), static_cast<float>(c.mouseY - 400)));
        // After Settle, the cursor stops warping and tracks the mouse directly in layer
        // coordinates, so (-123, 45) in gives (-123, 45) back.
        Settle(*game);
        Hover(*game, -123, 45);
        EXPECT_EQ(Object("cursor")->GetPositionValue(), Math::Vector2D(-123, 45));
    }
}

TEST_F(MenuCursorsTest, TheGameModeObjectMovesThePlainCursorAndShowsTheChoice)
{
    MyGame* game = StartScreens(MyGame::kGameModeLevel);
    auto* mode = dynamic_cast<GameModeClass*>(Object("game_mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetPositionValue(), Math::Vector2D(45, -16)) << "the object itself is not placed";
    Settle(*game);
    struct Case
    {
        int x;
        std::int32_t animation;
    };
    // Animation 1 (right sprite) for x above 0 and animation 0 (left sprite) otherwise: x = 0 and
    // x = -1 both choose the left, x = 1 the right.
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{-1, 0}, Case{250, 1}, Case{-300, 0}})
    {
        SCOPED_TRACE(c.x);
        Hover(*game, c.x, -50);
        EXPECT_EQ(Object("cursor")->GetPositionValue(), Math::Vector2D(static_cast<float>(c.x), -50));
        EXPECT_EQ(mode->GetCurrentAnimationIndexValue(), c.animation);
        EXPECT_EQ(Object("left_sprite")->GetVisibleValue(), c.animation == 0);
        EXPECT_EQ(Object("right_sprite")->GetVisibleValue(), c.animation == 1);
    }
    // Moving the plain cursor never moved the game_mode object itself.
    EXPECT_EQ(mode->GetPositionValue(), Math::Vector2D(45, -16));
}

// ---------------------------------------------------------------------------------------------
// Regions and tints at their bounds

TEST(MenuCursorRegions, TheMainMenuEntriesTruncatedAndInclusiveTheFirstWinning)
{
    struct Case
    {
        float x;
        float y;
        std::int32_t entry;
    };
    // Regions truncate the position before an inclusive test: 95.9 becomes 95 and is inside play,
    // 96 is out; -39.9 becomes -39 and is inside, -40 is out. Where entries overlap the lower
    // number wins, so (-100, -170) is 5; -93.9 truncates to -93 (entry 5) while -92.5 truncates to
    // -92 (entry 6). 0 means no entry, also for 1e30.
    const Case cases[] = {
        {-39, -113, 1},    {95, -39, 1},    {95.9f, -39.9f, 1},   {-39.9f, -113.9f, 1}, {-40, -80, 0},
        {96, -60, 0},      {0, -38, 0},     {0, -114, 0},         {77, -131, 2},        {295.5f, -131, 2},
        {296, -100, 0},    {137, -133, 3},  {338.7f, -225.7f, 3}, {339, -180, 0},       {-62, -257, 4},
        {57, -203, 4},     {58, -230, 0},   {-276, -236, 5},      {-93, -166, 5},       {-93.9f, -200, 5},
        {-92.5f, -200, 6}, {-92, -200, 6},  {-233, -260, 6},      {-55, -79, 6},        {-54, -100, 0},
        {-200, -200, 5},   {-100, -170, 5}, {-80, -170, 6},       {-150, -90, 6},       {1e30f, 0, 0},
        {0, -1e30f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuCursorClass::FindEntry(Math::Vector2D(c.x, c.y)), c.entry) << c.x << ", " << c.y;
}

TEST(MenuCursorRegions, TheVolumeButtonsTruncatedAndInclusive)
{
    struct Case
    {
        float x;
        float y;
        std::int32_t entry;
    };
    // Decrease spans x -100..-13 and increase 137..231, both over y 106..184; -100.9 truncates to
    // -100 and counts, while 105.9 truncates to 105 and misses.
    const Case cases[] = {
        {-100, 106, 1},   {-13, 184, 1},    {-100.9f, 150, 1}, {-13.9f, 184.9f, 1}, {-101, 150, 0},
        {-12, 150, 0},    {-50, 105.9f, 0}, {-50, 185, 0},     {137, 106, 2},       {231.9f, 184.9f, 2},
        {136.9f, 150, 0}, {232, 150, 0},    {180, 185, 0},     {0, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionCursorClass::FindEntry(Math::Vector2D(c.x, c.y)), c.entry) << c.x << ", " << c.y;
}

// A position and whether UpdateTint should paint it yellow rather than white.
struct TintCase
{
    float x;
    float y;
    bool yellow;
};

// A bare cursor outside any game. Its colour is reset to a third colour before each UpdateTint, so
// every case proves the call wrote yellow or white itself instead of leaving the previous case's
// result.
template <class Cursor> void CheckTints(std::initializer_list<TintCase> cases)
{
    Core::ObjectHandle<Cursor> cursor(new Cursor());
    for (const TintCase& c : cases)
    {
        cursor->SetPositionXY(c.x, c.y);
        cursor->SetModulationColorValue(Color(0, 0.6f, 0.8f, 1));
        cursor->UpdateTint();
        EXPECT_EQ(cursor->GetModulationColorValue(), c.yellow ? MenuCursors::kYellow : MenuCursors::kWhite)
            << Cursor::s_classRegistration.GetName() << " at " << c.x << ", " << c.y;
    }
}

// Tints use strict comparisons on the untruncated float: -39.99 is yellow but -40 is white, and
// 95.99 yellow but 96 white, whereas the regions above accept 95.9 only through truncation.
TEST(MenuCursorTints, StrictBoundsOnTheFloatPosition)
{
    CheckTints<MenuCursorClass>(
        {{-39.99f, -50, true},      {-40, -50, false},          {95.99f, -50, true},
         {96, -50, false},          {0, -38.01f, true},         {0, -38, false},
         {0, -113.99f, true},       {0, -114, false},           {76.01f, -100, true},
         {295.99f, -131.9f, true},  {296, -100, false},         {136.5f, -225.5f, true},
         {338.99f, -150, true},     {339, -150, false},         {-62.99f, -257.99f, true},
         {57.99f, -202.01f, true},  {58, -210, false},          {-276.99f, -236.99f, true},
         {-92.01f, -165.01f, true}, {-233.99f, -260.99f, true}, {-54.01f, -78.01f, true},
         {-54, -100, false},        {200, 100, false}});
    // The tint rectangle of "back" is narrower than its click region.
    CheckTints<ControlsCursorClass>({{-312.99f, -304.99f, true},
                                     {-190.01f, -250.01f, true},
                                     {-313, -280, false},
                                     {-190, -280, false},
                                     {45, -280, false},
                                     {50, -280, false},
                                     {50.01f, -280, true},
                                     {159.99f, -280, true},
                                     {160, -280, false},
                                     {100, -305, false},
                                     {100, -250, false},
                                     {0, -280, false}});
    // Yellow only strictly between x 190 and 310 and y -280 and -240.
    CheckTints<HighscoreAndCreditsCursorClass>({{190.01f, -279.99f, true},
                                                {309.99f, -240.01f, true},
                                                {190, -260, false},
                                                {310, -260, false},
                                                {250, -280, false},
                                                {250, -240, false}});
    // The option cursor tints over the full-screen box, both volume buttons and the (250, -260)
    // rectangle; 107 and 250 on x, and 82 on y, are already white.
    CheckTints<OptionCursorClass>({{107.01f, -18.99f, true},
                                   {249.99f, 81.99f, true},
                                   {107, 0, false},
                                   {150, 82, false},
                                   {-100.99f, 105.01f, true},
                                   {-12.01f, 184.99f, true},
                                   {-101, 150, false},
                                   {-12, 150, false},
                                   {136.01f, 150, true},
                                   {231.99f, 184.99f, true},
                                   {232, 150, false},
                                   {136, 150, false},
                                   {250, -260, true},
                                   {190, -260, false},
                                   {0, 0, false}});
}

// ---------------------------------------------------------------------------------------------
// Hover, sound and actions

TEST_F(MenuCursorsTest, TheHoveredEntryIsEnlargedAndTheSoundPlaysOncePerNewEntry)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    Settle(*game);
    // Drains any sound flag left from the screen's start, so the first step's check counts only
    // the hover.
    SelectSoundPlayed();
    auto* cursor = dynamic_cast<MenuCursorClass*>(Object("cursor"));
    ASSERT_NE(cursor, nullptr);
    struct Step
    {
        int x;
        int y;
        std::int32_t entry;
        bool sound;
        const char* note;
    };
    // The sound plays only on a change to a different non-zero entry: staying on play is silent,
    // leaving every entry is silent, and coming back onto the credits plays again.
    const Step steps[] = {
        {0, -80, 1, true, "onto play"},
        {10, -70, 1, false, "still play"},
        {-200, -200, 5, true, "onto the options entry"},
        {-100, -200, 5, false, "into the part of the credits that overlaps it"},
        {-80, -200, 6, true, "onto the credits alone"},
        {0, 0, 0, false, "off every entry"},
        {-80, -200, 6, true, "back onto the credits"},
    };
    const char* const sprites[] = {"menu_play", "menu_tutorial", "menu_highscores",
                                   "menu_exit", "menu_htp",      "menu_credits"};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.note);
        Hover(*game, step.x, step.y);
        EXPECT_EQ(cursor->hoveredEntry, step.entry);
        EXPECT_EQ(SelectSoundPlayed(), step.sound);
        // Sprite i is entry i + 1; only the hovered one is at 1.8, so entry 6 enlarges
        // "menu_credits" alone.
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(ScaleOf(sprites[i]), i + 1 == step.entry ? 1.8f : 1.0f) << sprites[i];
        EXPECT_EQ(CursorColour(), step.entry ? MenuCursors::kYellow : MenuCursors::kWhite);
        // Hovering alone never changes the level.
        EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);
    }
}

TEST_F(MenuCursorsTest, TheMainMenuActsOnKeysAndOnAHeldButtonTheOptionsOnlyOnANewClick)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    Settle(*game);
    struct Case
    {
        int key;
        int x;
        int y;
        std::uint32_t to;
    };
    // Return at (200, -100) leads to level 18 and Space at (-150, -100) to level 7; each key also
    // replays the select sound.
    for (const Case& c : {Case{MyGame::kKeyReturn, 200, -100, 18}, Case{MyGame::kKeySpace, -150, -100, 7}})
    {
        SCOPED_TRACE(c.key);
        Hover(*game, c.x, c.y);
        SelectSoundPlayed();
        stepper->Tap(*game, c.key);
        EXPECT_TRUE(SelectSoundPlayed()) << "played again with the action";
        // The level change lands on the frame after the key.
        stepper->Step(*game);
        EXPECT_EQ(Current(*game), c.to);
        // Back to the menu and settled, so the next case starts from a fresh screen.
        GoTo(*game, MyGame::kStartMenuLevel);
        Settle(*game);
    }
    // Return off every entry does nothing.
    Hover(*game, 0, 0);
    stepper->Tap(*game, MyGame::kKeyReturn);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);

    // A button pressed off the entries, then carried onto "menu_play" without a new click.
    stepper->SetButton(0, true);
    Hover(*game, 0, 0);
    Hover(*game, 0, -80);
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kGameModeLevel);
    stepper->SetButton(0, false);

    GoTo(*game, MyGame::kOptionMenuLevel);
    Settle(*game);
    game->SetMasterVolumeValue(0.5f);
    // In contrast, the option cursor ignores a held button carried onto "increase" for three
    // frames; only release followed by a new click steps 0.5 to 0.6.
    stepper->SetButton(0, true);
    Hover(*game, 0, 0);
    Hover(*game, 180, 150); // onto "increase" with the button held
    stepper->Steps(*game, 3);
    EXPECT_FLOAT_EQ(game->GetMasterVolumeValue(), 0.5f);
    stepper->SetButton(0, false);
    stepper->Step(*game);
    ClickNow(*game);
    EXPECT_FLOAT_EQ(game->GetMasterVolumeValue(), 0.6f);
}

TEST_F(MenuCursorsTest, TheExitEntryEndsTheMainLoop)
{
    MyGame* game = StartScreens(MyGame::kStartMenuLevel);
    Settle(*game);
    Hover(*game, 0, -230);
    auto* cursor = dynamic_cast<MenuCursorClass*>(Object("cursor"));
    ASSERT_EQ(cursor->hoveredEntry, 4);
    // Entry 4 posts a quit to the message queue instead of changing level.
    ClickNow(*game);
    EXPECT_FALSE(PAL::PumpMessages()) << "the main loop's pump answers quit";
    EXPECT_EQ(CursorColour(), MenuCursors::kYellow) << "the tint still follows the exit";
    stepper->Step(*game);
    EXPECT_EQ(Current(*game), MyGame::kStartMenuLevel);
    // True now that the single quit has been consumed by the previous pump.
    EXPECT_TRUE(PAL::PumpMessages()) << "one quit, taken by the pump";
}

TEST_F(MenuCursorsTest, TheBackPlayAndContinueEntriesEnlargeAtTheirRectangles)
{
    MyGame* game = StartScreens(MyGame::kControlsLevel);
    Settle(*game);
    struct Case
    {
        int x;
        int y;
        float back;
        float play;
        bool yellow;
    };
    // The click region of "back" is wider than its tint: at (45, -280) it is enlarged but white,
    // at (100, -280) enlarged and yellow, and at 169 no longer enlarged. "play" enlarges around x
    // -300..-250 at y -280 but not at -190 or at y -250.
    const Case controls[] = {
        {45, -280, 1.3f, 1.0f, false},   {100, -280, 1.3f, 1.0f, true},  {168, -251, 1.3f, 1.0f, false},
        {169, -280, 1.0f, 1.0f, false},  {40, -280, 1.0f, 1.0f, false},  {-250, -280, 1.0f, 1.3f, true},
        {-190, -280, 1.0f, 1.0f, false}, {-300, -280, 1.0f, 1.3f, true}, {-250, -250, 1.0f, 1.0f, false}};
    for (const Case& c : controls)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Hover(*game, c.x, c.y);
        EXPECT_FLOAT_EQ(ScaleOf("back"), c.back);
        EXPECT_FLOAT_EQ(ScaleOf("play"), c.play);
        EXPECT_EQ(CursorColour(), c.yellow ? MenuCursors::kYellow : MenuCursors::kWhite);
    }

    // Levels 6 and 7 share the highscore/credits rectangle: (250, -260) is inside, 310 is on its
    // strict edge and outside.
    for (std::uint32_t level : {6u, 7u})
    {
        SCOPED_TRACE(level);
        GoTo(*game, level);
        Settle(*game);
        Hover(*game, 250, -260);
        EXPECT_FLOAT_EQ(ScaleOf("back"), 1.3f);
        EXPECT_EQ(CursorColour(), MenuCursors::kYellow);
        Hover(*game, 310, -260);
        EXPECT_FLOAT_EQ(ScaleOf("back"), 1.0f);
        EXPECT_EQ(CursorColour(), MenuCursors::kWhite);
    }

    for (std::uint32_t level : {9u, 11u})
    {
        SCOPED_TRACE(level);
        GoTo(*game, level);
        Settle(*game);
        // A colour neither yellow nor white, so any tint this cursor applied would show.
        Object("cursor")->SetModulationColorValue(Color(0, 0.6f, 0.8f, 1));
        Hover(*game, 185, -151);
        EXPECT_FLOAT_EQ(ScaleOf("continue"), 1.3f);
        Hover(*game, -30, -180);
        EXPECT_FLOAT_EQ(ScaleOf("continue"), 1.0f);
        EXPECT_EQ(CursorColour(), Color(0, 0.6f, 0.8f, 1)) << "this cursor never tints itself";
        // A click outside "continue" does nothing.
        ClickNow(*game);
        stepper->Step(*game);
        EXPECT_EQ(Current(*game), level);
    }
}

// ---------------------------------------------------------------------------------------------
// Options

TEST_F(MenuCursorsTest, EachClickStepsTheVolumeOnceClampedAtZeroAndOne)
{
    MyGame* game = StartScreens(MyGame::kOptionMenuLevel);
    Settle(*game);
    auto* cursor = dynamic_cast<OptionCursorClass*>(Object("cursor"));
    ASSERT_NE(cursor, nullptr);
    SelectSoundPlayed();
    Hover(*game, 180, 150);
    EXPECT_EQ(cursor->hoveredEntry, 2);
    EXPECT_FLOAT_EQ(ScaleOf("increase"), 1.8f);
    EXPECT_TRUE(SelectSoundPlayed());
    struct Case
    {
        int x;
        float before;
        float after;
    };
    // Each click steps by 0.1 and clamps: 0.95 becomes 1.0 and 1.0 stays; 0.05 becomes 0.0 and 0.0
    // stays.
    const Case cases[] = {{180, 0.95f, 1.0f}, {180, 1.0f, 1.0f}, {180, 0.5f, 0.6f},
                          {-50, 0.05f, 0.0f}, {-50, 0.0f, 0.0f}, {-50, 0.5f, 0.4f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        Hover(*game, c.x, 150);
        SelectSoundPlayed();
        game->SetMasterVolumeValue(c.before);
        ClickNow(*game);
        EXPECT_NEAR(game->GetMasterVolumeValue(), c.after, 1e-6f);
        EXPECT_TRUE(SelectSoundPlayed());
        // Two more frames without a new click must not step the volume again.
        stepper->Steps(*game, 2);
        EXPECT_NEAR(game->GetMasterVolumeValue(), c.after, 1e-6f) << "once per click";
    }
    // The last hover was at x -50, so "decrease" is the enlarged button now.
    EXPECT_FLOAT_EQ(ScaleOf("increase"), 1.0f);
    EXPECT_FLOAT_EQ(ScaleOf("decrease"), 1.8f);
    // Return and Space step it too.
    game->SetMasterVolumeValue(0.5f);
    // The cursor is still on "decrease", so the two keys each take off 0.1: 0.5 to 0.3.
    stepper->Tap(*game, MyGame::kKeyReturn);
    stepper->Tap(*game, MyGame::kKeySpace);
    EXPECT_NEAR(game->GetMasterVolumeValue(), 0.3f, 1e-6f);
}

TEST_F(MenuCursorsTest, TheFullScreenBoxSwitchesOncePerClick)
{
    MyGame* game = StartScreens(MyGame::kOptionMenuLevel);
    Settle(*game);
    Hover(*game, 150, 30);
    EXPECT_FLOAT_EQ(ScaleOf("tick"), 1.2f);
    EXPECT_EQ(CursorColour(), MenuCursors::kYellow);
    // A click switches where the window can be switched (with no window manager it cannot);
    // the field says what the window got.
    const bool before = game->fullScreen;
    stepper->SetButton(0, true);
    // The button stays down for four frames; only one switch may follow.
    stepper->Steps(*game, 4);
    EXPECT_EQ(game->fullScreen, game->IsFullScreen());
    // Only when the window really switched can a second click be checked to switch it back.
    if (game->fullScreen != before)
    {
        stepper->SetButton(0, false);
        stepper->Step(*game);
        ClickNow(*game);
        EXPECT_EQ(game->fullScreen, before) << "a held button switches once";
    }
    else
    {
        stepper->SetButton(0, false);
        stepper->Step(*game);
    }
    stepper->Step(*game);
    // The tick shows the final state: opacity 1.0 for full screen and 0.3 for windowed; both
    // branches end with fullScreen equal to before.
    EXPECT_FLOAT_EQ(Object("tick")->GetOpacityValue(), before ? 1.0f : 0.3f);
    Hover(*game, 250, 30);
    EXPECT_FLOAT_EQ(ScaleOf("tick"), 1.0f);
    EXPECT_EQ(CursorColour(), MenuCursors::kWhite);
    ClickNow(*game);
    EXPECT_EQ(game->fullScreen, before) << "outside the box a click does nothing";
}

TEST_F(MenuCursorsTest, AScreenWithoutItsEntriesSkipsThem)
{
    // Every screen's level class and cursor over empty layers but for the cursor.
    for (std::uint32_t level : {3u, 4u, 5u, 6u, 7u, 9u, 11u, 14u})
    {
        GameTesting::LevelSpec spec = ScreensTesting::Screen(level);
        auto& sprites = spec.layers[1].sprites;
        // Only the cursor and the game_mode object survive, so each cursor runs with none of its
        // named sprites present.
        std::erase_if(sprites, [](const GameTesting::SpriteSpec& s)
                      { return s.name != "cursor" && s.name != "game_mode"; });
        spec.layers[1].texts.clear();
        spec.layers[1].sounds.clear();
        levels->Describe(level, spec);
    }
    MyGame* game = StartMyGame(MyGame::kStartMenuLevel);
    for (std::uint32_t level : {3u, 4u, 5u, 6u, 7u, 9u, 11u, 14u})
    {
        SCOPED_TRACE(level);
        GoTo(*game, level);
        // Points over play, back, the highscore back, continue, the tick and decrease; the loop
        // makes no expectations and passes as long as these clicks run through.
        for (auto [x, y] : {std::pair{0, -80}, {-250, -280}, {250, -260}, {50, -180}, {150, 30}, {-50, 150}})
        {
            stepper->PointAt(*game, x, y);
            ClickNow(*game);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

TEST(MenuCursorRegistry, EachCursorIsMadeByItsNameAndCopiedAsItsClass)
{
    for (const char* name : {"MenuCursorClass", "GameModeClass", "ControlsCursorClass",
                             "HighscoreAndCreditsCursorClass", "StageClearCursorClass", "OptionCursorClass"})
    {
        // Created by registry name alone, then copied through Create, which must keep the concrete
        // class.
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(made.Get());
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_STREQ(sprite->GetClassName(), name);
        Core::ObjectHandle<Marrowbeck::Sprite> copy(sprite->Create());
        EXPECT_STREQ(copy->GetClassName(), name);
    }
    // Create also carries the hovered entry into the copy.
    Core::ObjectHandle<MenuCursorClass> menu(new MenuCursorClass());
    menu->hoveredEntry = 4;
    Core::ObjectHandle<MenuCursorClass> copied(menu->Create());
    EXPECT_EQ(copied->hoveredEntry, 4);
}

} // namespace
