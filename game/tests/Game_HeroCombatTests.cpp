// The hero's fighting side under Xvfb with the real engines, keys scripted and dt 1/60: the
// attack keys, their sounds at their frames and the combo's hold on the keyboard; the enemies'
// hits, the air rule and the fall; power and both HUD bars; fire; death; the immune pop-up.

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using GameTesting::LevelSpec;
using GameTesting::Playing;
using GameTesting::SpriteSpec;
using Math::Vector2D;

// Floor height; the hero starts 10 above it at y 210.
constexpr float kGround = 200.0f;

// Three floor segments at y 200 run from x -1000 to -20, -20 to 20, and 20 to 1000. Only the
// middle piece, under x = 0, carries pieceId as its last field, and there are no circles.
std::string Floor(std::uint32_t pieceId = 0)
{
    return "LineSegments 3\n-1000,200,-20,200,0,0\n-20,200,20,200,0," + std::to_string(pieceId) +
           "\n20,200,1000,200,0,0\nCircles 0\n";
}

// Every sound the tests stop or check. Clearing them with StopAll makes Playing afterwards report
// only sounds started after that point.
const std::vector<std::string> kSounds = {
    "slash", "overhead_sound", "rumble",          "smash",        "fire",          "note",
    "heal",  "jump",           "dmg_from_ground", "dmg_from_air", "took_heavy_dmg"};


void StopAll()
{
    for (const std::string& name : kSounds)
        StopSound(name.c_str());
}

// Objects filed under the name in the map layer (a pop-up's template and its clones).
std::size_t InMap(const char* name)
{
    return Marrowbeck::Game::GetInstance()
        ->GetCurrentLevelPtr()
        ->GetLayerAt(1)
        ->GetObjectsFiledUnder(name)
        .size();
}

// The HUD's bars and squares, the pop-up templates, the hero and its sounds.
LevelSpec CombatLevel(SpriteSpec hero, const std::string& statics)
{
    // PopUpLevel supplies the HUD and the pop-up templates; the statics and the hero go into layer
    // 1.
    LevelSpec spec = GameTesting::PopUpLevel();
    spec.layers[1].staticCollision = statics;
    spec.layers[1].sprites.push_back(std::move(hero));
    // The sounds whose stops are checked loop, so that only a stop ends them in a slow run.
    for (const std::string& sound : kSounds)
        spec.layers[1].sounds.push_back({sound, sound == "rumble" || sound == "slash"});
    return spec;
}

class HeroCombatTest : public GameTesting::MyGameTest
{
protected:
    // The hero standing on the floor (its piece under x = 0 carries `pieceId`), settled.
    MyGame* Start(std::uint32_t pieceId = 0, std::vector<SpriteSpec> extra = {}, bool armed = false)
    {
        // armed selects ArmedHeroSpec, which the immune test needs.
        SpriteSpec heroSpec = armed ? GameTesting::ArmedHeroSpec(Vector2D(0, kGround + 10))
                                    : GameTesting::HeroSpec(Vector2D(0, kGround + 10));
        LevelSpec spec = CombatLevel(heroSpec, Floor(pieceId));
        for (SpriteSpec& sprite : extra)
            spec.layers[1].sprites.push_back(std::move(sprite));
        levels->Describe(0, spec);
        MyGame* made = StartMyGame(0);
        // Twenty steps settle the hero on a plain floor. A special piece gets a single step, so on
        // the fire piece the hero takes no burn before the test counts health from 100.
        stepper->Steps(*made, pieceId == 0 ? 20 : 1);
        hero = FindHero();
        EXPECT_NE(hero, nullptr);
        return made;
    }

    // A bar's fill shows as its x. The tests expect fill times 84 minus 269, so an empty bar sits
    // at -269 and a full one at -185.
    float BarAt(const char* name) const { return FindSprite(name)->GetPositionXValue(); }
    // One combo square shows per full hundred of power.
    int SquaresShown() const
    {
        int shown = 0;
        for (const char* name : {"combo100", "combo200", "combo300"})
            shown += FindSprite(name)->GetVisibleValue() ? 1 : 0;
        return shown;
    }

    HeroClass* hero = nullptr;
};

// Each key starts its animation and sounds at the given power. C spends 100: from 100 the power
// falls to 0, from 215 to 115. Only the second C case chimes, keeps one square and shows a 15%
// bar.
TEST_F(HeroCombatTest, EachAttackKeyStartsItsAnimationAndSounds)
{
    struct Case
    {
        int key;
        std::int32_t power;
        std::int32_t animation;
        std::vector<const char*> sounds;
        std::int32_t powerAfter;
    };
    const Case cases[] = {
        {HeroClass::kKeyS, 0, HeroClass::kSlash, {"slash"}, 0},
        {HeroClass::kKeyD, 0, HeroClass::kFlurry, {"overhead_sound"}, 0},
        {HeroClass::kKeyA, 0, HeroClass::kSmash, {"rumble"}, 0},
        {HeroClass::kKeyC, 100, HeroClass::kCombo, {"rumble", "fire"}, 0},
        // The combo refreshes the power bar: 215 leaves 115, which chimes.
        {HeroClass::kKeyC, 215, HeroClass::kCombo, {"rumble", "fire", "note"}, 115},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.key);
        MyGame* made = Start();
        hero->power = test.power;
        StopAll();
        stepper->Tap(*made, test.key);
        EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), test.animation);
        for (const char* sound : test.sounds)
            EXPECT_TRUE(Playing(sound)) << sound;
        // The note must play only in the 215 case.
        EXPECT_EQ(Playing("note"), test.powerAfter == 115);
        EXPECT_EQ(hero->power, test.powerAfter);
        if (test.key == HeroClass::kKeyC)
        {
            EXPECT_EQ(SquaresShown(), test.powerAfter >= 100 ? 1 : 0);
            // The bar shows the remainder of power over 100, so 115 gives 0.15.
            EXPECT_NEAR(BarAt("pow_bar"), BarX((test.powerAfter % 100) / 100.0f), 1e-3f);
        }
        DestroyGame();
    }
}

// The smash sound must play only in the step whose frame before the step was 7. The rumble plays
// until the step from frame 12 and then stays stopped. Rumble and slash loop, so only the hero's
// stop ends them.
TEST_F(HeroCombatTest, TheSmashSoundsAtFrameSevenAndTheRumbleAndSlashStopAtTheirFrames)
{
    MyGame* made = Start();
    StopAll();
    stepper->Tap(*made, HeroClass::kKeyA);
    ASSERT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kSmash);
    bool smashed = false;
    bool rumbleStopped = false;
    // The hero's update sees the frame shown before the frame's animation step.
    for (int step = 0; step < 60 && hero->GetCurrentAnimationIndexValue() == HeroClass::kSmash; ++step)
    {
        // Stopped before each step, so a start at any other frame would show.
        StopSound("smash");
        const std::int32_t frame = hero->GetCurrentFrameIndexValue();
        stepper->Step(*made);
        EXPECT_EQ(Playing("smash"), frame == 7) << frame;
        smashed = smashed || frame == 7;
        rumbleStopped = rumbleStopped || frame == 12;
        EXPECT_EQ(Playing("rumble"), !rumbleStopped) << frame;
    }
    EXPECT_TRUE(smashed);

    // The slash's sound runs on into the flurry and stops at its frame 5.
    stepper->Tap(*made, HeroClass::kKeyS);
    stepper->Tap(*made, HeroClass::kKeyD);
    ASSERT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kFlurry);
    for (int step = 0; step < 30 && hero->GetCurrentFrameIndexValue() < 5; ++step)
    {
        stepper->Step(*made);
        EXPECT_TRUE(Playing("slash")) << hero->GetCurrentFrameIndexValue();
    }
    ASSERT_EQ(hero->GetCurrentFrameIndexValue(), 5);
    stepper->Step(*made);
    EXPECT_FALSE(Playing("slash"));
}

// With 99 power C does nothing and A's smash goes through with the power unchanged. With 100, C
// wins over A and spends all 100.
TEST_F(HeroCombatTest, CBelowOneHundredPowerLetsTheOtherKeysActAndTheComboHoldsTheKeyboard)
{
    MyGame* made = Start();
    hero->power = 99;
    stepper->Hold(HeroClass::kKeyC);
    stepper->Hold(HeroClass::kKeyA);
    stepper->Step(*made);
    stepper->ReleaseAll();
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kSmash);
    EXPECT_EQ(hero->power, 99);
    DestroyGame();

    made = Start();
    hero->power = 100;
    stepper->Hold(HeroClass::kKeyC);
    stepper->Hold(HeroClass::kKeyA);
    stepper->Step(*made);
    stepper->ReleaseAll();
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kCombo);
    EXPECT_EQ(hero->power, 0);
    // While the combo runs neither attacks nor arrows change anything.
    const float x = hero->GetPositionXValue();
    int comboFrames = 0;
    stepper->Hold(HeroClass::kKeyRight);
    for (; comboFrames < 60; ++comboFrames)
    {
        stepper->Tap(*made, comboFrames % 2 ? HeroClass::kKeyS : HeroClass::kKeyA);
        if (hero->GetCurrentAnimationIndexValue() != HeroClass::kCombo)
            break;
        EXPECT_NEAR(hero->GetPositionXValue(), x, 0.5f) << comboFrames;
    }
    EXPECT_GT(comboFrames, 20);
    // The frame in which it ends obeys the keys again.
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kRun);
    stepper->Steps(*made, 5);
    EXPECT_GT(hero->GetPositionXValue(), x + 1.0f);
}

// Damage and sound go by exact attacker name: ground enemies sound dmg_from_ground and wraiths
// dmg_from_air. Any other name, including "Imp" with a capital or an empty one, does nothing. Each
// damaging hit costs 5 points, clears hurtFlag, shows kHurt and moves the health bar in the same
// call.
TEST_F(HeroCombatTest, TakeHitByAttackerName)
{
    struct Case
    {
        const char* attacker;
        std::int32_t damage;
        const char* sound;
    };
    const Case cases[] = {
        {"imp", 3, "dmg_from_ground"},
        {"minipig", 3, "dmg_from_ground"},
        {"pig", 5, "dmg_from_ground"},
        {"sleepypig", 6, "dmg_from_ground"},
        {"wraith", 4, "dmg_from_air"},
        {"miniwraith", 5, "dmg_from_air"},
        {"hero", 0, nullptr},
        {"Imp", 0, nullptr},
        {"", 0, nullptr},
    };
    MyGame* made = Start();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.attacker);
        hero->health = 100;
        // hurtFlag is set first so the test can see a damaging hit clear it.
        hero->hurtFlag = true;
        hero->SetCurrentAnimationIndexValue(HeroClass::kStand, true);
        made->score = 100;
        StopAll();
        hero->TakeHit(test.attacker);
        EXPECT_EQ(hero->health, 100 - test.damage);
        EXPECT_EQ(made->score, test.damage ? 95 : 100);
        EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), test.damage ? HeroClass::kHurt : HeroClass::kStand);
        EXPECT_EQ(hero->hurtFlag, test.damage == 0);
        if (test.sound)
        {
            EXPECT_TRUE(Playing(test.sound));
        }
        EXPECT_NEAR(BarAt("hp_bar"), BarX((100 - test.damage) / 100.0f), 1e-3f) << "the bar follows at once";
    }
    // An imp touching the hero for ten frames: 30 health and 50 points, the score never below 0.
    hero->health = 100;
    made->score = 20;
    for (int frame = 0; frame < 10; ++frame)
        hero->TakeHit("imp");
    EXPECT_EQ(hero->health, 70);
    EXPECT_EQ(made->score, 0);
}

// Death by the kDeath animation or by the dead flag each blocks a sleeping pig's hit, leaving
// health and score as they were.
TEST_F(HeroCombatTest, NoHitAfterTheDeathButTheAirRuleAndTheFallStillCount)
{
    MyGame* made = Start();
    for (bool byAnimation : {true, false})
    {
        SCOPED_TRACE(byAnimation ? "death animation" : "dead flag");
        hero->health = 40;
        hero->dead = !byAnimation;
        hero->SetCurrentAnimationIndexValue(byAnimation ? HeroClass::kDeath : HeroClass::kStand, true);
        made->score = 100;
        hero->TakeHit("sleepypig");
        EXPECT_EQ(hero->health, 40);
        EXPECT_EQ(made->score, 100);
    }
    // At y 79, below 80, a pig's hit takes all 40 remaining health instead of 5 and sounds
    // took_heavy_dmg.
    hero->SetPositionXY(0.0f, 79.0f);
    hero->TakeHit("pig");
    EXPECT_EQ(hero->health, 0) << "below y 80";
    EXPECT_TRUE(Playing("took_heavy_dmg"));
}

// While in the air yet touching floor segment 0, each TakeHit adds to airHitCount. The first 110
// calls cost nothing. The 111th costs 50 health and 5 points and shows kHurt, and the 112th costs
// another 50. Once inTheAir is false, the next call resets the count to 0.
TEST_F(HeroCombatTest, TheAirRuleCostsFiftyFromTheHundredEleventhHitInTheAirOnGround)
{
    Start();
    MyGame* made = GetMyGame();
    // Standing on segment 0 while counted as in the air (as on a platform's edge); a resting
    // hero's contact with the floor shows in every other frame.
    for (int frame = 0; frame < 4 && !hero->GetCollisionResults().IsCollidedWithLineSegment(0); ++frame)
        stepper->Step(*made);
    ASSERT_TRUE(hero->GetCollisionResults().IsCollidedWithLineSegment(0));
    hero->inTheAir = true;
    made->score = 100;
    for (int call = 1; call <= 110; ++call)
        hero->TakeHit("nobody");
    EXPECT_EQ(hero->airHitCount, 110);
    EXPECT_EQ(hero->health, 100);
    hero->TakeHit("nobody");
    EXPECT_EQ(hero->health, 50);
    EXPECT_EQ(made->score, 95);
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kHurt) << "first hurt shows";
    EXPECT_FALSE(hero->hurtFlag);
    hero->SetCurrentAnimationIndexValue(HeroClass::kStand, true);
    hero->TakeHit("nobody");
    EXPECT_EQ(hero->health, 0);
    // The kStand set by hand stays, so the second air penalty does not show the hurt again.
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kStand) << "only the first hurt shows";
    hero->inTheAir = false;
    hero->TakeHit("nobody");
    EXPECT_EQ(hero->airHitCount, 0);
}

// Only the text "true" earns 15; anything else, even "yes", earns nothing. Power is capped at 300
// even without a gain, as 420 falling to 300 shows. Squares are power divided by 100, and the bar
// shows the remainder over 100, except at 300, where it is full. In the table the note plays for
// results from 100 to 115, from 200 to 215, and at 300, but not for 15, 50, 216 or 250.
TEST_F(HeroCombatTest, GainPowerAndThePowerBarByPower)
{
    struct Case
    {
        std::int32_t before;
        const char* earned;
        std::int32_t after;
        std::size_t popUps;
        bool chime;
        int squares;
        float fill;
    };
    const Case cases[] = {
        {0, "true", 15, 1, false, 0, 0.15f},   {85, "true", 115, 2, true, 1, 0.15f},
        {90, "true", 105, 1, true, 1, 0.05f},  {185, "true", 200, 1, true, 2, 0.0f},
        {200, "true", 215, 1, true, 2, 0.15f}, {201, "true", 216, 1, false, 2, 0.16f},
        {290, "true", 300, 1, true, 3, 1.0f},  {300, "true", 300, 1, true, 3, 1.0f},
        {50, "false", 50, 0, false, 0, 0.5f},  {100, "false", 100, 0, true, 1, 0.0f},
        {250, "yes", 250, 0, false, 2, 0.5f},  {420, "false", 300, 0, true, 3, 1.0f},
    };
    MyGame* made = Start();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.before) + " " + test.earned);
        hero->power = test.before;
        StopAll();
        // The pop-up count is taken before the call and compared after it.
        const std::size_t popUps = InMap("combo");
        hero->GainPower(test.earned);
        EXPECT_EQ(hero->power, test.after);
        EXPECT_EQ(InMap("combo") - popUps, test.popUps);
        EXPECT_EQ(Playing("note"), test.chime);
        EXPECT_EQ(SquaresShown(), test.squares);
        EXPECT_EQ(FindSprite("combo100")->GetVisibleValue(), test.squares >= 1);
        EXPECT_EQ(FindSprite("combo300")->GetVisibleValue(), test.squares >= 3);
        EXPECT_NEAR(BarAt("pow_bar"), test.fill * 84.0f - 269.0f, 1e-3f);
    }
    // The clones start at the hero plus (0, 10).
    const auto& combos = made->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder("combo");
    EXPECT_EQ(combos.back()->GetPositionValue(),
              Vector2D(hero->GetPositionXValue(), hero->GetPositionYValue() + 10.0f));
}

// UpdateHealthBar places the bar without clamping: -10 health gives -0.1 × 84 - 269 = -277.4. A
// frame alone must then redraw it: health 50 after one step gives -227.
TEST_F(HeroCombatTest, TheHealthBarByHealthIsRefreshedEveryFrame)
{
    MyGame* made = Start();
    for (std::int32_t health : {100, 50, 1, 0, -10})
    {
        hero->health = health;
        hero->UpdateHealthBar();
        EXPECT_NEAR(BarAt("hp_bar"), health / 100.0f * 84.0f - 269.0f, 1e-3f) << health;
    }
    EXPECT_NEAR(BarAt("hp_bar"), -277.4f, 1e-3f);
    hero->health = 50;
    stepper->Step(*made);
    EXPECT_NEAR(BarAt("hp_bar"), -227.0f, 1e-3f);
}

// The floor piece under the hero is 60, the fire. Each step costs 5 or nothing. A step that starts
// on the fire while the hero stands, runs or jumps must burn, and no burn happens off the fire. A
// burn shows kHurt and sounds fire, so the next burn waits until the hero is back in one of those
// states. Over 90 steps there must be at least four burns, and the health must add up.
TEST_F(HeroCombatTest, FireCostsFiveEachTimeTheHeroIsBackStandingRunningOrJumping)
{
    MyGame* made = Start(60);
    int burns = 0;
    for (int step = 0; step < 90; ++step)
    {
        const std::int32_t health = hero->health;
        const bool onFire = hero->GetCollisionResults().IsCollidedWithLineSegment(60);
        const bool canBurn = hero->IsStandingRunningOrJumping();
        StopSound("fire");
        stepper->Step(*made);
        const bool burnt = hero->health == health - 5;
        EXPECT_TRUE(burnt || hero->health == health) << step;
        if (onFire && canBurn)
        {
            EXPECT_TRUE(burnt) << step;
        }
        if (burnt)
        {
            EXPECT_TRUE(onFire) << step;
        }
        if (burnt)
        {
            ++burns;
            EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kHurt);
            EXPECT_TRUE(Playing("fire"));
        }
    }
    EXPECT_GE(burns, 4);
    EXPECT_EQ(hero->health, 100 - 5 * burns);
}

// With no floor the hero falls from y 210, and health stays 100 while y is at least 80. The update
// after the fall passes 80 kills it at once: health 0, dead, kDeath, took_heavy_dmg and an empty
// bar at -269. Arrow taps are then ignored. The level change is requested while the death
// animation shows frame 12 and asks for level 8.
TEST_F(HeroCombatTest, AFallBelowEightyKillsInItsFrameAndGameOverFollowsAtFrameTwelve)
{
    // No floor: the hero falls from y 210.
    levels->Describe(0, CombatLevel(GameTesting::HeroSpec(Vector2D(0, kGround + 10)), ""));
    MyGame* made = StartMyGame(0);
    stepper->Step(*made);
    hero = FindHero();
    ASSERT_NE(hero, nullptr);
    int frames = 0;
    // 300 frames bound the fall.
    while (hero->GetPositionYValue() >= 80.0f && frames++ < 300)
    {
        EXPECT_EQ(hero->health, 100);
        stepper->Step(*made);
    }
    // The hero's next update finds it below 80.
    EXPECT_EQ(hero->health, 100);
    stepper->Step(*made);
    EXPECT_EQ(hero->health, 0);
    EXPECT_TRUE(hero->dead) << "the death starts in the same frame";
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kDeath);
    EXPECT_TRUE(Playing("took_heavy_dmg"));
    EXPECT_NEAR(BarAt("hp_bar"), -269.0f, 1e-3f);
    std::int32_t frameWhenAsked = -1;
    for (frames = 0; frames < 200 && !made->IsLevelChangePending(); ++frames)
    {
        stepper->Tap(*made, HeroClass::kKeyRight);
        EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kDeath) << "keys are ignored";
        if (made->IsLevelChangePending())
            frameWhenAsked = hero->GetCurrentFrameIndexValue();
    }
    EXPECT_EQ(frameWhenAsked, 12);
    EXPECT_EQ(made->GetRequestedLevelIndexValue(), 8u);
}

// Health 3 minus an imp's 3 reaches 0, but the death starts only at the next update. That update
// clears hurtFlag, shows kDeath and sounds took_heavy_dmg once.
TEST_F(HeroCombatTest, HealthAtZeroStartsTheDeathInTheNextFrameOnce)
{
    MyGame* made = Start();
    hero->health = 3;
    hero->TakeHit("imp");
    EXPECT_FALSE(hero->dead);
    StopSound("took_heavy_dmg");
    stepper->Step(*made);
    EXPECT_TRUE(hero->dead);
    EXPECT_FALSE(hero->hurtFlag);
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kDeath);
    EXPECT_TRUE(Playing("took_heavy_dmg"));
    StopSound("took_heavy_dmg");
    stepper->Step(*made);
    EXPECT_FALSE(Playing("took_heavy_dmg")) << "once";
}

// The rock's circle has user id 61 or 60, and the level starts with one immune template. Each
// touch of the armed hero's smash on circle 61 must add one immune pop-up about 7 above the hero.
// With id 60 that check never holds, so there are no contacts and no pop-ups.
TEST_F(HeroCombatTest, TheSmashOnSomethingThatCannotBeHurtShowsImmune)
{
    struct Case
    {
        std::uint32_t id;
        bool immune;
    };
    for (const Case test : {Case{61, true}, Case{60, false}})
    {
        SCOPED_TRACE(test.id);
        SpriteSpec rock;
        rock.name = "rock";
        rock.position = Vector2D(50, kGround + 10);
        rock.frames = {Collision2D::Testing::FrameSpec{
            Collision2D::BeckRect(10, -10, 10, -10),
            {},
            {Collision2D::Testing::CircleSpec{Vector2D(0, 0), 10.0f, test.id}},
            {}}};
        MyGame* made = Start(0, {rock}, true);
        EXPECT_EQ(InMap("immune"), 1u);
        stepper->Tap(*made, HeroClass::kKeyA);
        int contacts = 0;
        Marrowbeck::GameObject* placed = GameTesting::GameLevelFactory::Find(1, "rock");
        for (int step = 0; step < 30; ++step)
        {
            // Contacts come from shapes that move into each other: the rock goes in and out.
            placed->SetPositionXY(step % 2 ? 50.0f : 32.0f, kGround + 10.0f);
            const std::size_t before = InMap("immune");
            // Segment 13 is the hero's smash. The touch is read before the step that reacts to it.
            const bool touches = hero->GetCollisionResults().IsMyLineSegmentCollided(13, 61);
            stepper->Step(*made);
            contacts += touches ? 1 : 0;
            EXPECT_EQ(InMap("immune") - before, touches ? 1u : 0u) << step;
            if (touches)
            {
                const auto& shown = made->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder("immune");
                EXPECT_NEAR(shown.back()->GetPositionYValue(), hero->GetPositionYValue() + 7.0f, 1.0f);
            }
        }
        EXPECT_EQ(contacts > 0, test.immune);
        DestroyGame();
    }
}

} // namespace
