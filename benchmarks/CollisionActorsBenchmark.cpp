// The 101 collision actors built from their data and freed again, as every level creation does
// (goal: at most 1 ms in Release). No Game: the actors go to a plain list and are freed tree by
// tree, as the Game's collision assets are.

#include "collision/Collision_CollisionActor.h"
#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_CollisionActors.h"

#include <benchmark/benchmark.h>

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

} // namespace
