/*
 * Defines the compile-time kind rows the playing levels build their objects from: frame-duration
 * arrays, animation rows that pair a sheet file with its columns, rows and durations, and sprite,
 * text and sound rows whose chained setters each return a changed copy. A level's table starts
 * from one of these kinds and chains on the position, body, physics and other per-instance values,
 * so a kind such as kHero stays as written while its instances differ. All arrays are inline
 * constexpr with static storage, so the rows that point into them stay valid for the whole
 * program.
 */
#pragma once
// The kinds of object the playing levels share (the tutorial, both campaign stages and the
// survival level): the HUD's texts and sprites, the pop-up templates, the sixteen sound effects,
// the hero with its nine animations, the enemies and the props. Each is a row holding what every
// instance has in common; a level's table makes an instance with the chained setters:
//     Kinds::kImp.At(2441, 887).StartFrame(1).Body(&imp0).Physics(&kUnitMass)

#include "game/levels/Levels_Rows.h"

namespace Levels::Kinds
{

// ---- Frame durations (seconds) ----
inline constexpr float kOneSecond[] = {1.0f};
// Two frames for the 2 × 1 POW_POINT sheet: 1 s, then 0.1 s.
inline constexpr float kSquareDurations[] = {1.0f, 0.1f};
// Six frames for the 3 × 2 HP sheet: a 3 s first frame, then five of 0.05 s.
inline constexpr float kHealthBarDurations[] = {3.0f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};

// ---- HUD texts (layer 0; the HUD flag is the layer's) ----
inline constexpr TextRow kFpsText =
    TextRow{.className = "FPSClass", .text = "MyText", .font = "FPS font", .name = "fps"}.Z(1);
// The two always-shown help lines, both scaled to 0.9 at z 1.
inline constexpr TextRow kToggleText =
    TextRow{.text = " : Toggle Fullscreen", .font = "Help_font", .name = "toggle"}.Scaled(0.9f, 0.9f).Z(1);
inline constexpr TextRow kToPauseText =
    TextRow{.text = " : Pause", .font = "Help_font", .name = "to_pause"}.Scaled(0.9f, 0.9f).Z(1);
// This line and the resume line start hidden at z 2, above the z 1 help lines.
inline constexpr TextRow kToReturnText =
    TextRow{.text = " : return to main menu", .font = "Help_font", .name = "to_return"}.Z(2).Visible(false);
inline constexpr TextRow kToResumeText =
    TextRow{.text = " : resume", .font = "Help_font", .name = "to_resume"}.Z(2).Visible(false);
// The row does not hide this one, unlike the return and resume lines.
inline constexpr TextRow kPauseText = TextRow{.text = "- Game Paused -", .font = "HIT_FONT", .name = "pause"}.Z(2);
// The campaign's score line and stage title (the title's text is each stage's).
inline constexpr TextRow kScoreText =
    TextRow{.className = "ScoreClass", .text = "MyText", .font = "IMMUNE_FONT", .name = "score"}.Z(1);
// No text of its own: each stage's instance supplies its title.
inline constexpr TextRow kIntroText = TextRow{.font = "Tutorial font", .name = "intro"}.Z(5);

// ---- HUD sprites ----
inline constexpr AnimationRow kBlackAnimation[] = {{"BLACK.png", 1, 1, kOneSecond}};
// Every one-frame sheet here reuses kOneSecond.
inline constexpr AnimationRow kF12Animation[] = {{"F12.png", 1, 1, kOneSecond}};
inline constexpr AnimationRow kWhiteBackgroundAnimation[] = {{"white_bg.png", 1, 1, kOneSecond}};
inline constexpr AnimationRow kEscAnimation[] = {{"ESC.png", 1, 1, kOneSecond}};
inline constexpr AnimationRow kBarFrameAnimation[] = {{"STATE_BAR_BG.png", 1, 1, kOneSecond}};
// Two frames across a 2 × 1 sheet, timed by kSquareDurations.
inline constexpr AnimationRow kSquareAnimation[] = {{"POW_POINT.png", 2, 1, kSquareDurations}};
inline constexpr AnimationRow kBackspaceAnimation[] = {{"BACKSPACE.png", 1, 1, kOneSecond}};
// Six frames on a 3 × 2 sheet, timed by kHealthBarDurations.
inline constexpr AnimationRow kHealthBarAnimation[] = {{"HP.png", 3, 2, kHealthBarDurations}};
inline constexpr AnimationRow kPowerBarAnimation[] = {{"POW.png", 1, 1, kOneSecond}};
inline constexpr AnimationRow kBarFrontAnimation[] = {{"STATE_BAR_FRONT.png", 1, 1, kOneSecond}};
// Opaque black, applied to the pause background.
inline constexpr Rgba kBlackTint{0.0f, 0.0f, 0.0f, 1.0f};

// The only HUD sprite here with no body, scale or z of its own.
inline constexpr SpriteRow kBlackBand = SpriteRow{.name = "black", .animations = kBlackAnimation, .actorIndex = 0};
inline constexpr SpriteRow kF12Key = SpriteRow{.name = "f12", .animations = kF12Animation, .actorIndex = 1}
                                         .Body(&kRectangleBody)
                                         .Scaled(0.3f, 0.3f);
// Starts hidden; scaled to 12 × 5, 0.9 opacity, tinted black, at z 1.
inline constexpr SpriteRow kPauseBackground =
    SpriteRow{.name = "pause_bg", .animations = kWhiteBackgroundAnimation, .actorIndex = 2}
        .Body(&kRectangleBody)
        .Opacity(0.9f)
        .Visible(false)
        .Scaled(12.0f, 5.0f)
        .Z(1)
        .Coloured(&kBlackTint);
// Shares the ESC sheet and actor index 3 with kEscKey; the two differ only in name and z (1 here,
// 2 there).
inline constexpr SpriteRow kEscStaticKey = SpriteRow{.name = "esc_static", .animations = kEscAnimation, .actorIndex = 3}
                                               .Body(&kRectangleBody)
                                               .Scaled(0.5f, 0.5f)
                                               .Z(1);
inline constexpr SpriteRow kEscKey =
    SpriteRow{.name = "esc", .animations = kEscAnimation, .actorIndex = 3}.Body(&kRectangleBody).Scaled(0.5f, 0.5f).Z(2);
// Hidden at the start like the return and resume lines, at the same z 2.
inline constexpr SpriteRow kBackspaceKey =
    SpriteRow{.name = "backspace", .animations = kBackspaceAnimation, .actorIndex = 6}
        .Body(&kRectangleBody)
        .Visible(false)
        .Scaled(0.8f, 0.8f)
        .Z(2);
// The bar pieces stack by z: this frame at 1, the bars and power squares at 2, the side frame at
// 3.
inline constexpr SpriteRow kFullFrame =
    SpriteRow{.name = "full_frame", .animations = kBarFrameAnimation, .actorIndex = 4}.Z(1);
// Named "combo100", "combo200" or "combo300" by the instance.
inline constexpr SpriteRow kPowerSquare = SpriteRow{.animations = kSquareAnimation, .actorIndex = 5}.Z(2);
// The health bar is scaled evenly by 1.1, the power bar below only in width.
inline constexpr SpriteRow kHealthBar =
    SpriteRow{.name = "hp_bar", .animations = kHealthBarAnimation, .actorIndex = 7}.Scaled(1.1f, 1.1f).Z(2);
inline constexpr SpriteRow kPowerBar =
    SpriteRow{.name = "pow_bar", .animations = kPowerBarAnimation, .actorIndex = 8}.Scaled(1.1f, 1.0f).Z(2);
inline constexpr SpriteRow kSideFrame =
    SpriteRow{.name = "side_frame", .animations = kBarFrontAnimation, .actorIndex = 9}.Z(3);

// ---- Pop-up templates (layer 1; the texts are each level's) ----
inline constexpr TextRow kImmunePopUp =
    TextRow{.className = "ImmuneClass", .text = "IMMUNE", .font = "IMMUNE_FONT", .name = "immune"};
inline constexpr TextRow kHealthPopUp =
    TextRow{.className = "HealthClass", .text = "+50", .font = "HEALTH_FONT", .name = "health"};
inline constexpr TextRow kComboPopUp =
    TextRow{.className = "ComboClass", .text = "+15", .font = "COMBO_FONT", .name = "combo"}.Z(2).Rotated(40);
inline constexpr TextRow kHitPopUp =
    TextRow{.className = "HitClass", .text = "HIT", .font = "HIT_FONT", .name = "hit"}.Z(2).Rotated(40);

// ---- The sixteen sound effects, in their creation order (objects k 5 to 20 of layer 1) ----
// The tutorial's files; the other levels load numbered copies.
inline constexpr SoundRow kGameSounds[] = {
    SoundRow{.file = "jogging.wav", .name = "jogging"}.Volume(0.45f),
    SoundRow{.file = "Hero_Takes_Damage_from_air.wav", .name = "dmg_from_air"},
    SoundRow{.file = "Hero_Takes_Damage_from_ground.wav", .name = "dmg_from_ground"},
    SoundRow{.file = "smash.wav", .name = "smash"},
    SoundRow{.file = "rumble.wav", .name = "rumble"},
    SoundRow{.file = "Hero_Takes_Critical_Damage.wav", .name = "took_heavy_dmg"},
    SoundRow{.file = "Jump.wav", .name = "jump"}.Volume(0.52f),
    SoundRow{.file = "wallcrumbling.wav", .name = "wall_crumbling"},
    SoundRow{.file = "heal.wav", .name = "heal"},
    SoundRow{.file = "Imp_Death.wav", .name = "imp_dies"},
    SoundRow{.file = "HighAttack.wav", .name = "overhead_sound"},
    SoundRow{.file = "slash.wav", .name = "slash"}.Volume(0.6f),
    SoundRow{.file = "MiniPig_dies.wav", .name = "pig_dies"},
    SoundRow{.file = "Wraith_Dies.wav", .name = "wraith_dies"},
    SoundRow{.file = "Fire.wav", .name = "fire"},
    SoundRow{.file = "note.wav", .name = "note"},
};

// ---- The hero: its nine animations in the order its class picks them by index ----
inline constexpr float kStandDurations[] = {1.0f};
// Six frames on the 3 × 2 run sheet: 0.6 s a cycle.
inline constexpr float kRunDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
// A duration array can be shorter than its sheet: the 2 × 2 jump sheet gets three frames.
inline constexpr float kJumpDurations[] = {0.15f, 0.15f, 0.15f};
// Eighteen frames of 0.1 s on the 5 × 4 sheet: 1.8 s.
inline constexpr float kSlashDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
                                            0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
// Fourteen frames of 0.05 s on the 4 × 4 sheet: 0.7 s.
inline constexpr float kFlurryDurations[] = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f,
                                             0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};
// Nine frames for the 3 × 3 sheet, four of them quick at 0.04 s: 0.76 s in all.
inline constexpr float kSmashDurations[] = {0.1f, 0.1f, 0.1f, 0.04f, 0.04f, 0.04f, 0.04f, 0.1f, 0.2f};
// Twenty-one frames filling the 3 × 7 sheet: 0.19 + 0.64 + 0.30 + 0.2 = 1.33 s.
inline constexpr float kComboDurations[] = {0.03f, 0.02f, 0.02f, 0.03f, 0.03f, 0.03f, 0.03f,
                                            0.08f, 0.08f, 0.08f, 0.08f, 0.08f, 0.08f, 0.08f,
                                            0.08f, 0.06f, 0.06f, 0.06f, 0.06f, 0.06f, 0.2f};
// Eight frames on the 3 × 3 sheet, 0.8 s.
inline constexpr float kHurtDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
// Fourteen frames on the 4 × 4 sheet ending on two 1 s holds: 0.8 + 0.5 + 0.3 + 2.0 = 3.6 s.
inline constexpr float kHeroDeathDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
                                                0.1f, 0.5f, 0.1f, 0.1f, 0.1f, 1.0f, 1.0f};
// Index 0 is standing and index 8 the death; moving an entry changes which animation the hero's
// class plays for that index.
inline constexpr AnimationRow kHeroAnimations[] = {
    {"STAND_0.png", 1, 1, kStandDurations},         {"RUN_1.png", 3, 2, kRunDurations},
    {"JUMP_2.png", 2, 2, kJumpDurations},           {"SLASH_3_11.png", 5, 4, kSlashDurations},
    {"OVERHEAD_4_14.png", 4, 4, kFlurryDurations},  {"SMASH_5_13.png", 3, 3, kSmashDurations},
    {"COMBO_6_15.png", 3, 7, kComboDurations},      {"TAKING_DAMAGE_7.png", 3, 3, kHurtDurations},
    {"HERO_DEATH_8.png", 4, 4, kHeroDeathDurations},
};
// The body's collided groups are each level's.
inline constexpr SpriteRow kHero =
    SpriteRow{.className = "HeroClass", .name = "hero", .animations = kHeroAnimations, .actorIndex = 18};
// The hero's three play-level instances, by the groups each enables (in the order set).
inline constexpr std::uint8_t kStageOneHeroGroups[] = {0,  50, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 80};
// All three lists open with groups 0 and 50; the rest differ by level, and the survival list has
// only seven entries.
inline constexpr std::uint8_t kStageTwoHeroGroups[] = {0,  50, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                                                       48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60};
inline constexpr std::uint8_t kSurvivalHeroGroups[] = {0, 50, 2, 3, 4, 5, 6};
// The three bodies share ShapeBody's first argument 0 and differ only in their group lists.
inline constexpr BodyRow kStageOneHeroBody = ShapeBody(0, kStageOneHeroGroups);
inline constexpr BodyRow kStageTwoHeroBody = ShapeBody(0, kStageTwoHeroGroups);
inline constexpr BodyRow kSurvivalHeroBody = ShapeBody(0, kSurvivalHeroGroups);
// Each call returns a changed copy, so kHero keeps no body; the three instances all get kUnitMass
// and differ in body and start position.
inline constexpr SpriteRow kStageOneHero = kHero.Body(&kStageOneHeroBody).Physics(&kUnitMass).At(231, 325);
inline constexpr SpriteRow kStageTwoHero = kHero.Body(&kStageTwoHeroBody).Physics(&kUnitMass).At(2430, 1741);
inline constexpr SpriteRow kSurvivalHero = kHero.Body(&kSurvivalHeroBody).Physics(&kUnitMass).At(996, 186);

// ---- Enemies: the living animation first, the death (ending on a 256 s hold) second ----
inline constexpr float kImpHopDurations[] = {0.3f, 0.3f};
// Seven 0.05 s frames, 0.35 s of motion, before the 256 s hold.
inline constexpr float kImpDeathDurations[] = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 256.0f};
inline constexpr AnimationRow kImpAnimations[] = {
    {"IMP_HOPPING.png", 2, 1, kImpHopDurations},
    {"IMP_DEATH.png", 3, 3, kImpDeathDurations},
};
// A long 0.8 s first frame, then two of 0.2 s.
inline constexpr float kMiniWraithDurations[] = {0.8f, 0.2f, 0.2f};
inline constexpr float kMiniWraithDeathDurations[] = {0.15f, 0.15f, 0.15f, 0.15f, 256.0f};
inline constexpr AnimationRow kMiniWraithAnimations[] = {
    {"MINI_WRAITH.png", 2, 2, kMiniWraithDurations},
    {"MINI_WRAITH_DEATH.png", 3, 2, kMiniWraithDeathDurations},
};
// The same three 0.1 s frames as the large pig's charge.
inline constexpr float kMiniPigDurations[] = {0.1f, 0.1f, 0.1f};
inline constexpr float kMiniPigDeathDurations[] = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f,
                                                   0.05f, 0.05f, 0.05f, 0.05f, 256.0f};
inline constexpr AnimationRow kMiniPigAnimations[] = {
    {"MINI_PIG_CHARGING.png", 2, 2, kMiniPigDurations},
    {"MINI_PIG_DEATH.png", 4, 3, kMiniPigDeathDurations},
};
inline constexpr float kPigChargeDurations[] = {0.1f, 0.1f, 0.1f};
// Two 0.1 s frames, eight of 0.05 s, then the hold: 0.6 s of motion.
inline constexpr float kPigDeathDurations[] = {0.1f,  0.1f,  0.05f, 0.05f, 0.05f, 0.05f,
                                               0.05f, 0.05f, 0.05f, 0.05f, 256.0f};
// Six 1 s frames for the 3 × 2 sleeping sheet, a 6 s cycle.
inline constexpr float kPigSleepDurations[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr AnimationRow kPigAnimations[] = {
    {"PIG_CHARGING.png", 2, 2, kPigChargeDurations},
    {"PIG_DEATH.png", 4, 3, kPigDeathDurations},
};
// The sleeping pig wakes into the pig's charge and dies the pig's death.
inline constexpr AnimationRow kSleepyPigAnimations[] = {
    {"PIG_SLEEPING.png", 3, 2, kPigSleepDurations},
    {"PIG_CHARGING.png", 2, 2, kPigChargeDurations},
    {"PIG_DEATH.png", 4, 3, kPigDeathDurations},
};
// Six 0.1 s frames for the 3 × 2 flying sheet.
inline constexpr float kWraithDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
inline constexpr float kWraithDeathDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 256.0f};
inline constexpr AnimationRow kWraithAnimations[] = {
    {"WRAITH_FLYING.png", 3, 2, kWraithDurations},
    {"WRAITH_DEATH.png", 3, 2, kWraithDeathDurations},
};
// Each enemy kind has its own actor index; none has a body or physics here, so every instance must
// add them.
inline constexpr SpriteRow kImp =
    SpriteRow{.className = "ImpClass", .name = "imp", .animations = kImpAnimations, .actorIndex = 19};
inline constexpr SpriteRow kPig =
    SpriteRow{.className = "PigClass", .name = "pig", .animations = kPigAnimations, .actorIndex = 49};
inline constexpr SpriteRow kSleepyPig = SpriteRow{.className = "SleepingPigClass", .name = "sleepypig",
                                                  .animations = kSleepyPigAnimations, .actorIndex = 50};
inline constexpr SpriteRow kWraith =
    SpriteRow{.className = "WraithClass", .name = "wraith", .animations = kWraithAnimations, .actorIndex = 51};
// Shares WraithClass with kWraith but has its own name, animations and actor index 23.
inline constexpr SpriteRow kMiniWraith =
    SpriteRow{.className = "WraithClass", .name = "miniwraith", .animations = kMiniWraithAnimations, .actorIndex = 23};
inline constexpr SpriteRow kMiniPig =
    SpriteRow{.className = "MiniPigClass", .name = "minipig", .animations = kMiniPigAnimations, .actorIndex = 25};

// ---- Props ----
inline constexpr float kTwoFifths[] = {0.2f, 0.2f};
// Six frames on the 3 × 2 sheet with a 1 s pause at the fourth: 2.0 s in all.
inline constexpr float kLiftMovingDurations[] = {0.2f, 0.2f, 0.2f, 1.0f, 0.2f, 0.2f};
inline constexpr float kLiftEndDurations[] = {0.2f};
// Three animations in order: still, moving and end.
inline constexpr AnimationRow kLiftAnimations[] = {
    {"BASIC_STILL.png", 2, 1, kTwoFifths},
    {"BASIC_MOVING.png", 3, 2, kLiftMovingDurations},
    {"BASIC_END.png", 1, 1, kLiftEndDurations},
};
// Reuses kTwoFifths from the lift's still animation.
inline constexpr AnimationRow kBlinkingArrowAnimation[] = {{"BLINKING_ARROW.png", 2, 1, kTwoFifths}};
inline constexpr AnimationRow kArrowAnimation[] = {{"DIRECTION_ARROW.png", 1, 1, kOneSecond}};
// Eight frames of 0.1 s on the 3 × 3 sheet, 0.8 s.
inline constexpr float kTeleportDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
inline constexpr AnimationRow kTeleportAnimation[] = {{"TELEPORT.png", 3, 3, kTeleportDurations}};
// Twelve frames of 0.1 s, then a 256 s hold like the enemy deaths.
inline constexpr float kWallCrumbleDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
                                                  0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 256.0f};
inline constexpr AnimationRow kWallAnimations[] = {
    {"WALL.png", 1, 1, kOneSecond},
    {"WALL_CRUMBLES.png", 4, 4, kWallCrumbleDurations},
};
// A 1 s first frame, then four of 0.1 s.
inline constexpr float kPotionDurations[] = {1.0f, 0.1f, 0.1f, 0.1f, 0.1f};
inline constexpr AnimationRow kPotionAnimation[] = {{"POTION.png", 3, 2, kPotionDurations}};
inline constexpr AnimationRow kMiniFlatAnimation[] = {{"MINI_FLAT.png", 1, 1, kOneSecond}};

// The blinking and plain arrows have no body; actor indices 21 and 22.
inline constexpr SpriteRow kBlinkingArrow =
    SpriteRow{.name = "blinking_arrow", .animations = kBlinkingArrowAnimation, .actorIndex = 21};
inline constexpr SpriteRow kArrow = SpriteRow{.name = "arrow", .animations = kArrowAnimation, .actorIndex = 22};
// Standing wall first, crumbling second, so an instance begins on the plain wall.
inline constexpr SpriteRow kWall =
    SpriteRow{.className = "WallClass", .name = "wall", .animations = kWallAnimations, .actorIndex = 26};
// A potion's rigid body comes from its class, never from its creator.
inline constexpr SpriteRow kPotion =
    SpriteRow{.className = "PotionClass", .name = "potion", .animations = kPotionAnimation, .actorIndex = 27};
// Drawn at 0.6 opacity with no body.
inline constexpr SpriteRow kMiniFlat =
    SpriteRow{.name = "miniflat", .animations = kMiniFlatAnimation, .actorIndex = 34}.Opacity(0.6f);

// ---- The campaign's props, pick-ups and flames ----
inline constexpr float kTeleportEndDurations[] = {0.1f, 0.1f, 0.1f, 0.1f, 1.0f};
// Five frames on the 3 × 2 sheet, ending on a 1 s frame.
inline constexpr AnimationRow kTeleportEndAnimation[] = {{"TP_END.png", 3, 2, kTeleportEndDurations}};
inline constexpr AnimationRow kUpArrowAnimation[] = {{"DIRECTION_UP.png", 1, 1, kOneSecond}};
inline constexpr float kBatDurations[] = {1.0f, 1.0f};
inline constexpr AnimationRow kBatAnimation[] = {{"BAT.png", 2, 1, kBatDurations}};
inline constexpr AnimationRow kCrumblyAnimation[] = {{"SMALL_CRUMBLY.png", 1, 1, kOneSecond}};
inline constexpr float kFlameDurations[] = {0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f};
inline constexpr AnimationRow kFlameAnimation[] = {{"FLAMES.png", 4, 3, kFlameDurations}};
inline constexpr AnimationRow kFlatAnimation[] = {{"FLAT.png", 1, 1, kOneSecond}};
inline constexpr Rgba kYellowTint{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Rgba kEndpointTint{1.0f, 0.4f, 0.2f, 1.0f};
// A body that lists only group zero, shared by both floats.
inline constexpr BodyRow kPlatformBody = ShapeBody(0, kGroupZeroOnly);
// 999 instead of kUnitMass, for both floats.
inline constexpr PhysicsRow kPlatformMass{999.0f};

// Tinted per instance.
inline constexpr SpriteRow kTeleport =
    SpriteRow{.name = "tp", .animations = kTeleportAnimation, .actorIndex = 24}.Opacity(0.8f);
// The stage-one teleport and the endpoint share kTeleport's sheet and actor index 24 but add the
// rectangle body and their own tints.
inline constexpr SpriteRow kStageOneTeleport = SpriteRow{.name = "tp1", .animations = kTeleportAnimation,
                                                         .actorIndex = 24}
                                                   .Body(&kRectangleBody)
                                                   .Coloured(&kYellowTint);
inline constexpr SpriteRow kEndpoint = SpriteRow{.name = "endpoint", .animations = kTeleportAnimation, .actorIndex = 24}
                                           .Body(&kRectangleBody)
                                           .Coloured(&kEndpointTint);
// Uses the separate teleport-end sheet and actor index 87.
inline constexpr SpriteRow kTeleportEnd =
    SpriteRow{.name = "tp_end", .animations = kTeleportEndAnimation, .actorIndex = 87};
// The arrow on the upward sheet; one instance of the game has the kind's rectangle body.
inline constexpr SpriteRow kUpArrow = SpriteRow{.name = "arrow", .animations = kUpArrowAnimation, .actorIndex = 52};
// Rectangle body and 0.8 opacity, like the plain teleport's.
inline constexpr SpriteRow kBat =
    SpriteRow{.name = "bat", .animations = kBatAnimation, .actorIndex = 48}.Body(&kRectangleBody).Opacity(0.8f);
// kFloat1 and kFloat2 differ in class, name, sheet and actor index but share the group-zero body
// and mass 999.
inline constexpr SpriteRow kFloat1 = SpriteRow{.className = "Float1Class", .name = "float1",
                                               .animations = kLiftAnimations, .actorIndex = 20}
                                         .Body(&kPlatformBody)
                                         .Physics(&kPlatformMass);
inline constexpr SpriteRow kFloat2 = SpriteRow{.className = "Float2Class", .name = "float2",
                                               .animations = kCrumblyAnimation, .actorIndex = 47}
                                         .Body(&kPlatformBody)
                                         .Physics(&kPlatformMass);
// Tinted and started per instance; the physical variant (level 12, survival) has a rigid body of
// mass 1, the large one (level 1) is scaled up and drawn in front.
inline constexpr SpriteRow kFlames = SpriteRow{.name = "flames", .animations = kFlameAnimation, .actorIndex = 53};
// Like kFlames with a unit-mass rigid body added.
inline constexpr SpriteRow kPhysicalFlames = kFlames.Physics(&kUnitMass);
// Scaled by 1.5 and set to z 50.
inline constexpr SpriteRow kLargeFlames = kFlames.Scaled(1.5f, 1.5f).Z(50);
// Unit mass, 0.6 opacity, turned -90 degrees and halved in x.
inline constexpr SpriteRow kSidewall = SpriteRow{.name = "sidewall", .animations = kFlatAnimation, .actorIndex = 88}
                                           .Physics(&kUnitMass)
                                           .Opacity(0.6f)
                                           .Rotated(-90)
                                           .Scaled(0.5f, 1.0f);

} // namespace Levels::Kinds
