// Levels 1 and 12, the campaign stages: the rows of their HUD layers, in each level's own
// creation order, and of their map layers: pop-ups, sounds, tiles, props, pick-ups, flames and
// the hero, at their creation numbers (the enemies and walls come with the rest of the maps).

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
static_assert(std::size(kStageTwoHudRows) == 22 && std::size(kStageOneHudRows) == 22);

// ---- The map layers' shared parts ----

// The sixteen sounds, each level loading its own numbered copies of the files.
constexpr SoundRow Sound(std::size_t i, std::string_view file, float x, float y)
{
    SoundRow row = kGameSounds[i];
    row.file = file;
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
constexpr std::string_view kTileNames[16] = {"c1", "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",
                                             "c9", "c10", "c11", "c12", "c13", "c14", "c15", "c16"};
// The actor belongs to the picture.
constexpr std::int32_t kTileActors[16] = {84, 85, 86, 83, 43, 44, 45, 46, 39, 40, 41, 42, 35, 36, 37, 38};
constexpr SpriteRow Tile(std::size_t n)
{
    const std::size_t column = (n - 1) % 4;
    const std::size_t row = (n - 1) / 4;
    return SpriteRow{.name = kTileNames[n - 1], .animations = kTileAnimations[n - 1], .actorIndex = kTileActors[n - 1]}
        .Body(&kRectangleBody)
        .At(400.0f + 800.0f * float(column), 2100.0f - 600.0f * float(row));
}

// ---- Level 12's map layer ----

constexpr Rgba kStageTwoTileTint{1.0f, 0.6f, 0.6f, 1.0f};
constexpr SpriteRow StageTwoTile(std::size_t n)
{
    return Tile(n).Opacity(0.5f).Coloured(&kStageTwoTileTint);
}
constexpr Rgba kPaleYellow{0.8f, 0.8f, 0.0f, 1.0f};
constexpr Rgba kCyanFlame{0.4f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kBlueFlame{0.4f, 0.8f, 1.0f, 1.0f};
constexpr Rgba kGreenFlame{0.8f, 1.0f, 0.0f, 1.0f};
constexpr Rgba kLimeFlame{0.8f, 1.0f, 0.2f, 1.0f};
constexpr std::uint8_t kStageTwoPotionGroups[] = {0};
constexpr BodyRow kStageTwoPotionBody = ShapeBody(48, kStageTwoPotionGroups);
constexpr SpriteRow kStageTwoPotion = kPotion.Body(&kStageTwoPotionBody);
constexpr SpriteRow StageTwoFlames(float x, float y, std::int32_t frame, const Rgba* tint)
{
    return kPhysicalFlames.At(x, y).StartFrame(frame).Coloured(tint);
}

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
    kStageTwoPotion.At(806, 1940),
    kStageTwoPotion.At(1413, 1934),
    kStageTwoPotion.At(2109, 1944),
    kStageTwoPotion.At(1566, 1937),
    kStageTwoPotion.At(2859, 1227),
    kUpArrow.At(2541, 1606).FlipVertical(true),
    kBlinkingArrow.At(2964, 1163),
    kStageTwoHero,
    kSidewall.At(2455, 1234),
};
constexpr std::uint32_t kStageTwoMapKs[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                            18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                            35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 56, 57, 58, 59,
                                            67, 68, 69, 73, 74};
static_assert(std::size(kStageTwoMapRows) == std::size(kStageTwoMapKs));
// The nine flames.
constexpr std::uint32_t kStageTwoMapJoints[] = {38, 39, 40, 41, 42, 43, 44, 45, 46};

// ---- Level 1's map layer ----

constexpr SpriteRow StageOneTile(std::size_t n)
{
    return Tile(n).Opacity(0.6f);
}
constexpr SpriteRow kStageOnePotion = kPotion.Body(&kPlatformBody);
constexpr SpriteRow kStageOneFlames = kLargeFlames.Coloured(&kCyanFlame);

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
    kMiniFlat.Opacity(1.0f).Body(&kPlatformBody).Physics(&kUnitMass).At(1997, 813),
    kStageOnePotion.At(2037, 879),
    kStageOnePotion.At(221, 932),
    kStageOnePotion.At(1316, 1256),
    kBlinkingArrow.At(2023, 1182),
    kUpArrow.At(2522, 332),
    kArrow.At(2500, 651).FlipHorizontal(true),
    kUpArrow.Body(&kRectangleBody).At(331, 801),
    kArrow.At(450, 1209),
    kStageOneHero,
    kStageOneFlames.At(2741, 223).StartFrame(4),
    kStageOneFlames.At(1073, 287).StartFrame(4),
    kStageOneFlames.At(644, 126).StartFrame(1),
    kStageOneFlames.At(853.5f, 182).StartFrame(4),
    kStageOneFlames.At(1718.5f, 324).StartFrame(0),
    kStageOneFlames.At(2609.5f, 236).StartFrame(0),
    kStageOneFlames.At(3036.5f, 235).StartFrame(6),
    kStageOneFlames.At(2885, 255).StartFrame(1),
};
constexpr std::uint32_t kStageOneMapKs[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                            33, 34, 35, 36, 37, 38, 39, 40, 56, 59, 60, 61, 68, 69, 70, 71,
                                            72, 74, 76, 77, 78, 79, 80, 81, 82, 83};
static_assert(std::size(kStageOneMapRows) == std::size(kStageOneMapKs));
// The small platform.
constexpr std::uint32_t kStageOneMapJoints[] = {56};

constexpr LayerTable kTables[] = {
    {1, 0, kStageOneHudRows, {}},
    {1, 1, kStageOneMapRows, kStageOneMapJoints, kStageOneMapKs},
    {12, 0, kStageTwoHudRows, {}},
    {12, 1, kStageTwoMapRows, kStageTwoMapJoints, kStageTwoMapKs},
    {12, 2, {}, {}},
};
} // namespace

std::span<const LayerTable> CampaignTables()
{
    return kTables;
}

} // namespace Levels
