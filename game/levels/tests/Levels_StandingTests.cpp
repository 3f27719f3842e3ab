// The hero standing still on every kind of floor of every play level and against the bounds
// that turn it back: the real game (MyGame over MyLevelFactory, every engine, OpenAL Soft's null
// driver) on the generated resources under Xvfb, one Game for the whole table, stepped at a fixed
// 1/60 s without a key. A standing hero keeps its floor contact in every frame (or the movement
// rules count it as in the air) and its height; held against a wall in the air it slides down.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/levels/testing/Levels_ScreenFixture.h"
#include "tools/resgen/Resgen_LevelPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using Resgen::Plans::kHeroBoundInset;
using Resgen::Plans::kHeroCircleY;
using Resgen::Plans::kHeroRadius;
using Resgen::Plans::kViewHalfWidth;

// Where the hero's bounds stand for a camera that stops at these x.
constexpr float LeftBound(float cameraLeft)
{
    return cameraLeft - kViewHalfWidth + kHeroBoundInset;
}
constexpr float RightBound(float cameraRight)
{
    return cameraRight + kViewHalfWidth - kHeroBoundInset;
}
// The hero's x with its body against a bound.
constexpr float AgainstLeft(float cameraLeft)
{
    return LeftBound(cameraLeft) + kHeroRadius;
}
constexpr float AgainstRight(float cameraRight)
{
    return RightBound(cameraRight) - kHeroRadius;
}

struct StandCase
{
    std::uint32_t level;
    const char* floor; // what the hero stands on, and where
    float x;
    float floorY; // the floor's height under x
    const char* sprite = nullptr; // a platform sprite standing in for static ground
    int walk = 0;                 // walked into the bound first: -1 left, +1 right
};

// Floors are static segments of the levels' static-collision files (ground 0, the tutorial's hint
// sections 70 to 75), the tops of platform pictures (static ground over a sprite without shapes),
// a slope, the joints of a floor's pieces and a still platform sprite with a segment of its own;
// the bounds are where the camera would lose the hero. The grid's cells are 100 wide from
// x = -400 in every level: 3090 and 500 stand on cell edges.
const std::array kCases = {
    StandCase{0, "floor at the start", 374, 285},
    StandCase{0, "floor on a cell edge", 300, 285},
    StandCase{0, "joint of floor and hint 70", 480, 285},
    StandCase{0, "hint 70", 560, 285},
    StandCase{0, "hint 71 beside the step", 1195, 380},
    StandCase{0, "floor on the third step", 1550, 475},
    StandCase{0, "hint 72", 1860, 570},
    StandCase{0, "hint 73", 2580, 570},
    StandCase{0, "hint 74", 2430, 845},
    StandCase{0, "hint 75", 1140, 845},
    StandCase{0, "upper floor", 700, 845},
    StandCase{0, "top of a platform picture", 2118, 846},
    StandCase{0, "top of the higher platform picture", 1390, 901},
    StandCase{0, "still platform sprite", 2851, 840, "miniflat"},
    StandCase{0, "left bound", AgainstLeft(480), 285},
    StandCase{0, "left bound walked into", AgainstLeft(480) + 100, 285, nullptr, -1},
    StandCase{1, "floor at the start", 231, 254},
    StandCase{1, "ledge", 1500, 458},
    StandCase{1, "middle row", 600, 853},
    StandCase{1, "upper row on a cell edge", 1000, 1205},
    StandCase{1, "upper row's right end", 3090, 1197},
    StandCase{1, "still platform sprite", 1994, 854, "miniflat"},
    StandCase{1, "left bound", AgainstLeft(530), 254},
    StandCase{1, "left bound walked into", AgainstLeft(530) + 100, 254, nullptr, -1},
    StandCase{1, "right bound", AgainstRight(2680), 254},
    StandCase{1, "right bound walked into", AgainstRight(2680) - 100, 254, nullptr, 1},
    StandCase{1, "right bound on the shared ledge", AgainstRight(2680), 1670},
    StandCase{2, "floor at the start", 996, 114},
    StandCase{2, "left floor", 100, 108},
    StandCase{2, "foot of the slope", 760, 108},
    StandCase{2, "slope", 780, 111},
    StandCase{2, "top of the slope", 800, 114},
    StandCase{2, "top of a platform picture", 881, 209},
    StandCase{2, "left bound", AgainstLeft(450), 108},
    StandCase{2, "left bound walked into", AgainstLeft(450) + 100, 108, nullptr, -1},
    StandCase{12, "floor at the start", 2430, 1670},
    StandCase{12, "top row on a cell edge", 500, 1905},
    StandCase{12, "upper row", 1000, 1205},
    StandCase{12, "exit's ledge", 2900, 1670},
    StandCase{12, "right bound", AgainstRight(2680), 1905},
    StandCase{12, "right bound walked into", AgainstRight(2680) - 100, 1905, nullptr, 1},
};

// Walking into a bound takes the hero there and leaves it pressed against it.
constexpr int kWalkFrames = 45;
constexpr int kSettleFrames = 20;
constexpr int kStandFrames = 240;
// What the hero's height may wander by while it stands.
constexpr float kHeightTolerance = 0.01f;

bool IsEnemy(const Core::String& name)
{
    static constexpr std::array<std::string_view, 6> enemies = {"imp",       "minipig", "pig",
                                                                "sleepypig", "wraith",  "miniwraith"};
    const std::string_view seen(name.data(), name.size());
    return std::find(enemies.begin(), enemies.end(), seen) != enemies.end();
}

class StandingTest : public Levels::Testing::ScreenTest
{
protected:
    void Enter(std::uint32_t level)
    {
        if (!running)
        {
            BuildLevel(MyGame::kStartMenuLevel);
            Step();
        }
        running->GoToLevelByIndex(level);
        Step();
        ASSERT_EQ(CurrentLevel(), level);
        // Without drawing the update runs alone.
        Marrowbeck::Viewport* viewport = running->GetCurrentLevelPtr()->GetViewportAt(0);
        if (viewport)
            viewport->SetCameraValue(nullptr);
    }

    // Enemies walk into the hero and push it: every one leaves before the next frame, also those
    // the survival level spawns.
    void RemoveEnemies()
    {
        Marrowbeck::GameObjectList objects;
        running->GetCurrentLevelPtr()->GetLayerAt(1)->CollectGameObjects(objects);
        for (Marrowbeck::GameObject* object : objects)
            if (IsEnemy(object->GetNameValue()))
                object->RequestDestroy();
    }

    // The hero put down standing at x on the floor at y, at rest.
    static void PutDown(HeroClass& hero, float x, float floorY)
    {
        const float y = floorY - (kHeroCircleY - kHeroRadius) + 1.0f;
        hero.ClearForces();
        hero.SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
        hero.SetPositionXY(x, y);
        hero.SetOldPositionXY(x, y);
        hero.health = hero.maxHealth;
    }

    static bool InContact(const HeroClass& hero, const StandCase& row)
    {
        if (row.sprite)
            return hero.GetCollisionResults().IsCollidedWithSprite(row.sprite, true) && !hero.inTheAir;
        return hero.TouchesGround() && !hero.inTheAir && hero.GetMovementSM() &&
               hero.GetMovementSM()->GetCurrentIndexValue() == HeroClass::kOnGround;
    }

    // What went wrong on one row; empty when the hero stood.
    std::string Stand(const StandCase& row)
    {
        RemoveEnemies();
        // A frame in the open air above the level's start first: the contacts of the last row
        // are let go, so none of them is carried over to hold the hero where it stood before.
        const Resgen::Plans::LevelPlan* plan = Resgen::Plans::GetPlan(static_cast<int>(row.level));
        HeroClass* hero = FindHero();
        if (!plan || !hero)
            return "no hero";
        PutDown(*hero, plan->heroStart.x, plan->heroStart.y + 30.0f - 71.0f);
        Step();
        hero = FindHero();
        if (!hero)
            return "no hero";
        PutDown(*hero, row.x, row.floorY);
        if (row.walk != 0)
        {
            const int key = row.walk < 0 ? HeroClass::kKeyLeft : HeroClass::kKeyRight;
            PressKey(key);
            Step(kWalkFrames);
            ReleaseKey(key);
        }
        for (int frame = 0; frame < kSettleFrames; ++frame)
        {
            Step();
            RemoveEnemies();
        }
        hero = FindHero();
        if (!hero)
            return "no hero after settling";
        const float height = hero->GetPositionYValue();
        std::ostringstream problems;
        // The body rests on the floor: its lowest point within a unit of it.
        const float lowest = height + kHeroCircleY - kHeroRadius;
        if (std::fabs(lowest - row.floorY) > 1.0f)
            problems << "settled with its feet at " << lowest << "; ";
        int lost = 0;
        int firstLost = -1;
        int longest = 0;
        int run = 0;
        float low = height;
        float high = height;
        for (int frame = 0; frame < kStandFrames; ++frame)
        {
            Step();
            RemoveEnemies();
            hero = FindHero();
            if (!hero || running->IsLevelChangePending())
            {
                problems << "left the level at frame " << frame << "; ";
                break;
            }
            if (InContact(*hero, row))
            {
                run = 0;
            }
            else
            {
                ++lost;
                longest = std::max(longest, ++run);
                if (firstLost < 0)
                    firstLost = frame;
            }
            low = std::min(low, hero->GetPositionYValue());
            high = std::max(high, hero->GetPositionYValue());
        }
        if (lost > 0)
            problems << "no floor contact in " << lost << " of " << kStandFrames << " frames (first at " << firstLost
                     << ", at most " << longest << " in a row); ";
        if (high - height > kHeightTolerance || height - low > kHeightTolerance)
            problems << "height " << height << " wandered from " << low << " to " << high << "; ";
        return problems.str();
    }
};

TEST_F(StandingTest, TheHeroStandsStillOnEveryFloorKindOfEveryLevelAndAgainstItsBounds)
{
    std::uint32_t level = ~0u;
    std::vector<std::string> failed;
    for (const StandCase& row : kCases)
    {
        if (row.level != level)
        {
            level = row.level;
            ASSERT_NO_FATAL_FAILURE(Enter(level));
        }
        const std::string problems = Stand(row);
        if (!problems.empty())
            failed.push_back("level " + std::to_string(row.level) + ", " + row.floor + " (x " +
                             std::to_string(row.x) + ", floor " + std::to_string(row.floorY) + "): " + problems);
    }
    std::string report;
    for (const std::string& line : failed)
        report += "\n  " + line;
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << kCases.size() << " rows failed:" << report;
}

// Standing on its floor is resting on it; pressed against a wall in the air by a run it is not:
// the hero held against the side of Stage II's hanging rock keeps sliding down it (bounced off
// the rock every other frame, held by its friction in the others), and once let go falls to the
// row below. A wall it rested against would hold it there for as long as the key is held.
TEST_F(StandingTest, TheHeroHeldAgainstAWallInTheAirSlidesDownIt)
{
    ASSERT_NO_FATAL_FAILURE(Enter(12));
    RemoveEnemies();
    HeroClass* hero = FindHero();
    ASSERT_NE(hero, nullptr);
    // Its body beside the rock's left face (x 2690, from y 1600 to 1895), clear of any floor.
    constexpr float kRockLeft = 2690.0f;
    constexpr float kRowBelow = 1197.0f;
    PutDown(*hero, kRockLeft - kHeroRadius - 2.0f, 1700.0f);
    const float start = hero->GetPositionYValue();
    PressKey(HeroClass::kKeyRight);
    Step(120);
    ReleaseKey(HeroClass::kKeyRight);
    hero = FindHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(hero->GetPositionXValue(), kRockLeft - kHeroRadius, 1.0f);
    // Two seconds' slide at about a fifth of a unit a frame.
    EXPECT_LT(hero->GetPositionYValue(), start - 10.0f) << "held beside the rock";
    Step(90);
    hero = FindHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(hero->GetPositionYValue() + kHeroCircleY - kHeroRadius, kRowBelow, 1.0f);
}

} // namespace
