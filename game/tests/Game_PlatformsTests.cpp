// Platforms and walls under Xvfb with the real engines: "float1" rides its band, turns at both
// ends and keeps its speed inside; the band rule overrides any velocity; the tutorial lift rises
// only under a body circle of user id 0 and stops at its top; the hero rides them; the wall
// shrugs off the slash and the flurry and crumbles under the smash and the combo; pauses remove
// and recreate the bodies.

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "game/Platforms.h"
#include "game/PotionClass.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Collision2D::Testing::CircleSpec;
using Collision2D::Testing::FrameSpec;
using Collision2D::Testing::SegmentSpec;
using GameTesting::LevelSpec;
using GameTesting::Playing;
using GameTesting::SpriteSpec;
using Math::Vector2D;

// A platform's deck: a segment 80 wide at its top.
FrameSpec Deck()
{
    // Deck frame: the segment runs from local x -40 to 40 at local y 10. Y grows upward in these
    // tests (a rising platform has velocity (0, 8)), so a platform at y 700 has its deck at 710.
    return FrameSpec{Collision2D::BeckRect(10, -40, 40, -10),
                     {SegmentSpec{Vector2D(-40, 10), Vector2D(40, 10), 5}},
                     {},
                     {}};
}

// The three actor animations have 1, 2 and 1 frames, the same counts passed to SheetAnimations,
// and each frame is the same deck. The default mass of 999 with zero inertia is the platform mass
// that the pause test reads back before and after a pause.
template <class T> SpriteSpec PlatformSpec(const char* name, Vector2D at, float mass = 999.0f)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    spec.actorAnimations = {{Deck()}, {Deck(), Deck()}, {Deck()}};
    spec.mass = mass;
    spec.inertia = 0.0f;
    spec.make = [] { return CORE_NEW T(GameTesting::SheetAnimations({1, 2, 1})); };
    return spec;
}

// The wall's mass defaults to 0. The pause test passes 1 and expects 99999 once the bodies are
// recreated, so the wall ends up heavy whatever mass it was placed with.
SpriteSpec WallSpec(Vector2D at, float mass = 0.0f)
{
    SpriteSpec spec;
    spec.name = "wall";
    spec.position = at;
    const FrameSpec block{
        Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Vector2D(0, 0), 10.0f, 20}}, {}};
    // Two animations of 4 and 6 identical 20 by 20 blocks, each with a radius-10 circle tagged 20.
    // The counts must match SheetAnimations({4, 6}).
    spec.actorAnimations = {std::vector<FrameSpec>(4, block), std::vector<FrameSpec>(6, block)};
    spec.mass = mass;
    spec.make = [] { return CORE_NEW WallClass(GameTesting::SheetAnimations({4, 6})); };
    return spec;
}


// Counts the objects filed under `name` in layer 1 of the current level. The wall test uses it to
// confirm that a crumbled wall left the map (count 0).
std::size_t InMap(const char* name)
{
    return Marrowbeck::Game::GetInstance()
        ->GetCurrentLevelPtr()
        ->GetLayerAt(1)
        ->GetObjectsFiledUnder(name)
        .size();
}

// Pop-ups made in the last frame: clones that have not had an update yet.
std::size_t NewPopUps(const char* name)
{
    // A filed object that is not a PopUpText adds nothing, because the dynamic_cast yields null.
    // An active clone whose frameCounter is still 0 was made during the step just taken.
    std::size_t made = 0;
    for (const auto& object :
         Marrowbeck::Game::GetInstance()->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder(name))
    {
        const auto* popUp = dynamic_cast<const PopUpText*>(&*object);
        made += popUp && popUp->active && popUp->frameCounter == 0 ? 1 : 0;
    }
    return made;
}

// Wraps the out-parameter getter so velocities can be compared directly in EXPECT_EQ.
Vector2D VelocityOf(const Marrowbeck::GameObject* object)
{
    Vector2D velocity;
    object->GetVelocityVector(velocity);
    return velocity;
}

// Fixture for a single-level game. Tests that loop over cases call Start once per case and
// DestroyGame before the next one.
class PlatformsTest : public GameTesting::MyGameTest
{
protected:
    // Builds on PopUpLevel and puts every sprite, the static collision text and the
    // "wall_crumbling" sound into layer 1. The level number defaults to 1; the tutorial lift tests
    // pass 0.
    MyGame* Start(std::vector<SpriteSpec> sprites, const std::string& statics = "", std::uint32_t level = 1)
    {
        LevelSpec spec = GameTesting::PopUpLevel();
        spec.layers[1].staticCollision = statics;
        for (SpriteSpec& sprite : sprites)
            spec.layers[1].sprites.push_back(std::move(sprite));
        spec.layers[1].sounds.push_back({"wall_crumbling", false});
        levels->Describe(level, spec);
        MyGame* made = StartMyGame(level);
        return made;
    }

    // Looks the object up in layer 1 by name. The result is null if the name is missing or the
    // object is not a T, which is why each test asserts on it.
    template <class T> static T* Get(const char* name)
    {
        return dynamic_cast<T*>(GameTesting::GameLevelFactory::Find(1, name));
    }
};

// Float1 starts at y 333. After one step it is in BOTTOM, moving up at (0, 8) and showing
// animation 1.
TEST_F(PlatformsTest, FloatOneRidesItsBandAndTurnsAtBothEnds)
{
    MyGame* made = Start({PlatformSpec<Float1Class>("float1", Vector2D(2786, 333))});
    auto* platform = Get<Float1Class>("float1");
    ASSERT_NE(platform, nullptr);
    EXPECT_FALSE(platform->movingUp);
    stepper->Step(*made);
    EXPECT_EQ(platform->GetMovementSM()->GetCurrentIndexValue(), BandPlatformClass::kBottom);
    EXPECT_TRUE(platform->movingUp) << "the first frame enters BOTTOM below the band";
    EXPECT_EQ(VelocityOf(platform), Vector2D(0, 8));
    EXPECT_EQ(platform->GetCurrentAnimationIndexValue(), 1);
    float highest = 0.0f;
    float lowestAfterTop = 10000.0f;
    int turns = 0;
    bool wasUp = true;
    // The loop is capped at 2000 steps or three turns. The y read before each step is the position
    // whose band membership and turning point are judged.
    for (int step = 0; step < 2000 && turns < 3; ++step)
    {
        const float y = platform->GetPositionYValue();
        stepper->Step(*made);
        // Only strictly inside (kLow, kHigh) must the speed be exactly 8 in the current direction.
        // At the edges the platform may be turning.
        if (y > Float1Class::kLow && y < Float1Class::kHigh)
        {
            EXPECT_EQ(VelocityOf(platform), Vector2D(0, platform->movingUp ? 8.0f : -8.0f)) << y;
        }
        highest = std::max(highest, y);
        // This runs only between the first turn (at the top) and the second (at the bottom), so it
        // records the depth of the dip, which must land within 10 below kLow.
        if (turns == 1)
            lowestAfterTop = std::min(lowestAfterTop, y);
        if (platform->movingUp != wasUp)
        {
            ++turns;
            wasUp = platform->movingUp;
            EXPECT_EQ(VelocityOf(platform).y, wasUp ? 8.0f : -8.0f);
            // A turn upward must come from a y at or below kLow, and a turn downward from a y at
            // or above kHigh.
            EXPECT_TRUE(wasUp ? y <= Float1Class::kLow : y >= Float1Class::kHigh) << "turned at " << y;
        }
    }
    EXPECT_EQ(turns, 3) << "down, up, down";
    EXPECT_GE(highest, Float1Class::kHigh);
    EXPECT_LT(highest, Float1Class::kHigh + 10.0f);
    EXPECT_LE(lowestAfterTop, Float1Class::kLow);
    EXPECT_GT(lowestAfterTop, Float1Class::kLow - 10.0f);
}

// Each case sets a direction and an arbitrary velocity after the first step. For example, movingUp
// true with (-3, -40) must read (0, 8) on each of the next three steps, and the direction must not
// flip.
TEST_F(PlatformsTest, InsideItsBandAPlatformKeepsItsDirectionWhateverItsVelocity)
{
    struct Case
    {
        bool movingUp;
        Vector2D before;
    };
    for (const Case& test :
         {Case{false, Vector2D(5, 30)}, Case{true, Vector2D(-3, -40)}, Case{false, Vector2D(0, 0)}})
    {
        SCOPED_TRACE(test.movingUp);
        MyGame* made = Start({PlatformSpec<Float2Class>("float2", Vector2D(219, 1000))});
        auto* platform = Get<Float2Class>("float2");
        ASSERT_NE(platform, nullptr);
        stepper->Step(*made);
        platform->movingUp = test.movingUp;
        platform->SetVelocityVector(test.before);
        for (int step = 0; step < 3; ++step)
        {
            stepper->Step(*made);
            EXPECT_EQ(VelocityOf(platform), Vector2D(0, test.movingUp ? 8.0f : -8.0f));
            EXPECT_EQ(platform->movingUp, test.movingUp);
        }
        // The next case starts a fresh game, so this one is torn down first.
        DestroyGame();
    }
}

TEST_F(PlatformsTest, TheTutorialLiftRisesOnlyUnderABodyCircleOfUserIdZero)
{
    struct Case
    {
        std::uint32_t userId;
        bool rises;
    };
    // User id 3 must leave the lift still, at animation 0 and within 0.5 of its start. User id 0
    // must raise it more than 5 and switch it to animation 1.
    for (const Case& test : {Case{3, false}, Case{0, true}})
    {
        SCOPED_TRACE(test.userId);
        SpriteSpec rider;
        rider.name = "rider";
        rider.position = Vector2D(0, 740);
        rider.frames = {FrameSpec{
            Collision2D::BeckRect(5, -5, 5, -5), {}, {CircleSpec{Vector2D(0, 0), 5.0f, test.userId}}, {}}};
        rider.mass = 1.0f;
        MyGame* made =
            Start({PlatformSpec<TutorialFloat1Class>("tutorial_float1", Vector2D(0, 700)), rider}, "", 0);
        auto* lift = Get<TutorialFloat1Class>("tutorial_float1");
        Marrowbeck::GameObject* placed = GameTesting::GameLevelFactory::Find(1, "rider");
        ASSERT_NE(lift, nullptr);
        int contacts = 0;
        float y = lift->GetPositionYValue();
        // Contacts come from shapes that move into each other: the rider drops onto the deck.
        // Every third frame, so that the contacts meet both of the machine's alternating states.
        for (int step = 0; step < 30; ++step)
        {
            // Worked example: with the lift at y 700 the deck is at 710. On a step where step % 3
            // == 1 the rider is at 712, so its radius-5 circle reaches down to 707 and overlaps
            // the deck. On other steps it is at 730, 15 clear. This gives a fresh contact every
            // third frame.
            placed->SetPositionXY(0.0f, lift->GetPositionYValue() + (step % 3 == 1 ? 12.0f : 30.0f));
            // Collision results are read before stepping, so each count reflects the frame just
            // run.
            contacts += lift->GetCollisionResults().IsCollidedWithSpriteCircle(test.userId) ? 1 : 0;
            stepper->Step(*made);
        }
        EXPECT_GT(contacts, 2);
        if (test.rises)
        {
            EXPECT_GT(lift->GetPositionYValue(), y + 5.0f);
            EXPECT_EQ(lift->GetCurrentAnimationIndexValue(), 1);
        }
        else
        {
            EXPECT_LT(lift->GetPositionYValue(), y + 0.5f);
            EXPECT_EQ(lift->GetCurrentAnimationIndexValue(), 0);
        }
        DestroyGame();
    }
}

TEST_F(PlatformsTest, TheHeroRidesTheTutorialLiftToItsTopWhereItStops)
{
    MyGame* made = Start({PlatformSpec<TutorialFloat1Class>("tutorial_float1", Vector2D(0, 700)),
                          GameTesting::HeroSpec(Vector2D(0, 740))},
                         "", 0);
    auto* lift = Get<TutorialFloat1Class>("tutorial_float1");
    HeroClass* hero = FindHero();
    ASSERT_NE(hero, nullptr);
    int step = 0;
    // Runs until the lift shows animation 2, its stopped-at-top animation, or 600 steps pass.
    for (; step < 600 && lift->GetCurrentAnimationIndexValue() != 2; ++step)
    {
        const float y = lift->GetPositionYValue();
        stepper->Step(*made);
        if (lift->GetCurrentAnimationIndexValue() == 2)
        {
            // The y checked is the position before the step that switched to animation 2.
            EXPECT_GE(y, TutorialFloat1Class::kTop) << "stops at the first frame at its top";
        }
    }
    ASSERT_EQ(lift->GetCurrentAnimationIndexValue(), 2);
    EXPECT_GE(lift->GetPositionYValue(), TutorialFloat1Class::kTop);
    // Once stopped, the lift must sit within 10 above kTop with zero velocity. The hero must stand
    // above it by less than 40, and the lift must stay within 0.5 of that height for 30 more
    // frames.
    EXPECT_LT(lift->GetPositionYValue(), TutorialFloat1Class::kTop + 10.0f);
    EXPECT_EQ(VelocityOf(lift), Vector2D(0, 0));
    EXPECT_GT(hero->GetPositionYValue(), lift->GetPositionYValue()) << "the hero rode it up";
    EXPECT_LT(hero->GetPositionYValue(), lift->GetPositionYValue() + 40.0f);
    const float top = lift->GetPositionYValue();
    stepper->Steps(*made, 30);
    EXPECT_NEAR(lift->GetPositionYValue(), top, 0.5f) << "it stays at the top";
}

TEST_F(PlatformsTest, TheHeroRidesFloatOneUp)
{
    // The hero starts 25 above the platform, which puts it on the deck at local y 10.
    MyGame* made = Start(
        {PlatformSpec<Float1Class>("float1", Vector2D(0, 340)), GameTesting::HeroSpec(Vector2D(0, 365))});
    auto* platform = Get<Float1Class>("float1");
    HeroClass* hero = FindHero();
    ASSERT_NE(hero, nullptr);
    // Twenty steps let the hero settle onto the deck before the rises of both are measured over
    // the next 60 steps.
    stepper->Steps(*made, 20);
    const float platformStart = platform->GetPositionYValue();
    const float heroStart = hero->GetPositionYValue();
    stepper->Steps(*made, 60);
    const float rise = platform->GetPositionYValue() - platformStart;
    EXPECT_GT(rise, 20.0f);
    // The hero's rise must follow the platform's within 5.
    EXPECT_NEAR(hero->GetPositionYValue() - heroStart, rise, 5.0f);
    EXPECT_TRUE(hero->GetCollisionResults().IsCollidedWithSprite("float1", true) ||
                hero->GetPositionYValue() - platform->GetPositionYValue() < 25.0f)
        << "on its deck";
}

TEST_F(PlatformsTest, TheWallShrugsOffSlashAndFlurryAndCrumblesUnderSmashAndCombo)
{
    struct Case
    {
        int key;
        bool hurts;
    };
    // S and D must only produce "immune" pop-ups. A and C must hurt the wall until it crumbles.
    const Case cases[] = {{HeroClass::kKeyS, false},
                          {HeroClass::kKeyD, false},
                          {HeroClass::kKeyA, true},
                          {HeroClass::kKeyC, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.key);
        // The static text lays one floor segment at y 200 from x -1000 to 1000. The hero stands at
        // 210 and the wall, 60 to its right, at 212.
        MyGame* made = Start({GameTesting::ArmedHeroSpec(Vector2D(0, 210)), WallSpec(Vector2D(60, 212))},
                             "LineSegments 1\n-1000,200,1000,200,0,0\nCircles 0\n");
        stepper->Steps(*made, 10);
        HeroClass* hero = FindHero();
        // The wall is held by a handle because the loop and the final checks keep reading it after
        // it is released.
        Core::ObjectHandle<WallClass> wall(Get<WallClass>("wall"));
        ASSERT_NE(wall.Get(), nullptr);
        EXPECT_EQ(wall->hitPoints, 10);
        // The hero's power is raised to 100 and the score cleared, so each score check counts only
        // the points from this attack.
        hero->power = 100;
        made->score = 0;
        stepper->Tap(*made, test.key);
        int immune = 0;
        int hits = 0;
        bool sounded = false;
        bool crumbled = false;
        for (int step = 0; step < 90 && !wall->IsReleasedValue(); ++step)
        {
            // Contacts come from shapes that move into each other: the wall goes in and out.
            if (wall->GetCurrentAnimationIndexValue() == WallClass::kStanding)
                wall->SetPositionXY(step % 2 ? 60.0f : 32.0f, 212.0f);
            const Marrowbeck::CollisionResults results = wall->GetCollisionResults();
            // Circle 11 or segment 14 counts as a shrug. Segment 13 or circle 15 counts as a hurt
            // only if no shrug shape touched in the same frame.
            const bool shrugs =
                results.IsCollidedWithSpriteCircle(11) || results.IsCollidedWithSpriteLineSegment(14);
            const bool hurt = !shrugs && (results.IsCollidedWithSpriteLineSegment(13) ||
                                          results.IsCollidedWithSpriteCircle(15));
            const std::int32_t score = made->score;
            const std::int32_t hitPoints = wall->hitPoints;
            const std::int32_t animation = wall->GetCurrentAnimationIndexValue();
            const std::int32_t frame = wall->GetCurrentFrameIndexValue();
            // Stopping the sound before each step means Playing reports only a start made during
            // this step.
            StopSound("wall_crumbling");
            stepper->Step(*made);
            immune += shrugs ? 1 : 0;
            hits += hurt ? 1 : 0;
            EXPECT_EQ(NewPopUps("immune"), shrugs ? 1u : 0u) << step;
            EXPECT_EQ(NewPopUps("hit"), hurt ? 1u : 0u) << step;
            // Worked example: starting at 10 hit points, one hurt frame leaves 0 and raises the
            // score from 0 to 20.
            EXPECT_EQ(wall->hitPoints, hitPoints - (hurt ? 10 : 0)) << step;
            EXPECT_EQ(made->score, score + (hurt ? 20 : 0)) << "every qualifying frame scores" << step;
            // The crumbling sound must start only on the step taken from frame 1 of the crumbling
            // animation.
            EXPECT_EQ(Playing("wall_crumbling"), animation == WallClass::kCrumbling && frame == 1) << step;
            sounded = sounded || (animation == WallClass::kCrumbling && frame == 1);
            crumbled = crumbled || wall->GetCurrentAnimationIndexValue() == WallClass::kCrumbling;
        }
        if (test.hurts)
        {
            EXPECT_GT(hits, 0);
            EXPECT_EQ(immune, 0);
            EXPECT_TRUE(crumbled);
            EXPECT_TRUE(sounded);
            // A wall that was hurt must finish crumbling within the 90 steps and leave the map.
            EXPECT_TRUE(wall->IsReleasedValue()) << "gone after its crumbling";
            EXPECT_EQ(InMap("wall"), 0u);
        }
        else
        {
            EXPECT_GT(immune, 0);
            EXPECT_EQ(hits, 0);
            EXPECT_EQ(wall->hitPoints, 10);
            EXPECT_EQ(made->score, 0);
            EXPECT_FALSE(crumbled);
            EXPECT_FALSE(wall->IsReleasedValue());
        }
        DestroyGame();
    }
}

TEST_F(PlatformsTest, APauseRemovesTheBodiesAndTheFirstRunningFrameRecreatesThem)
{
    struct Case
    {
        const char* name;
        float before;
        float after;
    };
    // Platforms keep a mass of 999. The wall goes from 1 to 99999. The potion reads 10 both times.
    const Case cases[] = {
        {"float1", 999.0f, 999.0f}, {"float2", 999.0f, 999.0f}, {"tutorial_float1", 999.0f, 999.0f},
        {"wall", 1.0f, 99999.0f},   {"potion", 10.0f, 10.0f},
    };
    SpriteSpec potion;
    potion.name = "potion";
    potion.position = Vector2D(400, 1500);
    potion.make = [] { return CORE_NEW PotionClass(GameTesting::SheetAnimations({4})); };
    MyGame* made = Start({PlatformSpec<Float1Class>("float1", Vector2D(-400, 1500), 999.0f),
                          PlatformSpec<Float2Class>("float2", Vector2D(-200, 1500), 999.0f),
                          PlatformSpec<TutorialFloat1Class>("tutorial_float1", Vector2D(0, 1500), 999.0f),
                          WallSpec(Vector2D(200, 1500), 1.0f), potion});
    stepper->Steps(*made, 2);
    // Returns -1 when the sprite has no mass properties, so a missing body fails the mass check
    // instead of matching.
    auto mass = [](Marrowbeck::Sprite* sprite) {
        Physics2D::MassProperties properties;
        return sprite->GetMassPropertiesValue(properties) ? properties.GetMassValue() : -1.0f;
    };
    for (const Case& test : cases)
        EXPECT_EQ(mass(Get<Marrowbeck::Sprite>(test.name)), test.before) << test.name;
    // A single paused step must release every body (physics id 0) and stop playback.
    made->paused = 1;
    stepper->Step(*made);
    for (const Case& test : cases)
    {
        Marrowbeck::Sprite* sprite = Get<Marrowbeck::Sprite>(test.name);
        EXPECT_EQ(sprite->GetPhysicsIdValue(), 0u) << test.name;
        EXPECT_FALSE(sprite->IsPlayingValue()) << test.name;
    }
    // Three more paused steps follow before unpausing, so recreation has to wait for the first
    // running frame and not happen while paused.
    stepper->Steps(*made, 3);
    made->paused = 0;
    stepper->Step(*made);
    for (const Case& test : cases)
    {
        Marrowbeck::Sprite* sprite = Get<Marrowbeck::Sprite>(test.name);
        EXPECT_NE(sprite->GetPhysicsIdValue(), 0u) << test.name;
        EXPECT_TRUE(sprite->IsPlayingValue()) << test.name;
        EXPECT_EQ(mass(sprite), test.after) << test.name;
    }
}

TEST_F(PlatformsTest, EachClassIsRegisteredAndAPlatformsCloneAndSaveKeepItsMachine)
{
    Start({});
    // Each class must be creatable by its registered name, and Create must yield an object of the
    // same class.
    for (const char* name : {"Float1Class", "Float2Class", "TutorialFloat1Class", "WallClass"})
    {
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(made.Get());
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_STREQ(sprite->GetClassName(), name);
        Core::ObjectHandle<Marrowbeck::Sprite> copy(sprite->Create());
        EXPECT_STREQ(copy->GetClassName(), name);
    }
    Core::ObjectHandle<Float1Class> platform(CORE_NEW Float1Class());
    // The Float1 machine has TOP at index 0 and BOTTOM at index 1, and it starts in BOTTOM.
    ASSERT_EQ(platform->GetMovementSM()->GetStates().size(), 2u);
    EXPECT_EQ(platform->GetMovementSM()->GetStates()[0]->GetNameValue(), "TOP");
    EXPECT_EQ(platform->GetMovementSM()->GetStates()[1]->GetNameValue(), "BOTTOM");
    EXPECT_EQ(platform->GetMovementSM()->GetCurrentIndexValue(), BandPlatformClass::kBottom);
    // Two machine steps come before cloning, so the clone must copy whatever index the machine
    // reached, not just the initial one.
    platform->GetMovementSM()->Step(1.0f / 60.0f);
    platform->GetMovementSM()->Step(1.0f / 60.0f);
    Core::ObjectHandle<Float1Class> clone(platform->Create());
    // A clone's machine must point at the clone, not at the sprite it was copied from.
    EXPECT_EQ(clone->GetMovementSM()->GetOwner(), clone.Get());
    EXPECT_EQ(clone->GetMovementSM()->GetCurrentIndexValue(),
              platform->GetMovementSM()->GetCurrentIndexValue());
    Core::ObjectHandle<TutorialFloat1Class> lift(CORE_NEW TutorialFloat1Class());
    Core::ObjectHandle<TutorialFloat1Class> liftClone(lift->Create());
    EXPECT_EQ(liftClone->GetMovementSM()->GetOwner(), liftClone.Get());

    // Save and Load round-trip through memory. Load must not fail, must consume every byte and
    // must restore the machine's current state.
    Core::MemoryFile file;
    clone->Save(file);
    Core::ObjectHandle<Float1Class> loaded(CORE_NEW Float1Class());
    loaded->Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetMovementSM()->GetCurrentIndexValue(),
              clone->GetMovementSM()->GetCurrentIndexValue());
}

} // namespace
