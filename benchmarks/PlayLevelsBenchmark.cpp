// The playing levels in the real game: MyGame over MyLevelFactory on the generated resources, in
// a window (run under Xvfb, sound on OpenAL Soft's null driver).
// - BM_SwitchIntoPlayLevel/<level>: from a running game on the game-mode screen, the switch into
//   level 0, 1, 2 or 12 requested with GoToLevelByIndex and carried out by the next frame: the
//   level built and its first frame run (goal: at most 300 ms each in Release). The level's
//   sprite sheets are read cold: no texture of theirs lives on the game-mode screen.
// - BM_StageTwoUpdate: one frame's update of level 12 with every object alive, drawing excluded:
//   the game's hook, level passes 1 to 3, physics, collision, the after-collision hook and the
//   transforms (goal: at most 2 ms in Release). BM_StageTwoWholeFrame times whole frames as the
//   game's loop runs them, drawing and presenting included, for comparison.

#include "benchmarks/GameFrame.h"
#include "game/MyGame.h"
#include "game/levels/MyLevelFactory.h"
#include "collision/Collision_Engine.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "pal/PAL_Paths.h"
#include "physics/Physics_PhysicsEngine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

constexpr float kFrame = 1.0f / 60.0f;
// A screen level to leave from: small, and not one of the levels timed.
constexpr std::uint32_t kGameModeScreen = 4;

// A program folder in the temporary folder whose "Resources" is the build's generated one.
struct Setup
{
    Setup()
    {
        namespace fs = std::filesystem;
        folder = (fs::temp_directory_path() / ("eh_play_levels_benchmark_" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        fs::create_symlink(fs::path(EMBERHOLD_GENERATED_FOLDER) / "Resources", fs::path(folder) / "Resources");
        PAL::SetExecutableDirectoryOverride(folder.c_str());
        factory = new MyLevelFactory();
        Engine::RenderingSettings settings(800, 600);
        settings.fullScreen = false;
        settings.verticalSync = false;
        game = CORE_NEW MyGame(factory.Get(), settings, kGameModeScreen);
        game->LockFrameRate(false);
        game->Update();
        game->UpdateFrame(kFrame);
    }
    ~Setup()
    {
        game->Shutdown();
        game = nullptr;
        factory = nullptr;
        PAL::SetExecutableDirectoryOverride(nullptr);
        std::filesystem::remove_all(folder);
    }

    // The switch into `level` carried out by one frame.
    void SwitchTo(std::uint32_t level)
    {
        game->GoToLevelByIndex(level);
        game->UpdateFrame(kFrame);
    }

    std::uint32_t ObjectCount() const
    {
        std::uint32_t count = 0;
        const Marrowbeck::Level* level = game->GetCurrentLevelPtr();
        for (std::uint32_t l = 0; level && l < level->GetLayersCountValue(); ++l)
            count += level->GetLayerAt(l)->GetGameObjectsCountValue();
        return count;
    }

    std::string folder;
    Core::ObjectHandle<MyLevelFactory> factory;
    Core::ObjectHandle<MyGame> game;
};

void BM_SwitchIntoPlayLevel(benchmark::State& state)
{
    const auto level = static_cast<std::uint32_t>(state.range(0));
    Setup setup;
    // A level whose content the factory does not hold yet has an empty map layer.
    setup.SwitchTo(level);
    const Marrowbeck::Level* built = setup.game->GetCurrentLevelPtr();
    if (!built || built->GetLayersCountValue() < 2 || built->GetLayerAt(1)->GetGameObjectsCountValue() == 0)
    {
        state.SkipWithError(("level " + std::to_string(level) + " is not built by the level factory").c_str());
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        setup.SwitchTo(kGameModeScreen);
        state.ResumeTiming();
        setup.SwitchTo(level);
    }
    state.counters["objects"] = static_cast<double>(setup.ObjectCount());
}
// The sheets are read on worker threads: the CPU column counts every thread of the process.
BENCHMARK(BM_SwitchIntoPlayLevel)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// Level 12 after its first frames, every enemy, wall and potion in place.
struct StageTwo : Setup
{
    StageTwo()
    {
        SwitchTo(12);
        for (int i = 0; i < 3; ++i)
            game->UpdateFrame(kFrame);
        objectsAtStart = ObjectCount();
    }
    std::uint32_t objectsAtStart = 0;
};

void BM_StageTwoUpdate(benchmark::State& state)
{
    StageTwo setup;
    MyGame& game = *setup.game;
    Marrowbeck::Level& level = *game.GetCurrentLevelPtr();
    Physics2D::PhysicsEngine& physics = *game.GetPhysicsEnginePtr();
    Collision2D::CollisionEngine& collision = *game.GetCollisionEnginePtr();
    for (auto _ : state)
    {
        game.OnUpdate(kFrame);
        level.UpdateObjects(kFrame);
        level.UpdateObjectsStage2(kFrame);
        level.UpdateObjectsStage3(kFrame);
        physics.UpdateStep(kFrame);
        collision.Update(kFrame);
        game.OnAfterCollision(kFrame);
        physics.PostCollisionUpdateStep(kFrame);
        level.UpdateTransforms();
    }
    state.counters["objects"] = static_cast<double>(setup.ObjectCount());
    if (setup.ObjectCount() != setup.objectsAtStart || game.IsLevelChangePending())
        state.SkipWithError("level 12 lost objects or asked for another level while timed");
}
BENCHMARK(BM_StageTwoUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_StageTwoWholeFrame(benchmark::State& state)
{
    StageTwo setup;
    MyGame& game = *setup.game;
    for (auto _ : state)
        Benchmarks::RunGameFrame(game, kFrame);
    state.counters["objects"] = static_cast<double>(setup.ObjectCount());
    if (setup.ObjectCount() != setup.objectsAtStart || game.IsLevelChangePending())
        state.SkipWithError("level 12 lost objects or asked for another level while timed");
}
BENCHMARK(BM_StageTwoWholeFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace
