// Level 0, "Tutorial_Level_0": the rows of its HUD layer and its map layer, in creation order.

#include "game/levels/Levels_PlayKinds.h"
#include "game/levels/Levels_PlayTables.h"

#include <iterator>

namespace Levels
{
namespace
{
using namespace Kinds;

// The level number of all three tables; the layer builder joins it with each layer number into the
// static-collision file name, so the map layer reads "level0_layer1.txt".
constexpr std::uint32_t kLevel = 0;

// ---- Layer 0, "Tutorial_Level_0_HUD" ----

constexpr TextRow HelpText(std::string_view name, std::string_view text)
{
    // Every help line uses the font whose files are "\Resources\Fonts\Help_font\Help_font" with
    // ".png" and ".fbf", and sits at z 1; each caller sets its own position and, for text4, its
    // scale.
    return TextRow{.text = text, .font = "Help_font", .name = name}.Z(1);
}

// These rows go into layer slot 0, the HUD layer, so every text and sprite here gets the HUD flag
// and stays put on the screen; their creation numbers run from k 1 to 28.
constexpr ObjectRow kHudRows[] = {
    kFpsText.At(-398, -192),
    HelpText("text0", "Left arrow = Move left\nRight arrow = Move right\nUp arrow = Jump").At(-367, 65),
    HelpText("text1", "S = Slash (Melee)").At(-363, 52),
    HelpText("text2", "\t       D = Flurry (Anti-Air)").At(-390, 40),
    HelpText("text3", "      SMASH destroys barriers\nand instantly kill most enemies.\n\n               A = Smash (melee)")
        .At(105, 35),
    HelpText("text4", "                         You gain POW for every kill. \n"
                      "              Using COMBO costs 1 bar/square of POW.")
        .At(-390, 177)
        .Scaled(0.9f, 0.7f),
    HelpText("text5", "C = Combo (Ranged)").At(186, -2),
    kToPauseText.At(74, -289),
    kToggleText.At(227, -289),
    kToReturnText.At(-52, -22),
    kToResumeText.At(-18, 59),
    kPauseText.At(-169, 3),
    TextRow{.text = "<--Health", .font = "HEALTH_FONT", .name = "intro0"}.At(-116, 239).Z(5),
    TextRow{.text = "<- POW. Each lit square = 1 filled bar", .font = "COMBO_FONT", .name = "intro1"}
        .At(-99, 205)
        .Z(5)
        .Scaled(0.8f, 0.8f),
    kBlackBand.At(0, -250),
    kBlackBand.At(0, 250),
    kF12Key.At(207, -278),
    kPauseBackground.At(0, 11),
    kEscStaticKey.At(55, -278),
    kFullFrame.At(-238, 249),
    kEscKey.At(-38, 72),
    kPowerSquare.Named("combo100").At(-201, 236),
    kBackspaceKey.At(-89, -13),
    kPowerSquare.Named("combo200").At(-183, 236),
    kPowerSquare.Named("combo300").At(-165, 236),
    kHealthBar.At(-185, 253),
    kPowerBar.At(-266, 220),
    kSideFrame.At(-239, 249),
};

// ---- Layer 1, "Map_Layer" ----

// The picture panels: 800 x 600 each, on a grid of four columns and two rows.
constexpr Rgba kTileTint{1.0f, 0.6f, 1.0f, 1.0f};
// Each panel is a single-cell sheet with one frame; each is loaded once even where several rows
// use it.
constexpr AnimationRow kTile1[] = {{"tt1.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile2[] = {{"tt2.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile3[] = {{"tt3.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile4[] = {{"tt4.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile5[] = {{"tt5.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile6[] = {{"tt6.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile7[] = {{"tt7.png", 1, 1, kOneSecond}};
constexpr AnimationRow kTile8[] = {{"tt8.png", 1, 1, kOneSecond}};
// A panel is a sprite tested by bounding rectangles only, at opacity 0.6 with the pink tint; its
// body attaches the collision actor of the given index, so Tile("t5", kTile5, 10) is a sprite with
// actor 10.
constexpr SpriteRow Tile(std::string_view name, std::span<const AnimationRow> animation, std::int32_t actor)
{
    return SpriteRow{.name = name, .animations = animation, .actorIndex = actor}
        .Body(&kRectangleBody)
        .Opacity(0.6f)
        .Coloured(&kTileTint);
}

// The bodies, their collided groups in the order they are set.
constexpr std::uint8_t kHeroGroups[] = {0, 10, 11, 12, 50, 40, 13, 62, 2, 20, 70, 71, 72, 73, 74, 75};
// The list of the first imp (k 30): besides groups 0 and 1 it meets group 13, the mini pigs, and
// group 11, the imp at k 36.
constexpr std::uint8_t kFirstImpGroups[] = {0, 1, 13, 11};
constexpr std::uint8_t kEnemyGroups[] = {0, 1};
constexpr std::uint8_t kWallGroups[] = {0, 11, 13};
// ShapeBody gives collision type 1, updated while idle; only the own group and the collided list
// differ from body to body.
constexpr BodyRow kHeroBody = ShapeBody(0, kHeroGroups);
constexpr BodyRow kFirstImpBody = ShapeBody(0, kFirstImpGroups);
constexpr BodyRow kEnemyBody = ShapeBody(0, kEnemyGroups);
// The imp at k 36 and the mini wraiths at k 37 and 38 each get their own group, 10 to 12, which
// the hero's list enables one by one.
constexpr BodyRow kEnemyBody10 = ShapeBody(10, kEnemyGroups);
constexpr BodyRow kEnemyBody11 = ShapeBody(11, kEnemyGroups);
constexpr BodyRow kEnemyBody12 = ShapeBody(12, kEnemyGroups);
constexpr BodyRow kMiniPigBody = ShapeBody(13, kEnemyGroups);
constexpr BodyRow kLiftBody = ShapeBody(40, kGroupZeroOnly);
// The walls meet group 11 and the mini pigs' group 13 as well as group 0.
constexpr BodyRow kWallBody = ShapeBody(0, kWallGroups);
constexpr BodyRow kPotionBody = ShapeBody(20, kGroupZeroOnly);
// The lift at k 31 weighs 999 against the unit mass of the hero and of most enemies.
constexpr PhysicsRow kLiftMass{999.0f};
constexpr PhysicsRow kMiniWraithMass{50.0f};

// The tutorial kinds; a later Body or Physics setter on a copy replaces what these set, as the
// rows at k 36 to 38 do.
constexpr SpriteRow kTutorialImp = kImp.Body(&kEnemyBody).Physics(&kUnitMass);
constexpr SpriteRow kTutorialMiniWraith = kMiniWraith.Body(&kEnemyBody).Physics(&kMiniWraithMass);
constexpr SpriteRow kTutorialMiniPig = kMiniPig.Body(&kMiniPigBody).Physics(&kUnitMass);
constexpr SpriteRow kTutorialWall = kWall.Body(&kWallBody).Physics(&kUnitMass);
constexpr SpriteRow kTutorialPotion = kPotion.Body(&kPotionBody);

// The teleporter's gold tint; the row at k 41 sets it with its platform body and unit mass.
constexpr Rgba kTeleportTint{0.8f, 0.6f, 0.0f, 1.0f};
constexpr AnimationRow kRightKey[] = {{"RIGHT.png", 1, 1, kOneSecond}};
constexpr AnimationRow kUpKey[] = {{"UP.png", 1, 1, kOneSecond}};
constexpr AnimationRow kSKey[] = {{"S.png", 1, 1, kOneSecond}};
constexpr AnimationRow kDKey[] = {{"D.png", 1, 1, kOneSecond}};
constexpr AnimationRow kAKey[] = {{"A.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCKey[] = {{"C.png", 1, 1, kOneSecond}};
// A key picture tested by bounding rectangles, at full opacity and with no tint; both right-arrow
// signs share actor 28, and several signs share the name "key".
constexpr SpriteRow KeySign(std::string_view name, std::span<const AnimationRow> animation, std::int32_t actor)
{
    return SpriteRow{.name = name, .animations = animation, .actorIndex = actor}.Body(&kRectangleBody);
}

// These rows go into layer slot 1; their creation numbers are the k that kMapJoints names, so k 41
// is the teleporter, 45 and 46 the walls and 61 the platform with a body.
constexpr ObjectRow kMapRows[] = {
    // k 1 to 4: the pop-up templates.
    kImmunePopUp.At(-151, 362),
    kHealthPopUp.At(-147, 432),
    kComboPopUp.Saying("+15\n").At(-278, 332),
    kHitPopUp.At(-265, 405),
    // k 5 to 20: the sounds.
    kGameSounds[0], kGameSounds[1], kGameSounds[2], kGameSounds[3], kGameSounds[4], kGameSounds[5],
    kGameSounds[6], kGameSounds[7], kGameSounds[8], kGameSounds[9], kGameSounds[10], kGameSounds[11],
    kGameSounds[12], kGameSounds[13], kGameSounds[14], kGameSounds[15],
    // k 21 to 28: the picture panels, lower row first.
    Tile("t5", kTile5, 10).At(400, 300),
    Tile("t6", kTile6, 11).At(1200, 300),
    Tile("t7", kTile7, 12).At(2000, 300),
    Tile("t8", kTile8, 13).At(2800, 300),
    Tile("t4", kTile4, 14).At(2800, 900),
    Tile("t3", kTile3, 15).At(2000, 900),
    Tile("t2", kTile2, 16).At(1200, 900),
    Tile("t1", kTile1, 17).At(400, 900),
    // k 29 to 62: the hero, the enemies, the props, signs and platforms.
    kHero.Body(&kHeroBody).Physics(&kUnitMass).At(374, 356),
    kImp.Body(&kFirstImpBody).Physics(&kUnitMass).At(2115, 600),
    SpriteRow{.className = "TutorialFloat1Class", .name = "tutorial_float1", .animations = kLiftAnimations,
              .actorIndex = 20}
        .Body(&kLiftBody)
        .Physics(&kLiftMass)
        .At(3131, 449),
    kBlinkingArrow.Body(&kRectangleBody).At(765, 236),
    kArrow.Body(&kRectangleBody).At(1549, 416).Rotated(45),
    kBlinkingArrow.Body(&kRectangleBody).At(2888, 446).Rotated(90),
    kArrow.Body(&kRectangleBody).At(1376, 324).Rotated(45),
    kTutorialImp.Body(&kEnemyBody11).At(773, 873),
    kTutorialMiniWraith.Body(&kEnemyBody10).At(848, 1000),
    kTutorialMiniWraith.Body(&kEnemyBody12).At(772, 945),
    kBlinkingArrow.Body(&kRectangleBody).At(444, 677).FlipHorizontal(true).Rotated(-45),
    kArrow.Body(&kRectangleBody).At(2653, 808).Rotated(180),
    SpriteRow{.name = "tp", .animations = kTeleportAnimation, .actorIndex = 24}
        .Body(&kPlatformBody)
        .Physics(&kUnitMass)
        .At(265, 864)
        .FlipHorizontal(true)
        .Coloured(&kTeleportTint),
    kTutorialMiniPig.At(1840, 880),
    kTutorialMiniPig.At(883, 879),
    kTutorialImp.At(2676, 876),
    kTutorialWall.At(2001, 1011),
    kTutorialWall.At(2317, 1011),
    kTutorialPotion.At(1527, 870),
    kTutorialPotion.At(2077, 872),
    kTutorialMiniWraith.At(1680, 949),
    kTutorialMiniWraith.At(2685, 603),
    KeySign("key_right", kRightKey, 28).At(562, 466),
    KeySign("Jump", kUpKey, 29).At(1190, 516),
    KeySign("key_right2", kRightKey, 28).At(1257, 519),
    KeySign("key", kSKey, 30).At(1855, 671),
    KeySign("key", kDKey, 31).At(2581, 639),
    KeySign("key", kAKey, 32).At(2415, 1056),
    KeySign("key", kCKey, 33).At(1135, 997),
    kMiniFlat.At(1393, 860),
    kMiniFlat.At(2121, 805),
    kTutorialImp.At(2441, 887).StartFrame(1),
    kMiniFlat.Body(&kPlatformBody).Physics(&kUnitMass).At(2854, 799),
    kTutorialMiniPig.At(1621, 879).StartFrame(2),
};
// Adding or removing a row shifts the k of every later row; these counts fail the build when the
// tables change, so the joint list can be checked again.
static_assert(std::size(kHudRows) == 28 && std::size(kMapRows) == 62);

// The teleporter, the two walls and the one platform with a body.
constexpr std::uint32_t kMapJoints[] = {41, 45, 46, 61};

// Layer 2 has no rows and no joints, yet the builder still asks the network guard and reads
// "level0_layer2.txt" for it; only the map layer pins objects.
constexpr LayerTable kTables[] = {
    {kLevel, 0, kHudRows, {}},
    {kLevel, 1, kMapRows, kMapJoints},
    {kLevel, 2, {}, {}},
};
} // namespace

// The span views the constant table, which lives for the whole program, so callers may keep it.
std::span<const LayerTable> TutorialTables()
{
    return kTables;
}

} // namespace Levels
