// Levels 5, 14, 6 and 13: the controls screen with its bouncing figure, the options screen with
// its volume bars and full-screen tick, the high-score table and the name-entry screen's picture
// (the name-entry form itself is the factory's, added when level 13 is made). Every body here
// tests bounding rectangles only, apart from the controls screen's "jump".

#include "game/levels/Levels_ScreenTables.h"

namespace Levels
{
namespace
{
// A single 1.0 duration serves every still picture below; each row with a 1 x 1 grid has one
// frame.
constexpr float kOneSecond[] = {1.0f};
// Five of the 3 x 2 cells; the sixth is never shown.
constexpr float kCursorFrames[] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f};
// Eighteen of the 5 x 4 cells.
constexpr float kSlashFrames[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
                                  0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
// Three of the 2 x 2 cells.
constexpr float kMiniWraithFrames[] = {0.8f, 0.2f, 0.2f};
// Six durations of 1.0 fill all six cells of the 3 x 2 sheet they are paired with below; they sum
// to 6.
constexpr float kSleepingFrames[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// Colours are passed to Coloured by address, so each is a namespace-scope constant that outlives
// the rows pointing at it.
constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
// Used only by the high-score cursor; the controls and options cursors set no colour.
constexpr Rgba kCursorBlue{0.0f, 0.6f, 0.8f, 1.0f};

// Every row naming kBody shares the one rectangle body by pointer; rows that leave .body unset, as
// Picture and kBar do, keep SpriteRow's default.
constexpr const BodyRow* kBody = &kRectangleBody;

// This backdrop, with actor 70, appears on all four screens; the panel below, with actor 2, on all
// but level 13.
constexpr AnimationRow kHighScoreBackdrop[] = {{"HIGHSCORE.png", 1, 1, kOneSecond}};
constexpr AnimationRow kWhitePanel[] = {{"white_bg.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCursor[] = {{"CURSOR.png", 3, 2, kCursorFrames}};
// The 5 x 4 grid holds 20 cells, and the eighteen 0.1 durations sum to 1.8.
constexpr AnimationRow kSlash[] = {{"SLASH_3_11.png", 5, 4, kSlashFrames}};
// The first cell is held four times as long as each of the other two: 0.8 against 0.2, 1.2 in all.
constexpr AnimationRow kMiniWraith[] = {{"MINI_WRAITH.png", 2, 2, kMiniWraithFrames}};
constexpr AnimationRow kSleepingPig[] = {{"PIG_SLEEPING.png", 3, 2, kSleepingFrames}};

// kHitFontText is a constant, so each chained call on it builds a new row and leaves it unchanged;
// that is what lets it, kLegend and kHeading serve as bases for many texts.
constexpr TextRow kHitFontText{.font = "HIT_FONT"};

// ---- Level 5: the controls screen ----

constexpr float kOverheadFrames[] = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f,
                                     0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};
// Nine durations for the nine cells of a 3 x 3 sheet: three at 0.1, four quick ones at 0.04, then
// 0.1 and a final 0.2, 0.76 in all.
constexpr float kSmashFrames[] = {0.1f, 0.1f, 0.1f, 0.04f, 0.04f, 0.04f, 0.04f, 0.1f, 0.2f};
constexpr float kRunFrames[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
// Twenty-one durations, 11 on the first line and 10 on the second, exactly fill the 3 x 7 combo
// sheet.
constexpr float kComboFrames[] = {0.03f, 0.02f, 0.02f, 0.03f, 0.03f, 0.03f, 0.03f, 0.08f, 0.08f, 0.08f, 0.08f,
                                  0.08f, 0.08f, 0.08f, 0.08f, 0.06f, 0.06f, 0.06f, 0.06f, 0.06f, 0.2f};
// Three of the four cells of the 2 x 2 jump sheet.
constexpr float kJumpFrames[] = {0.15f, 0.15f, 0.15f};

constexpr AnimationRow kKeyA[] = {{"A.png", 1, 1, kOneSecond}};
constexpr AnimationRow kKeyS[] = {{"S.png", 1, 1, kOneSecond}};
constexpr AnimationRow kKeyD[] = {{"D.png", 1, 1, kOneSecond}};
constexpr AnimationRow kKeyC[] = {{"C.png", 1, 1, kOneSecond}};
// Fourteen 0.05 durations use 14 of the 16 cells of this 4 x 4 grid, 0.7 in all.
constexpr AnimationRow kOverhead[] = {{"OVERHEAD_4_14.png", 4, 4, kOverheadFrames}};
constexpr AnimationRow kSmash[] = {{"SMASH_5_13.png", 3, 3, kSmashFrames}};
constexpr AnimationRow kKeyLeft[] = {{"LEFT.png", 1, 1, kOneSecond}};
constexpr AnimationRow kKeyRight[] = {{"RIGHT.png", 1, 1, kOneSecond}};
constexpr AnimationRow kKeyUp[] = {{"UP.png", 1, 1, kOneSecond}};
// All six cells of the 3 x 2 sheet, at 0.1 each.
constexpr AnimationRow kRun[] = {{"RUN_1.png", 3, 2, kRunFrames}};
constexpr AnimationRow kCombo[] = {{"COMBO_6_15.png", 3, 7, kComboFrames}};
constexpr AnimationRow kJump[] = {{"JUMP_2.png", 2, 2, kJumpFrames}};

// "jump" is tested shape by shape and pulled straight down at 20 times its mass.
constexpr BodyRow kJumpBody{1, 0, kGroupZeroOnly, 0};
// kFalling points at kDown and the jump row points at kFalling, so both need static storage, which
// these namespace-scope constants have.
constexpr GravityRow kDown{Math::Vector2D(0.0f, -2.0f), 20.0f};
constexpr PhysicsRow kFalling{1.0f, Math::Vector2D(0.0f, 0.0f), &kDown};

// The demonstration figures play at half speed and 0.8 of their size.
constexpr SpriteRow Figure(std::string_view name, std::span<const AnimationRow> animation, std::int32_t actor)
{
    // Figure fills in the rectangle body, speed and scale; calls chained after it, like the jump's
    // Body and Physics, are applied on top of these defaults.
    return SpriteRow{.name = name, .animations = animation, .actorIndex = actor, .body = kBody}.Speed(0.5f).Scaled(0.8f, 0.8f);
}

// Rows are made in this order. The four letter keys sit in a column at x -253 and the three arrow
// keys at x 55, each stepping down by 107 to 117 (200, 93, -22, -139). The cursor's Z of 6 is the
// highest set in this table, above the texts at 1.
constexpr ObjectRow kControlsRows[] = {
    kHitFontText.Named("back").Saying("Back").At(101, -282).Z(1),
    kHitFontText.Named("play").Saying("Play").At(-249, -283).Z(1),
    SpriteRow{.name = "bg", .animations = kHighScoreBackdrop, .actorIndex = 70, .body = kBody},
    SpriteRow{.name = "white_bg", .animations = kWhitePanel, .actorIndex = 2, .body = kBody}
        .At(-8, 20)
        .Opacity(0.5f)
        .Scaled(10, 7.5f),
    SpriteRow{.name = "q", .animations = kKeyA, .actorIndex = 32, .body = kBody}.At(-253, 200),
    SpriteRow{.name = "w", .animations = kKeyS, .actorIndex = 30, .body = kBody}.At(-253, 93),
    SpriteRow{.name = "e", .animations = kKeyD, .actorIndex = 31, .body = kBody}.At(-253, -22),
    SpriteRow{.name = "c", .animations = kKeyC, .actorIndex = 33, .body = kBody}.At(-253, -139),
    Figure("sprite1", kSlash, 71).At(-103, 115),
    Figure("sprite2", kOverhead, 72).At(-103, 12),
    Figure("sprite3", kSmash, 73).At(-103, 239),
    SpriteRow{.name = "left", .animations = kKeyLeft, .actorIndex = 74, .body = kBody}.At(55, 200),
    SpriteRow{.name = "right", .animations = kKeyRight, .actorIndex = 28, .body = kBody}.At(55, 93),
    SpriteRow{.name = "up", .animations = kKeyUp, .actorIndex = 29, .body = kBody}.At(55, -22),
    // Two objects of one name; the second is the first's mirror image.
    Figure("sprite7", kRun, 75).At(221, 214),
    Figure("sprite7", kRun, 75).At(211, 109).FlipHorizontal(true),
    Figure("sprite8", kCombo, 76).At(-78, -128),
    Figure("jump", kJump, 77).Body(&kJumpBody).At(192, 13).Physics(&kFalling),
    SpriteRow{.className = "ControlsCursorClass", .name = "cursor", .animations = kCursor, .actorIndex = 64, .body = kBody}
        .At(-27, -241)
        .Rotated(25)
        .Z(6),
};

// ---- Level 14: the options screen ----

constexpr AnimationRow kTickFrame[] = {{"TICK_FRAME.png", 1, 1, kOneSecond}};
constexpr AnimationRow kF12[] = {{"F12.png", 1, 1, kOneSecond}};
constexpr AnimationRow kVolumeFrame[] = {{"VOL_BAR_FRAME.png", 1, 1, kOneSecond}};
constexpr AnimationRow kF6[] = {{"F6.png", 1, 1, kOneSecond}};
constexpr AnimationRow kF7[] = {{"F7.png", 1, 1, kOneSecond}};
constexpr AnimationRow kF8[] = {{"F8.png", 1, 1, kOneSecond}};
constexpr AnimationRow kVolumeBar[] = {{"VOL_BAR.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTick[] = {{"TICK.png", 1, 1, kOneSecond}};
constexpr AnimationRow kVolumePlus[] = {{"VOL_PLUS.png", 1, 1, kOneSecond}};
constexpr AnimationRow kVolumeMinus[] = {{"VOL_MINUS.png", 1, 1, kOneSecond}};

// Legend texts draw at Z 1 and half size; each adds only its name, wording and position.
constexpr TextRow kLegend = kHitFontText.Z(1).Scaled(0.5f, 0.5f);
// Headings draw at Z 5; "options" adds a 1.5 scale on top.
constexpr TextRow kHeading = kHitFontText.Z(5);
// The bars start hidden; the level's class shows them at its first update.
constexpr SpriteRow kBar = SpriteRow{.animations = kVolumeBar, .actorIndex = 94}.Visible(false).Z(1);
// The legend's key pictures and the two monsters, without bodies.
constexpr SpriteRow Picture(std::string_view name, std::span<const AnimationRow> animation, std::int32_t actor)
{
    // Every Picture row gets Z 0.2, and later calls such as Scaled add to that.
    return SpriteRow{.name = name, .animations = animation, .actorIndex = actor}.Z(0.2f);
}

// The ten bars span x -5 to 183 at y 150, about 21 apart, between "decrease" at -30 and "increase"
// at 210; their midpoint, (-5 + 183) / 2 = 89, is where "vol_frame" sits. Of the three F-key
// pictures, only "key_increase" is a full row with the rectangle body; "key_decrease" and
// "key_mute" are Pictures. The cursor is the only sprite here with a class name.
constexpr ObjectRow kOptionsRows[] = {
    kHitFontText.Named("back").Saying("Back").At(250, -270).Z(1),
    kHitFontText.Named("toggle").Saying("Full Screen").At(-244, 14).Z(1),
    kLegend.Named("decrease_key").Saying("Volume Down").At(155, -190),
    kLegend.Named("full_key").Saying("Full Screen").At(-73, -109),
    kLegend.Named("mute_key").Saying("Mute/Unmute").At(156, -111),
    // Two texts share a name; a lookup finds the first.
    kLegend.Named("increase_key").Saying("Volume Up").At(-74, -189),
    kLegend.Named("increase_key").Saying("Shortcut Keys").At(-46, -40),
    kHeading.Named("volume").Saying("Volume").At(-242, 122),
    kHeading.Named("options").Saying("Options").At(-119, 195).Scaled(1.5f, 1.5f),
    SoundRow{.file = "cursor0.wav", .name = "cursor_select_sound"},
    SpriteRow{.name = "Bg", .animations = kHighScoreBackdrop, .actorIndex = 70, .body = kBody},
    SpriteRow{.name = "white_bg", .animations = kWhitePanel, .actorIndex = 2, .body = kBody}
        .At(0, 30)
        .Z(0.1f)
        .Opacity(0.5f)
        .Scaled(10, 7.8f),
    SpriteRow{.name = "tick_bg", .animations = kTickFrame, .actorIndex = 89, .body = kBody}
        .At(201, 42)
        .Z(0.1f)
        .Opacity(0.6f)
        .Scaled(2, 2)
        .Coloured(&kRed),
    Picture("f12", kF12, 1).At(-115, -96).Scaled(0.5f, 0.5f),
    SpriteRow{.name = "vol_frame", .animations = kVolumeFrame, .actorIndex = 90, .body = kBody}
        .At(89, 150)
        .Z(0.2f)
        .Scaled(9.5f, 1.5f)
        .Coloured(&kRed),
    Picture("sleepypig", kSleepingPig, 79).At(-249, -174),
    Picture("key_decrease", kF6, 91).At(116, -178).Scaled(0.5f, 0.5f),
    SpriteRow{.name = "key_increase", .animations = kF7, .actorIndex = 92, .body = kBody}
        .At(-116, -176)
        .Z(0.2f)
        .Scaled(0.5f, 0.5f),
    Picture("key_mute", kF8, 93).At(116, -98).Scaled(0.5f, 0.5f),
    Picture("sprite0", kMiniWraith, 78).At(-206, -105),
    // "bar6" to "bar10" are made before "bar1" to "bar5".
    kBar.Named("bar6").At(99, 150),
    kBar.Named("bar7").At(120, 150),
    kBar.Named("bar8").At(141, 150),
    kBar.Named("bar9").At(162, 150),
    kBar.Named("bar10").At(183, 150),
    SpriteRow{.name = "tick", .animations = kTick, .actorIndex = 95, .body = kBody}.At(204, 47).Z(1),
    SpriteRow{.name = "increase", .animations = kVolumePlus, .actorIndex = 96, .body = kBody}
        .At(210, 150)
        .Z(1)
        .Coloured(&kRed),
    SpriteRow{.name = "decrease", .animations = kVolumeMinus, .actorIndex = 97, .body = kBody}
        .At(-30, 150)
        .Z(1)
        .Coloured(&kRed),
    kBar.Named("bar1").At(-5, 150),
    kBar.Named("bar2").At(16, 150),
    kBar.Named("bar3").At(36, 150),
    kBar.Named("bar4").At(57, 150),
    kBar.Named("bar5").At(78, 150),
    SpriteRow{.className = "OptionCursorClass", .name = "cursor", .animations = kCursor, .actorIndex = 64}
        .At(47, -284)
        .Z(6)
        .Rotated(25),
};

// ---- Level 6: the high-score table ----

constexpr float kHopFrames[] = {0.3f, 0.3f};
// Three of the four cells of the 2 x 2 charging sheet, 0.3 in all.
constexpr float kChargeFrames[] = {0.1f, 0.1f, 0.1f};
// Both cells of a 2 x 1 sheet, 0.3 each.
constexpr AnimationRow kHopping[] = {{"IMP_HOPPING.png", 2, 1, kHopFrames}};
constexpr AnimationRow kCharging[] = {{"MINI_PIG_CHARGING.png", 2, 2, kChargeFrames}};

// The rows of the table: the best pair of the file at the top, at 0.8; the others at 0.6.
constexpr TextRow kEntry = kHitFontText.Z(5).Scaled(0.6f, 0.6f);
// The same font base as kEntry at Z 5, but at 0.8 scale.
constexpr TextRow kTopEntry = kHitFontText.Z(5).Scaled(0.8f, 0.8f);

// Each player text sits at x -170 with its score at x 100. Rows 0 to 3 climb from y -173 by about
// 62 to 68 each (-173, -105, -40, 21). Row 4 breaks the column at x -180 and 85, y 118 and 120, at
// the larger kTopEntry scale. The five monster sprites line the left edge near x -240.
constexpr ObjectRow kHighScoreRows[] = {
    kHitFontText.Named("back").Saying("Back").At(250, -270).Z(1),
    kTopEntry.Named("player4").Saying("Player4").At(-180, 118),
    kEntry.Named("score1").Saying("score1").At(100, -103),
    kEntry.Named("score2").Saying("score2").At(100, -41),
    kEntry.Named("score3").Saying("score3").At(100, 22),
    kTopEntry.Named("score4").Saying("score4").At(85, 120),
    kHitFontText.Named("header").Saying("High Scores").At(-185, 191).Z(5).Scaled(1.5f, 1.5f),
    kEntry.Named("player0").Saying("player0").At(-170, -173),
    kEntry.Named("score0").Saying("score0").At(100, -173),
    kEntry.Named("player1").Saying("Player1").At(-170, -105),
    kEntry.Named("player2").Saying("player2").At(-170, -40),
    kEntry.Named("player3").Saying("Player3").At(-170, 21),
    SpriteRow{.name = "bg", .animations = kHighScoreBackdrop, .actorIndex = 70, .body = kBody},
    SpriteRow{.name = "white_bg", .animations = kWhitePanel, .actorIndex = 2, .body = kBody}
        .At(0, 30)
        .Opacity(0.5f)
        .Scaled(10, 7.8f),
    SpriteRow{.name = "sprite0", .animations = kMiniWraith, .actorIndex = 78, .body = kBody}.At(-241, -22).Scaled(0.8f, 0.8f),
    SpriteRow{.name = "sprite1", .animations = kSleepingPig, .actorIndex = 79, .body = kBody}.At(-241, -148).Scaled(0.5f, 0.5f),
    SpriteRow{.name = "sprite3", .animations = kHopping, .actorIndex = 69, .body = kBody}.At(-234, -86).Scaled(0.7f, 0.7f),
    SpriteRow{.name = "sprite4", .animations = kCharging, .actorIndex = 80, .body = kBody}.At(-242, 40).Scaled(0.7f, 0.7f),
    SpriteRow{.name = "sprite2", .animations = kSlash, .actorIndex = 71, .body = kBody}.At(-247, 149).Scaled(0.7f, 0.7f),
    SpriteRow{.className = "HighscoreAndCreditsCursorClass",
              .name = "cursor",
              .animations = kCursor,
              .actorIndex = 64,
              .body = kBody}
        .At(45, -16)
        .Z(6)
        .Rotated(25)
        .Coloured(&kCursorBlue),
};

// ---- Level 13: the name-entry screen ----

constexpr ObjectRow kEnterNameRows[] = {
    SpriteRow{.name = "bg", .animations = kHighScoreBackdrop, .actorIndex = 70, .body = kBody}.Opacity(0.5f),
};

// Entries run in ascending level order, 5, 6, 13, 14, not in the order of the sections above; each
// pairs a level number with its rows, a second value 1 and an empty last member.
constexpr LayerTable kTables[] = {
    {5, 1, kControlsRows, {}},
    {6, 1, kHighScoreRows, {}},
    {13, 1, kEnterNameRows, {}},
    {14, 1, kOptionsRows, {}},
};
} // namespace

// The array has static storage, so the span returned stays valid for the program's life.
std::span<const LayerTable> ControlsOptionsAndScoreTables()
{
    return kTables;
}

} // namespace Levels
