// The play levels played: the real game (MyGame over MyLevelFactory, every engine, OpenAL Soft's
// null driver) on the generated resources under Xvfb, each level entered from a running game,
// stepped frame by frame at a fixed 1/60 s through the engine clock, with the keys a route
// controller presses toward the next point of the level's route.

#include "game/levels/tests/Levels_RouteController.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Text.h"
#include "math/Math_Random.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/Platforms.h"
#include "game/levels/testing/Levels_ScreenChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using Levels::Testing::FrameKeys;
using Levels::Testing::RouteController;
using Resgen::Plans::LevelPlan;

class PlayTest : public Levels::Testing::ScreenTest
{
protected:
    // The game runs the main menu, then the level is asked for and its first frame runs.
    void Enter(std::uint32_t level)
    {
        BuildLevel(MyGame::kStartMenuLevel);
        Step();
        running->GoToLevelByIndex(level);
        Step();
        ASSERT_EQ(CurrentLevel(), level);
        plan = Resgen::Plans::GetPlan(static_cast<int>(level));
        ASSERT_NE(plan, nullptr);
        ASSERT_NE(Hero(), nullptr);
    }

    void TearDown() override
    {
        Draw(true);
        ScreenTest::TearDown();
    }

    // Frames are drawn only when a test looks at them: without drawing, the level's viewport
    // lends its camera to the fixture, and the update runs alone.
    void Draw(bool on)
    {
        Marrowbeck::Level* level = running ? running->GetCurrentLevelPtr() : nullptr;
        Marrowbeck::Viewport* viewport = level ? level->GetViewportAt(0) : nullptr;
        if (on)
        {
            if (viewport && viewport == lentFrom && !viewport->GetCameraObject())
                viewport->SetCameraValue(lentCamera.Get());
            lentCamera = nullptr;
            lentFrom = nullptr;
            return;
        }
        if (viewport && viewport->GetCameraObject())
        {
            lentCamera = viewport->GetCameraObject();
            lentFrom = viewport;
            viewport->SetCameraValue(nullptr);
        }
    }

    HeroClass* Hero() const { return FindHero(); }

    // The camera of the level's viewport, lent or not.
    Marrowbeck::Camera* ViewCamera() const
    {
        Marrowbeck::Viewport* viewport = running->GetCurrentLevelPtr()->GetViewportAt(0);
        if (viewport && viewport->GetCameraObject())
            return viewport->GetCameraObject();
        return lentCamera.Get();
    }

    // The map's part on screen, in world units.
    std::optional<Levels::Testing::ViewedArea> Viewed() const
    {
        Marrowbeck::Viewport* viewport = running->GetCurrentLevelPtr()->GetViewportAt(0);
        Marrowbeck::Camera* camera = ViewCamera();
        if (!viewport || !camera)
            return std::nullopt;
        return Levels::Testing::AreaViewed(*camera, *viewport, Map()->GetZOrderValue());
    }

    // The hero's body with a margin inside the viewport.
    bool HeroInView() const
    {
        const std::optional<Levels::Testing::ViewedArea> area = Viewed();
        if (!area)
            return false;
        Math::Vector2D body = Hero()->GetPositionValue();
        body.y += Resgen::Plans::kHeroCircleY;
        return area->Contains(body, Resgen::Plans::kHeroRadius + 10.0f);
    }

    // The frame just drawn, saved: the map picture shows behind the hero (neither the viewport's
    // clear grey nor black), and the HUD's state-bar panel in the top left corner is drawn. Its
    // colours at a few places are returned.
    std::vector<Levels::Testing::Rgb> ExpectPicture(const std::string& path)
    {
        const std::vector<std::uint8_t> rgb = Levels::Testing::SavePicture(*running, path);
        if (rgb.empty())
        {
            ADD_FAILURE() << path;
            return {};
        }
        const std::optional<Levels::Testing::ViewedArea> area = Viewed();
        if (!area)
        {
            ADD_FAILURE() << "no camera";
            return {};
        }
        const Math::Vector2D hero = Hero()->GetPositionValue();
        // The hero's place on screen, in pixels from the centre.
        const float sx = (hero.x - area->left) / (area->right - area->left) * 800.0f - 400.0f;
        const float sy = (hero.y - area->bottom) / (area->top - area->bottom) * 600.0f - 300.0f;
        const auto isBackground = [](const Levels::Testing::Rgb& c) {
            return (c.r == 64 && c.g == 64 && c.b == 64) || (c.r == 0 && c.g == 0 && c.b == 0);
        };
        int onScreen = 0;
        int map = 0;
        for (const int dx : {-90, -60, 60, 90})
            for (const int dy : {-20, 40, 90})
            {
                const Levels::Testing::Rgb c = Levels::Testing::PixelAt(rgb, int(sx) + dx, int(sy) + dy);
                if (c.r < 0)
                    continue;
                ++onScreen;
                map += isBackground(c) ? 0 : 1;
            }
        EXPECT_GE(onScreen, 6) << path << ": the hero at (" << sx << ", " << sy << ") on screen";
        EXPECT_GE(map, onScreen - 1) << path << ": the map picture behind the hero at (" << sx << ", " << sy << ")";
        // The panel of the health and power bars, whose frame row stands at (-238, 250).
        std::vector<Levels::Testing::Rgb> panel;
        for (const auto& [x, y] : {std::pair{-370, 270}, std::pair{-300, 280}, std::pair{-110, 285}, std::pair{-110, 220}})
        {
            panel.push_back(Levels::Testing::PixelAt(rgb, x, y));
            EXPECT_FALSE(isBackground(panel.back())) << path << ": the state bar's panel at (" << x << ", " << y << ")";
        }
        return panel;
    }
    Marrowbeck::Layer* Map() const { return running->GetCurrentLevelPtr()->GetLayerAt(1); }

    // The enemies of the map that neither leave nor show their death.
    int LivingEnemies() const
    {
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const Marrowbeck::GameObject* object) {
            return object && Levels::Testing::IsLivingEnemy(*object);
        }));
    }

    // Every enemy of the map leaves before the next frame.
    void RemoveEnemies()
    {
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        for (Marrowbeck::GameObject* object : objects)
            if (Levels::Testing::IsEnemyName(object->GetNameValue()))
                object->RequestDestroy();
    }

    // The walls of the map that stand, or that crumble.
    int Walls(bool crumbling) const
    {
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        int walls = 0;
        for (const Marrowbeck::GameObject* object : objects)
            if (Levels::Testing::IsWallName(object->GetNameValue()) && !object->IsDestroyRequestedValue() &&
                Levels::Testing::IsCrumbling(*object) == crumbling)
                ++walls;
        return walls;
    }

    // One frame with the controller's keys.
    void Drive(RouteController& controller)
    {
        const FrameKeys keys = controller.Decide(*Hero(), *Map());
        stepper->ReleaseAll();
        if (keys.left)
            PressKey(HeroClass::kKeyLeft);
        if (keys.right)
            PressKey(HeroClass::kKeyRight);
        if (keys.up)
            PressKey(HeroClass::kKeyUp);
        if (keys.tap >= 0)
            PressKey(keys.tap);
        Step();
    }

    const LevelPlan* plan = nullptr;
    Core::ObjectHandle<Marrowbeck::Camera> lentCamera;
    Marrowbeck::Viewport* lentFrom = nullptr;
};

constexpr int kSecond = 60;
// The hero stands on ground within this of its level's start.
constexpr int kSettleFrames = 2 * kSecond;

std::string PicturePath(std::uint32_t level, const char* moment)
{
    const std::filesystem::path folder(EMBERHOLD_PICTURE_FOLDER);
    std::filesystem::create_directories(folder);
    return (folder / ("level" + std::to_string(level) + "_" + moment + ".png")).string();
}

struct LevelCase
{
    std::uint32_t level;
    std::uint32_t exit; // the level its exit asks for
    int routeFrames;    // the route is walked within this
    int walls;          // the walls standing on the route, broken on the way
};

// One case a level, each its own test, so a slow run (ThreadSanitizer) stays within a test's time.
// The levels with an exit:
class PlayLevelTest : public PlayTest, public ::testing::WithParamInterface<LevelCase>
{
};
INSTANTIATE_TEST_SUITE_P(Levels, PlayLevelTest,
                         ::testing::Values(LevelCase{0, MyGame::kControlsLevel, 40 * kSecond, 2},
                                           LevelCase{1, MyGame::kStageClearLevel, 50 * kSecond, 2},
                                           LevelCase{12, MyGame::kVictoryLevel, 40 * kSecond, 3}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// Every play level, the survival level (no exit) too.
class PlayingTest : public PlayTest, public ::testing::WithParamInterface<std::uint32_t>
{
};
INSTANTIATE_TEST_SUITE_P(Levels, PlayingTest, ::testing::Values(0u, 1u, 2u, 12u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Level" + std::to_string(info.param);
                         });

class FightTest : public PlayTest, public ::testing::WithParamInterface<std::uint32_t>
{
};
INSTANTIATE_TEST_SUITE_P(Levels, FightTest, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Level" + std::to_string(info.param);
                         });

TEST_P(PlayingTest, RunsTenSecondsWithItsHeroStandingOnGroundInView)
{
    const std::uint32_t level = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter(level));
    Draw(false);
    int settled = -1;
    for (int frame = 0; frame < 10 * kSecond; ++frame)
    {
        Step();
        ASSERT_FALSE(RequestedLevel().has_value()) << "frame " << frame;
        HeroClass* hero = Hero();
        ASSERT_NE(hero, nullptr) << "frame " << frame;
        EXPECT_GT(hero->GetPositionYValue(), HeroClass::kFallHeight) << "frame " << frame;
        if (settled < 0 && !hero->inTheAir && hero->TouchesGround() &&
            hero->GetCurrentAnimationIndexValue() == HeroClass::kStand)
            settled = frame;
        if (settled >= 0)
        {
            EXPECT_TRUE(HeroInView()) << "frame " << frame;
        }
    }
    EXPECT_GE(settled, 0);
    EXPECT_LT(settled, kSettleFrames);
    EXPECT_EQ(CurrentLevel(), level);
}

TEST_P(PlayLevelTest, TheRouteTakesTheHeroToItsExitWithTheMapAndTheHudOnScreen)
{
    const LevelCase& played = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter(played.level));
    RemoveEnemies();
    RouteController controller(*plan);
    // The first picture: the level as it starts.
    Step();
    ASSERT_EQ(Walls(false), played.walls);
    const std::vector<Levels::Testing::Rgb> panel = ExpectPicture(PicturePath(played.level, "start"));
    Draw(false);
    bool teleported = false;
    int landedAfterTeleport = -1;
    Math::Vector2D last = Hero()->GetPositionValue();
    int frame = 0;
    for (; frame < played.routeFrames && !RequestedLevel(); ++frame)
    {
        // The last steps to the exit are drawn, so the frame that asks for the next level
        // is on screen.
        const bool nearExit = controller.NextPoint() + 1 >= plan->route.size();
        Draw(nearExit);
        Drive(controller);
        HeroClass* hero = Hero();
        ASSERT_NE(hero, nullptr) << "frame " << frame;
        const Math::Vector2D at = hero->GetPositionValue();
        ASSERT_GT(at.y, HeroClass::kFallHeight) << "frame " << frame << " x " << at.x << " next " << controller.NextPoint();
        ASSERT_GT(hero->health, 0) << "frame " << frame;
        ASSERT_TRUE(HeroInView()) << "frame " << frame << ": the hero at (" << at.x << ", " << at.y
                                  << ") off screen";
        if (plan->hasTeleportTarget && !teleported && std::fabs(at.x - last.x) > 500.0f)
        {
            teleported = true;
            EXPECT_NEAR(at.x, plan->teleportTarget.x, 10.0f);
            EXPECT_NEAR(at.y, plan->teleportTarget.y, 10.0f);
        }
        else if (teleported && landedAfterTeleport < 0 && hero->TouchesGround())
        {
            landedAfterTeleport = frame;
            // It stands on the top row under the place it was put.
            EXPECT_NEAR(at.x, plan->teleportTarget.x, 40.0f);
            const float feet = at.y + Resgen::Plans::kHeroCircleY - Resgen::Plans::kHeroRadius;
            const std::optional<float> ground = Levels::Testing::GroundBelow(*plan, plan->teleportTarget);
            ASSERT_TRUE(ground.has_value());
            EXPECT_NEAR(feet, *ground, 6.0f);
        }
        last = at;
    }
    ASSERT_TRUE(RequestedLevel().has_value()) << "no exit within " << frame << " frames; next point "
                                              << controller.NextPoint();
    EXPECT_EQ(*RequestedLevel(), played.exit);
    // The controller smashed every wall on its way where it stood.
    EXPECT_EQ(Walls(true), played.walls);
    EXPECT_EQ(Walls(false), 0);
    EXPECT_EQ(teleported, plan->hasTeleportTarget);
    if (plan->hasTeleportTarget)
    {
        EXPECT_GE(landedAfterTeleport, 0);
    }
    // The HUD stays in its place while the map moves under it.
    const std::vector<Levels::Testing::Rgb> panelAtExit = ExpectPicture(PicturePath(played.level, "exit"));
    ASSERT_EQ(panelAtExit.size(), panel.size());
    for (std::size_t i = 0; i < panel.size(); ++i)
    {
        EXPECT_EQ(panelAtExit[i].r, panel[i].r) << i;
        EXPECT_EQ(panelAtExit[i].g, panel[i].g) << i;
        EXPECT_EQ(panelAtExit[i].b, panel[i].b) << i;
    }
}

// A player who holds one way and jumps now and then, heedless of the route: toward the exit, or
// (the tutorial) along its lower row onto the lift.
struct HeadlongCase
{
    std::uint32_t level;
    bool towardExit;
};
class HeadlongTest : public PlayTest, public ::testing::WithParamInterface<HeadlongCase>
{
};
INSTANTIATE_TEST_SUITE_P(Levels, HeadlongTest,
                         ::testing::Values(HeadlongCase{0, true}, HeadlongCase{0, false},
                                           HeadlongCase{1, true}, HeadlongCase{12, true}),
                         [](const ::testing::TestParamInfo<HeadlongCase>& info) {
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.towardExit ? "" : "AwayFromTheExit");
                         });

TEST_P(HeadlongTest, HoldingOneWayAndJumpingReachesNoExitWithinAMinuteAndStaysInView)
{
    const std::uint32_t level = GetParam().level;
    ASSERT_NO_FATAL_FAILURE(Enter(level));
    // Only the ground stands in the way: no enemy, and the hero is kept alive.
    RemoveEnemies();
    Draw(false);
    const auto exit = std::find_if(plan->pieces.begin(), plan->pieces.end(),
                                   [](const Resgen::Plans::Piece& piece)
                                   { return piece.kind == Resgen::Plans::PieceKind::Exit; });
    ASSERT_NE(exit, plan->pieces.end());
    const bool exitLeft = exit->points.front().x < Hero()->GetPositionXValue();
    const int toward = exitLeft == GetParam().towardExit ? HeroClass::kKeyLeft : HeroClass::kKeyRight;
    // Jumps of several lengths at several intervals.
    int jumps = 0;
    int nextJump = 20;
    int jumpEnds = 0;
    for (int frame = 0; frame < 60 * kSecond; ++frame)
    {
        HeroClass* hero = Hero();
        ASSERT_NE(hero, nullptr) << "frame " << frame;
        hero->health = hero->maxHealth;
        stepper->ReleaseAll();
        PressKey(toward);
        if (frame == nextJump)
        {
            jumpEnds = frame + (jumps % 2 == 0 ? 6 : 24);
            nextJump = frame + 35 + (jumps % 3) * 20;
            ++jumps;
        }
        if (frame < jumpEnds)
            PressKey(HeroClass::kKeyUp);
        Step();
        hero = Hero();
        ASSERT_NE(hero, nullptr) << "frame " << frame;
        const Math::Vector2D at = hero->GetPositionValue();
        ASSERT_FALSE(RequestedLevel().has_value()) << "frame " << frame << ": level " << *RequestedLevel()
                                                   << " asked for at (" << at.x << ", " << at.y << ")";
        ASSERT_GT(at.y, HeroClass::kFallHeight) << "frame " << frame << " x " << at.x;
        ASSERT_TRUE(HeroInView()) << "frame " << frame << ": the hero at (" << at.x << ", " << at.y
                                  << ") off screen";
    }
    EXPECT_GT(jumps, 60);
    if (level == MyGame::kTutorialLevel && !GetParam().towardExit)
    {
        // The run took the hero onto the lift, which carried it up.
        const Marrowbeck::GameObject* lift = Map()->FindGameObjectByName("tutorial_float1");
        ASSERT_NE(lift, nullptr);
        EXPECT_GT(lift->GetPositionYValue(), 449.0f + 150.0f);
    }
}

TEST_P(FightTest, WithEveryEnemyTheHeroFightsAMinuteWithoutFallingThroughTheGround)
{
    const std::uint32_t level = GetParam();
    ASSERT_NO_FATAL_FAILURE(Enter(level));
    RouteController controller(*plan);
    Draw(false);
    const int enemies = LivingEnemies();
    int lowestClearance = 1000;
    std::optional<Math::Vector2D> lastFeet;
    for (int frame = 0; frame < 60 * kSecond && !RequestedLevel(); ++frame)
    {
        Drive(controller);
        HeroClass* hero = Hero();
        ASSERT_NE(hero, nullptr) << "frame " << frame;
        const Math::Vector2D at = hero->GetPositionValue();
        ASSERT_GT(at.y, HeroClass::kFallHeight) << "frame " << frame << " x " << at.x << " next " << controller.NextPoint();
        const std::optional<float> ground = Levels::Testing::LowestGroundUnder(*plan, at.x, Resgen::Plans::kHeroRadius);
        ASSERT_TRUE(ground.has_value()) << "off the map at " << at.x;
        const float feet = at.y + Resgen::Plans::kHeroCircleY - Resgen::Plans::kHeroRadius;
        lowestClearance = std::min(lowestClearance, static_cast<int>(feet - *ground));
        // Nor does it go down through a floor it stood on or fell onto.
        const Math::Vector2D feetAt(at.x, feet);
        if (lastFeet)
        {
            const std::optional<float> passed = Levels::Testing::GroundPassedDownward(*plan, *lastFeet, feetAt, 6.0f);
            EXPECT_FALSE(passed.has_value())
                << "frame " << frame << ": down through the ground at " << passed.value_or(0.0f) << " x " << at.x;
        }
        lastFeet = feetAt;
    }
    // Never below the lowest ground under it (within the shapes' overlap).
    EXPECT_GE(lowestClearance, -6);
    EXPECT_GT(controller.AttackFrames(), 0) << "it met no enemy";
    EXPECT_GT(controller.Strikes(), 0);
    // The strikes tell: enemies died (the level spawns none). A level asked for takes over only
    // at the next frame, so the map is still this level's.
    EXPECT_LT(LivingEnemies(), enemies);
    if (RequestedLevel())
    {
        EXPECT_NE(*RequestedLevel(), MyGame::kGameOverLevel);
    }
}


// A wall pinned where it stands breaks under the smash of the hero beside it, struck standing
// still or in a jump, facing either way: the smash's frames lie over the wall as they show, and one
// blow fells it.
TEST_F(PlayTest, AStillWallCrumblesUnderTheSmashOfTheHeroBesideIt)
{
    struct Case
    {
        float wallX; // the tutorial's walls on the upper row
        bool fromTheRight;
        bool jump;
    };
    // The smash's backswing reaches 250 behind the hero: neither meets the other wall standing.
    const Case cases[] = {{2001.0f, false, false}, {2317.0f, true, true}};
    ASSERT_NO_FATAL_FAILURE(Enter(0));
    RemoveEnemies();
    Draw(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wall at " << c.wallX << (c.fromTheRight ? " from the right" : " from the left")
                                        << (c.jump ? ", in a jump" : ", standing"));
        Core::ObjectHandle<WallClass> wall;
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        for (Marrowbeck::GameObject* object : objects)
            if (Levels::Testing::IsWallName(object->GetNameValue()) && object->GetPositionXValue() == c.wallX)
                wall = dynamic_cast<WallClass*>(object);
        ASSERT_NE(wall.Get(), nullptr);
        // The hero is put on the row 80 before the wall (the controller's reach), turned to it,
        // and comes to rest there.
        HeroClass* hero = Hero();
        for (int frame = 0; frame < 2 * kSecond && hero->GetCurrentAnimationIndexValue() != HeroClass::kStand; ++frame)
            Step();
        const float x = c.wallX + (c.fromTheRight ? 80.0f : -80.0f);
        hero->SetPositionXY(x, 918.0f);
        hero->GetCollisionObjectPtr()->ResetMotion();
        if (c.fromTheRight)
        {
            PressKey(HeroClass::kKeyLeft);
            Step();
            stepper->ReleaseAll();
        }
        Step(kSecond);
        ASSERT_FALSE(hero->inTheAir);
        ASSERT_TRUE(hero->TouchesGround());
        ASSERT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kStand);
        ASSERT_EQ(hero->facingLeft, c.fromTheRight);
        EXPECT_NEAR(hero->GetPositionXValue(), x, 8.0f);
        EXPECT_FALSE(hero->GetCollisionObjectPtr()->HasMoved());
        ASSERT_EQ(wall->hitPoints, WallClass::kHitPoints);
        const Math::Vector2D wallAt = wall->GetPositionValue();
        const std::int32_t score = running->score;
        if (c.jump)
        {
            PressKey(HeroClass::kKeyUp);
            Step();
            stepper->ReleaseAll();
            ASSERT_TRUE(hero->inTheAir);
        }
        TapKey(HeroClass::kKeyA);
        ASSERT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kSmash);
        int frames = 0;
        for (; frames < kSecond && wall->GetCurrentAnimationIndexValue() != WallClass::kCrumbling; ++frames)
        {
            EXPECT_FALSE(wall->GetCollisionObjectPtr()->HasMoved()) << frames;
            Step();
        }
        EXPECT_EQ(wall->GetCurrentAnimationIndexValue(), WallClass::kCrumbling) << "after " << frames << " frames";
        EXPECT_LE(wall->hitPoints, 0);
        EXPECT_GE(running->score, score + 20);
        EXPECT_EQ(wall->GetPositionValue(), wallAt);
    }
}

// ---- The survival level ----

// The wave text of a score: "wave1" below 500, then one more each 500.
std::string WaveOf(std::int32_t score)
{
    return "wave" + std::to_string(std::min(score / 500, 4) + 1);
}

class SurvivalPlayTest : public PlayTest
{
protected:
    // The enemies that walk the arena (the parked masters are not among them).
    std::vector<Marrowbeck::GameObject*> Walkers() const
    {
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        std::vector<Marrowbeck::GameObject*> walkers;
        for (Marrowbeck::GameObject* object : objects)
            if (Levels::Testing::IsEnemyName(object->GetNameValue()) && !object->IsDestroyRequestedValue())
                walkers.push_back(object);
        return walkers;
    }
};

TEST_F(SurvivalPlayTest, TheHeroMeetsAndKillsTheFirstSpawnedEnemyAndTheWaveFollowsTheScore)
{
    ASSERT_NO_FATAL_FAILURE(Enter(MyGame::kSurvivalLevel));
    // The build seeded the generator from the clock: a repeatable run from here.
    Marrowbeck::RandomSeed(7);
    // The enemies placed at the start go, so the first one met is the spawner's.
    RemoveEnemies();
    Step();
    ASSERT_TRUE(Walkers().empty());
    const std::vector<Levels::Testing::Rgb> panel = ExpectPicture(PicturePath(MyGame::kSurvivalLevel, "start"));
    Draw(false);
    const std::int32_t scoreBefore = running->score;
    // The hero stands on the arena's floor until the spawner's first enemy comes, within the
    // first band's period of 400 updates.
    int spawned = -1;
    int settled = -1;
    for (int frame = 0; frame < 420 && spawned < 0; ++frame)
    {
        Step();
        const bool standing = !Hero()->inTheAir && Hero()->TouchesGround();
        if (settled < 0 && standing)
            settled = frame;
        if (settled >= 0)
        {
            EXPECT_TRUE(standing) << frame;
        }
        if (!Walkers().empty())
            spawned = frame;
    }
    EXPECT_GE(settled, 0);
    EXPECT_LT(settled, kSettleFrames);
    ASSERT_GE(spawned, 0) << "no enemy spawned";
    EXPECT_LE(spawned, 401);
    Core::ObjectHandle<Marrowbeck::GameObject> enemy(Walkers().front());
    const Core::String kind = enemy->GetNameValue();
    // The enemy's patrol brings it to the hero, which strikes it until it dies.
    int met = -1;
    int killed = -1;
    int sinceTap = 0;
    for (int frame = 0; frame < 30 * kSecond && killed < 0; ++frame)
    {
        HeroClass* hero = Hero();
        ASSERT_NE(hero, nullptr);
        ASSERT_GT(hero->health, 0) << frame;
        ASSERT_GT(hero->GetPositionYValue(), HeroClass::kFallHeight) << frame;
        const float dx = enemy->GetPositionXValue() - hero->GetPositionXValue();
        const bool left = dx < 0;
        const std::int32_t animation = hero->GetCurrentAnimationIndexValue();
        stepper->ReleaseAll();
        ++sinceTap;
        // The fight is drawn, so the frame of the kill is on screen.
        Draw(std::fabs(dx) < 120.0f);
        if (std::fabs(dx) < 90.0f && met < 0)
            met = frame;
        // The hero holds its place on the floor, away from the fire at the arena's ends, and
        // strikes when the enemy's patrol brings it near, hurt or not.
        const bool near = std::fabs(dx) < 80.0f;
        const bool slashing = animation == HeroClass::kSlash && !hero->IsEndOfAnimationValue();
        if (near && hero->facingLeft != left)
            PressKey(left ? HeroClass::kKeyLeft : HeroClass::kKeyRight);
        else if (near && !slashing && sinceTap > 2)
        {
            PressKey(HeroClass::kKeyS);
            sinceTap = 0;
        }
        Step();
        // A killed enemy shows its death, the second of its animations, before it leaves.
        const std::vector<Marrowbeck::GameObject*> walkers = Walkers();
        const auto* sprite = dynamic_cast<const Marrowbeck::Sprite*>(enemy.Get());
        if (enemy->IsReleasedValue() || std::find(walkers.begin(), walkers.end(), enemy.Get()) == walkers.end() ||
            (sprite && sprite->GetCurrentAnimationIndexValue() == 1))
            killed = frame;
    }
    stepper->ReleaseAll();
    ASSERT_GE(met, 0) << "the hero never reached the " << kind.ToStd();
    if (killed >= 0)
    {
        const std::vector<Levels::Testing::Rgb> panelAtKill = ExpectPicture(PicturePath(MyGame::kSurvivalLevel, "kill"));
        EXPECT_EQ(panelAtKill.size(), panel.size());
    }
    EXPECT_LT(met, 20 * kSecond) << "its patrol brings it to the hero";
    ASSERT_GE(killed, 0) << "the " << kind.ToStd() << " still lives";
    Step();
    const std::int32_t score = running->score;
    EXPECT_GT(score, scoreBefore);
    // The HUD shows the new score, and the wave shown is the score's: one wave text visible, the
    // others hidden.
    auto* scoreText = dynamic_cast<Marrowbeck::Text*>(running->GetCurrentLevelPtr()->GetLayerAt(0)->FindGameObjectByName("score"));
    ASSERT_NE(scoreText, nullptr);
    // The text follows the score a frame later; it shows the kill's points.
    const std::string shown = scoreText->GetTextValue().ToStd();
    ASSERT_EQ(shown.rfind("Score: ", 0), 0u) << shown;
    EXPECT_GT(std::atoi(shown.c_str() + 7), scoreBefore) << shown;
    for (int wave = 1; wave <= 5; ++wave)
    {
        const std::string name = "wave" + std::to_string(wave);
        auto* text = dynamic_cast<Marrowbeck::Text*>(running->GetCurrentLevelPtr()->GetLayerAt(0)->FindGameObjectByName(name.c_str()));
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->GetVisibleValue(), name == WaveOf(score)) << name << " at score " << score;
    }
}

} // namespace
