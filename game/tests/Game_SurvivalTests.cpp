// The survival level's enemies and spawner under Xvfb with the real engines, in a level 2 whose
// templates stand below y 0: each death's successor, the turns at markers of user id 1 and 10,
// the potion drop, the spawner's texts, bands, timed wraith and pause, and a long run.

#include "game/SurvivalEnemies.h"
#include "game/HeroClass.h"
#include "game/PotionClass.h"
#include "game/tests/Game_EnemyFixture.h"
#include "sound/testing/Sound_TestSupport.h"

#include "core/Core_ClassRegistry.h"
#include "math/Math_Random.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace EnemyTesting;

// The level index the survival tests build and start.
constexpr std::uint32_t kSurvival = 2;

// The floor at y 200 with markers of user id 1 at its left end (x -200) and 10 at its right end
// (x 200); each marker faces the arena.
const std::string kSurvivalArena = "LineSegments 3\n-1000,200,1000,200,0,0\n-200,260,-200,200,0,1\n"
                                   "200,200,200,260,0,10\nCircles 0\n";
// The markers the other way round: 10 on the left, 1 on the right.
const std::string kSwappedArena = "LineSegments 3\n-1000,200,1000,200,0,0\n-200,260,-200,200,0,10\n"
                                  "200,200,200,260,0,1\nCircles 0\n";

// The templates as the survival level places them, below y 0 and without rigid bodies.
std::vector<SpriteSpec> Templates()
{
    // The masters the deaths and the spawner copy. Their names are checked through copies named
    // minipig, pig, imp and wraith.
    std::vector<SpriteSpec> made = {
        EnemySpec<Level2ImpClass>("masterimp", Vector2D(517, -136)),
        EnemySpec<Level2MiniPigClass>("masterminipig", Vector2D(602, -116)),
        EnemySpec<Level2PigClass>("masterpig", Vector2D(711, -91)),
        EnemySpec<Level2WraithClass>("masterminiwraith", Vector2D(430, -179)),
    };
    // Mass 0 makes each template without a rigid body, per the note above, so the masters stay
    // where they are placed.
    for (SpriteSpec& spec : made)
        spec.mass = 0.0f;
    SpriteSpec potion;
    potion.name = "masterpotion";
    potion.position = Vector2D(815, -46);
    // One frame with the same id-70 circle of radius 6 as the potion tests use.
    potion.frames = {FrameSpec{Collision2D::BeckRect(6, -6, 6, -6), {}, {CircleSpec{Vector2D(0, 0), 6.0f, 70}}, {}}};
    potion.make = [] { return CORE_NEW PotionClass(GameTesting::SheetAnimations({1})); };
    made.push_back(potion);
    return made;
}

// The HUD's wave texts and "incoming", and the "fire" sound.
void AddSpawnerScenery(LevelSpec& spec)
{
    // Five wave texts and "incoming" go in layer 0, while "fire" goes in layer 1 with the sprites.
    for (int wave = 1; wave <= 5; ++wave)
        spec.layers[0].texts.push_back({"wave" + std::to_string(wave), "Wave #" + std::to_string(wave)});
    spec.layers[0].texts.push_back({"incoming", "Next Wave Incoming"});
    spec.layers[1].sounds.push_back({"fire", false});
}

// The objects filed under `name` in layer 1.
std::vector<Marrowbeck::GameObject*> Named(const char* name)
{
    return Marrowbeck::Game::GetInstance()->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder(name);
}

template <class T> std::int32_t HealthOf(Marrowbeck::GameObject* object)
{
    // An unchecked cast: the caller must pass an object of class T.
    return static_cast<T*>(object)->health;
}

// The generator's next draws for (1, n) after seeding with `seed`.
std::vector<int> Draws(unsigned seed, int n, std::size_t count)
{
    // Reseeds and draws from 1 to n. The tests then reseed with the same seed before the code
    // under test, so it makes the same draws that were predicted here.
    Marrowbeck::RandomSeed(seed);
    std::vector<int> drawn;
    for (std::size_t i = 0; i < count; ++i)
        drawn.push_back(Marrowbeck::RandomInRange(1, n));
    return drawn;
}

class SurvivalTest : public EnemyTest
{
protected:
    MyGame* StartSurvival(std::vector<SpriteSpec> sprites, const std::string& statics = kSurvivalArena)
    {
        // The templates go after the given sprites, with the marker arena as the default statics.
        for (SpriteSpec& spec : Templates())
            sprites.push_back(std::move(spec));
        return Start(std::move(sprites), statics, kSurvival, AddSpawnerScenery);
    }
};

TEST_F(SurvivalTest, EachDeathBringsItsSuccessorStartedAtItsPlaceAndEveryLethalHitAnother)
{
    struct Case
    {
        const char* what;
        std::function<SpriteSpec()> enemy;
        const char* name;
        const char* successor;
        Vector2D place;
        std::int32_t health;
        float speed;
        std::int32_t score;
    };
    // Each death puts its successor copy at a fixed place with full health and speed: imp to
    // mini-pig at (1375, 145) with 60 and 12, mini-pig to pig at (422, 162) with 100 and 6, and
    // wraith to imp at (1375, 139) with 40 and 10. The wraith's class scores 10 under the name
    // miniwraith and 15 under the name wraith.
    const Case cases[] = {
        {"imp", [] { return EnemySpec<Level2ImpClass>("imp", Vector2D(0, kPatrolY)); }, "imp", "minipig",
         Vector2D(1375, 145), 60, 12.0f, 10},
        {"mini-pig", [] { return EnemySpec<Level2MiniPigClass>("minipig", Vector2D(0, kPatrolY)); }, "minipig", "pig",
         Vector2D(422, 162), 100, 6.0f, 15},
        {"placed wraith", [] { return EnemySpec<Level2WraithClass>("miniwraith", Vector2D(0, kPatrolY)); },
         "miniwraith", "imp", Vector2D(1375, 139), 40, 10.0f, 10},
        {"spawned wraith", [] { return EnemySpec<Level2WraithClass>("wraith", Vector2D(0, kPatrolY)); }, "wraith",
         "imp", Vector2D(1375, 139), 40, 10.0f, 15},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        StartSurvival({test.enemy(), Shape("smash", false, 13), Shape("slash", true, 11)});
        game->score = 0;
        Marrowbeck::Sprite* enemy = Get(test.name);
        ASSERT_NE(enemy, nullptr);
        // A one-frame contact with the smash shape, then a frame with it withdrawn for the death
        // to be handled.
        Present(Get("smash"), enemy);
        stepper->Step(*game);
        Withdraw(Get("smash"));
        stepper->Step(*game);
        // Animation 1 is the dead animation.
        EXPECT_EQ(enemy->GetCurrentAnimationIndexValue(), 1);
        EXPECT_EQ(game->score, test.score);
        std::vector<Marrowbeck::GameObject*> successors = Named(test.successor);
        ASSERT_EQ(successors.size(), 1u);
        Marrowbeck::GameObject* successor = successors[0];
        // The copy of the template: its class, its place, started by the layer with full health.
        EXPECT_STREQ(successor->GetClassName(), std::string(test.successor) == "minipig" ? "Level2MiniPigClass"
                                                 : std::string(test.successor) == "pig"   ? "Level2PigClass"
                                                                                          : "Level2ImpClass");
        // Placed there, then carried by the frame's physics step at its template's velocity
        // (the copy clones the template's body).
        EXPECT_NEAR(successor->GetPositionXValue(), test.place.x, 3.0f);
        EXPECT_EQ(successor->GetPositionYValue(), test.place.y);
        // Started at the layer's next update.
        stepper->Step(*game);
        const std::int32_t health = std::string(test.successor) == "minipig" ? HealthOf<Level2MiniPigClass>(successor)
                                    : std::string(test.successor) == "pig"   ? HealthOf<Level2PigClass>(successor)
                                                                             : HealthOf<Level2ImpClass>(successor);
        EXPECT_EQ(health, test.health);
        // The started successor walks left at its speed, for example (-12, 0) for the mini-pig.
        EXPECT_EQ(VelocityOf(successor), Vector2D(-test.speed, 0.0f));
        const float patrolHeight = std::string(test.successor) == "minipig"
                                       ? static_cast<Level2MiniPigClass*>(successor)->patrolHeight
                                   : std::string(test.successor) == "pig"
                                       ? static_cast<Level2PigClass*>(successor)->patrolHeight
                                       : static_cast<Level2ImpClass*>(successor)->patrolHeight;
        // The copy's patrol height is the y of the place it was put at.
        EXPECT_EQ(patrolHeight, test.place.y);

        // A slash on the dead enemy (its last live frame still in the results) kills it again.
        Present(Get("slash"), enemy);
        // Puts the dead enemy back on its first animation before the slash.
        enemy->SetCurrentAnimationIndexValue(0, true);
        stepper->Step(*game);
        Withdraw(Get("slash"));
        stepper->Step(*game);
        // A second lethal hit adds a second successor and a second score.
        EXPECT_EQ(Named(test.successor).size(), 2u) << "every lethal hit spawns";
        EXPECT_EQ(game->score, 2 * test.score);
        DestroyGame();
    }
}

TEST_F(SurvivalTest, AMissingTemplateSpawnsNothingWhileTheDeathGoesOn)
{
    // Start without Templates, so no masters exist.
    Start({EnemySpec<Level2ImpClass>("imp", Vector2D(0, kPatrolY)), Shape("smash", false, 13)}, kSurvivalArena,
          kSurvival, AddSpawnerScenery);
    game->score = 0;
    Marrowbeck::Sprite* imp = Get("imp");
    Present(Get("smash"), imp);
    stepper->Step(*game);
    Withdraw(Get("smash"));
    stepper->Steps(*game, 2);
    EXPECT_EQ(imp->GetCurrentAnimationIndexValue(), 1);
    EXPECT_EQ(game->score, 10);
    // With no template the death still plays and scores, but nothing is copied.
    EXPECT_TRUE(Named("minipig").empty());
}

TEST_F(SurvivalTest, RightWalkersTurnOnlyAtTenAndLeftWalkersOnlyAtOne)
{
    struct Case
    {
        const char* what;
        std::string statics;
        int turns;
    };
    // Between markers 1 (left) and 10 (right) the enemy patrols; with them swapped it walks left
    // into marker 10, which does not turn it, and stays pressed there.
    for (const Case& test : {Case{"markers 1 and 10", kSurvivalArena, 3}, Case{"swapped", kSwappedArena, 0}})
    {
        SCOPED_TRACE(test.what);
        StartSurvival({EnemySpec<Level2ImpClass>("imp", Vector2D(0, kPatrolY))}, test.statics);
        auto* imp = static_cast<Level2ImpClass*>(Get("imp"));
        int turns = 0;
        int pressed = 0;
        std::int32_t facing = imp->facing;
        // Up to 500 frames, and the loop stops at 3 turns.
        for (int step = 0; step < 500 && turns < 3; ++step)
        {
            stepper->Step(*game);
            turns += imp->facing != facing ? 1 : 0;
            facing = imp->facing;
            // Counts frames in which the imp touches a segment with user id 10.
            pressed += imp->GetCollisionResults().IsCollidedWithLineSegment(10) ? 1 : 0;
        }
        EXPECT_EQ(turns, test.turns);
        if (test.turns == 0)
        {
            // With the markers swapped the imp keeps pushing into marker 10 for more than 50
            // frames, still in its left state.
            EXPECT_GT(pressed, 50);
            EXPECT_EQ(imp->GetPatrolSM()->GetCurrentIndexValue(), Level2ImpClass::kLeft);
        }
        DestroyGame();
    }
    // The hero turns either way.
    StartSurvival({EnemySpec<Level2WraithClass>("wraith", Vector2D(0, kPatrolY)), Shape("hero", true, 5)});
    auto* wraith = static_cast<Level2WraithClass*>(Get("wraith"));
    for (int turn = 0; turn < 2; ++turn)
    {
        const std::int32_t facing = wraith->facing;
        Present(Get("hero"), wraith);
        stepper->Step(*game);
        Withdraw(Get("hero"));
        stepper->Step(*game);
        // Each hero contact reverses the wraith, whichever way it faces.
        EXPECT_NE(wraith->facing, facing) << turn;
    }
}

TEST_F(SurvivalTest, APigDropsAPotionAtTheSecondDrawsPlaceUnlessTheFirstSaysThree)
{
    StartSurvival({EnemySpec<Level2PigClass>("pig", Vector2D(0, kPatrolY))});
    auto* pig = static_cast<Level2PigClass*>(Get("pig"));
    // The second draw picks the drop place: 1 gives (442, 326), 2 gives (1323, 324), 3 gives (873,
    // 254).
    const std::map<int, Vector2D> places = {{1, Vector2D(442, 326)}, {2, Vector2D(1323, 324)}, {3, Vector2D(873, 254)}};
    std::map<int, int> seen;
    std::size_t potions = 0;
    for (unsigned i = 1; i <= 40; ++i)
    {
        // Seeds far apart: the first value after nearby seeds hardly differs.
        const unsigned seed = i * 2654435761u;
        // First draw 3 means no drop. Otherwise the second draw picks the place, and potionRoll
        // keeps that second draw (or 3 when nothing drops).
        const std::vector<int> drawn = Draws(seed, 3, 2);
        Marrowbeck::RandomSeed(seed);
        pig->DropPotion();
        const std::vector<Marrowbeck::GameObject*> dropped = Named("potion");
        if (drawn[0] == 3)
        {
            EXPECT_EQ(dropped.size(), potions) << seed;
            EXPECT_EQ(pig->potionRoll, 3);
            // seen[0] counts the seeds that dropped nothing; keys 1 to 3 count the drop places.
            ++seen[0];
            continue;
        }
        ASSERT_EQ(dropped.size(), potions + 1) << seed;
        ++potions;
        Marrowbeck::GameObject* potion = dropped.back();
        EXPECT_NE(dynamic_cast<PotionClass*>(potion), nullptr);
        EXPECT_EQ(potion->GetPositionValue(), places.at(drawn[1])) << seed;
        EXPECT_EQ(pig->potionRoll, drawn[1]);
        ++seen[drawn[1]];
    }
    // Four keys means the 40 seeds gave the no-drop case and all three places at least once.
    EXPECT_EQ(seen.size(), 4u) << "no drop and each place among the seeds";

    // The kill drops it (or, on a first draw of 3, not).
    DestroyGame();
    StartSurvival({EnemySpec<Level2PigClass>("pig", Vector2D(0, kPatrolY)), Shape("smash", false, 13)});
    game->score = 0;
    auto* killed = static_cast<Level2PigClass*>(Get("pig"));
    Present(Get("smash"), killed);
    stepper->Step(*game);
    Withdraw(Get("smash"));
    stepper->Step(*game);
    // A pig kill scores 20.
    EXPECT_EQ(game->score, 20);
    ASSERT_GE(killed->potionRoll, 1);
    ASSERT_LE(killed->potionRoll, 3);
    const std::vector<Marrowbeck::GameObject*> dropped = Named("potion");
    ASSERT_LE(dropped.size(), 1u);
    if (dropped.empty())
    {
        EXPECT_EQ(killed->potionRoll, 3);
    }
    else
    {
        // Whatever the kill drew, a dropped potion stands at the place of potionRoll.
        EXPECT_EQ(dropped[0]->GetPositionValue(), places.at(killed->potionRoll));
    }
}

// The spawner, driven by calls between frames of a level that holds it.
class SpawnerTest : public SurvivalTest
{
protected:
    SpawnerClass* StartSpawner(bool withTemplates = true)
    {
        SpriteSpec spawner;
        spawner.name = "spawner";
        spawner.position = Vector2D(1493, 367);
        // The spawner has one animation of eight frames; the pause test checks that this
        // animation's frame stays at 0.
        spawner.make = [] { return CORE_NEW SpawnerClass(GameTesting::SheetAnimations({8}, 0.1f)); };
        // Without templates the level has the spawner and scenery only, to check what spawning
        // does with no masters.
        if (withTemplates)
            StartSurvival({spawner});
        else
            Start({spawner}, kSurvivalArena, kSurvival, AddSpawnerScenery);
        // Cleared after starting so every test begins unpaused.
        game->paused = 0;
        return static_cast<SpawnerClass*>(Get("spawner"));
    }

    static bool Shown(const char* name)
    {
        Marrowbeck::Text* text = FindText(name);
        // A missing text counts as not shown.
        return text && text->GetVisibleValue();
    }
};

TEST_F(SpawnerTest, StartsWithTheTextsHiddenAndShowsTheWaveAndWarningByScore)
{
    struct Case
    {
        std::int32_t score;
        int wave;
        bool warning;
    };
    // Wave 1 runs below 500, wave 2 from 500, 3 from 1000, 4 from 1500 and 5 from 2000. The
    // warning shows from 401 to 499 and in the same last 99 of each band up to 1999; at 2000 and
    // above there is no warning.
    const Case cases[] = {
        {0, 1, false},    {400, 1, false},  {401, 1, true},   {499, 1, true},   {500, 2, false},
        {900, 2, false},  {901, 2, true},   {999, 2, true},   {1000, 3, false}, {1401, 3, true},
        {1500, 4, false}, {1901, 4, true},  {1999, 4, true},  {2000, 5, false}, {99999, 5, false},
    };
    SpawnerClass* spawner = StartSpawner();
    // Its start hides all six and restarts the band count.
    for (const char* name : {"wave1", "wave2", "wave3", "wave4", "wave5", "incoming"})
        FindText(name)->SetVisibleValue(true);
    // A nonzero band count set before OnStart, to show that the start sets it to 0.
    spawner->spawnCounter = 9;
    spawner->OnStart();
    for (const char* name : {"wave1", "wave2", "wave3", "wave4", "wave5", "incoming"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_EQ(spawner->spawnCounter, 0);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.score);
        game->score = test.score;
        // Stopping the sound first means Playing reports only what this step started.
        StopSound("fire");
        stepper->Step(*game);
        for (int wave = 1; wave <= 5; ++wave)
            EXPECT_EQ(Shown(("wave" + std::to_string(wave)).c_str()), wave == test.wave) << wave;
        EXPECT_EQ(Shown("incoming"), test.warning);
        EXPECT_EQ(Playing("fire"), test.warning);
        // scoreSeen follows the game score each frame.
        EXPECT_EQ(spawner->scoreSeen, test.score);
    }
    // Inside a window the sound is started once and left to play. The device is held still, so
    // the one-second tone cannot end (and be started again by right) on a loaded machine.
    SoundTesting::HeldDevice held(*game->GetSoundEnginePtr());
    ASSERT_TRUE(held.IsHeld());
    game->score = 450;
    StopSound("fire");
    stepper->Step(*game);
    Marrowbeck::Sound* fire = FindSound("fire");
    ASSERT_TRUE(Playing("fire"));
    // The start count read in the window, to show the next three steps do not start the sound
    // again.
    const std::uint32_t starts = fire->GetStartCountValue();
    stepper->Steps(*game, 3);
    EXPECT_EQ(fire->GetStartCountValue(), starts) << "not restarted";
    EXPECT_TRUE(Playing("fire"));
}

TEST_F(SpawnerTest, EachBandSpawnsItsCopyEveryPeriodAtTheDrawnPlace)
{
    struct Case
    {
        std::int32_t score;
        int period;
        const char* name;
        const char* className;
        Vector2D first;
        Vector2D second;
        bool twoPlaces;
    };
    // Period and copy by score: 400 and a mini-pig below 500, then 300, 200, 150 and 100. From 500
    // to 999 the copy is filed as wraith but is an imp. At 2000 both draws give the same place.
    const Case cases[] = {
        {0, 400, "minipig", "Level2MiniPigClass", {1305, 152}, {405, 152}, true},
        {399, 400, "minipig", "Level2MiniPigClass", {1305, 152}, {405, 152}, true},
        {500, 300, "wraith", "Level2ImpClass", {905, 152}, {1205, 152}, true},
        {999, 300, "wraith", "Level2ImpClass", {905, 152}, {1205, 152}, true},
        {1000, 200, "wraith", "Level2WraithClass", {505, 247}, {1305, 247}, true},
        {1500, 150, "wraith", "Level2WraithClass", {900, 247}, {384, 247}, true},
        {2000, 100, "wraith", "Level2WraithClass", {412, 162}, {412, 162}, false},
    };
    SpawnerClass* spawner = StartSpawner();
    for (const Case& test : cases)
    {
        // Seeds whose first draw is 2, then 1.
        for (unsigned seed : {2654435761u, 1013904226u})
        {
            SCOPED_TRACE(std::to_string(test.score) + " seed " + std::to_string(seed));
            game->score = test.score;
            spawner->spawnCounter = 0;
            const std::size_t before = Named(test.name).size();
            // period - 1 calls only count, so 399 calls in the first band leave 399 and copy
            // nothing.
            for (int call = 1; call < test.period; ++call)
                spawner->SpawnByScore();
            EXPECT_EQ(Named(test.name).size(), before);
            EXPECT_EQ(spawner->spawnCounter, test.period - 1);
            // The side drawn from 1 to 2: 1 picks the first place, 2 the second.
            const int side = Draws(seed, 2, 1)[0];
            Marrowbeck::RandomSeed(seed);
            spawner->SpawnByScore();
            EXPECT_EQ(spawner->spawnCounter, 0);
            const std::vector<Marrowbeck::GameObject*> named = Named(test.name);
            ASSERT_EQ(named.size(), before + 1);
            EXPECT_STREQ(named.back()->GetClassName(), test.className);
            EXPECT_EQ(named.back()->GetPositionValue(), side == 1 || !test.twoPlaces ? test.first : test.second);
            if (test.twoPlaces)
            {
                // spawnSide keeps the draw; it is only checked where the two places differ.
                EXPECT_EQ(spawner->spawnSide, side);
            }
        }
    }
    // From 400 to 499 nothing is counted.
    game->score = 450;
    // From 400 to 499 SpawnByScore leaves the count as it is, so 7 stays 7 after 500 calls.
    spawner->spawnCounter = 7;
    for (int call = 0; call < 500; ++call)
        spawner->SpawnByScore();
    EXPECT_EQ(spawner->spawnCounter, 7);
}

TEST_F(SpawnerTest, ACountCarriedIntoAShorterBandRunsOnTo401ThenRestarts)
{
    SpawnerClass* spawner = StartSpawner();
    game->score = 2000;
    // 350 is past the top band's period of 100 and does not spawn.
    spawner->spawnCounter = 350;
    int calls = 0;
    while (Named("wraith").empty() && calls < 1000)
    {
        spawner->SpawnByScore();
        ++calls;
        if (calls == 51)
        {
            // 350 + 51 = 401, where the count stops counting on.
            EXPECT_EQ(spawner->spawnCounter, 401);
        }
        if (calls == 52)
        {
            // Call 52 restarts the count at 1.
            EXPECT_EQ(spawner->spawnCounter, 1);
        }
    }
    // 99 more calls bring the count to the period of 100, so the first wraith comes on call 52 +
    // 99 = 151.
    EXPECT_EQ(calls, 151);
}

TEST_F(SpawnerTest, AWraithComesEvery800UnpausedFramesAtItsDrawnPlace)
{
    SpawnerClass* spawner = StartSpawner();
    game->score = 450;
    // Seeds whose first draw is 2, then 1.
    for (unsigned seed : {2654435761u, 1013904226u})
    {
        SCOPED_TRACE(seed);
        const std::size_t before = Named("wraith").size();
        spawner->wraithCounter = 0;
        // 799 calls only count; call 800 spawns and sets the counter to 0.
        for (int call = 1; call < 800; ++call)
            spawner->SpawnWraith();
        EXPECT_EQ(Named("wraith").size(), before);
        const int side = Draws(seed, 2, 1)[0];
        Marrowbeck::RandomSeed(seed);
        spawner->SpawnWraith();
        EXPECT_EQ(spawner->wraithCounter, 0);
        EXPECT_EQ(spawner->wraithSide, side);
        const std::vector<Marrowbeck::GameObject*> named = Named("wraith");
        ASSERT_EQ(named.size(), before + 1);
        EXPECT_STREQ(named.back()->GetClassName(), "Level2WraithClass");
        // Side 1 puts the wraith at (1400, 330) and side 2 at (582, 261).
        EXPECT_EQ(named.back()->GetPositionValue(), side == 1 ? Vector2D(1400, 330) : Vector2D(582, 261));
    }
}

TEST_F(SpawnerTest, APauseFreezesBothCountersAndHoldsTheTeleporterWhileTheTextsFollow)
{
    SpawnerClass* spawner = StartSpawner();
    game->score = 100;
    stepper->Steps(*game, 10);
    const std::int32_t band = spawner->spawnCounter;
    const std::int32_t timed = spawner->wraithCounter;
    EXPECT_GT(band, 0);
    // Both counters start with the spawner and advance by one each unpaused frame, so after the
    // same frames they agree.
    EXPECT_EQ(band, timed);
    game->paused = 1;
    for (int step = 0; step < 30; ++step)
    {
        stepper->Step(*game);
        // While paused the teleporter animation stays on its first frame.
        EXPECT_EQ(spawner->GetCurrentFrameIndexValue(), 0) << step;
    }
    EXPECT_EQ(spawner->spawnCounter, band);
    EXPECT_EQ(spawner->wraithCounter, timed);
    game->score = 1200;
    stepper->Step(*game);
    // The texts still follow the score while the counters are frozen.
    EXPECT_TRUE(Shown("wave3")) << "the texts follow the score while paused";
    EXPECT_FALSE(Shown("wave1"));
    game->paused = 0;
    game->score = 100;
    stepper->Steps(*game, 3);
    // Three unpaused frames at score 100 add one to each counter.
    EXPECT_EQ(spawner->spawnCounter, band + 3);
    EXPECT_EQ(spawner->wraithCounter, timed + 3);
}

TEST_F(SpawnerTest, AMissingTemplateStillRestartsTheCounters)
{
    SpawnerClass* spawner = StartSpawner(false);
    game->score = 2000;
    spawner->spawnCounter = 99;
    // With no template the count is still set back to 0, and so is the wraith counter below.
    spawner->SpawnByScore();
    EXPECT_EQ(spawner->spawnCounter, 0);
    spawner->wraithCounter = 799;
    spawner->SpawnWraith();
    EXPECT_EQ(spawner->wraithCounter, 0);
    EXPECT_TRUE(Named("wraith").empty());
}

TEST_F(SpawnerTest, ALongRunInTheTopBandGrowsTheCountAsThePeriodsSay)
{
    // No hero: nothing kills the copies.
    StartSpawner();
    game->score = 2000;
    const int frames = 1700;
    stepper->Steps(*game, frames);
    game->score = 2000;
    const std::size_t wraiths = Named("wraith").size();
    // One every 100 frames and a timed one every 800; the first frame started the spawner.
    const std::size_t expected = static_cast<std::size_t>((frames + 1) / 100 + (frames + 1) / 800);
    EXPECT_GE(wraiths + 1, expected);
    EXPECT_LE(wraiths, expected + 1);
    for (Marrowbeck::GameObject* copy : Named("wraith"))
        EXPECT_STREQ(copy->GetClassName(), "Level2WraithClass");
}

TEST_F(SurvivalTest, EachClassIsRegisteredAndACopyCarriesItsTemplatesMachine)
{
    Start({});
    for (const char* name : {"Level2ImpClass", "Level2MiniPigClass", "Level2PigClass", "Level2WraithClass", "SpawnerClass"})
    {
        // Each class name makes an object of that class through the registry.
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
    }
    auto names = [](const auto* machine) {
        std::vector<std::string> list;
        for (const auto& state : machine->GetStates())
            list.push_back(state->GetNameValue().ToStd());
        return list;
    };
    Core::ObjectHandle<Level2PigClass> pig(CORE_NEW Level2PigClass());
    EXPECT_EQ(names(pig->GetPatrolSM()), (std::vector<std::string>{"RIGHT", "LEFT"}));
    EXPECT_EQ(pig->GetPatrolSM()->GetInitialIndexValue(), Level2PigClass::kLeft);
    // The pending change moves the patrol machine from its initial LEFT to RIGHT at the next step.
    pig->GetPatrolSM()->SetPendingIndexValue(Level2PigClass::kRight);
    pig->GetPatrolSM()->Step(0.5f);
    pig->GetPatrolSM()->Step(0.25f);
    pig->potionRoll = 2;
    // The copy's patrol machine is owned by the copy and keeps the pig's current state and time in
    // state.
    Core::ObjectHandle<Level2PigClass> copy(pig->Create());
    EXPECT_EQ(copy->GetPatrolSM()->GetOwner(), copy.Get());
    EXPECT_EQ(copy->GetPatrolSM()->GetCurrentIndexValue(), Level2PigClass::kRight);
    EXPECT_EQ(copy->GetPatrolSM()->GetTimeInStateValue(), pig->GetPatrolSM()->GetTimeInStateValue());

    Core::MemoryFile file;
    copy->Save(file);
    Core::ObjectHandle<Level2PigClass> loaded(CORE_NEW Level2PigClass());
    loaded->Load(file);
    ASSERT_FALSE(file.HasFailed());
    // The load must read back exactly the bytes that Save wrote.
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetPatrolSM()->GetCurrentIndexValue(), Level2PigClass::kRight);

    // The spawner's fields are neither copied nor saved.
    Core::ObjectHandle<SpawnerClass> spawner(CORE_NEW SpawnerClass());
    spawner->wraithCounter = 77;
    spawner->spawnCounter = 5;
    Core::ObjectHandle<SpawnerClass> spawnerCopy(spawner->Create());
    // The copy starts with wraithCounter 0 instead of the source's 77.
    EXPECT_EQ(spawnerCopy->wraithCounter, 0);
    Core::MemoryFile spawnerFile;
    spawner->Save(spawnerFile);
    Core::ObjectHandle<Marrowbeck::Sprite> plain(CORE_NEW Marrowbeck::Sprite());
    Core::MemoryFile plainFile;
    plain->Save(plainFile);
    // The spawner's save is the same size as a plain sprite's, so its counters add no bytes.
    EXPECT_EQ(spawnerFile.GetBuffer().GetSize(), plainFile.GetBuffer().GetSize());
}

} // namespace
