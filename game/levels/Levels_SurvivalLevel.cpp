// Level 2, "Survival_Level_2": the rows of its HUD layer and of its map layer, in creation
// order. The map holds the survival kinds: the four enemies, each also as a template parked
// below y 0 that the spawner and the dying enemies copy into play, the template potion, the
// spawner, the two background tiles and the small platforms.

#include "game/levels/Levels_PlayKinds.h"
#include "game/levels/Levels_PlayTables.h"

#include <iterator>

namespace Levels
{
namespace
{
using namespace Kinds;

constexpr std::uint32_t kLevel = 2;

// ---- Layer 0, "Survival_Level_2_HUD" ----

constexpr TextRow WaveText(std::string_view name, std::string_view text)
{
    return TextRow{.text = text, .font = "HIT_FONT", .name = name}.At(190, 243).Z(1);
}

constexpr ObjectRow kHudRows[] = {
    kFpsText.At(-398, -193),
    TextRow{.className = "ScoreClass", .text = "MyText", .font = "HIT_FONT", .name = "score"}
        .At(190, 203)
        .Z(1)
        .Scaled(0.7f, 0.7f),
    WaveText("wave1", "Wave #1"),
    WaveText("wave2", "Wave #2"),
    WaveText("wave3", "Wave #3\n"),
    WaveText("wave4", "Wave #4"),
    WaveText("wave5", "Wave #5\n"),
    TextRow{.text = "Next Wave Incoming", .font = "HIT_FONT", .name = "incoming"}
        .At(-232, -267)
        .Z(1)
        .Scaled(1.1f, 1.1f),
    kToggleText.At(227, -289),
    kToPauseText.At(74, -289),
    kToReturnText.At(-52, -22),
    kToResumeText.At(-18, 59),
    kPauseText.At(-168, 8),
    kIntroText.Saying("Survival Mode: 'Live and let die'").At(-100, -250),
    kBlackBand.At(0, -250),
    kBlackBand.At(0, 250),
    kF12Key.At(207, -278),
    kPauseBackground.At(0, 11),
    kEscStaticKey.At(55, -278),
    kFullFrame.At(-238, 249),
    kEscKey.At(-38, 72),
    kBackspaceKey.At(-89, -13),
    kPowerSquare.Named("combo200").At(-183, 236),
    kPowerSquare.Named("combo300").At(-165, 236),
    kHealthBar.At(-185, 253),
    kPowerBar.At(-266, 220),
    kPowerSquare.Named("combo100").At(-201, 236),
    kSideFrame.At(-238, 248),
};

// ---- The survival kinds ----

// Every enemy enables groups 0, 1 and 10 and has its own group, 2 to 5; the potions are group 6.
constexpr std::uint8_t kEnemyGroups[] = {0, 1, 10};
constexpr BodyRow kWraithBody = ShapeBody(2, kEnemyGroups);
constexpr BodyRow kImpBody = ShapeBody(3, kEnemyGroups);
constexpr BodyRow kMiniPigBody = ShapeBody(4, kEnemyGroups);
constexpr BodyRow kPigBody = ShapeBody(5, kEnemyGroups);
constexpr BodyRow kPotionBody = ShapeBody(6, kGroupZeroOnly);
constexpr PhysicsRow kPigMass{100.0f};

// A campaign kind under a survival class.
constexpr SpriteRow OfClass(SpriteRow row, std::string_view className)
{
    row.className = className;
    return row;
}

constexpr SpriteRow kSurvivalImp = OfClass(kImp, "Level2ImpClass").Body(&kImpBody).Physics(&kUnitMass);
constexpr SpriteRow kSurvivalPig = OfClass(kPig, "Level2PigClass").Body(&kPigBody).Physics(&kPigMass);
constexpr SpriteRow kSurvivalMiniPig = OfClass(kMiniPig, "Level2MiniPigClass").Body(&kMiniPigBody).Physics(&kUnitMass);
constexpr SpriteRow kSurvivalWraith = OfClass(kMiniWraith, "Level2WraithClass").Body(&kWraithBody).Physics(&kUnitMass);
constexpr SpriteRow kSurvivalPotion = kPotion.Body(&kPotionBody);

constexpr Rgba kSpawnerTint{0.6f, 0.0f, 0.6f, 1.0f};
constexpr SpriteRow kSpawner =
    SpriteRow{.className = "SpawnerClass", .name = "spawner", .animations = kTeleportAnimation, .actorIndex = 24}
        .Physics(&kUnitMass)
        .Opacity(0.7f)
        .FlipHorizontal(true)
        .Coloured(&kSpawnerTint);

constexpr AnimationRow kS1Animation[] = {{"S1.png", 1, 1, kOneSecond}};
constexpr AnimationRow kS2Animation[] = {{"S2.png", 1, 1, kOneSecond}};
constexpr AnimationRow kFlatAnimation[] = {{"S_MINI_FLAT.png", 1, 1, kOneSecond}};
constexpr SpriteRow kS1 =
    SpriteRow{.name = "s1", .animations = kS1Animation, .actorIndex = 54}.Body(&kRectangleBody).Opacity(0.6f);
constexpr SpriteRow kS2 =
    SpriteRow{.name = "s2", .animations = kS2Animation, .actorIndex = 55}.Body(&kRectangleBody).Opacity(0.6f);
constexpr SpriteRow kFlat = SpriteRow{.name = "sflat", .animations = kFlatAnimation, .actorIndex = 56}
                                .Body(&kPlatformBody)
                                .Physics(&kUnitMass)
                                .Opacity(0.8f);

// The physical flames, cyan, on their first frame; none is pinned here.
constexpr Rgba kCyanFlame{0.4f, 1.0f, 1.0f, 1.0f};
constexpr SpriteRow kSurvivalFlames = kPhysicalFlames.Coloured(&kCyanFlame);

// ---- Layer 1, "Map_Layer" ----

// The fifteen game sounds at (0, -816) and "note" at the origin, each from the level's own
// numbered copy of its file.
constexpr SoundRow Sound(std::size_t i, std::string_view file)
{
    SoundRow row = kGameSounds[i];
    row.file = file;
    return i == 15 ? row.At(0, 0) : row.At(0, -816);
}

constexpr ObjectRow kMapRows[] = {
    // k 1 to 4: the pop-up templates.
    kImmunePopUp.At(-151, -454),
    kHealthPopUp.At(-147, -384),
    kComboPopUp.Saying("+15\n").At(-278, -484),
    kHitPopUp.At(-265, -411),
    // k 5 to 20: the sounds.
    Sound(0, "jogging2.wav"),
    Sound(1, "Hero_Takes_Damage_from_air2.wav"),
    Sound(2, "Hero_Takes_Damage_from_ground2.wav"),
    Sound(3, "smash2.wav"),
    Sound(4, "rumble2.wav").Pitch(1.02f),
    Sound(5, "Hero_Takes_Critical_Damage2.wav"),
    Sound(6, "Jump2.wav"),
    Sound(7, "wallcrumbling2.wav"),
    Sound(8, "heal2.wav"),
    Sound(9, "Imp_Death2.wav"),
    Sound(10, "HighAttack2.wav"),
    Sound(11, "slash2.wav"),
    Sound(12, "MiniPig_dies1.wav"),
    Sound(13, "Wraith_Dies0.wav"),
    Sound(14, "Fire0.wav"),
    Sound(15, "note1.wav"),
    // k 21 to 28: the tiles, four platforms, the first enemies.
    kS1.At(400, 300),
    kS2.At(1200, 300),
    kFlat.At(281, 189),
    kFlat.At(1497, 189).Opacity(1.0f),
    kFlat.At(466, 258),
    kFlat.At(1323, 258),
    kSurvivalPig.At(597, 159),
    kSurvivalMiniPig.At(1371, 145),
    // k 29 to 33: four templates and the spawner.
    kSurvivalPotion.Named("masterpotion").At(815, -46),
    kSurvivalImp.Named("masterimp").At(517, -136),
    kSurvivalWraith.Named("masterminiwraith").At(430, -179),
    kSurvivalMiniPig.Named("masterminipig").At(602, -116),
    kSpawner.At(1493, 367),
    // k 34 to 38: the potion and the flames.
    kSurvivalPotion.At(873, 254),
    kSurvivalFlames.At(269, 109),
    kSurvivalFlames.At(199, 154),
    kSurvivalFlames.At(1585.5f, 162),
    kSurvivalFlames.At(1513.5f, 107).Opacity(0.8f),
    // k 39 to 44: enemies, the last template, a platform and the hero.
    kSurvivalImp.At(1114.5f, 139.5f).StartFrame(1),
    kSurvivalWraith.At(1223, 247),
    kSurvivalPig.Named("masterpig").At(711, -91),
    kFlat.At(881, 189),
    kSurvivalWraith.At(656, 337),
    kSurvivalHero,
};
static_assert(std::size(kHudRows) == 28 && std::size(kMapRows) == 44);

// Five platforms and the spawner.
constexpr std::uint32_t kMapJoints[] = {23, 24, 25, 26, 33, 42};

constexpr LayerTable kTables[] = {
    {kLevel, 0, kHudRows, {}},
    {kLevel, 1, kMapRows, kMapJoints},
    {kLevel, 2, {}, {}},
};
} // namespace

std::span<const LayerTable> SurvivalTables()
{
    return kTables;
}

} // namespace Levels
