// The survival level's game logic with 200 enemies in layer 1 standing on their floor, the
// spawner, the templates and a hero out of reach (goal: at most 1 ms per frame in Release). One
// iteration of BM_SurvivalLogic times MyGame::OnUpdate, the level's Update and every object's
// UpdateScript in layer order, over the collision results and bodies of a real frame; the
// engine's own work is left out. BM_SurvivalWholeFrame times whole frames as the game's loop
// runs them, drawing and presenting included, for comparison. The score stays in the quiet band
// (400 to 499) and the timed wraith's counter is set back between iterations, so the count
// holds. A real Game in a window: run under Xvfb.

#include "benchmarks/GameFrame.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "framework/Marrowbeck_Text.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/SurvivalEnemies.h"
#include "pal/PAL_Paths.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kEnemies = 200;
constexpr float kFloorY = 200.0f;

Marrowbeck::SpriteAnimationList Animations(const std::vector<int>& frameCounts)
{
    Marrowbeck::SpriteAnimationList animations;
    for (int frames : frameCounts)
        animations.push_back(Marrowbeck::SpriteAnimationHandle(CORE_NEW Marrowbeck::SpriteAnimation(
            Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations\\Sheet.png", 4, 4, frames, 0.1f)));
    return animations;
}

// A collision body of circles of user id 0 in every frame of the live animations and none in the
// death animation's.
void GiveBody(Marrowbeck::Sprite& sprite, Marrowbeck::Layer& layer, const std::vector<int>& frameCounts)
{
    using namespace Collision2D::Testing;
    const FrameSpec body{Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Math::Vector2D(0, 0), 10.0f, 0}}, {}};
    const FrameSpec none{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}};
    std::vector<std::vector<FrameSpec>> animations;
    for (std::size_t a = 0; a < frameCounts.size(); ++a)
        animations.push_back(std::vector<FrameSpec>(static_cast<std::size_t>(frameCounts[a]),
                                                    a + 1 == frameCounts.size() && a > 0 ? none : body));
    OwnedActor actor(animations);
    BodySpec spec;
    spec.collidesWith = {0, 1};
    spec.thickness = 4.0f;
    spec.updateOnIdle = true;
    BodyPointer made = MakeBody(actor.Get(), spec);
    if (sprite.AddCollisionObject(made.get(), layer.GetCollisionIdValue()) != 0)
        made.release();
    Marrowbeck::Game::GetInstance()->AddCollisionActor(actor.Release());
}

class SurvivalFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(SurvivalFactory); }
    std::uint32_t GetLevelsCount() const override { return 19; }
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override
    {
        Marrowbeck::LevelHandle level(CORE_NEW Marrowbeck::Level());
        if (index != 2)
            return level;
        Core::ObjectHandle<Marrowbeck::Layer> hud(CORE_NEW Marrowbeck::Layer(0.0f));
        level->AppendLayer(hud.Get());
        for (const char* name : {"wave1", "wave2", "wave3", "wave4", "wave5", "incoming"})
        {
            auto* text = CORE_NEW Marrowbeck::Text(name);
            text->SetNameValue(name);
            hud->Add(text);
        }
        Core::ObjectHandle<Marrowbeck::Layer> map(CORE_NEW Marrowbeck::Layer(1.0f));
        level->AppendLayer(map.Get());
        map->SetCollisionGrid(Math::Vector2D(-2000, -2000), 6000, 4000, 100);
        map->ReadStaticCollisionFile(Marrowbeck::Game::GetProgramDirectory() + "\\floor.txt");

        const std::vector<int> enemyFrames = {2, 3};
        auto place = [&](Marrowbeck::Sprite* sprite, const char* name, float x, float y, float mass) {
            sprite->SetNameValue(name);
            sprite->SetPositionXY(x, y);
            GiveBody(*sprite, *map, enemyFrames);
            if (mass > 0.0f)
                sprite->CreateRigidBody(Physics2D::MassProperties(mass, 0.0f, Math::Vector2D(0, 0)), 0);
            map->Add(sprite);
        };
        place(CORE_NEW Level2ImpClass(Animations(enemyFrames)), "masterimp", 517, -136, 0.0f);
        place(CORE_NEW Level2MiniPigClass(Animations(enemyFrames)), "masterminipig", 602, -116, 0.0f);
        place(CORE_NEW Level2PigClass(Animations(enemyFrames)), "masterpig", 711, -91, 0.0f);
        place(CORE_NEW Level2WraithClass(Animations(enemyFrames)), "masterminiwraith", 430, -179, 0.0f);
        auto* spawner = CORE_NEW SpawnerClass(Animations({8}));
        spawner->SetNameValue("spawner");
        spawner->SetPositionXY(1493, 367);
        map->Add(spawner);
        // The hero far to the right, beyond every enemy.
        auto* hero = CORE_NEW HeroClass(Animations({4, 8, 4, 6, 8, 14, 10, 4, 14}));
        place(hero, "hero", 3800, kFloorY + 10.0f, 1.0f);
        // The enemies in a row on the floor, kinds and names mixed as the spawns make them.
        for (int i = 0; i < kEnemies; ++i)
        {
            const float x = 20.0f + static_cast<float>(i) * 17.0f;
            const float y = kFloorY + 10.0f;
            switch (i % 4)
            {
            case 0:
                place(CORE_NEW Level2WraithClass(Animations(enemyFrames)), "wraith", x, y, 1.0f);
                break;
            case 1:
                place(CORE_NEW Level2ImpClass(Animations(enemyFrames)), "imp", x, y, 1.0f);
                break;
            case 2:
                place(CORE_NEW Level2MiniPigClass(Animations(enemyFrames)), "minipig", x, y, 1.0f);
                break;
            default:
                place(CORE_NEW Level2PigClass(Animations(enemyFrames)), "pig", x, y, 1.0f);
                break;
            }
        }
        return level;
    }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String&, std::uint32_t&) const override { return false; }
};

struct Setup
{
    Setup()
    {
        folder = (std::filesystem::temp_directory_path() / ("eh_survival_benchmark_" + std::to_string(::getpid())))
                     .string();
        std::filesystem::create_directories(folder + "/Resources/Animations");
        Tools::WriteSpriteSheet(folder + "/Resources/Animations/Sheet.png", Tools::SheetLayout{4, 4, 8, 8, 16});
        // A floor under the row with its end markers (1 on the left, 10 on the right).
        std::ofstream(folder + "/floor.txt") << "LineSegments 3\n-100,200,4000,200,0,0\n-50,260,-50,200,0,1\n"
                                                "3500,200,3500,260,0,10\nCircles 0\n";
        PAL::SetExecutableDirectoryOverride(folder.c_str());
        Engine::RenderingSettings settings(160, 120);
        settings.fullScreen = false;
        settings.verticalSync = false;
        game = CORE_NEW MyGame(CORE_NEW SurvivalFactory(), settings, 2);
        game->LockFrameRate(false);
        game->Update();
        game->score = 450;
        // The first frames start the objects and fill the collision results.
        for (int i = 0; i < 3; ++i)
            game->UpdateFrame(1.0f / 60.0f);
    }
    ~Setup()
    {
        game->Shutdown();
        game = nullptr;
        PAL::SetExecutableDirectoryOverride(nullptr);
        std::filesystem::remove_all(folder);
    }

    SpawnerClass* Spawner() const
    {
        return static_cast<SpawnerClass*>(game->GetCurrentLevelPtr()->GetLayerAt(1)->FindGameObjectByName("spawner"));
    }

    std::string folder;
    Core::ObjectHandle<MyGame> game;
};

void BM_SurvivalLogic(benchmark::State& state)
{
    Setup setup;
    MyGame& game = *setup.game;
    Marrowbeck::Level& level = *game.GetCurrentLevelPtr();
    std::vector<Marrowbeck::GameObjectList> layers(level.GetLayersCountValue());
    for (std::uint32_t l = 0; l < level.GetLayersCountValue(); ++l)
        level.GetLayerAt(l)->CollectGameObjects(layers[l]);
    const float dt = 1.0f / 60.0f;
    for (auto _ : state)
    {
        game.OnUpdate(dt);
        level.Update(dt);
        for (const Marrowbeck::GameObjectList& objects : layers)
            for (Marrowbeck::GameObject* object : objects)
                object->UpdateScript(dt);
        state.PauseTiming();
        game.score = 450;
        setup.Spawner()->wraithCounter = 0;
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(layers.size() > 1 ? layers[1].size() : 0);
}
BENCHMARK(BM_SurvivalLogic)->Unit(benchmark::kMicrosecond);
// A fixed count of frames, so that instruction counts (callgrind) compare the same frames.
BENCHMARK(BM_SurvivalLogic)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_SurvivalWholeFrame(benchmark::State& state)
{
    Setup setup;
    MyGame& game = *setup.game;
    for (auto _ : state)
    {
        Benchmarks::RunGameFrame(game, 1.0f / 60.0f);
        state.PauseTiming();
        game.score = 450;
        setup.Spawner()->wraithCounter = 0;
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(game.GetCurrentLevelPtr()->GetLayerAt(1)->GetGameObjectsCountValue());
}
BENCHMARK(BM_SurvivalWholeFrame)->Unit(benchmark::kMicrosecond);
// A fixed count of whole frames for instruction counts of the engines' work.
BENCHMARK(BM_SurvivalWholeFrame)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
