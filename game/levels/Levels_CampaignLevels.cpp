// Levels 1 and 12, the campaign stages: the rows of their HUD layers and of their map layers
// (pop-ups, sounds, tiles, props, pick-ups, flames, enemies, walls and the hero), each layer in
// its own creation order. The order decides game-object ids, collision slots (and so which body
// of a pair decides whether the pair is tested) and physics ids: rows are never regrouped.

#include "game/levels/Levels_PlayKinds.h"
#include "game/levels/Levels_PlayTables.h"

#include <iterator>

namespace Levels
{
namespace
{
using namespace Kinds;

// ---- Level 12, "Campaign_PartII_Level_12" ----

constexpr ObjectRow kStageTwoHudRows[] = {
    kFpsText.At(-398, -193),
    kScoreText.At(-50, -352),
    kToggleText.At(227, -289),
    kToPauseText.At(74, -289),
    kToReturnText.At(-59, -22),
    kToResumeText.At(-25, 59),
    kPauseText.At(-169, 7),
    kIntroText.Saying("Campaign Stage II: 'The Massacre'").At(-150, -250),
    kBlackBand.At(0, 250),
    kBlackBand.At(0, -250),
    kF12Key.At(207, -278),
    kPauseBackground.At(-7, 11),
    kEscStaticKey.At(55, -278),
    kFullFrame.At(-238, 249),
    kEscKey.At(-45, 72),
    kBackspaceKey.At(-96, -13),
    kPowerSquare.Named("combo300").At(-165, 237),
    kPowerSquare.Named("combo100").At(-201, 237),
    kPowerSquare.Named("combo200").At(-183, 237),
    kHealthBar.At(-185, 253),
    kPowerBar.At(-266, 220),
    kSideFrame.At(-239, 249),
};

// ---- Level 1, "Campaign_PartI_Level_1" ----

constexpr ObjectRow kStageOneHudRows[] = {
    kScoreText.At(-57, -360),
    kToggleText.At(227, -289),
    kToPauseText.At(74, -289),
    kFpsText.At(-397, -193),
    kToReturnText.At(-52, -22),
    kToResumeText.At(-18, 59),
    kPauseText.At(-169, 3).Z(5),
    kIntroText.Saying("Campaign Stage I: 'The Encroaching Shadow'").At(-150, -250),
    kBlackBand.At(0, -250),
    kBlackBand.At(0, 250),
    kF12Key.At(207, -278),
    kFullFrame.At(-238, 250),
    kPauseBackground.At(0, 11),
    kEscStaticKey.At(55, -278),
    kEscKey.At(-38, 72),
    kBackspaceKey.At(-89, -13),
    kPowerBar.At(-266, 221),
    kPowerSquare.Named("combo100").At(-201, 237),
    kPowerSquare.Named("combo200").At(-183, 237),
    kPowerSquare.Named("combo300").At(-165, 237),
    kHealthBar.At(-185, 254),
    kSideFrame.At(-238, 250),
};
// Both HUD layers hold the same 22 rows in a different order, so the k of a given HUD object
// differs between the levels; the count check stops a row being added to or dropped from one level
// alone.
static_assert(std::size(kStageTwoHudRows) == 22 && std::size(kStageOneHudRows) == 22);

// ---- The map layers' shared parts ----

// The sixteen sounds, each level loading its own numbered copies of the files.
constexpr SoundRow Sound(std::size_t i, std::string_view file, float x, float y)
{
    // Starts from shared sound row i and keeps its other settings, so i must be the slot whose
    // settings fit the file: both levels pass 0 with a jogging file and 15 with a note file.
    SoundRow row = kGameSounds[i];
    row.file = file;
    // Only the file and position change here; a caller can still chain more, as level 12 does with
    // Volume(0.97f) on sound 10.
    return row.At(x, y);
}

// The picture map of sixteen 800 x 600 tiles, four wide and four high: "cN" lies in column
// (N - 1) mod 4 from the left and row (N - 1) div 4 from the top.
constexpr AnimationRow kTileAnimations[16][1] = {
    {{"c1.png", 1, 1, kOneSecond}},  {{"c2.png", 1, 1, kOneSecond}},  {{"c3.png", 1, 1, kOneSecond}},
    {{"c4.png", 1, 1, kOneSecond}},  {{"c5.png", 1, 1, kOneSecond}},  {{"c6.png", 1, 1, kOneSecond}},
    {{"c7.png", 1, 1, kOneSecond}},  {{"c8.png", 1, 1, kOneSecond}},  {{"c9.png", 1, 1, kOneSecond}},
    {{"c10.png", 1, 1, kOneSecond}}, {{"c11.png", 1, 1, kOneSecond}}, {{"c12.png", 1, 1, kOneSecond}},
    {{"c13.png", 1, 1, kOneSecond}}, {{"c14.png", 1, 1, kOneSecond}}, {{"c15.png", 1, 1, kOneSecond}},
    {{"c16.png", 1, 1, kOneSecond}},
};
// Indexed by n - 1 together with kTileAnimations and kTileActors, so the three arrays must keep
// the same tile order; each name is its picture file without .png.
constexpr std::string_view kTileNames[16] = {"c1", "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",
                                             "c9", "c10", "c11", "c12", "c13", "c14", "c15", "c16"};
// The actor belongs to the picture.
constexpr std::int32_t kTileActors[16] = {84, 85, 86, 83, 43, 44, 45, 46, 39, 40, 41, 42, 35, 36, 37, 38};
// n counts from 1 to 16; the actor comes from kTileActors[n - 1], so c4 takes 83 and c5 takes 43,
// and the three rows of four below the top run 43 to 46, 39 to 42 and 35 to 38.
constexpr SpriteRow Tile(std::size_t n)
{
    // Worked example: n = 6 gives column 1 and row 1, so the tile sits at (1200, 1500); n = 16
    // gives column 3, row 3 and (2800, 300).
    const std::size_t column = (n - 1) % 4;
    const std::size_t row = (n - 1) / 4;
    // x grows by the tile width from 400 and y falls by the tile height from 2100, so a higher row
    // number means a smaller y; every tile gets the rectangle body.
    return SpriteRow{.name = kTileNames[n - 1], .animations = kTileAnimations[n - 1], .actorIndex = kTileActors[n - 1]}
        .Body(&kRectangleBody)
        .At(400.0f + 800.0f * float(column), 2100.0f - 600.0f * float(row));
}

// ---- The enemies and walls ----

// An enemy's body: one group of its own, meeting group 0 (the hero and the walls) and group 1
// (static shapes only), so no enemy meets another.
constexpr std::uint8_t kEnemyGroups[] = {0, 1};
// A variable template: each group number is one shared BodyRow, so rows naming the same group
// point at the same body, as the three level 12 wraiths do with 35 and five level 1 mini-pigs do
// with 13.
template <std::uint8_t Group> constexpr BodyRow kEnemyBody = ShapeBody(Group, kEnemyGroups);
// Imps and pigs take the 100 mass and the sleepy pig 999; the mini-pig, mini-wraith and wraith
// take kUnitMass.
constexpr PhysicsRow kHeavyEnemyMass{100.0f};
constexpr PhysicsRow kSleepyPigMass{999.0f};
constexpr SpriteRow kCampaignImp = kImp.Physics(&kHeavyEnemyMass);
constexpr SpriteRow kCampaignPig = kPig.Physics(&kHeavyEnemyMass);
// The sleepy pig's body is fixed to group 21, so all three of level 1's sleepy pigs share it,
// while the other enemies get their group per row.
constexpr SpriteRow kCampaignSleepyPig = kSleepyPig.Physics(&kSleepyPigMass).Body(&kEnemyBody<21>);
constexpr SpriteRow kCampaignMiniPig = kMiniPig.Physics(&kUnitMass);
constexpr SpriteRow kCampaignMiniWraith = kMiniWraith.Physics(&kUnitMass);
constexpr SpriteRow kCampaignWraith = kWraith.Physics(&kUnitMass);
// Level 12's walls also meet group 1; level 1's meet group 0 alone.
constexpr BodyRow kStageTwoWallBody = ShapeBody(0, kEnemyGroups);
constexpr SpriteRow kStageTwoWall = kWall.Body(&kStageTwoWallBody).Physics(&kUnitMass);
// Level 1's walls share kPlatformBody with its potions and its small platform.
constexpr SpriteRow kStageOneWall = kWall.Body(&kPlatformBody).Physics(&kUnitMass);
// A plain sprite of the mini-wraith's look that nothing in level 12 looks up.
constexpr SpriteRow kMasterMiniWraith = SpriteRow{.name = "masterminiwraith", .animations = kMiniWraithAnimations,
                                                  .actorIndex = 23}
                                            .Body(&kEnemyBody<41>)
                                            .Physics(&kUnitMass);

// ---- Level 12's map layer ----

constexpr Rgba kStageTwoTileTint{1.0f, 0.6f, 0.6f, 1.0f};
// Level 12's tiles are drawn at opacity 0.5 with a tint of full red and 0.6 green and blue; level
// 1's use 0.6 and no tint.
constexpr SpriteRow StageTwoTile(std::size_t n)
{
    return Tile(n).Opacity(0.5f).Coloured(&kStageTwoTileTint);
}
// kPaleYellow is used by one teleport; the four flame colours are shared among level 12's nine
// flames, five of them cyan.
constexpr Rgba kPaleYellow{0.8f, 0.8f, 0.0f, 1.0f};
constexpr Rgba kCyanFlame{0.4f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kBlueFlame{0.4f, 0.8f, 1.0f, 1.0f};
constexpr Rgba kGreenFlame{0.8f, 1.0f, 0.0f, 1.0f};
constexpr Rgba kLimeFlame{0.8f, 1.0f, 0.2f, 1.0f};
// Group 48 meets group 0 alone, unlike an enemy body, which also lists group 1.
constexpr std::uint8_t kStageTwoPotionGroups[] = {0};
constexpr BodyRow kStageTwoPotionBody = ShapeBody(48, kStageTwoPotionGroups);
constexpr SpriteRow kStageTwoPotion = kPotion.Body(&kStageTwoPotionBody);
// Each level 12 flame sets its own tint and start frame; the frames used run 0 to 6, with three
// flames starting on 0.
constexpr SpriteRow StageTwoFlames(float x, float y, std::int32_t frame, const Rgba* tint)
{
    return kPhysicalFlames.At(x, y).StartFrame(frame).Coloured(tint);
}

// Creation order is array order counting from 1: the four pop-ups are rows 1 to 4, the sixteen
// sounds 5 to 20, the twelve tiles 21 to 32, listed from the smallest-y tile row (c9 to c12) up to
// c1 to c4, and the nine flames 38 to 46.
constexpr ObjectRow kStageTwoMapRows[] = {
    kImmunePopUp.At(-151, 1562),
    kHealthPopUp.At(-147, 1632),
    kComboPopUp.At(-278, 932),
    kHitPopUp.At(-265, 1006),
    Sound(0, "jogging0.wav", -7, 1200),
    Sound(1, "Hero_Takes_Damage_from_air0.wav", -7, 1200),
    Sound(2, "Hero_Takes_Damage_from_ground0.wav", -7, 1200),
    Sound(3, "smash0.wav", -7, 1200),
    Sound(4, "rumble0.wav", -7, 1200),
    Sound(5, "Hero_Takes_Critical_Damage0.wav", -7, 1200),
    Sound(6, "Jump0.wav", -7, 1200),
    Sound(7, "wallcrumbling0.wav", -7, 1200),
    Sound(8, "heal0.wav", -7, 1200),
    Sound(9, "Imp_Death0.wav", -7, 1200),
    Sound(10, "HighAttack0.wav", -7, 1200).Volume(0.97f),
    Sound(11, "slash0.wav", -7, 1200),
    Sound(12, "MiniPig_dies2.wav", -7, 1200),
    Sound(13, "Wraith_Dies1.wav", -7, 1200),
    Sound(14, "Fire1.wav", -7, 1200),
    Sound(15, "note2.wav", 0, 0),
    StageTwoTile(9), StageTwoTile(10), StageTwoTile(11), StageTwoTile(12),
    StageTwoTile(5), StageTwoTile(6), StageTwoTile(7), StageTwoTile(8),
    StageTwoTile(1), StageTwoTile(2), StageTwoTile(3), StageTwoTile(4),
    kTeleportEnd.At(2320, 1746),
    kTeleport.At(2159, 1233).Coloured(&kYellowTint),
    kTeleport.At(3075, 1286).Coloured(&kPaleYellow),
    kTeleportEnd.At(463, 2001),
    kEndpoint.At(3122, 1744),
    StageTwoFlames(741, 1918, 0, &kCyanFlame),
    StageTwoFlames(2269, 1914, 5, &kBlueFlame),
    StageTwoFlames(3168, 1932, 0, &kGreenFlame),
    StageTwoFlames(1023, 1920, 1, &kCyanFlame),
    StageTwoFlames(1346, 1911, 2, &kCyanFlame),
    StageTwoFlames(1643, 1908, 3, &kBlueFlame),
    StageTwoFlames(2970, 1933, 0, &kLimeFlame),
    StageTwoFlames(1942, 1919, 4, &kCyanFlame),
    StageTwoFlames(2650, 1914, 6, &kCyanFlame),
    kBlinkingArrow.At(2849, 1864).Rotated(-30),
    kCampaignImp.Body(&kEnemyBody<37>).At(1059, 1944),
    kCampaignImp.Body(&kEnemyBody<43>).At(1778, 1944),
    kCampaignMiniWraith.Body(&kEnemyBody<46>).At(2075, 2057).StartFrame(1),
    kCampaignMiniWraith.Body(&kEnemyBody<44>).At(1984, 2007).StartFrame(1),
    kCampaignMiniWraith.Body(&kEnemyBody<45>).At(2028, 2034),
    kCampaignMiniWraith.Body(&kEnemyBody<41>).At(1326, 2053),
    kCampaignPig.Body(&kEnemyBody<49>).At(2392, 1962).StartFrame(1),
    kCampaignPig.Body(&kEnemyBody<42>).At(1194, 1959),
    kStageTwoPotion.At(806, 1940),
    kStageTwoPotion.At(1413, 1934),
    kStageTwoPotion.At(2109, 1944),
    kStageTwoPotion.At(1566, 1937),
    kCampaignWraith.Body(&kEnemyBody<35>).At(1852.5f, 1993.5f),
    kCampaignWraith.Body(&kEnemyBody<35>).At(2800.5f, 1322.5f),
    kCampaignWraith.Body(&kEnemyBody<35>).At(1062.5f, 2077.5f),
    kCampaignMiniPig.Body(&kEnemyBody<38>).At(831, 1949),
    kCampaignMiniPig.Body(&kEnemyBody<38>).At(919.5f, 1948.5f),
    kStageTwoWall.At(1488, 2077),
    kStageTwoWall.At(2546, 2083),
    kStageTwoPotion.At(2859, 1227),
    kUpArrow.At(2541, 1606).FlipVertical(true),
    kBlinkingArrow.At(2964, 1163),
    kStageTwoWall.At(2944, 1364),
    kCampaignImp.Body(&kEnemyBody<43>).At(2181, 1949),
    kMasterMiniWraith.At(-333, 2010),
    kStageTwoHero,
    kSidewall.At(2455, 1234),
};
// With 74 rows the walls fall at rows 65, 66 and 70; moving, adding or removing any earlier row
// shifts these numbers, and the joint list must follow.
static_assert(std::size(kStageTwoMapRows) == 74);
// The nine flames, then the three walls.
constexpr std::uint32_t kStageTwoMapJoints[] = {38, 39, 40, 41, 42, 43, 44, 45, 46, 65, 66, 70};

// ---- Level 1's map layer ----

constexpr SpriteRow StageOneTile(std::size_t n)
{
    // Level 1's tiles run c5 to c16, starting from the row c13 to c16 at y 300; level 12 uses c1
    // to c12.
    return Tile(n).Opacity(0.6f);
}
// Level 1's potions take the shared platform body instead of level 12's group 48 body.
constexpr SpriteRow kStageOnePotion = kPotion.Body(&kPlatformBody);
// All eight level 1 flames are large flames in one cyan tint, told apart only by position and
// start frame.
constexpr SpriteRow kStageOneFlames = kLargeFlames.Coloured(&kCyanFlame);

// Rows count from 1 as in level 12: sounds 5 to 20, tiles 21 to 32, the small platform at 56,
// walls at 65 and 67, the hero at 74 and the flames 76 to 83.
constexpr ObjectRow kStageOneMapRows[] = {
    kImmunePopUp.At(-228, 368),
    kHealthPopUp.At(-198, 425),
    kHitPopUp.At(-265, 406),
    kComboPopUp.At(-278, 332),
    Sound(0, "jogging1.wav", 0, 600),
    Sound(1, "Hero_Takes_Damage_from_air1.wav", 0, 600),
    Sound(2, "Hero_Takes_Damage_from_ground1.wav", 0, 600),
    Sound(3, "smash1.wav", 0, 600),
    Sound(4, "rumble1.wav", 0, 600),
    Sound(5, "Hero_Takes_Critical_Damage1.wav", 0, 600),
    Sound(6, "Jump1.wav", 0, 600),
    Sound(7, "wallcrumbling1.wav", 0, 600),
    Sound(8, "heal1.wav", 0, 600),
    Sound(9, "Imp_Death1.wav", 0, 600),
    Sound(10, "HighAttack1.wav", 0, 600),
    Sound(11, "slash1.wav", 0, 600),
    Sound(12, "MiniPig_dies0.wav", 0, 600),
    Sound(13, "Wraith_Dies2.wav", 0, 600),
    Sound(14, "Fire2.wav", 0, 600),
    Sound(15, "note0.wav", 0, 0),
    StageOneTile(13), StageOneTile(14), StageOneTile(15), StageOneTile(16),
    StageOneTile(9), StageOneTile(10), StageOneTile(11), StageOneTile(12),
    StageOneTile(5), StageOneTile(6), StageOneTile(7), StageOneTile(8),
    kFloat1.At(2786, 333),
    kFloat2.At(219, 854),
    kStageOneTeleport.At(2159, 1233),
    kBat.At(1475, 745),
    kBat.At(1397, 808).StartFrame(1),
    kBat.At(1673, 1235),
    kBat.At(756, 1048),
    kBat.At(581, 1024),
    kCampaignImp.Body(&kEnemyBody<12>).At(1610, 486).StartFrame(1),
    kCampaignImp.Body(&kEnemyBody<10>).At(1135, 486).StartFrame(1),
    kCampaignImp.Body(&kEnemyBody<11>).At(1853, 485),
    kCampaignImp.Body(&kEnemyBody<18>).Physics(&kUnitMass).At(1797, 791),
    kCampaignPig.Body(&kEnemyBody<19>).At(1452, 950),
    kCampaignSleepyPig.At(1774, 951),
    kCampaignImp.Body(&kEnemyBody<23>).At(610, 880),
    kCampaignImp.Body(&kEnemyBody<22>).At(787, 882),
    kCampaignImp.Body(&kEnemyBody<24>).At(547, 887).StartFrame(1),
    kCampaignMiniWraith.Body(&kEnemyBody<28>).At(802, 1401).StartFrame(1),
    kCampaignMiniWraith.Body(&kEnemyBody<26>).At(613, 1246),
    kCampaignMiniWraith.Body(&kEnemyBody<29>).At(846, 1371),
    kCampaignMiniWraith.Body(&kEnemyBody<20>).At(1117, 894),
    kCampaignMiniWraith.Body(&kEnemyBody<16>).At(2339, 460),
    kCampaignMiniWraith.Body(&kEnemyBody<15>).At(2286, 503),
    kMiniFlat.Opacity(1.0f).Body(&kPlatformBody).Physics(&kUnitMass).At(1997, 813),
    kCampaignMiniPig.Body(&kEnemyBody<13>).At(2349, 737).StartFrame(1),
    kCampaignMiniPig.Body(&kEnemyBody<13>).At(2107, 738),
    kStageOnePotion.At(2037, 879),
    kStageOnePotion.At(221, 932),
    kStageOnePotion.At(1316, 1256),
    kCampaignMiniPig.Body(&kEnemyBody<13>).At(1626, 1373),
    kCampaignMiniPig.Body(&kEnemyBody<13>).At(1937, 490),
    kCampaignSleepyPig.At(1029, 825),
    kStageOneWall.At(1619, 1014),
    kCampaignWraith.Body(&kEnemyBody<27>).At(678, 1335),
    kStageOneWall.At(2001, 1375),
    kBlinkingArrow.At(2023, 1182),
    kUpArrow.At(2522, 332),
    kArrow.At(2500, 651).FlipHorizontal(true),
    kUpArrow.Body(&kRectangleBody).At(331, 801),
    kArrow.At(450, 1209),
    kCampaignMiniPig.Body(&kEnemyBody<13>).At(444, 885),
    kStageOneHero,
    kCampaignSleepyPig.At(1408, 1332),
    kStageOneFlames.At(2741, 223).StartFrame(4),
    kStageOneFlames.At(1073, 287).StartFrame(4),
    kStageOneFlames.At(644, 126).StartFrame(1),
    kStageOneFlames.At(853.5f, 182).StartFrame(4),
    kStageOneFlames.At(1718.5f, 324).StartFrame(0),
    kStageOneFlames.At(2609.5f, 236).StartFrame(0),
    kStageOneFlames.At(3036.5f, 235).StartFrame(6),
    kStageOneFlames.At(2885, 255).StartFrame(1),
};
// 83 rows; the joint list's numbers hold only while this count and order stay as they are.
static_assert(std::size(kStageOneMapRows) == 83);
// The small platform, then the two walls.
constexpr std::uint32_t kStageOneMapJoints[] = {56, 65, 67};

// Each entry names level, layer, its rows and its joint rows; layer 0 is the HUD and layer 1 the
// map in both levels, and level 12 also has a layer 2 with no rows at all.
constexpr LayerTable kTables[] = {
    {1, 0, kStageOneHudRows, {}},
    {1, 1, kStageOneMapRows, kStageOneMapJoints},
    {12, 0, kStageTwoHudRows, {}},
    {12, 1, kStageTwoMapRows, kStageTwoMapJoints},
    {12, 2, {}, {}},
};
} // namespace

// The span views the namespace-scope constant array, so it stays valid for the whole run and each
// call returns the same five entries.
std::span<const LayerTable> CampaignTables()
{
    return kTables;
}

} // namespace Levels
