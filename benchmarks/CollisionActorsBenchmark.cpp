// The 101 collision actors built from their data and freed again, as every level creation does
// (goal: at most 1 ms in Release). No Game: the actors go to a plain list and are freed tree by
// tree, as the Game's collision assets are. Then n actors added to a real Game's collision assets
// and freed, as a script adding actors does (linear in n: the same time an actor at every n); that
// one opens a window: run it under Xvfb.

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_LevelFactory.h"
#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_CollisionActors.h"
#include "pal/PAL_Paths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

void BuildAndFreeAllCollisionActors(benchmark::State& state)
{
    Levels::BuildContext context;
    std::vector<Collision2D::CollisionActor*> assets;
    assets.reserve(Levels::kCollisionActorCount);
    for (auto _ : state)
    {
        for (std::uint32_t i = 0; i < Levels::kCollisionActorCount; ++i)
        {
            context.actors[i] = Levels::BuildCollisionActor(i);
            assets.push_back(context.actors[i]);
        }
        benchmark::DoNotOptimize(assets.data());
        for (Collision2D::CollisionActor* actor : assets)
            Collision2D::DeleteCollisionActorTree(actor);
        assets.clear();
    }
    state.SetItemsProcessed(state.iterations() * Levels::kCollisionActorCount);
}
BENCHMARK(BuildAndFreeAllCollisionActors)->Unit(benchmark::kMicrosecond);

class EmptyLevelFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(EmptyLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 1; }
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t) override { return Marrowbeck::LevelHandle(new Marrowbeck::Level()); }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String&, std::uint32_t&) const override { return false; }
};

// Each actor is refused a second time too, as a script adding an actor twice is.
void CollisionActorsAddedToTheGame(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("eh_actors_benchmark_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    PAL::SetExecutableDirectoryOverride(folder.c_str());
    {
        Engine::RenderingSettings settings(160, 120);
        settings.fullScreen = false;
        settings.verticalSync = false;
        Core::ObjectHandle<Marrowbeck::Game> game(new Marrowbeck::Game(new EmptyLevelFactory(), settings, 0));
        std::vector<Collision2D::CollisionActor*> actors(count);
        for (auto _ : state)
        {
            for (auto& actor : actors)
                actor = new Collision2D::CollisionActor();
            for (auto* actor : actors)
                game->AddCollisionActor(actor);
            for (auto* actor : actors)
                game->AddCollisionActor(actor);
            game->FreeCollisionAssets();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
        game->Shutdown();
    }
    PAL::SetExecutableDirectoryOverride(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(CollisionActorsAddedToTheGame)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
