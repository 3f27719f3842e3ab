// Potions under Xvfb with the real engines: the hero walking into one heals by what it misses
// up to 50, scores the heal when the level has its sound and shows a "health" pop-up, and the
// potion leaves; each of the hero's shapes takes it away, other shapes do not; a dead hero
// drinks nothing.

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/PotionClass.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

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

// One floor segment at y 200 running from x -1000 to 1000 with user id 0, and no static circles;
// the hero at y 210 and the potion at y 212 start against it.
const std::string kFloor = "LineSegments 1\n-1000,200,1000,200,0,0\nCircles 0\n";

// Builds a potion sprite whose every collision frame carries a single circle of radius 6 with user
// id 70, the id the tests look for with IsCollidedWithSpriteCircle(70) on the hero's results.
SpriteSpec PotionSpec(const std::string& name, Vector2D at)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    // One collision frame for each of the animation's four.
    spec.actorAnimations = {std::vector<FrameSpec>(
        4, FrameSpec{Collision2D::BeckRect(6, -6, 6, -6), {}, {CircleSpec{Vector2D(0, 0), 6.0f, 70}}, {}})};
    // Made only when the level is built, as a PotionClass with one four-frame animation to match
    // the four collision frames above.
    spec.make = [] { return CORE_NEW PotionClass(GameTesting::SheetAnimations({4})); };
    return spec;
}

// A plain sprite with one shape of that kind and user id.
SpriteSpec Striker(const std::string& name, Vector2D at, bool circle, std::uint32_t userId)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    // A 10 by 10 bounding rectangle with empty shape lists; only the one chosen shape is appended,
    // so a contact can come from nothing else.
    FrameSpec frame{Collision2D::BeckRect(5, -5, 5, -5), {}, {}, {}};
    if (circle)
        frame.circles.push_back(CircleSpec{Vector2D(0, 0), 5.0f, userId});
    else
        frame.segments.push_back(SegmentSpec{Vector2D(-5, -5), Vector2D(5, 5), userId});
    spec.frames = {frame};
    return spec;
}


// Answers how many objects layer 1 of the current level files under the name. It is 0 once a
// potion has left the level, and it counts the level's own "health" object together with any
// pop-up.
std::size_t InMap(const char* name)
{
    return Marrowbeck::Game::GetInstance()
        ->GetCurrentLevelPtr()
        ->GetLayerAt(1)
        ->GetObjectsFiledUnder(name)
        .size();
}

class PotionTest : public GameTesting::MyGameTest
{
protected:
    // Builds the pop-up level with the floor, the given sprites and, unless healSound is false, a
    // "heal" sound in layer 1. It then starts level 0 and runs 10 frames so the objects have
    // started before the hero is looked up. A level with no hero sprite leaves hero null.
    MyGame* Start(std::vector<SpriteSpec> sprites, bool healSound = true)
    {
        LevelSpec spec = GameTesting::PopUpLevel();
        spec.layers[1].staticCollision = kFloor;
        for (SpriteSpec& sprite : sprites)
            spec.layers[1].sprites.push_back(std::move(sprite));
        if (healSound)
            spec.layers[1].sounds.push_back({"heal", false});
        levels->Describe(0, spec);
        MyGame* made = StartMyGame(0);
        // Ten frames run before any test sets health or score, so those settle frames cannot
        // change the values a case checks.
        stepper->Steps(*made, 10);
        hero = FindHero();
        return made;
    }

    HeroClass* hero = nullptr;
};

TEST_F(PotionTest, TheHeroWalkingIntoAPotionHealsScoresAndTheLevelLosesIt)
{
    struct Case
    {
        std::int32_t health;
        bool healSound;
        std::int32_t healed;
        std::int32_t score;
    };
    // Heal is min(50, 100 - health): 40 gives 90, 70 gives 100 (30 healed), 50 and 100 give 100.
    // Each heal scores 10, even at full health, but only when the level has the "heal" sound; the
    // last case scores 0 and still heals.
    const Case cases[] = {
        {40, true, 90, 10},   {70, true, 100, 10}, {50, true, 100, 10},
        {100, true, 100, 10}, {40, false, 90, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.health) + (test.healSound ? " with" : " without") + " the sound");
        MyGame* made =
            Start({GameTesting::HeroSpec(Vector2D(0, 210)), PotionSpec("potion", Vector2D(60, 212))},
                  test.healSound);
        ASSERT_NE(hero, nullptr);
        // The handle keeps the potion object alive after the level lets go of it, so
        // IsReleasedValue can still be read below.
        Core::ObjectHandle<PotionClass> potion(FindPotion("potion"));
        ASSERT_NE(potion.Get(), nullptr);
        hero->health = test.health;
        made->score = 0;
        // Walks right for at most 120 frames and stops on the first frame whose results show the
        // potion's circle (id 70).
        stepper->Hold(HeroClass::kKeyRight);
        for (int frame = 0; frame < 120 && !hero->GetCollisionResults().IsCollidedWithSpriteCircle(70);
             ++frame)
            stepper->Step(*made);
        stepper->ReleaseAll();
        ASSERT_TRUE(hero->GetCollisionResults().IsCollidedWithSpriteCircle(70)) << "walked into it";
        // On the frame the contact first appears the hero is not yet healed; the heal happens in
        // the next step, which reads those results.
        EXPECT_EQ(hero->health, test.health);
        stepper->Step(*made);
        EXPECT_EQ(hero->health, test.healed);
        EXPECT_EQ(made->score, test.score);
        EXPECT_EQ(Playing("heal"), test.healSound);
        // The pop-up level already holds one "health" object (the dead-hero test expects 1 when
        // nothing pops up), so 2 means one new pop-up.
        ASSERT_EQ(InMap("health"), 2u) << "a pop-up";
        const auto& popUps = made->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder("health");
        // The newest pop-up appears about 7 units below the hero's y (it is checked to within 1).
        EXPECT_NEAR(popUps.back()->GetPositionYValue(), hero->GetPositionYValue() + 7.0f, 1.0f);
        // Gives the potion up to 3 frames to be released after the heal.
        for (int frame = 0; frame < 3 && !potion->IsReleasedValue(); ++frame)
            stepper->Step(*made);
        EXPECT_TRUE(potion->IsReleasedValue());
        EXPECT_EQ(FindPotion("potion"), nullptr);
        EXPECT_LE(hero->health, 100);
        // Each case builds a fresh game, so the game is torn down before the next case.
        DestroyGame();
    }
}

TEST_F(PotionTest, EachOfTheHeroesShapesTakesAPotionAwayAndNoOtherShapeDoes)
{
    struct Case
    {
        bool circle;
        std::uint32_t userId;
        bool taken;
    };
    // Circles with ids 0, 11 and 15 and segments with ids 10, 12, 13 and 14 take the potion. The
    // same ids on the other kind of shape (segment 11, circle 13, segment 0) do not, and neither
    // do circles 70 (another potion) and 61.
    const Case cases[] = {
        {true, 0, true},    {false, 10, true}, {true, 11, true},  {false, 12, true},
        {false, 13, true},  {false, 14, true}, {true, 15, true},  {true, 70, false},
        {false, 11, false}, {true, 13, false}, {false, 0, false}, {true, 61, false},
    };
    std::vector<SpriteSpec> sprites;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // Pairs stand 100 apart from x -600 at y 600, so case 0 is at -600 and case 11 at 500,
        // with each striker 40 to the right of its potion.
        const Vector2D at(static_cast<float>(i) * 100.0f - 600.0f, 600.0f);
        sprites.push_back(PotionSpec("potion" + std::to_string(i), at));
        sprites.push_back(Striker("striker" + std::to_string(i), Vector2D(at.x + 40, at.y), cases[i].circle,
                                  cases[i].userId));
    }
    MyGame* made = Start(sprites);
    // Contacts come from shapes that move into each other: the strikers go in and out.
    for (int step = 0; step < 6; ++step)
    {
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            Marrowbeck::GameObject* striker =
                GameTesting::GameLevelFactory::Find(1, "striker" + std::to_string(i));
            // Even steps put the striker 6 from its potion, inside the radii sum of 6 + 5 = 11.
            // Odd steps put it 40 away, outside that sum. Six steps give three separate contacts.
            const float x = static_cast<float>(i) * 100.0f - 600.0f + (step % 2 ? 40.0f : 6.0f);
            striker->SetPositionXY(x, 600.0f);
        }
        stepper->Step(*made);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].circle ? "circle " : "segment ") + std::to_string(cases[i].userId));
        // A taken potion is gone from the map (0); an untouched one is still there (1).
        EXPECT_EQ(InMap(("potion" + std::to_string(i)).c_str()), cases[i].taken ? 0u : 1u);
    }
}

TEST_F(PotionTest, ADeadHeroDrinksNothing)
{
    MyGame* made = Start({GameTesting::HeroSpec(Vector2D(0, 210)), PotionSpec("potion", Vector2D(60, 212))});
    hero->health = 0;
    // Health 0 makes the hero dead after one step; the test asserts this before going on.
    stepper->Step(*made);
    ASSERT_TRUE(hero->dead);
    made->score = 0;
    int contacts = 0;
    // Stops as soon as the potion leaves, and runs at most 8 steps.
    for (int step = 0; step < 8 && InMap("potion") > 0; ++step)
    {
        // Swings the potion between x 12 (touching the hero at x 0) and x 40 (clear of it), so
        // each touch is a new contact.
        FindPotion("potion")->SetPositionXY(step % 2 ? 40.0f : 12.0f, 212.0f);
        // Reads the results left by the previous step, before this step runs.
        contacts += hero->GetCollisionResults().IsCollidedWithSpriteCircle(70) ? 1 : 0;
        stepper->Step(*made);
        EXPECT_EQ(hero->health, 0);
    }
    EXPECT_GT(contacts, 0);
    EXPECT_EQ(InMap("health"), 1u) << "no pop-up";
    EXPECT_EQ(made->score, 0);
    EXPECT_EQ(InMap("potion"), 0u) << "the potion still goes";
}

TEST_F(PotionTest, FindPotionAnswersOnlyAPotionAndTheRegistryMakesOne)
{
    // Without a make function this is a plain sprite, which FindPotion must not answer.
    SpriteSpec plain;
    plain.name = "plain";
    Start({PotionSpec("potion", Vector2D(0, 500)), plain});
    EXPECT_NE(FindPotion("potion"), nullptr);
    EXPECT_EQ(FindPotion("plain"), nullptr);
    EXPECT_EQ(FindPotion("missing"), nullptr);
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("PotionClass"));
    auto* potion = dynamic_cast<PotionClass*>(made.Get());
    ASSERT_NE(potion, nullptr);
    EXPECT_STREQ(potion->GetClassName(), "PotionClass");
    // Create on a potion must give another PotionClass, as the class name shows.
    Core::ObjectHandle<Marrowbeck::Sprite> copy(potion->Create());
    EXPECT_STREQ(copy->GetClassName(), "PotionClass");
}

} // namespace
