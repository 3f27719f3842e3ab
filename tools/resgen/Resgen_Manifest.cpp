/*
 * Lists the resource files the game loads, each as a constant record holding its relative path,
 * its kind, a frame layout for pictures, a repeat flag for music and a note of where it is used.
 * Three constexpr builders, Sheet, Plain and Track, fill one table at compile time, grouped as
 * pictures, layer static-collision files, sound effects, music, the icon, fonts, GUI files and the
 * high-score save. GetManifest hands out the whole table, FindResource matches one path against it
 * after Normalise folds its separators and a leading Resources folder, and GetKindName turns a
 * kind into a printable word. Nothing changes after start-up, so these may be called in any order,
 * and the span and pointers from the first two refer to that constant table.
 */
#include "tools/resgen/Resgen_Manifest.h"

#include <string>

namespace Resgen
{
namespace
{

// Builds a picture record. Columns and rows give the sheet's grid, frames says how many of its
// cells hold frames, and frameWidth and frameHeight give one cell's size; actor and animation are
// the two numbers stored with it. Frames may be fewer than the cells: JUMP_2.png gives 3 frames on
// a 2 by 2 grid. One actor number can carry several sheets told apart by animation, as actor 18
// does with the hero's nine sheets, animations 0 to 8. The kind is a parameter because this same
// builder makes both the Sheet and the MapTile records.
constexpr ResourceRecord Sheet(std::string_view path, ResourceKind kind, int columns, int rows, int frames,
                               int frameWidth, int frameHeight, int actor, int animation,
                               std::string_view usedBy)
{
    // The inner braces fill the record's layout in parameter order, so the seven numbers must stay
    // in the order the layout declares its members. The false after them is the repeat flag that
    // Track sets, and it is left false for every picture.
    return {path, kind, {columns, rows, frames, frameWidth, frameHeight, actor, animation}, false, usedBy};
}

// Builds a record with no frame grid and no repeat flag. Every record in the table that is not a
// picture or a music track uses it: layer files, sound effects, the icon, fonts, GUI files and the
// save. The layer files cover levels 0 to 18 with layers 0 to 2 each, plus a layer 3 for level 3,
// 58 in all. Sound effects come as the tutorial's plain name plus numbered copies for the other
// play levels. The number that goes with a stage varies from effect to effect: jogging1.wav is
// stage I's, but so is MiniPig_dies0.wav.
constexpr ResourceRecord Plain(std::string_view path, ResourceKind kind, std::string_view usedBy)
{
    // Empty braces give the layout its value-initialised state, and no grid numbers are passed.
    // The kind, not the layout, is what tells these records apart from pictures.
    return {path, kind, {}, false, usedBy};
}

// Builds a music record with the kind fixed to Music and an empty layout, passing the caller's
// repeat flag through. In the table, the tutorial, campaign, survival and menu juke-box tracks
// repeat, while the game-over, victory and stage-cleared tracks play once.
constexpr ResourceRecord Track(std::string_view path, bool repeats, std::string_view usedBy)
{
    // The repeat flag lands in the slot that Sheet and Plain fill with false. In this table, only
    // records made here can have it true.
    return {path, ResourceKind::Music, {}, repeats, usedBy};
}

// Sheets: grid from the level tables, cell from the collision actor's bounding rectangle.
// A built-in array: deducing a std::array of this many records exceeds clang's nesting limit.
constexpr ResourceRecord kRecords[] = {
    Sheet("Animations\\BLACK.png", ResourceKind::Sheet, 1, 1, 1, 800, 100, 0, 0, "tutorial, campaign and survival HUD layers: black bands; start screen backdrop"),
    Sheet("Animations\\F12.png", ResourceKind::Sheet, 1, 1, 1, 200, 200, 1, 0, "tutorial, campaign and survival HUD layers: full-screen key cap; options shortcut legend"),
    Sheet("Animations\\white_bg.png", ResourceKind::Sheet, 1, 1, 1, 64, 64, 2, 0, "tutorial, campaign and survival HUD layers: pause background; controls, high-score, credits and options panels"),
    Sheet("Animations\\ESC.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 3, 0, "tutorial, campaign and survival HUD layers: pause key caps"),
    Sheet("Animations\\STATE_BAR_BG.png", ResourceKind::Sheet, 1, 1, 1, 320, 94, 4, 0, "tutorial, campaign and survival HUD layers: bar frame behind the bars"),
    Sheet("Animations\\STATE_BAR_FRONT.png", ResourceKind::Sheet, 1, 1, 1, 320, 94, 9, 0, "tutorial, campaign and survival HUD layers: bar frame over the bars"),
    Sheet("Animations\\POW_POINT.png", ResourceKind::Sheet, 2, 1, 2, 14, 14, 5, 0, "tutorial, campaign and survival HUD layers: the three combo squares"),
    Sheet("Animations\\BACKSPACE.png", ResourceKind::Sheet, 1, 1, 1, 108, 62, 6, 0, "tutorial, campaign and survival HUD layers: return-to-menu key cap"),
    Sheet("Animations\\HP.png", ResourceKind::Sheet, 3, 2, 6, 94, 14, 7, 0, "tutorial, campaign and survival HUD layers: health bar"),
    Sheet("Animations\\POW.png", ResourceKind::Sheet, 1, 1, 1, 94, 14, 8, 0, "tutorial, campaign and survival HUD layers: power bar"),
    Sheet("Animations\\tt1.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 17, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt2.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 16, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt3.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 15, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt4.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 14, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt5.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 10, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt6.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 11, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt7.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 12, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\tt8.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 13, 0, "tutorial map layer: picture panel"),
    Sheet("Animations\\STAND_0.png", ResourceKind::Sheet, 1, 1, 1, 300, 300, 18, 0, "hero of the tutorial, campaign and survival map layers: standing"),
    Sheet("Animations\\RUN_1.png", ResourceKind::Sheet, 3, 2, 6, 220, 300, 18, 1, "hero of the tutorial, campaign and survival map layers: running; controls screen"),
    Sheet("Animations\\JUMP_2.png", ResourceKind::Sheet, 2, 2, 3, 240, 300, 18, 2, "hero of the tutorial, campaign and survival map layers: jumping; controls screen"),
    Sheet("Animations\\SLASH_3_11.png", ResourceKind::Sheet, 5, 4, 18, 300, 300, 18, 3, "hero of the tutorial, campaign and survival map layers: slash; controls and high-score screens"),
    Sheet("Animations\\OVERHEAD_4_14.png", ResourceKind::Sheet, 4, 4, 14, 300, 300, 18, 4, "hero of the tutorial, campaign and survival map layers: anti-air flurry; controls screen"),
    Sheet("Animations\\SMASH_5_13.png", ResourceKind::Sheet, 3, 3, 9, 560, 300, 18, 5, "hero of the tutorial, campaign and survival map layers: smash; controls screen"),
    Sheet("Animations\\COMBO_6_15.png", ResourceKind::Sheet, 3, 7, 21, 640, 300, 18, 6, "hero of the tutorial, campaign and survival map layers: ranged combo; controls screen"),
    Sheet("Animations\\TAKING_DAMAGE_7.png", ResourceKind::Sheet, 3, 3, 8, 300, 300, 18, 7, "hero of the tutorial, campaign and survival map layers: taking damage"),
    Sheet("Animations\\HERO_DEATH_8.png", ResourceKind::Sheet, 4, 4, 14, 300, 300, 18, 8, "hero of the tutorial, campaign and survival map layers: dying"),
    Sheet("Animations\\IMP_HOPPING.png", ResourceKind::Sheet, 2, 1, 2, 84, 84, 19, 0, "imps of the tutorial, campaign and survival maps; game-mode and high-score screens"),
    Sheet("Animations\\IMP_DEATH.png", ResourceKind::Sheet, 3, 3, 8, 84, 84, 19, 1, "imps: dying"),
    Sheet("Animations\\BASIC_STILL.png", ResourceKind::Sheet, 2, 1, 2, 430, 140, 20, 0, "lift platforms tutorial_float1 and float1: resting"),
    Sheet("Animations\\BASIC_MOVING.png", ResourceKind::Sheet, 3, 2, 6, 430, 140, 20, 1, "lift platforms: moving"),
    Sheet("Animations\\BASIC_END.png", ResourceKind::Sheet, 1, 1, 1, 430, 140, 20, 2, "lift platforms: stopping"),
    Sheet("Animations\\BLINKING_ARROW.png", ResourceKind::Sheet, 2, 1, 2, 128, 128, 21, 0, "tutorial and campaign maps: blinking hint arrow"),
    Sheet("Animations\\DIRECTION_ARROW.png", ResourceKind::Sheet, 1, 1, 1, 128, 128, 22, 0, "tutorial and campaign maps: still hint arrow"),
    Sheet("Animations\\DIRECTION_UP.png", ResourceKind::Sheet, 1, 1, 1, 128, 128, 52, 0, "campaign maps: upward hint arrow"),
    Sheet("Animations\\MINI_WRAITH.png", ResourceKind::Sheet, 2, 2, 3, 64, 64, 23, 0, "mini-wraiths of the tutorial, campaign and survival maps; high-score and options screens"),
    Sheet("Animations\\MINI_WRAITH_DEATH.png", ResourceKind::Sheet, 3, 2, 5, 64, 64, 23, 1, "mini-wraiths: dying"),
    Sheet("Animations\\TELEPORT.png", ResourceKind::Sheet, 3, 3, 8, 180, 260, 24, 0, "teleporters tp, tp1, endpoint and the survival spawner"),
    Sheet("Animations\\TP_END.png", ResourceKind::Sheet, 3, 2, 5, 180, 260, 87, 0, "campaign stage II: teleport arrival marker tp_end"),
    Sheet("Animations\\MINI_PIG_CHARGING.png", ResourceKind::Sheet, 2, 2, 3, 90, 90, 25, 0, "mini-pigs of the tutorial, campaign and survival maps; credits screen"),
    Sheet("Animations\\MINI_PIG_DEATH.png", ResourceKind::Sheet, 4, 3, 11, 90, 90, 25, 1, "mini-pigs: dying"),
    Sheet("Animations\\WALL.png", ResourceKind::Sheet, 1, 1, 1, 160, 336, 26, 0, "breakable walls of the tutorial and campaign maps"),
    Sheet("Animations\\WALL_CRUMBLES.png", ResourceKind::Sheet, 4, 4, 13, 160, 336, 26, 1, "breakable walls: crumbling"),
    Sheet("Animations\\POTION.png", ResourceKind::Sheet, 3, 2, 5, 64, 64, 27, 0, "health potions of the tutorial, campaign and survival maps"),
    Sheet("Animations\\RIGHT.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 28, 0, "tutorial key sign; controls screen"),
    Sheet("Animations\\UP.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 29, 0, "tutorial jump sign; controls screen"),
    Sheet("Animations\\S.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 30, 0, "tutorial slash sign; controls screen"),
    Sheet("Animations\\D.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 31, 0, "tutorial flurry sign; controls screen"),
    Sheet("Animations\\A.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 32, 0, "tutorial smash sign; controls screen"),
    Sheet("Animations\\C.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 33, 0, "tutorial combo sign; controls screen"),
    Sheet("Animations\\LEFT.png", ResourceKind::Sheet, 1, 1, 1, 80, 80, 74, 0, "controls screen key cap"),
    Sheet("Animations\\MINI_FLAT.png", ResourceKind::Sheet, 1, 1, 1, 150, 120, 34, 0, "small platforms miniflat of the tutorial and campaign maps"),
    Sheet("Animations\\SMALL_CRUMBLY.png", ResourceKind::Sheet, 1, 1, 1, 214, 134, 47, 0, "campaign stage I: moving platform float2"),
    Sheet("Animations\\BAT.png", ResourceKind::Sheet, 2, 1, 2, 52, 66, 48, 0, "campaign stage I: bats"),
    Sheet("Animations\\PIG_CHARGING.png", ResourceKind::Sheet, 2, 2, 3, 130, 130, 49, 0, "pigs and sleeping pigs of the campaign and survival maps"),
    Sheet("Animations\\PIG_DEATH.png", ResourceKind::Sheet, 4, 3, 11, 130, 130, 49, 1, "pigs and sleeping pigs: dying"),
    Sheet("Animations\\PIG_SLEEPING.png", ResourceKind::Sheet, 3, 2, 6, 130, 130, 50, 0, "sleeping pigs of campaign stage I; high-score and options screens"),
    Sheet("Animations\\WRAITH_FLYING.png", ResourceKind::Sheet, 3, 2, 6, 124, 124, 51, 0, "wraiths of the campaign maps"),
    Sheet("Animations\\WRAITH_DEATH.png", ResourceKind::Sheet, 3, 2, 5, 124, 124, 51, 1, "wraiths: dying"),
    Sheet("Animations\\FLAMES.png", ResourceKind::Sheet, 4, 3, 10, 200, 288, 53, 0, "flames of the campaign and survival maps; game-mode screen"),
    Sheet("Animations\\S1.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 54, 0, "survival map backdrop s1; loading screens"),
    Sheet("Animations\\S2.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 55, 0, "survival map backdrop s2"),
    Sheet("Animations\\S_MINI_FLAT.png", ResourceKind::Sheet, 1, 1, 1, 150, 120, 56, 0, "survival map: platforms sflat"),
    Sheet("Animations\\MAIN_MENU.png", ResourceKind::Sheet, 1, 1, 1, 800, 600, 57, 0, "main menu picture"),
    Sheet("Animations\\PLAY.png", ResourceKind::Sheet, 1, 1, 1, 58, 40, 58, 0, "main menu entry: play"),
    Sheet("Animations\\CREDITS.png", ResourceKind::Sheet, 1, 1, 1, 110, 34, 59, 0, "main menu entry: credits"),
    Sheet("Animations\\OPTIONS.png", ResourceKind::Sheet, 1, 1, 1, 122, 42, 60, 0, "main menu entry: how-to-play"),
    Sheet("Animations\\HIGHSC.png", ResourceKind::Sheet, 1, 1, 1, 180, 38, 61, 0, "main menu entry: high scores"),
    Sheet("Animations\\EXIT.png", ResourceKind::Sheet, 1, 1, 1, 84, 42, 62, 0, "main menu entry: exit"),
    Sheet("Animations\\Tutorial.png", ResourceKind::Sheet, 1, 1, 1, 118, 34, 63, 0, "main menu entry: tutorial"),
    Sheet("Animations\\CURSOR.png", ResourceKind::Sheet, 3, 2, 5, 150, 152, 64, 0, "menu cursor of the menu and screen levels"),
    Sheet("Animations\\CLOUD0.png", ResourceKind::Sheet, 1, 1, 1, 560, 336, 65, 0, "main menu clouds"),
    Sheet("Animations\\CLOUD_1.png", ResourceKind::Sheet, 1, 1, 1, 560, 336, 66, 0, "main menu clouds"),
    Sheet("Animations\\RED_CLOUD1.png", ResourceKind::Sheet, 1, 1, 1, 953, 572, 67, 0, "main menu red clouds"),
    Sheet("Animations\\GAME_MODE_1.png", ResourceKind::Sheet, 1, 1, 1, 800, 600, 68, 0, "game-mode screen: left choice lit"),
    Sheet("Animations\\GAME_MODE_2.png", ResourceKind::Sheet, 1, 1, 1, 800, 600, 68, 1, "game-mode screen: right choice lit"),
    Sheet("Animations\\HIGHSCORE.png", ResourceKind::Sheet, 1, 1, 1, 800, 600, 70, 0, "background of the controls, high-score, credits, name-entry and options screens"),
    Sheet("Animations\\COPYRIGHT.png", ResourceKind::Sheet, 1, 1, 1, 64, 64, 81, 0, "credits screen notice"),
    Sheet("Animations\\GAME_OVER.png", ResourceKind::Sheet, 1, 1, 1, 800, 600, 82, 0, "game-over screen"),
    Sheet("Animations\\c1.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 84, 0, "campaign map tile"),
    Sheet("Animations\\c2.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 85, 0, "campaign map tile"),
    Sheet("Animations\\c3.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 86, 0, "campaign map tile"),
    Sheet("Animations\\c4.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 83, 0, "campaign map tile; victory and stage-cleared backdrop"),
    Sheet("Animations\\c5.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 43, 0, "campaign map tile"),
    Sheet("Animations\\c6.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 44, 0, "campaign map tile"),
    Sheet("Animations\\c7.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 45, 0, "campaign map tile"),
    Sheet("Animations\\c8.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 46, 0, "campaign map tile"),
    Sheet("Animations\\c9.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 39, 0, "campaign map tile"),
    Sheet("Animations\\c10.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 40, 0, "campaign map tile"),
    Sheet("Animations\\c11.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 41, 0, "campaign map tile"),
    Sheet("Animations\\c12.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 42, 0, "campaign map tile"),
    Sheet("Animations\\c13.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 35, 0, "campaign map tile"),
    Sheet("Animations\\c14.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 36, 0, "campaign map tile"),
    Sheet("Animations\\c15.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 37, 0, "campaign map tile"),
    Sheet("Animations\\c16.png", ResourceKind::MapTile, 1, 1, 1, 800, 600, 38, 0, "campaign map tile"),
    Sheet("Animations\\FLAT.png", ResourceKind::Sheet, 1, 1, 1, 620, 120, 88, 0, "campaign stage II: sidewall"),
    Sheet("Animations\\TICK_FRAME.png", ResourceKind::Sheet, 1, 1, 1, 32, 32, 89, 0, "options screen: full-screen tick box"),
    Sheet("Animations\\VOL_BAR_FRAME.png", ResourceKind::Sheet, 1, 1, 1, 32, 32, 90, 0, "options screen: volume frame"),
    Sheet("Animations\\F6.png", ResourceKind::Sheet, 1, 1, 1, 200, 200, 91, 0, "options screen: volume-down key cap"),
    Sheet("Animations\\F7.png", ResourceKind::Sheet, 1, 1, 1, 200, 200, 92, 0, "options screen: volume-up key cap"),
    Sheet("Animations\\F8.png", ResourceKind::Sheet, 1, 1, 1, 200, 200, 93, 0, "options screen: mute key cap"),
    Sheet("Animations\\VOL_BAR.png", ResourceKind::Sheet, 1, 1, 1, 16, 32, 94, 0, "options screen: volume steps"),
    Sheet("Animations\\TICK.png", ResourceKind::Sheet, 1, 1, 1, 104, 104, 95, 0, "options screen: full-screen tick"),
    Sheet("Animations\\VOL_PLUS.png", ResourceKind::Sheet, 1, 1, 1, 25, 32, 96, 0, "options screen: volume up"),
    Sheet("Animations\\VOL_MINUS.png", ResourceKind::Sheet, 1, 1, 1, 25, 32, 97, 0, "options screen: volume down"),
    Sheet("Animations\\MARROWBECK.png", ResourceKind::Sheet, 1, 1, 1, 418, 82, 98, 0, "start screen logo"),
    Sheet("Animations\\TEAM_LOGO.png", ResourceKind::Sheet, 1, 1, 1, 174, 292, 99, 0, "start screen team logo"),
    Sheet("Animations\\CALWICK_LOGO.png", ResourceKind::Sheet, 1, 1, 1, 600, 170, 100, 0, "start screen logo"),
    // Static-collision files, one per level layer.
    Plain("Layers Collisions\\level0_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 0, layer 0"),
    Plain("Layers Collisions\\level0_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 0, layer 1"),
    Plain("Layers Collisions\\level0_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 0, layer 2"),
    Plain("Layers Collisions\\level1_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 1, layer 0"),
    Plain("Layers Collisions\\level1_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 1, layer 1"),
    Plain("Layers Collisions\\level1_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 1, layer 2"),
    Plain("Layers Collisions\\level2_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 2, layer 0"),
    Plain("Layers Collisions\\level2_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 2, layer 1"),
    Plain("Layers Collisions\\level2_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 2, layer 2"),
    Plain("Layers Collisions\\level3_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 3, layer 0"),
    Plain("Layers Collisions\\level3_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 3, layer 1"),
    Plain("Layers Collisions\\level3_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 3, layer 2"),
    Plain("Layers Collisions\\level3_layer3.txt", ResourceKind::LayerCollision, "static-collision file of level 3, layer 3"),
    Plain("Layers Collisions\\level4_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 4, layer 0"),
    Plain("Layers Collisions\\level4_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 4, layer 1"),
    Plain("Layers Collisions\\level4_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 4, layer 2"),
    Plain("Layers Collisions\\level5_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 5, layer 0"),
    Plain("Layers Collisions\\level5_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 5, layer 1"),
    Plain("Layers Collisions\\level5_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 5, layer 2"),
    Plain("Layers Collisions\\level6_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 6, layer 0"),
    Plain("Layers Collisions\\level6_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 6, layer 1"),
    Plain("Layers Collisions\\level6_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 6, layer 2"),
    Plain("Layers Collisions\\level7_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 7, layer 0"),
    Plain("Layers Collisions\\level7_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 7, layer 1"),
    Plain("Layers Collisions\\level7_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 7, layer 2"),
    Plain("Layers Collisions\\level8_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 8, layer 0"),
    Plain("Layers Collisions\\level8_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 8, layer 1"),
    Plain("Layers Collisions\\level8_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 8, layer 2"),
    Plain("Layers Collisions\\level9_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 9, layer 0"),
    Plain("Layers Collisions\\level9_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 9, layer 1"),
    Plain("Layers Collisions\\level9_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 9, layer 2"),
    Plain("Layers Collisions\\level10_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 10, layer 0"),
    Plain("Layers Collisions\\level10_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 10, layer 1"),
    Plain("Layers Collisions\\level10_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 10, layer 2"),
    Plain("Layers Collisions\\level11_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 11, layer 0"),
    Plain("Layers Collisions\\level11_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 11, layer 1"),
    Plain("Layers Collisions\\level11_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 11, layer 2"),
    Plain("Layers Collisions\\level12_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 12, layer 0"),
    Plain("Layers Collisions\\level12_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 12, layer 1"),
    Plain("Layers Collisions\\level12_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 12, layer 2"),
    Plain("Layers Collisions\\level13_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 13, layer 0"),
    Plain("Layers Collisions\\level13_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 13, layer 1"),
    Plain("Layers Collisions\\level13_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 13, layer 2"),
    Plain("Layers Collisions\\level14_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 14, layer 0"),
    Plain("Layers Collisions\\level14_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 14, layer 1"),
    Plain("Layers Collisions\\level14_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 14, layer 2"),
    Plain("Layers Collisions\\level15_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 15, layer 0"),
    Plain("Layers Collisions\\level15_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 15, layer 1"),
    Plain("Layers Collisions\\level15_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 15, layer 2"),
    Plain("Layers Collisions\\level16_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 16, layer 0"),
    Plain("Layers Collisions\\level16_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 16, layer 1"),
    Plain("Layers Collisions\\level16_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 16, layer 2"),
    Plain("Layers Collisions\\level17_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 17, layer 0"),
    Plain("Layers Collisions\\level17_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 17, layer 1"),
    Plain("Layers Collisions\\level17_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 17, layer 2"),
    Plain("Layers Collisions\\level18_layer0.txt", ResourceKind::LayerCollision, "static-collision file of level 18, layer 0"),
    Plain("Layers Collisions\\level18_layer1.txt", ResourceKind::LayerCollision, "static-collision file of level 18, layer 1"),
    Plain("Layers Collisions\\level18_layer2.txt", ResourceKind::LayerCollision, "static-collision file of level 18, layer 2"),
    // Sound effects: the tutorial loads the plain names, the other play levels numbered copies.
    Plain("Sounds\\jogging.wav", ResourceKind::Sound, "tutorial map layer: the hero while running"),
    Plain("Sounds\\jogging1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero while running"),
    Plain("Sounds\\jogging0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero while running"),
    Plain("Sounds\\jogging2.wav", ResourceKind::Sound, "survival map layer: the hero while running"),
    Plain("Sounds\\Hero_Takes_Damage_from_air.wav", ResourceKind::Sound, "tutorial map layer: the hero, hit in the air"),
    Plain("Sounds\\Hero_Takes_Damage_from_air1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero, hit in the air"),
    Plain("Sounds\\Hero_Takes_Damage_from_air0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero, hit in the air"),
    Plain("Sounds\\Hero_Takes_Damage_from_air2.wav", ResourceKind::Sound, "survival map layer: the hero, hit in the air"),
    Plain("Sounds\\Hero_Takes_Damage_from_ground.wav", ResourceKind::Sound, "tutorial map layer: the hero, hit on the ground"),
    Plain("Sounds\\Hero_Takes_Damage_from_ground1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero, hit on the ground"),
    Plain("Sounds\\Hero_Takes_Damage_from_ground0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero, hit on the ground"),
    Plain("Sounds\\Hero_Takes_Damage_from_ground2.wav", ResourceKind::Sound, "survival map layer: the hero, hit on the ground"),
    Plain("Sounds\\smash.wav", ResourceKind::Sound, "tutorial map layer: the hero's smash"),
    Plain("Sounds\\smash1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero's smash"),
    Plain("Sounds\\smash0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero's smash"),
    Plain("Sounds\\smash2.wav", ResourceKind::Sound, "survival map layer: the hero's smash"),
    Plain("Sounds\\rumble.wav", ResourceKind::Sound, "tutorial map layer: the hero's smash and combo"),
    Plain("Sounds\\rumble1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero's smash and combo"),
    Plain("Sounds\\rumble0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero's smash and combo"),
    Plain("Sounds\\rumble2.wav", ResourceKind::Sound, "survival map layer: the hero's smash and combo"),
    Plain("Sounds\\Hero_Takes_Critical_Damage.wav", ResourceKind::Sound, "tutorial map layer: the hero taking heavy damage or dying"),
    Plain("Sounds\\Hero_Takes_Critical_Damage1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero taking heavy damage or dying"),
    Plain("Sounds\\Hero_Takes_Critical_Damage0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero taking heavy damage or dying"),
    Plain("Sounds\\Hero_Takes_Critical_Damage2.wav", ResourceKind::Sound, "survival map layer: the hero taking heavy damage or dying"),
    Plain("Sounds\\Jump.wav", ResourceKind::Sound, "tutorial map layer: the hero's jump"),
    Plain("Sounds\\Jump1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero's jump"),
    Plain("Sounds\\Jump0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero's jump"),
    Plain("Sounds\\Jump2.wav", ResourceKind::Sound, "survival map layer: the hero's jump"),
    Plain("Sounds\\wallcrumbling.wav", ResourceKind::Sound, "tutorial map layer: a breaking wall"),
    Plain("Sounds\\wallcrumbling1.wav", ResourceKind::Sound, "campaign stage I map layer: a breaking wall"),
    Plain("Sounds\\wallcrumbling0.wav", ResourceKind::Sound, "campaign stage II map layer: a breaking wall"),
    Plain("Sounds\\wallcrumbling2.wav", ResourceKind::Sound, "survival map layer: a breaking wall"),
    Plain("Sounds\\heal.wav", ResourceKind::Sound, "tutorial map layer: a potion pick-up"),
    Plain("Sounds\\heal1.wav", ResourceKind::Sound, "campaign stage I map layer: a potion pick-up"),
    Plain("Sounds\\heal0.wav", ResourceKind::Sound, "campaign stage II map layer: a potion pick-up"),
    Plain("Sounds\\heal2.wav", ResourceKind::Sound, "survival map layer: a potion pick-up"),
    Plain("Sounds\\Imp_Death.wav", ResourceKind::Sound, "tutorial map layer: a dying imp"),
    Plain("Sounds\\Imp_Death1.wav", ResourceKind::Sound, "campaign stage I map layer: a dying imp"),
    Plain("Sounds\\Imp_Death0.wav", ResourceKind::Sound, "campaign stage II map layer: a dying imp"),
    Plain("Sounds\\Imp_Death2.wav", ResourceKind::Sound, "survival map layer: a dying imp"),
    Plain("Sounds\\HighAttack.wav", ResourceKind::Sound, "tutorial map layer: the hero's anti-air flurry"),
    Plain("Sounds\\HighAttack1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero's anti-air flurry"),
    Plain("Sounds\\HighAttack0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero's anti-air flurry"),
    Plain("Sounds\\HighAttack2.wav", ResourceKind::Sound, "survival map layer: the hero's anti-air flurry"),
    Plain("Sounds\\slash.wav", ResourceKind::Sound, "tutorial map layer: the hero's slash"),
    Plain("Sounds\\slash1.wav", ResourceKind::Sound, "campaign stage I map layer: the hero's slash"),
    Plain("Sounds\\slash0.wav", ResourceKind::Sound, "campaign stage II map layer: the hero's slash"),
    Plain("Sounds\\slash2.wav", ResourceKind::Sound, "survival map layer: the hero's slash"),
    Plain("Sounds\\MiniPig_dies.wav", ResourceKind::Sound, "tutorial map layer: a dying pig or mini-pig"),
    Plain("Sounds\\MiniPig_dies0.wav", ResourceKind::Sound, "campaign stage I map layer: a dying pig or mini-pig"),
    Plain("Sounds\\MiniPig_dies2.wav", ResourceKind::Sound, "campaign stage II map layer: a dying pig or mini-pig"),
    Plain("Sounds\\MiniPig_dies1.wav", ResourceKind::Sound, "survival map layer: a dying pig or mini-pig"),
    Plain("Sounds\\Wraith_Dies.wav", ResourceKind::Sound, "tutorial map layer: a dying wraith"),
    Plain("Sounds\\Wraith_Dies2.wav", ResourceKind::Sound, "campaign stage I map layer: a dying wraith"),
    Plain("Sounds\\Wraith_Dies1.wav", ResourceKind::Sound, "campaign stage II map layer: a dying wraith"),
    Plain("Sounds\\Wraith_Dies0.wav", ResourceKind::Sound, "survival map layer: a dying wraith"),
    Plain("Sounds\\Fire.wav", ResourceKind::Sound, "tutorial map layer: fire, the combo, the survival wave warning"),
    Plain("Sounds\\Fire2.wav", ResourceKind::Sound, "campaign stage I map layer: fire, the combo, the survival wave warning"),
    Plain("Sounds\\Fire1.wav", ResourceKind::Sound, "campaign stage II map layer: fire, the combo, the survival wave warning"),
    Plain("Sounds\\Fire0.wav", ResourceKind::Sound, "survival map layer: fire, the combo, the survival wave warning"),
    Plain("Sounds\\note.wav", ResourceKind::Sound, "tutorial map layer: a power square lighting up"),
    Plain("Sounds\\note0.wav", ResourceKind::Sound, "campaign stage I map layer: a power square lighting up"),
    Plain("Sounds\\note2.wav", ResourceKind::Sound, "campaign stage II map layer: a power square lighting up"),
    Plain("Sounds\\note1.wav", ResourceKind::Sound, "survival map layer: a power square lighting up"),
    Plain("Sounds\\cursor.wav", ResourceKind::Sound, "main menu: cursor moves"),
    Plain("Sounds\\cursor0.wav", ResourceKind::Sound, "options screen: cursor moves"),
    // Music, one track per juke-box.
    Track("JukeBoxes\\TutorialSoundtrack\\21 - Android Aneurysm.wav", true, "tutorial juke-box"),
    Track("JukeBoxes\\CampaignSoundtrack\\05 - Rock And A Hard Place.wav", true, "campaign stages juke-box"),
    Track("JukeBoxes\\SurvivalSoundtrack\\SurvivalSoundtrack.wav", true, "survival juke-box"),
    Track("JukeBoxes\\Menu\\GeneralMenuMusic.wav", true, "menu and screen levels juke-box"),
    Track("JukeBoxes\\GameOver\\GameOver.wav", false, "game-over juke-box"),
    Track("JukeBoxes\\Victory\\95 - Crowd Reaction Sweetener, Excited- Swell.wav", false, "victory juke-box"),
    Track("JukeBoxes\\StageCleared\\96 - Stadium Crowd, Congratulatory Applause.wav", false,
          "stage-cleared juke-box"),
    Plain("GameIcon\\GameIcon.ico", ResourceKind::Icon, "the game's window icon"),
    // Bitmap fonts: a picture and its metrics in a folder of the font's name.
    Plain("Fonts\\DefaultFont\\DefaultFont.png", ResourceKind::Font, "texts without a font of their own; GUI forms"),
    Plain("Fonts\\DefaultFont\\DefaultFont.fbf", ResourceKind::Font, "texts without a font of their own; GUI forms"),
    Plain("Fonts\\FPS font\\FPS font.png", ResourceKind::Font, "HUD frame-rate text"),
    Plain("Fonts\\FPS font\\FPS font.fbf", ResourceKind::Font, "HUD frame-rate text"),
    Plain("Fonts\\Help_font\\Help_font.png", ResourceKind::Font, "tutorial HUD help texts"),
    Plain("Fonts\\Help_font\\Help_font.fbf", ResourceKind::Font, "tutorial HUD help texts"),
    Plain("Fonts\\HIT_FONT\\HIT_FONT.png", ResourceKind::Font, "pop-up hit; high-score table"),
    Plain("Fonts\\HIT_FONT\\HIT_FONT.fbf", ResourceKind::Font, "pop-up hit; high-score table"),
    Plain("Fonts\\HEALTH_FONT\\HEALTH_FONT.png", ResourceKind::Font, "pop-up health"),
    Plain("Fonts\\HEALTH_FONT\\HEALTH_FONT.fbf", ResourceKind::Font, "pop-up health"),
    Plain("Fonts\\COMBO_FONT\\COMBO_FONT.png", ResourceKind::Font, "pop-up combo"),
    Plain("Fonts\\COMBO_FONT\\COMBO_FONT.fbf", ResourceKind::Font, "pop-up combo"),
    Plain("Fonts\\IMMUNE_FONT\\IMMUNE_FONT.png", ResourceKind::Font, "pop-up immune; name-entry form labels"),
    Plain("Fonts\\IMMUNE_FONT\\IMMUNE_FONT.fbf", ResourceKind::Font, "pop-up immune; name-entry form labels"),
    Plain("Fonts\\Tutorial font\\Tutorial font.png", ResourceKind::Font, "tutorial intro texts"),
    Plain("Fonts\\Tutorial font\\Tutorial font.fbf", ResourceKind::Font, "tutorial intro texts"),
    Plain("Fonts\\DefaultFont0\\DefaultFont0.png", ResourceKind::Font, "GUI controls of the name-entry form"),
    Plain("Fonts\\DefaultFont0\\DefaultFont0.fbf", ResourceKind::Font, "GUI controls of the name-entry form"),
    // GUI: each skin's picture and piece file, flat pictures, overlays, cursors, the form picture.
    Plain("Skins\\DefaultFormSkin\\DefaultFormSkin.png", ResourceKind::Gui, "GUI forms: frame and close button"),
    Plain("Skins\\DefaultFormSkin\\DefaultFormSkin.gui", ResourceKind::Gui, "GUI forms: frame and close button"),
    Plain("Skins\\DefaultButtonSkin\\DefaultButtonSkin.png", ResourceKind::Gui, "GUI buttons"),
    Plain("Skins\\DefaultButtonSkin\\DefaultButtonSkin.gui", ResourceKind::Gui, "GUI buttons"),
    Plain("Skins\\DefaultLabelSkin\\DefaultLabelSkin.png", ResourceKind::Gui, "GUI labels"),
    Plain("Skins\\DefaultLabelSkin\\DefaultLabelSkin.gui", ResourceKind::Gui, "GUI labels"),
    Plain("Skins\\DefaultTextBoxSkin\\DefaultTextBoxSkin.png", ResourceKind::Gui, "GUI text boxes"),
    Plain("Skins\\DefaultTextBoxSkin\\DefaultTextBoxSkin.gui", ResourceKind::Gui, "GUI text boxes"),
    Plain("Skins\\DefaultRadioButtonSkin\\DefaultRadioButtonSkin.png", ResourceKind::Gui, "GUI radio buttons"),
    Plain("Skins\\DefaultRadioButtonSkin\\DefaultRadioButtonSkin.gui", ResourceKind::Gui, "GUI radio buttons"),
    Plain("Skins\\DefaultFormSkin1\\DefaultFormSkin1.png", ResourceKind::Gui, "name-entry form: frame"),
    Plain("Skins\\DefaultFormSkin1\\DefaultFormSkin1.gui", ResourceKind::Gui, "name-entry form: frame"),
    Plain("Skins\\DefaultButtonSkin1\\DefaultButtonSkin1.png", ResourceKind::Gui, "name-entry form: OK button"),
    Plain("Skins\\DefaultButtonSkin1\\DefaultButtonSkin1.gui", ResourceKind::Gui, "name-entry form: OK button"),
    Plain("Skins\\DefaultLabelSkin1\\DefaultLabelSkin1.png", ResourceKind::Gui, "name-entry form: score labels"),
    Plain("Skins\\DefaultLabelSkin1\\DefaultLabelSkin1.gui", ResourceKind::Gui, "name-entry form: score labels"),
    Plain("Skins\\DefaultLabelSkin00\\DefaultLabelSkin00.png", ResourceKind::Gui, "name-entry form: name prompt"),
    Plain("Skins\\DefaultLabelSkin00\\DefaultLabelSkin00.gui", ResourceKind::Gui, "name-entry form: name prompt"),
    Plain("Skins\\DefaultTextBoxSkin1\\DefaultTextBoxSkin1.png", ResourceKind::Gui, "name-entry form: name text box"),
    Plain("Skins\\DefaultTextBoxSkin1\\DefaultTextBoxSkin1.gui", ResourceKind::Gui, "name-entry form: name text box"),
    Plain("Skins\\Gray.png", ResourceKind::Gui, "GUI forms: background picture"),
    Plain("Skins\\White.png", ResourceKind::Gui, "GUI drawing context: blank texture"),
    Plain("Skins\\Overlays\\ComboDown.png", ResourceKind::Gui, "GUI buttons: drop-down arrow"),
    Plain("Skins\\Overlays\\ComboDownDisabled.png", ResourceKind::Gui, "GUI buttons: disabled drop-down arrow"),
    Plain("Cursors\\Arrow.png", ResourceKind::Gui, "GUI: default mouse cursor"),
    Plain("Cursors\\EditCursor.png", ResourceKind::Gui, "GUI text boxes: mouse cursor"),
    Plain("Cursors\\Caret.png", ResourceKind::Gui, "GUI text boxes: caret"),
    Plain("Forms\\HighScoreForm\\HighScoreForm.png", ResourceKind::Gui, "name-entry form: picture"),
    Plain("Saves\\highscores.txt", ResourceKind::HighScores, "high-score table and name-entry form"),
};

// Names are compared exactly, case included, as the game's loaders open them; only the
// separator and the leading "\Resources\" are forgiven.
std::string Normalise(std::string_view path)
{
    // Works on an owned copy because the input is a read-only view. The caller's text is left as
    // it was, and the folded result is returned as a new string.
    std::string out(path);
    // Every character is visited, so mixed separators all end up as backslashes. Nothing is
    // collapsed: Sounds//Jump.wav keeps two backslashes in a row and then matches no record,
    // because no path in the table has an empty folder between separators.
    for (char& c : out)
    {
        // Only the forward slash is rewritten. Backslashes and every other character pass through
        // unchanged.
        if (c == '/')
        {
            // The table writes its separators as backslashes, which is why the fold goes toward
            // the backslash and not the other way.
            c = '\\';
        }
    }
    // The prefix is eleven characters: a backslash, the nine letters of Resources and a closing
    // backslash. The closing separator matters, because a folder such as ResourcesOld does not
    // start with it and so is left in place.
    constexpr std::string_view prefix = "\\Resources\\";
    // This test runs after the slash loop, so /Resources/Sounds/Jump.wav has already become
    // \Resources\Sounds\Jump.wav and matches. Testing before the loop would leave a forward-slash
    // prefix in place.
    if (out.starts_with(prefix))
    {
        // Erasing all eleven characters leaves the path relative to the resource folder:
        // \Resources\Sounds\Jump.wav becomes Sounds\Jump.wav, the form the table stores.
        out.erase(0, prefix.size());
    }
    else if (out.starts_with(prefix.substr(1)))
    {
        out.erase(0, prefix.size() - 1);
    }
    // Returned by value. FindResource holds it only as the key for its one search.
    return out;
}

} // namespace

// Gives callers the whole table in its written order: pictures, layer static-collision files,
// sound effects, music, the icon, fonts, GUI files and finally the high-score save. The span is
// read-only and refers to the table itself, which has static storage. It therefore stays valid for
// the whole run, and no record is copied.
std::span<const ResourceRecord> GetManifest()
{
    // The built-in array converts to the span directly, with the length taken from the array's
    // type. Adding or removing a record needs no separate count kept in step.
    return kRecords;
}

// Looks up a path by exact match after normalising it, returning a pointer into the table or
// nullptr. For example, /Resources/Sounds/heal2.wav normalises to Sounds\heal2.wav and finds the
// survival potion sound. Resources\sounds\heal2.wav misses on the lower-case s, and
// Data\Sounds\heal2.wav misses because only a leading Resources folder is removed.
const ResourceRecord* FindResource(std::string_view path)
{
    // The key is normalised once, before the loop. The stored paths are compared as written, so
    // every record must already be in folded form: backslashes and no leading Resources folder, as
    // all entries in the table are.
    const std::string wanted = Normalise(path);
    // A straight scan in table order, with one string comparison per record until a hit. If two
    // records ever shared a path, the earlier one would be the one returned.
    for (const ResourceRecord& record : kRecords)
    {
        // Whole-string equality: a path that is only a prefix or an extension of a stored one,
        // such as Sounds\Jump or Sounds\Jump.wav.bak, does not match.
        if (record.path == wanted)
        {
            // The address is that of the table entry itself, which lives for the whole program, so
            // callers may keep the pointer. The record it points to is constant.
            return &record;
        }
    }
    // A missing resource is reported only by this null. Every caller has to test the result before
    // reading through it.
    return nullptr;
}

// Maps a kind to the short word used when records are printed. The strings are literals with
// static storage, so the returned pointer stays valid and must not be freed.
const char* GetKindName(ResourceKind kind)
{
    // Each case returns at once, so there is no fall-through between kinds. A kind that has no
    // case here reaches the final return and prints as unknown.
    switch (kind)
    {
    // Pictures cut into frames by their grid: HUD parts, animations of the hero and enemies,
    // platforms, signs, menu entries and options widgets.
    case ResourceKind::Sheet: return "sheet";
    // The 26 backdrop pictures tt1 to tt8, c1 to c16, S1 and S2, the ones the level plans paint as
    // tiles. Each is a single 800 by 600 frame.
    case ResourceKind::MapTile: return "map tile";
    // The 58 files named levelN_layerM.txt under Layers Collisions. The layer-1 files of the play
    // levels and of the controls screen are made from the level plans.
    case ResourceKind::LayerCollision: return "static collision";
    // The effect sounds, meaning the tutorial's plain names with the numbered copies for the other
    // play levels, plus the two cursor sounds.
    case ResourceKind::Sound: return "sound";
    // The seven juke-box tracks, the only records in the table that can have the repeat flag set.
    case ResourceKind::Music: return "music";
    // Only GameIcon.ico has this kind.
    case ResourceKind::Icon: return "icon";
    // Only Saves\highscores.txt has this kind; it is listed for the high-score table and the
    // name-entry form.
    case ResourceKind::HighScores: return "high scores";
    // Nine bitmap fonts, each stored as a picture and its .fbf metrics file, with both files under
    // this one kind.
    case ResourceKind::Font: return "font";
    // Skins come as pairs of a picture and a .gui piece file. Cursors, overlays, blank pictures
    // and the form picture share this kind with them.
    case ResourceKind::Gui: return "GUI file";
    }
    // Reached only for a value that no case names, such as an integer cast to ResourceKind.
    // Without this return, leaving the function without a value would be undefined behaviour.
    return "unknown";
}

} // namespace Resgen
