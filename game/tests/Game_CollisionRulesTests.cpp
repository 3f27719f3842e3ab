// MyGame's collision-pair rules: the filter's answers, one-way flag and restitution as a table
// over levels and name pairs, then end to end with the real collision and physics engines:
// enemies of one kind passing through each other, the survival level's one-way push, and the
// controls screen's "jump" bouncing off the ground with restitution 1.

#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "framework/Marrowbeck_Sprite.h"
#include "physics/Physics_Forces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

using Collision2D::Testing::CircleSpec;
using Collision2D::Testing::FrameSpec;
using GameTesting::LevelSpec;
using GameTesting::SpriteSpec;
using Math::Vector2D;

class CollisionRulesTest : public GameTesting::MyGameTest
{
};

// Each case makes one FilterCollisionPair call with restitution 0.3 and friction 0.5 going in. It
// checks the answer (true meaning the pair collides), the one-way flag, the restitution left
// behind, and that friction is never touched.
TEST_F(CollisionRulesTest, TheFilterByLevelAndNames)
{
    struct Case
    {
        std::uint32_t level;
        const char* first;
        const char* second; // null: static geometry
        bool answer;
        bool oneWay;
        float restitution;
    };
    // Names compare case-sensitively, so "Imp" with "Imp" collides while "imp" with "imp" passes.
    // In level 2 the order of the pair matters: "imp" then "masterpig" collides one-way, yet
    // "masterpig" then "miniwraith" passes. "masterpig" then "pig" collides without the flag.
    const Case cases[] = {
        // The common rule: enemies of one kind pass through each other.
        {0, "imp", "imp", false, false, 0.3f},
        {1, "pig", "pig", false, false, 0.3f},
        {12, "minipig", "minipig", false, false, 0.3f},
        {0, "wraith", "wraith", false, false, 0.3f},
        {18, "miniwraith", "miniwraith", false, false, 0.3f},
        {0, "hero", "hero", true, false, 0.3f},
        {0, "Imp", "Imp", true, false, 0.3f},
        {0, "imp", "pig", true, false, 0.3f},
        {0, "imp", nullptr, true, false, 0.3f},
        {3, "jump", nullptr, true, false, 0.3f},
        // The controls screen: "jump" bounces off static geometry only.
        {5, "jump", nullptr, true, false, 1.0f},
        {5, "jump", "imp", true, false, 0.3f},
        {5, "ball", nullptr, true, false, 0.3f},
        {5, "imp", "imp", false, false, 0.3f},
        // The survival level's table, then the common rule.
        {2, "pig", "minipig", false, false, 0.3f},
        {2, "pig", "masterimp", true, true, 0.3f},
        {2, "minipig", "pig", false, false, 0.3f},
        {2, "minipig", "imp", true, true, 0.3f},
        {2, "minipig", "masterpig", true, true, 0.3f},
        {2, "imp", "minipig", false, false, 0.3f},
        {2, "imp", "pig", false, false, 0.3f},
        {2, "imp", "masterpig", true, true, 0.3f},
        {2, "miniwraith", "pig", false, false, 0.3f},
        {2, "miniwraith", "masterpig", true, true, 0.3f},
        {2, "masterimp", "imp", false, false, 0.3f},
        {2, "masterminiwraith", "minipig", false, false, 0.3f},
        {2, "masterminipig", "pig", false, false, 0.3f},
        {2, "masterpig", "miniwraith", false, false, 0.3f},
        {2, "masterpig", "pig", true, false, 0.3f},
        {2, "imp", "imp", false, false, 0.3f},
        {2, "wraith", "imp", true, false, 0.3f},
        {2, "imp", "wraith", true, false, 0.3f},
        {2, "masterimp", "masterimp", true, false, 0.3f},
        {2, "jump", nullptr, true, false, 0.3f},
        {2, "minipig", nullptr, true, false, 0.3f},
    };
    // One game serves every case. GoTo runs only when a case's level differs from the current one,
    // so neighbouring cases on the same level share it.
    MyGame* made = StartMyGame(0);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.level) + " " + test.first + " " + (test.second ? test.second : "static"));
        if (made->GetCurrentLevelIndexValue() != test.level)
            GoTo(*made, test.level);
        // The sprites carry nothing but names, so the filter's answers here come from the level
        // index and the names alone.
        Marrowbeck::SpriteHandle first(new Marrowbeck::Sprite());
        first->SetNameValue(test.first);
        Marrowbeck::SpriteHandle second;
        if (test.second)
        {
            second = new Marrowbeck::Sprite();
            second->SetNameValue(test.second);
        }
        // Both values are reset for each case, so an expected 0.3 means the filter left
        // restitution unchanged.
        float restitution = 0.3f;
        float friction = 0.5f;
        Marrowbeck::Game::s_oneWayCollision = false;
        EXPECT_EQ(made->FilterCollisionPair(first.Get(), second.Get(), restitution, friction), test.answer);
        EXPECT_EQ(Marrowbeck::Game::s_oneWayCollision, test.oneWay);
        EXPECT_EQ(restitution, test.restitution);
        EXPECT_EQ(friction, 0.5f);
    }
    Marrowbeck::Game::s_oneWayCollision = false;
}

// A round body of radius 10 whose shapes carry the body user id 0, with a rigid body.
SpriteSpec Body(const char* name, Vector2D at, float mass = 1.0f)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    // The bounding rectangle reaches 10 on each side, matching the circle's radius of 10.
    spec.frames = {FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Vector2D(0, 0), 10.0f, 0}}, {}}};
    spec.mass = mass;
    return spec;
}

// Finds a sprite by name in layer 1 of the level. With two sprites of one name, the test below
// fetches the other through the layer's filed objects.
Marrowbeck::Sprite* Map(const char* name)
{
    return static_cast<Marrowbeck::Sprite*>(GameTesting::GameLevelFactory::Find(1, name));
}

class CollisionEndToEndTest : public GameTesting::MyGameTest
{
protected:
    // Level `index` with the sprites in its map layer; answers the game after the sprites' first
    // frame in their layer.
    MyGame* StartWith(std::uint32_t index, std::vector<SpriteSpec> sprites, const std::string& statics = "")
    {
        // The sprites and static geometry go into layer 1, the map layer, of an otherwise empty
        // level.
        LevelSpec spec = GameTesting::EmptyLevel();
        spec.layers[1].sprites = std::move(sprites);
        spec.layers[1].staticCollision = statics;
        levels->Describe(index, spec);
        MyGame* made = StartMyGame(index);
        stepper->Step(*made);
        return made;
    }
};

// Bodies of radius 10 start 80 apart and move toward each other at 60. Passing means each ends
// more than 30 beyond the centre on the other side; blocking means the centres stay more than 15
// apart, where touching circles are 20 apart.
TEST_F(CollisionEndToEndTest, EnemiesOfOneKindPassThroughEachOtherAndOfTwoKindsDoNot)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool passes;
    };
    for (const Case& test : {Case{"imp", "imp", true}, Case{"imp", "pig", false}})
    {
        SCOPED_TRACE(std::string(test.left) + " " + test.right);
        MyGame* made = StartWith(0, {Body(test.left, Vector2D(-40, 0)), Body(test.right, Vector2D(40, 0))});
        Marrowbeck::Sprite* left = Map(test.left);
        // Map found one sprite of this name, so for the imp pair the last object filed under the
        // name serves as the other one, and the assert checks they differ.
        Marrowbeck::Sprite* right = static_cast<Marrowbeck::Sprite*>(
            made->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder(test.right).back());
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, left);
        left->SetVelocityVector(Vector2D(60, 0));
        right->SetVelocityVector(Vector2D(-60, 0));
        stepper->Steps(*made, 90);
        if (test.passes)
        {
            EXPECT_GT(left->GetPositionXValue(), 30.0f);
            EXPECT_LT(right->GetPositionXValue(), -30.0f);
        }
        else
        {
            EXPECT_LT(left->GetPositionXValue(), right->GetPositionXValue() - 15.0f) << "they met and stayed apart";
        }
        DestroyGame();
    }
}

// In level 2 the minipig–imp pair collides one-way. The imp must stay at exactly (0, 0) while the
// minipig is held off, with centres never closer than 15 (touching is 20).
TEST_F(CollisionEndToEndTest, InTheSurvivalLevelAMinipigIsPushedOffAnImpThatDoesNotMove)
{
    MyGame* made = StartWith(2, {Body("minipig", Vector2D(-40, 0)), Body("imp", Vector2D(0, 0))});
    Marrowbeck::Sprite* minipig = Map("minipig");
    Marrowbeck::Sprite* imp = Map("imp");
    ASSERT_NE(minipig, nullptr);
    ASSERT_NE(imp, nullptr);
    minipig->SetVelocityVector(Vector2D(60, 0));
    // Starts above any gap these bodies can reach, so the first frame sets it.
    float closest = 1000.0f;
    for (int frame = 0; frame < 90; ++frame)
    {
        stepper->Step(*made);
        closest = std::min(closest, imp->GetPositionXValue() - minipig->GetPositionXValue());
    }
    EXPECT_EQ(imp->GetPositionXValue(), 0.0f) << "never pushed";
    EXPECT_EQ(imp->GetPositionYValue(), 0.0f);
    EXPECT_GT(closest, 15.0f) << "the minipig did not pass through";
    EXPECT_LT(minipig->GetPositionXValue(), -15.0f);
}

TEST_F(CollisionEndToEndTest, OnTheControlsScreenJumpBouncesOffTheGroundLikeNothingElse)
{
    struct Case
    {
        std::uint32_t level;
        const char* name;
        bool full;
    };
    // One static segment runs from x -300 to 300 along y 0. Since a segment stops only what comes
    // from its left-hand side, it faces up toward the falling body.
    const std::string ground = "LineSegments 1\n-300,0,300,0,0,0\nCircles 0\n";
    // Only "jump" on level 5 gets restitution 1. "ball" on level 5 and "jump" on level 0 keep the
    // 0.3 from the filter table above.
    for (const Case& test : {Case{5, "jump", true}, Case{5, "ball", false}, Case{0, "jump", false}})
    {
        SCOPED_TRACE(std::to_string(test.level) + " " + test.name);
        MyGame* made = StartWith(test.level, {Body(test.name, Vector2D(0, 80))}, ground);
        Marrowbeck::Sprite* body = Map(test.name);
        ASSERT_NE(body, nullptr);
        // The world scale of 15 multiplies the force.
        body->AddForceObject(new Physics2D::GravityForce(Vector2D(0, -1), 400.0f / 15.0f));
        float lowest = 1000.0f;
        float highestAfter = -1000.0f;
        bool landed = false;
        for (int frame = 0; frame < 150; ++frame)
        {
            stepper->Step(*made);
            const float y = body->GetPositionYValue();
            lowest = std::min(lowest, y);
            // A circle of radius 10 resting on the line has its centre at y 10, so dropping below
            // 20 counts as landing. Later heights count as the rebound.
            if (y < 20.0f)
                landed = true;
            else if (landed)
                highestAfter = std::max(highestAfter, y);
        }
        EXPECT_TRUE(landed);
        // A lowest centre above 0 means the body never crossed the segment.
        EXPECT_GT(lowest, 0.0f) << "never fell through";
        if (test.full)
            EXPECT_GT(highestAfter, 60.0f) << "bounced back near its height";
        else
            EXPECT_LT(highestAfter, 40.0f) << "bounced at 0.3 or less";
        // Each case needs a fresh game, since StartWith describes its level anew.
        DestroyGame();
    }
}

} // namespace
