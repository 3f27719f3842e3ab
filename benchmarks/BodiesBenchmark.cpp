// What bodies, their forces and the pointers the engine keeps to what it does not own cost: a body
// made and ended (alone and with a force, on one thread and on two at once), a body's force
// replaced as survival enemies do each frame, k cells pointed at one tile and freed (cells first,
// as a map frees them, and the tile first), and n bodies listed by one physics engine.

#include "collision/Collision_TileMap.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/Physics_RigidBody.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using Physics2D::GravityForce;
using Physics2D::MassProperties;
using Physics2D::RigidBody;

constexpr int kBatch = 64;

RigidBody* NewBody()
{
    return new RigidBody(MassProperties(1.0f, 1.0f, Math::Vector2D()), Physics2D::SolverEuler, nullptr, nullptr,
                         nullptr);
}

// Made and ended in batches, so a body's end is not always the one just made.
void BM_BodyMadeAndEnded(benchmark::State& state)
{
    const bool withForce = state.range(0) != 0;
    std::vector<Core::ObjectHandle<RigidBody>> bodies(kBatch);
    for (auto _ : state)
    {
        for (auto& body : bodies)
        {
            body = NewBody();
            if (withForce)
                body->AttachForce(Core::ObjectHandle<Physics2D::Force>(new GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f)));
        }
        for (auto& body : bodies)
            body = nullptr;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BodyMadeAndEnded)->ArgName("force")->Arg(0)->Arg(1)->Threads(1)->Threads(2);

// A survival enemy touching the player each frame: its forces cleared and a new gravity attached.
// One round out of line, so callgrind counts rounds exactly (--toggle-collect on ReplaceForces).
[[gnu::noinline]] void ReplaceForces(std::vector<Core::ObjectHandle<RigidBody>>& bodies)
{
    for (auto& body : bodies)
    {
        body->DetachAllForces();
        body->AttachForce(Core::ObjectHandle<Physics2D::Force>(new GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f)));
    }
}

void BM_BodyForceReplaced(benchmark::State& state)
{
    std::vector<Core::ObjectHandle<RigidBody>> bodies(kBatch);
    for (auto& body : bodies)
        body = NewBody();
    for (auto _ : state)
    {
        ReplaceForces(bodies);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BodyForceReplaced)->Threads(1)->Threads(2);

// k cells a script pointed at one tile, freed before the tile (as a map frees its cells first)
// or after it (every cell then reads no tile).
void FreeCellsPointingAtOneTile(benchmark::State& state, bool tileFirst)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
    {
        auto tile = std::make_unique<Collision2D::Tile>();
        auto cells = std::make_unique<std::vector<Collision2D::Cell>>(count);
        for (auto& cell : *cells)
            cell.MyTile = tile.get();
        if (tileFirst)
            tile.reset();
        cells.reset();
        tile.reset();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CellsPointingAtOneTileFreed(benchmark::State& state)
{
    FreeCellsPointingAtOneTile(state, false);
}
BENCHMARK(BM_CellsPointingAtOneTileFreed)->RangeMultiplier(10)->Range(1000, 100000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_TileFreedUnderPointingCells(benchmark::State& state)
{
    FreeCellsPointingAtOneTile(state, true);
}
BENCHMARK(BM_TileFreedUnderPointingCells)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// n bodies listed by one engine, then the world reset: linear in n means the same time a body.
void BM_BodiesRegistered(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<Core::ObjectHandle<RigidBody>> bodies(count);
    for (auto& body : bodies)
        body = NewBody();
    Core::ObjectHandle<Physics2D::PhysicsEngine> engine(new Physics2D::PhysicsEngine());
    for (auto _ : state)
    {
        for (const auto& body : bodies)
            benchmark::DoNotOptimize(engine->RegisterRigidBody(body));
        engine->ResetWorld();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BodiesRegistered)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
