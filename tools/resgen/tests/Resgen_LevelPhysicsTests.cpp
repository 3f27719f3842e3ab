// The generated static-collision files with the real engines of the Game (a window under Xvfb;
// skipped without a display): a hero-sized body dropped at each start comes to rest on its floor,
// the teleport's target lands on ground, the controls screen's figure lands on its floor, and
// the hero's jump reaches higher than any step of the plans' routes.

#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "physics/Physics_Forces.h"
#include "tools/resgen/Resgen_LevelPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::Game;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::LevelHandle;
using Math::Vector2D;
using namespace Collision2D::Testing;
using namespace Resgen::Plans;

class Figure : public Marrowbeck::GameObject
{
public:
    std::size_t GetSize() const override { return sizeof(Figure); }
};

// A body dropped into a level's layer 1 and where it should come to rest.
struct Drop
{
    int level;
    Vector2D at;
    float gravity; // downward, per unit of mass
    float floor;   // the y its lowest point rests on
};

constexpr float kFrame = 1.0f / 60.0f;

class ResgenLevelPhysicsTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
        // The generated files, where the Game looks for them.
        const std::filesystem::path folder = programFolder.Path("Resources/Layers Collisions");
        std::filesystem::create_directories(folder);
        for (int level : {0, 1, 2, 5, 12})
        {
            const std::string name = "level" + std::to_string(level) + "_layer1.txt";
            std::filesystem::copy_file(std::filesystem::path(RESGEN_OUTPUT_FOLDER) / "Resources" / "Layers Collisions" / name,
                                       folder / name);
        }
    }
    void TearDown() override
    {
        GameTest::TearDown();
        clock.reset();
    }

    // A game whose level i holds layer 1 of drops[i]'s level with one hero-sized body.
    Game* Build(const std::vector<Drop>& drops)
    {
        auto* levels = new Marrowbeck::Testing::TestLevelFactory(static_cast<std::uint32_t>(drops.size()));
        levels->builder = [this, drops](std::uint32_t index) {
            const Drop& drop = drops[index];
            const LevelPlan& plan = drop.level == 5 ? GetControlsPlan() : *GetPlan(drop.level);
            LevelHandle level(new Marrowbeck::Level());
            Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(0.0f));
            level->AppendLayer(layer.Get());
            layer->SetCollisionGrid(plan.gridOrigin, plan.gridWidth, plan.gridHeight, 100);
            layer->ReadStaticCollisionFile(Game::GetProgramDirectory() + "\\Resources\\Layers Collisions\\level" +
                                           std::to_string(drop.level).c_str() + "_layer1.txt");
            figure = new Figure();
            figure->SetPositionPoint(drop.at);
            BodySpec spec;
            spec.collidesWith = drop.level == 5 ? std::vector<std::uint8_t>{0} : plan.heroMeets;
            spec.thickness = 4.0f;
            spec.updateOnIdle = true;
            BodyPointer body = MakeBody(actor.Get(), spec);
            EXPECT_NE(figure->AddCollisionObject(body.get(), layer->GetCollisionIdValue()), 0u);
            body.release();
            EXPECT_TRUE(figure->CreateRigidBody(Physics2D::MassProperties(1.0f, 0.0f, Vector2D(0, 0)), 0));
            figure->AddForceObject(new Physics2D::GravityForce(Vector2D(0, -1), drop.gravity));
            layer->Add(figure.Get());
            return level;
        };
        Game* made = BuildGameOver(levels, 0);
        // The game's physics settings.
        made->GetPhysicsEnginePtr()->SetScaleValue(15.0f);
        made->GetPhysicsEnginePtr()->SetAccuracyValue(150);
        made->Update();
        return made;
    }

    void Frame(Game* made)
    {
        clock->Advance(1000.0 * kFrame);
        made->Update();
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    OwnedActor actor{std::vector<std::vector<FrameSpec>>{
        {FrameSpec{Collision2D::BeckRect(150, -150, 150, -150), {}, {CircleSpec{Vector2D(0, kHeroCircleY), kHeroRadius, 0}}, {}}}}};
    GameObjectHandle figure;
};

TEST_F(ResgenLevelPhysicsTest, BodiesDroppedAtTheStartsComeToRestOnTheirFloors)
{
    std::vector<Drop> drops;
    for (int level : GetPlayLevels())
    {
        const Vector2D start = GetPlan(level)->heroStart;
        drops.push_back({level, start, 100.0f, start.y - 71.0f});
    }
    // The teleport's target: a fall onto the top row.
    drops.push_back({12, GetPlan(12)->teleportTarget, 100.0f, 1905.0f});
    // "jump" of the controls screen under its own gravity of 20.
    drops.push_back({5, {192, 13}, 20.0f, -120.0f});
    Game* made = Build(drops);
    for (std::size_t i = 0; i < drops.size(); ++i)
    {
        if (i > 0)
        {
            made->GoToLevelByIndex(static_cast<std::uint32_t>(i));
            Frame(made);
        }
        const Drop& drop = drops[i];
        float lowest = 1e9f;
        std::vector<float> last;
        for (int frame = 0; frame < 150; ++frame)
        {
            Frame(made);
            const float bottom = figure->GetPositionYValue() + kHeroCircleY - kHeroRadius;
            lowest = std::min(lowest, bottom);
            if (frame >= 130)
                last.push_back(figure->GetPositionYValue());
        }
        SCOPED_TRACE("level " + std::to_string(drop.level) + " at (" + std::to_string(drop.at.x) + ", " +
                     std::to_string(drop.at.y) + ")");
        EXPECT_GT(lowest, drop.floor - 6.0f) << "fell through";
        EXPECT_NEAR(figure->GetPositionYValue() + kHeroCircleY - kHeroRadius, drop.floor, 5.0f) << "resting on the floor";
        const auto [low, high] = std::minmax_element(last.begin(), last.end());
        EXPECT_LT(*high - *low, 1.0f) << "at rest";
        EXPECT_NEAR(figure->GetPositionXValue(), drop.at.x, 2.0f);
    }
}

// The hero's jump: velocity cleared, 2600 upward for 1/85 s with the air's gravity of 100; from
// the second frame in the air the forces are cleared and the gravity alone is added again.
TEST_F(ResgenLevelPhysicsTest, TheHerosJumpClearsTheHighestStepOfEveryRoute)
{
    // An empty level: no floor under the body (the plan of level 5 is far away).
    Game* made = Build({{5, {-300, 200}, 0.0f, 0.0f}});
    // Past the start-up's frame without time and the frame the body joins its layer in.
    Frame(made);
    Frame(made);
    figure->ClearForces();
    const float startY = figure->GetPositionYValue();
    float airTime = 0.0f;
    float peak = startY;
    for (int frame = 0; frame < 60; ++frame)
    {
        airTime += kFrame;
        if (frame == 0)
        {
            figure->SetVelocityVector(Vector2D(0, 0));
            figure->AddForceObject(new Physics2D::ConstantForce(Vector2D(0, 2600), 1.0f / 85.0f));
        }
        else if (airTime > 0.025f)
            figure->ClearForces();
        figure->AddForceObject(new Physics2D::GravityForce(Vector2D(0, -1), 100.0f));
        Frame(made);
        peak = std::max(peak, figure->GetPositionYValue());
    }
    const float rise = peak - startY;
    // The lowest point must clear a step's edge with the collision thickness to spare.
    EXPECT_GT(rise, kMaxStepUp + 4.0f + 10.0f) << "the jump rises " << rise;
    float highestStep = 0.0f;
    for (int level : GetPlayLevels())
    {
        const std::vector<RoutePoint>& route = GetPlan(level)->route;
        for (std::size_t i = 1; i < route.size(); ++i)
            if (!route[i].ride)
                highestStep = std::max(highestStep, route[i].position.y - route[i - 1].position.y);
    }
    EXPECT_LE(highestStep, kMaxStepUp);
    EXPECT_GT(highestStep, 0.0f);
}

} // namespace
