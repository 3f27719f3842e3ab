// The campaign's enemies under Xvfb with the real collision and physics engines: the patrols and
// their turns, the hero's blows by contact table, the contact damage, the death, the mini-pig's
// DEATH state, the pig's charge, the sleeping pig's wake, the pause, clones and saves.

#include "game/Enemies.h"
#include "game/HeroClass.h"
#include "game/tests/Game_EnemyFixture.h"

#include "core/Core_ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace EnemyTesting;

// Checks one patrol for up to three turns. The start velocity must be (-runSpeed, 0), and each
// step's velocity must point left exactly when facing is nonzero. The height must stay at
// kPatrolY, and the x range must end between 180 and 215 on each side. lowest and highest start at
// 0, the spawn x, so a patrol that never moved would fail both bounds.
template <class T> void PatrolsBetweenTheMarkers(EnemyTest& test, MyGame& game, Marrowbeck::Sprite* enemy,
                                                 float runSpeed, GameTesting::FrameStepper& stepper)
{
    auto* patrol = static_cast<T*>(enemy);
    EXPECT_EQ(patrol->patrolHeight, kPatrolY);
    EXPECT_EQ(VelocityOf(enemy), Vector2D(-runSpeed, 0.0f));
    int turns = 0;
    // facing holds the value seen after the previous step, so a change across one step counts as
    // one turn.
    std::int32_t facing = patrol->facing;
    float lowest = 0.0f;
    float highest = 0.0f;
    // The 600-step cap ends a patrol that stops turning; the turn count is then checked below.
    for (int step = 0; step < 600 && turns < 3; ++step)
    {
        const float x = enemy->GetPositionXValue();
        stepper.Step(game);
        EXPECT_EQ(VelocityOf(enemy), Vector2D(patrol->facing ? -runSpeed : runSpeed, 0.0f)) << step;
        EXPECT_EQ(enemy->GetPositionYValue(), kPatrolY) << step;
        // Only a step without a turn checks direction, comparing x with its value before the step:
        // facing 1 must lower it, facing 0 must raise it. A turning step may move either way and
        // is only counted.
        if (patrol->facing == facing)
            EXPECT_EQ(enemy->GetPositionXValue() < x, facing == 1) << step;
        else
            ++turns;
        facing = patrol->facing;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    (void)test;
    EXPECT_EQ(turns, 3);
    EXPECT_GT(lowest, -215.0f);
    EXPECT_LT(lowest, -180.0f);
    EXPECT_GT(highest, 180.0f);
    EXPECT_LT(highest, 215.0f);
}

// Each kind runs in a fresh game, torn down by DestroyGame before the next Start. The expected
// speeds are 10 for the imp and the pig and 12 for the mini-pig and the wraith. The pig's level
// has no hero, so it never starts a charge.
TEST_F(EnemyTest, EachKindPatrolsBetweenTheMarkersAtItsOwnSpeedAndHoldsItsHeight)
{
    {
        SCOPED_TRACE("imp");
        Start({EnemySpec<ImpClass>("imp", Vector2D(0, kPatrolY))});
        PatrolsBetweenTheMarkers<ImpClass>(*this, *game, Get("imp"), 10.0f, *stepper);
        DestroyGame();
    }
    {
        SCOPED_TRACE("minipig");
        Start({EnemySpec<MiniPigClass>("minipig", Vector2D(0, kPatrolY))});
        PatrolsBetweenTheMarkers<MiniPigClass>(*this, *game, Get("minipig"), 12.0f, *stepper);
        DestroyGame();
    }
    {
        SCOPED_TRACE("wraith");
        Start({EnemySpec<WraithClass>("wraith", Vector2D(0, kPatrolY))});
        PatrolsBetweenTheMarkers<WraithClass>(*this, *game, Get("wraith"), 12.0f, *stepper);
        DestroyGame();
    }
    {
        SCOPED_TRACE("pig without a hero");
        Start({EnemySpec<PigClass>("pig", Vector2D(0, kPatrolY))});
        PatrolsBetweenTheMarkers<PigClass>(*this, *game, Get("pig"), 10.0f, *stepper);
        DestroyGame();
    }
}

// The shape is a circle named hero with user id 5, so it is neither a body circle (id 0) nor a
// blow. Each touch must flip facing while the imp's health stays at 40.
TEST_F(EnemyTest, AnyShapeOfTheHeroTurnsAnEnemyAndADriftIsPutBackWithoutForces)
{
    Start({EnemySpec<ImpClass>("imp", Vector2D(0, kPatrolY)), Shape("hero", true, 5)});
    auto* imp = static_cast<ImpClass*>(Get("imp"));
    Marrowbeck::GameObject* shape = Get("hero");
    // Three frames let the imp settle into its first patrol state before facing is read.
    stepper->Steps(*game, 3);
    ASSERT_EQ(imp->facing, 1);
    for (int turn = 0; turn < 3; ++turn)
    {
        const std::int32_t facing = imp->facing;
        // Present, step, withdraw, step: separating the shapes each turn makes the next Present
        // form a new contact rather than a lingering one.
        Present(shape, imp);
        stepper->Step(*game);
        Withdraw(shape);
        stepper->Step(*game);
        EXPECT_NE(imp->facing, facing) << turn;
        EXPECT_EQ(imp->health, 40) << "not a blow";
    }
    // Drift: the next patrol update puts it back and removes its forces.
    imp->SetPositionYValue(kPatrolY + 7.0f);
    imp->AddForceObject(CORE_NEW Physics2D::GravityForce(Vector2D(0, -1), 5.0f));
    // The patrol machine is stepped directly with dt 1/60, with no engine step. The snap back to
    // kPatrolY and the loss of the added gravity therefore come from the patrol update alone.
    imp->GetPatrolSM()->Step(1.0f / 60.0f);
    EXPECT_EQ(imp->GetPositionYValue(), kPatrolY);
    EXPECT_EQ(ForcesOn(*game, imp), 0u);
}

// The gravity forces on the object's body.
std::vector<const Physics2D::GravityForce*> GravityOn(MyGame& game, const Marrowbeck::GameObject* object)
{
    // Looks the body up by the object's physics id and keeps only forces that cast to
    // GravityForce; with no body the list stays empty.
    std::vector<const Physics2D::GravityForce*> found;
    auto body = game.GetPhysicsEnginePtr()->GetRigidBodyHandle(static_cast<std::int32_t>(object->GetPhysicsIdValue()));
    if (body)
        for (const auto& force : body->GetForces().GetSlots())
            if (const auto* gravity = dynamic_cast<const Physics2D::GravityForce*>(force.Get()))
                found.push_back(gravity);
    return found;
}

// A circle named body with user id 0 counts as a body circle; other has id 5. While body touches,
// the mini-pig must carry exactly one force, a gravity of magnitude 30 pointing (0, -1).
TEST_F(EnemyTest, OneDownwardGravityOfThirtyOnlyWhileABodyCircleTouches)
{
    Start({EnemySpec<MiniPigClass>("minipig", Vector2D(0, kPatrolY)), Shape("body", true, 0),
           Shape("other", true, 5)});
    Marrowbeck::Sprite* pig = Get("minipig");
    // An update reads the contacts of the frame before.
    for (int frame = 0; frame < 4; ++frame)
    {
        Present(Get("body"), pig);
        stepper->Step(*game);
        // Frame 0 is skipped because its update still sees the frame before, when nothing touched.
        if (frame == 0)
            continue;
        const auto gravity = GravityOn(*game, pig);
        ASSERT_EQ(gravity.size(), 1u) << frame;
        EXPECT_EQ(gravity[0]->GetMagnitudeValue(), 30.0f);
        EXPECT_EQ(gravity[0]->GetDirectionValue(), Vector2D(0, -1));
        EXPECT_EQ(ForcesOn(*game, pig), 1u);
    }
    Withdraw(Get("body"));
    Present(Get("other"), pig);
    // One frame after body is withdrawn the gravity is still there, since that update reads body's
    // last touch.
    stepper->Step(*game);
    EXPECT_EQ(GravityOn(*game, pig).size(), 1u) << "the last touch";
    Withdraw(Get("other"));
    Present(Get("other"), pig);
    stepper->Step(*game);
    // After a second touch by other, with body gone for two frames, no forces remain, so the id-5
    // circle never adds gravity.
    EXPECT_EQ(ForcesOn(*game, pig), 0u) << "another circle";
    Withdraw(Get("other"));
    stepper->Step(*game);
    EXPECT_EQ(ForcesOn(*game, pig), 0u) << "nothing touches";
}

// Each case plays one list of shapes per frame against one enemy, then checks health, hit pop-ups,
// score, the hero's power and whether the death animation runs. For example, the imp starts at 40
// and a slash takes 20, so two slashes leave 0 with two pop-ups, 10 points and 15 power. When
// several blows touch in one frame only one counts, in the order slash, smash, flurry. The combo
// is checked in addition and takes 10000, as the wraith's 20 going to -9980 shows.
TEST_F(EnemyTest, BlowsByContactTable)
{
    using Frames = std::vector<std::vector<const char*>>;
    struct Case
    {
        const char* what;
        std::function<SpriteSpec()> enemy;
        const char* name;
        Frames frames;
        std::int32_t health;
        std::size_t popUps;
        std::int32_t score;
        std::int32_t power;
        bool dead;
    };
    auto imp = [] { return EnemySpec<ImpClass>("imp", Vector2D(0, kPatrolY)); };
    auto miniPig = [] { return EnemySpec<MiniPigClass>("minipig", Vector2D(0, kPatrolY)); };
    auto wraith = [] { return EnemySpec<WraithClass>("wraith", Vector2D(0, kPatrolY)); };
    auto pig = [] { return EnemySpec<PigClass>("pig", Vector2D(0, kPatrolY)); };
    auto sleepy = [] { return EnemySpec<SleepingPigClass>("sleepypig", Vector2D(0, kPatrolY), {2, 2, 3}); };
    const Case cases[] = {
        {"two slashes kill an imp", imp, "imp", {{"slash"}, {"slash"}}, 0, 2, 10, 15, true},
        {"a smash kills at once", pig, "pig", {{"smash"}}, 0, 1, 20, 15, true},
        {"three flurries kill a mini-pig", miniPig, "minipig", {{"flurry"}, {"flurry"}, {"flurry"}}, 0, 3, 15, 15,
         true},
        {"the slash comes first", imp, "imp", {{"slash", "smash", "flurry"}}, 20, 1, 0, 0, false},
        {"the smash before the flurry", imp, "imp", {{"smash", "flurry"}}, 0, 1, 10, 15, true},
        {"a combo kills without power", wraith, "wraith", {{"combo"}}, -9980, 1, 15, 0, true},
        {"the combo is always tested", imp, "imp", {{"smash", "combo"}}, -10000, 2, 20, 15, true},
        {"a lingering smash kills again", imp, "imp", {{"smash"}, {"smash"}}, 0, 2, 20, 30, true},
        {"a lingering combo kills again", pig, "pig", {{"combo"}, {"combo"}}, -19900, 2, 40, 0, true},
        {"a slash after the kill only hurts", imp, "imp", {{"smash"}, {"slash"}}, -20, 2, 10, 15, true},
        {"the body circle is no blow", imp, "imp", {{"body"}}, 40, 0, 0, 0, false},
        {"the sleeping pig dies at 0 or less", sleepy, "sleepypig", {{"smash"}, {"slash"}}, -20, 2, 40, 30, true},
        {"a combo kill of the sleeping pig earns power; hurt, it wakes dead", sleepy, "sleepypig", {{"combo"}}, -9900, 1, 20, 15, true},
    };
    // Every frame all five shapes are withdrawn before the listed ones are presented, so a shape
    // listed in consecutive frames touches anew each time.
    const char* shapes[] = {"slash", "smash", "flurry", "combo", "body"};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The hero far away takes the power; the blows come from shapes of other names.
        SpriteSpec hero = GameTesting::HeroSpec(Vector2D(700, 210));
        // Slash (id 11) and combo (id 15) are circles, smash (id 13) and flurry (id 14) are
        // segments, and body is a circle with id 0.
        Start({test.enemy(), hero, Shape("slash", true, 11), Shape("smash", false, 13), Shape("flurry", false, 14),
               Shape("combo", true, 15), Shape("body", true, 0)});
        Marrowbeck::Sprite* enemy = Get(test.name);
        ASSERT_NE(enemy, nullptr);
        // Score starts at 0 so the expected score counts only this case's kills.
        game->score = 0;
        std::size_t popUps = 0;
        for (const auto& frame : test.frames)
        {
            for (const char* shape : shapes)
                Withdraw(Get(shape));
            for (const char* shape : frame)
                Present(Get(shape), enemy);
            stepper->Step(*game);
            popUps += NewPopUps("hit");
        }
        for (const char* shape : shapes)
            Withdraw(Get(shape));
        // Two clear frames follow because an update reads the contacts of the frame before, and a
        // kill moves to death only a step later, as the mini-pig test below shows.
        for (int step = 0; step < 2; ++step)
        {
            stepper->Step(*game);
            popUps += NewPopUps("hit");
        }
        // Health is read from each class's own field; an enemy that casts to none of the first
        // four is read as a PigClass.
        const std::int32_t health = dynamic_cast<SleepingPigClass*>(enemy) ? static_cast<SleepingPigClass*>(enemy)->health
                                    : dynamic_cast<ImpClass*>(enemy)     ? static_cast<ImpClass*>(enemy)->health
                                    : dynamic_cast<MiniPigClass*>(enemy) ? static_cast<MiniPigClass*>(enemy)->health
                                    : dynamic_cast<WraithClass*>(enemy)  ? static_cast<WraithClass*>(enemy)->health
                                                                         : static_cast<PigClass*>(enemy)->health;
        EXPECT_EQ(health, test.health);
        EXPECT_EQ(popUps, test.popUps);
        EXPECT_EQ(game->score, test.score);
        EXPECT_EQ(FindHero()->power, test.power);
        // The death animation is index 2 for the sleeping pig and 1 for the others.
        const std::int32_t death = dynamic_cast<SleepingPigClass*>(enemy) ? 2 : 1;
        EXPECT_EQ(enemy->GetCurrentAnimationIndexValue() == death, test.dead);
        DestroyGame();
    }
}

// Contact damage needs a circle named exactly hero, with user id 0, and a hero in the level. When
// all hold, the sleeping pig costs the hero 6 health.
TEST_F(EnemyTest, ContactDamageNeedsTheHeroByNameAndABodyCircle)
{
    struct Case
    {
        const char* shapeName;
        std::uint32_t userId;
        bool withHero;
        bool hurts;
    };
    const Case cases[] = {
        {"hero", 0, true, true},
        {"hero", 5, true, false},
        {"blade", 0, true, false},
        {"hero", 0, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.shapeName) + " " + std::to_string(test.userId) +
                     (test.withHero ? " with" : " without") + " a hero");
        std::vector<SpriteSpec> sprites = {EnemySpec<SleepingPigClass>("sleepypig", Vector2D(0, kPatrolY), {2, 2, 3}),
                                           Shape(test.shapeName, true, test.userId), Shape("slash", true, 11)};
        // The real hero stands far off; its own shapes never reach the pig.
        if (test.withHero)
            sprites.push_back(GameTesting::HeroSpec(Vector2D(700, 210)));
        Start(sprites);
        game->score = 0;
        Marrowbeck::Sprite* pig = Get("sleepypig");
        // Find(1, name) fetches the placed shape from layer 1, so Present moves the level's own
        // object.
        Marrowbeck::GameObject* shape = GameTesting::GameLevelFactory::Find(1, test.shapeName);
        // Two frames settle the level before the touch.
        stepper->Steps(*game, 2);
        Present(shape, pig);
        stepper->Step(*game);
        Withdraw(shape);
        stepper->Step(*game);
        if (test.withHero)
        {
            EXPECT_EQ(FindHero()->health, test.hurts ? 94 : 100) << "a sleeping pig costs 6";
        }
        // Without a hero a blow still hurts and a kill still scores.
        auto* sleeping = static_cast<SleepingPigClass*>(pig);
        // With health 20, one slash of 20 brings it to exactly 0, which already counts as dead and
        // scores 20.
        sleeping->health = 20;
        Present(Get("slash"), pig);
        stepper->Step(*game);
        Withdraw(Get("slash"));
        stepper->Step(*game);
        EXPECT_EQ(sleeping->health, 0);
        EXPECT_EQ(pig->GetCurrentAnimationIndexValue(), SleepingPigClass::kDeathAnimation);
        EXPECT_EQ(game->score, 20);
        DestroyGame();
    }
}

// For each enemy a smash kills it. While the death animation runs the body stays still. The death
// sound starts only in the step whose frame before the step was 1. The sprite is released when the
// animation ends. The pig has no death sound, so none may play.
TEST_F(EnemyTest, TheDeathSoundsOnFrameOneHoldsStillAndTheEnemyLeavesAtItsEnd)
{
    struct Case
    {
        const char* name;
        const char* sound;
    };
    for (const Case& test : {Case{"imp", "imp_dies"}, Case{"minipig", "pig_dies"}, Case{"miniwraith", "wraith_dies"},
                             Case{"pig", nullptr}})
    {
        SCOPED_TRACE(test.name);
        SpriteSpec enemy = std::string(test.name) == "imp"       ? EnemySpec<ImpClass>("imp", Vector2D(0, kPatrolY))
                           : std::string(test.name) == "minipig" ? EnemySpec<MiniPigClass>("minipig", Vector2D(0, kPatrolY))
                           : std::string(test.name) == "pig"     ? EnemySpec<PigClass>("pig", Vector2D(0, kPatrolY))
                                                                 : EnemySpec<WraithClass>("miniwraith", Vector2D(0, kPatrolY));
        Start({enemy, Shape("smash", false, 13)});
        // The handle keeps the sprite object reachable after the level releases it, so
        // IsReleasedValue can still be read at the end.
        Core::ObjectHandle<Marrowbeck::Sprite> held(Get(test.name));
        Present(Get("smash"), held.Get());
        stepper->Step(*game);
        Withdraw(Get("smash"));
        stepper->Step(*game);
        // Animation index 1 is the death animation for these four kinds.
        ASSERT_EQ(held->GetCurrentAnimationIndexValue(), 1);
        bool sounded = false;
        int step = 0;
        for (; step < 60 && !held->IsReleasedValue(); ++step)
        {
            // The frame is read before the step because the update reacts to the frame shown
            // before its animation advances.
            const std::int32_t frame = held->GetCurrentFrameIndexValue();
            // All three death sounds are stopped before each step, so Playing reports only a sound
            // started in that step.
            for (const char* sound : {"imp_dies", "pig_dies", "wraith_dies"})
                StopSound(sound);
            stepper->Step(*game);
            if (held->IsReleasedValue())
                break;
            EXPECT_EQ(VelocityOf(held.Get()), Vector2D(0, 0)) << step;
            if (test.sound)
            {
                EXPECT_EQ(Playing(test.sound), frame == 1) << step;
                sounded = sounded || frame == 1;
            }
        }
        EXPECT_TRUE(held->IsReleasedValue()) << "gone after its death animation";
        EXPECT_EQ(sounded, test.sound != nullptr);
        if (!test.sound)
        {
            EXPECT_FALSE(Playing("imp_dies") || Playing("pig_dies") || Playing("wraith_dies"));
        }
        DestroyGame();
    }
}

// Both shapes are smash segments with user id 13, so their names do not matter; the mini-pig at
// -50 and the pig at 50 take their blows in the same step. In the step that reads the blow the
// mini-pig still shows kLeft; its move to kDeath happens one step later.
TEST_F(EnemyTest, AMiniPigAndAPigGoToDeathInTheStepAfterTheKill)
{
    Start({EnemySpec<MiniPigClass>("minipig", Vector2D(-50, kPatrolY)),
           EnemySpec<PigClass>("pig", Vector2D(50, kPatrolY)), Shape("smash", false, 13),
           Shape("other", false, 13)});
    auto* miniPig = static_cast<MiniPigClass*>(Get("minipig"));
    auto* pig = static_cast<PigClass*>(Get("pig"));
    EXPECT_EQ(miniPig->GetPatrolSM()->GetCurrentIndexValue(), MiniPigClass::kLeft);
    Present(Get("smash"), miniPig);
    Present(Get("other"), pig);
    stepper->Step(*game);
    Withdraw(Get("smash"));
    Withdraw(Get("other"));
    stepper->Step(*game);
    EXPECT_EQ(miniPig->GetPatrolSM()->GetCurrentIndexValue(), MiniPigClass::kLeft) << "killed after the step";
    stepper->Step(*game);
    EXPECT_EQ(miniPig->GetPatrolSM()->GetCurrentIndexValue(), MiniPigClass::kDeath);
    EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), PigClass::kDeath);
}

// Each case forces a start state, places the hero at an exact offset and expects the state after
// one step. From kLeft, (-149, 0) charges but (-150, 0) does not, so the bound is strictly below
// 150. (-100, 100) also charges at a distance of about 141.4, so the straight-line distance
// counts, not x alone. A hero behind, such as (100, 0) from kLeft, is ignored. A charge goes on at
// 200 and ends at 201: a left charge ends in kRight, a right one in kLeft.
TEST_F(EnemyTest, ThePigChargesAHeroAheadWithinOneFiftyAndGivesUpBeyondTwoHundred)
{
    // Paused, nothing moves but the machines still step: the hero is placed at exact distances.
    Start({EnemySpec<PigClass>("pig", Vector2D(0, kPatrolY)), GameTesting::HeroSpec(Vector2D(600, 210))});
    auto* pig = static_cast<PigClass*>(Get("pig"));
    HeroClass* hero = FindHero();
    // While paused no body moves, but the machines still step, so the offsets stay exact.
    game->paused = 1;
    stepper->Step(*game);
    struct Case
    {
        Vector2D offset;
        std::int32_t from;
        std::int32_t to;
    };
    const Case cases[] = {
        {{-149, 0}, PigClass::kLeft, PigClass::kAttackLeft},
        {{-150, 0}, PigClass::kLeft, PigClass::kLeft},
        {{-100, 100}, PigClass::kLeft, PigClass::kAttackLeft},
        {{100, 0}, PigClass::kLeft, PigClass::kLeft},
        {{149, 0}, PigClass::kRight, PigClass::kAttackRight},
        {{-100, 0}, PigClass::kRight, PigClass::kRight},
        {{200, 0}, PigClass::kAttackLeft, PigClass::kAttackLeft},
        {{201, 0}, PigClass::kAttackLeft, PigClass::kRight},
        {{-200, 0}, PigClass::kAttackRight, PigClass::kAttackRight},
        {{0, -201}, PigClass::kAttackRight, PigClass::kLeft},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.offset.x) + ", " + std::to_string(test.offset.y) + " from " +
                     std::to_string(test.from));
        // Far off while the forced change enters the state, then at the offset.
        hero->SetPositionXY(pig->GetPositionXValue() + 170.0f, pig->GetPositionYValue() + 10.0f);
        // The pending index is applied by the next step, as the assertion after it checks.
        pig->GetPatrolSM()->SetPendingIndexValue(test.from);
        stepper->Step(*game);
        ASSERT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), test.from);
        hero->SetPositionXY(pig->GetPositionXValue() + test.offset.x, pig->GetPositionYValue() + test.offset.y);
        stepper->Step(*game);
        EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), test.to);
    }
}

// A hero 140 to the pig's left is within 150, so the pig charges left from the start. For 90 steps
// it must stay in kAttackLeft facing 1, touch line segment 1 in more than 10 of them, and end left
// of x -180.
TEST_F(EnemyTest, AChargingPigDoesNotTurnAtATurnMarker)
{
    // The hero stands 140 to its left, beyond the marker at x -200.
    Start({EnemySpec<PigClass>("pig", Vector2D(-120, kPatrolY)), GameTesting::HeroSpec(Vector2D(-260, 210))});
    auto* pig = static_cast<PigClass*>(Get("pig"));
    // The marker stops its body; it still presses on, facing the hero.
    int atMarker = 0;
    for (int step = 0; step < 90; ++step)
    {
        stepper->Step(*game);
        atMarker += pig->GetCollisionResults().IsCollidedWithLineSegment(1) ? 1 : 0;
        ASSERT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), PigClass::kAttackLeft) << step;
        ASSERT_EQ(pig->facing, 1) << step;
    }
    EXPECT_GT(atMarker, 10);
    EXPECT_LT(pig->GetPositionXValue(), -180.0f);
}

// Each case presents one shape to the sleeping pig. A slash circle named hero (id 11) or a flurry
// segment of any name (id 14) hurts it by 20 and wakes it in kLeft. The hero's body circle (id 0)
// costs the hero 6 and wakes it in kLeft. A slash circle of another name hurts at once but wakes
// it in kRight one step later. A plain circle of another name leaves it asleep.
TEST_F(EnemyTest, TheSleepingPigWakesByStrikeTouchOrHurt)
{
    struct Case
    {
        const char* what;
        const char* shapeName;
        bool circle;
        std::uint32_t userId;
        std::int32_t state;
        std::int32_t health;
        std::int32_t heroHealth;
    };
    const Case cases[] = {
        {"the hero's slash", "hero", true, 11, SleepingPigClass::kLeft, 80, 100},
        {"the hero's body", "hero", true, 0, SleepingPigClass::kLeft, 100, 94},
        {"a flurry segment of any name", "blade", false, 14, SleepingPigClass::kLeft, 80, 100},
        {"a slash circle of another name: hurt, then awake", "blade", true, 11, SleepingPigClass::kRight, 80, 100},
        {"a shape of another name", "blade", true, 0, SleepingPigClass::kSleeping, 100, 100},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Start({EnemySpec<SleepingPigClass>("sleepypig", Vector2D(0, kPatrolY), {2, 2, 3}),
               Shape(test.shapeName, test.circle, test.userId), GameTesting::HeroSpec(Vector2D(700, 210))});
        auto* pig = static_cast<SleepingPigClass*>(Get("sleepypig"));
        // It starts in kSleeping with mode kAsleep, at rest.
        EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), SleepingPigClass::kSleeping);
        EXPECT_EQ(pig->mode, SleepingPigClass::kAsleep);
        EXPECT_EQ(VelocityOf(pig), Vector2D(0, 0));
        // Five idle steps show it does not wake by itself.
        stepper->Steps(*game, 5);
        EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), SleepingPigClass::kSleeping) << "sleeps on";
        Marrowbeck::GameObject* shape = GameTesting::GameLevelFactory::Find(1, test.shapeName);
        Present(shape, pig);
        stepper->Step(*game);
        Withdraw(shape);
        stepper->Step(*game);
        const bool woken = test.state != SleepingPigClass::kSleeping;
        // In the kRight case the hurt shows while the pig is still asleep, and the wake needs one
        // more step.
        if (test.state == SleepingPigClass::kRight)
        {
            EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), SleepingPigClass::kSleeping) << "hurt first";
            stepper->Step(*game);
        }
        EXPECT_EQ(pig->GetPatrolSM()->GetCurrentIndexValue(), test.state);
        EXPECT_EQ(pig->health, test.health);
        EXPECT_EQ(FindHero()->health, test.heroHealth);
        // A woken pig shows the charging animation; a sleeping one stays on animation 0.
        EXPECT_EQ(pig->GetCurrentAnimationIndexValue(), woken ? SleepingPigClass::kChargingAnimation : 0);
        if (woken)
        {
            const float speed = test.state == SleepingPigClass::kLeft ? -10.0f : 10.0f;
            // A frame clear of the strike, whose contact also pushes the body.
            stepper->Step(*game);
            EXPECT_EQ(VelocityOf(pig), Vector2D(speed, 0)) << "its pause step's speed";
        }
        DestroyGame();
    }
}

// Enemies lose their bodies on every paused frame and get one back, with mass 10, on the first
// frame after the pause.
TEST_F(EnemyTest, APauseRemovesTheBodyEveryFrameAndTheEndRecreatesItWithMassTen)
{
    // The sleeping pig stands 100 off in both x and y, away from the imp.
    Start({EnemySpec<ImpClass>("imp", Vector2D(0, kPatrolY)),
           EnemySpec<SleepingPigClass>("sleepypig", Vector2D(100, kPatrolY + 100), {2, 2, 3})});
    Marrowbeck::Sprite* imp = Get("imp");
    Marrowbeck::Sprite* pig = Get("sleepypig");
    stepper->Steps(*game, 3);
    game->paused = 1;
    for (int step = 0; step < 3; ++step)
    {
        stepper->Step(*game);
        EXPECT_EQ(imp->GetPhysicsIdValue(), 0u);
        EXPECT_EQ(pig->GetPhysicsIdValue(), 0u);
        EXPECT_FALSE(imp->IsPlayingValue());
        // A body made while paused goes again in the next paused frame.
        imp->CreateRigidBody(Physics2D::MassProperties(3.0f, 0.0f, Vector2D(0, 0)), 0);
    }
    // The last paused frame removes the body made in the loop's final pass.
    stepper->Step(*game);
    EXPECT_EQ(imp->GetPhysicsIdValue(), 0u);
    game->paused = 0;
    // One unpaused step recreates both bodies.
    stepper->Step(*game);
    for (Marrowbeck::Sprite* enemy : {imp, pig})
    {
        Physics2D::MassProperties mass;
        ASSERT_TRUE(enemy->GetMassPropertiesValue(mass));
        EXPECT_EQ(mass.GetMassValue(), 10.0f);
        EXPECT_TRUE(enemy->IsPlayingValue());
    }
    // The imp moves again at its patrol speed of 10 in its facing direction; the sleeping pig
    // stays at rest.
    EXPECT_EQ(VelocityOf(imp), Vector2D(static_cast<ImpClass*>(imp)->facing ? -10.0f : 10.0f, 0));
    EXPECT_EQ(VelocityOf(pig), Vector2D(0, 0)) << "still asleep";
}

// Through the registry, each class name must create a Sprite whose class name matches, and Create
// on that Sprite must return the same class. Each machine's state names are checked in its own
// order.
TEST_F(EnemyTest, EachClassIsRegisteredAndACloneActsOnItsOwnMachineAndSavesRoundTrip)
{
    Start({});
    for (const char* name : {"ImpClass", "MiniPigClass", "PigClass", "SleepingPigClass", "WraithClass"})
    {
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(made.Get());
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_STREQ(sprite->GetClassName(), name);
        Core::ObjectHandle<Marrowbeck::Sprite> copy(sprite->Create());
        EXPECT_STREQ(copy->GetClassName(), name);
    }
    struct Machine
    {
        std::vector<const char*> states;
        std::int32_t initial;
    };
    // Collects the state names in the order GetStates returns them.
    auto names = [](const auto* machine) {
        std::vector<std::string> list;
        for (const auto& state : machine->GetStates())
            list.push_back(state->GetNameValue().ToStd());
        return list;
    };
    EXPECT_EQ(names(Core::ObjectHandle<ImpClass>(CORE_NEW ImpClass())->GetPatrolSM()),
              (std::vector<std::string>{"LEFT", "RIGHT"}));
    EXPECT_EQ(names(Core::ObjectHandle<WraithClass>(CORE_NEW WraithClass())->GetPatrolSM()),
              (std::vector<std::string>{"RIGHT", "LEFT"}));
    EXPECT_EQ(names(Core::ObjectHandle<MiniPigClass>(CORE_NEW MiniPigClass())->GetPatrolSM()),
              (std::vector<std::string>{"RIGHT", "DEATH", "LEFT"}));
    EXPECT_EQ(names(Core::ObjectHandle<PigClass>(CORE_NEW PigClass())->GetPatrolSM()),
              (std::vector<std::string>{"DEATH", "RIGHT", "ATTACKLEFT", "ATTACKRIGHT", "LEFT"}));
    EXPECT_EQ(names(Core::ObjectHandle<SleepingPigClass>(CORE_NEW SleepingPigClass())->GetPatrolSM()),
              (std::vector<std::string>{"RIGHT", "DEATH", "SLEEPING", "LEFT"}));

    // An imp in RIGHT: its clone is in RIGHT too and its steps act on the clone.
    Core::ObjectHandle<ImpClass> imp(CORE_NEW ImpClass());
    // Two machine steps put the imp in RIGHT before it is cloned.
    imp->GetPatrolSM()->SetPendingIndexValue(ImpClass::kRight);
    imp->GetPatrolSM()->Step(1.0f / 60.0f);
    imp->GetPatrolSM()->Step(1.0f / 60.0f);
    // The clone's machine must be its own: its owner is the clone and it keeps RIGHT. Stepping it
    // moves only the clone, to its patrolHeight of 50 with facing 0, while the original stays at y
    // 0.
    Core::ObjectHandle<ImpClass> clone(imp->Create());
    EXPECT_EQ(clone->GetPatrolSM()->GetOwner(), clone.Get());
    EXPECT_EQ(clone->GetPatrolSM()->GetCurrentIndexValue(), ImpClass::kRight);
    clone->patrolHeight = 50.0f;
    clone->GetPatrolSM()->Step(1.0f / 60.0f);
    EXPECT_EQ(clone->GetPositionYValue(), 50.0f);
    EXPECT_EQ(clone->facing, 0);
    EXPECT_EQ(imp->GetPositionYValue(), 0.0f);

    // Saving the clone and loading into a fresh imp must consume every byte without failure and
    // restore RIGHT. Saving again must give identical bytes.
    Core::MemoryFile file;
    clone->Save(file);
    Core::ObjectHandle<ImpClass> loaded(CORE_NEW ImpClass());
    loaded->Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetPatrolSM()->GetCurrentIndexValue(), ImpClass::kRight);
    Core::MemoryFile again;
    loaded->Save(again);
    EXPECT_EQ(again.GetBuffer().bytes, file.GetBuffer().bytes);
}

} // namespace
