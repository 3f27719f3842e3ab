// Level passes 1 to 4 over 1,000 game objects in four layers (goal: at most 0.5 ms per frame in
// Release). No Game: the passes' own work, without the engines. Then n viewports appended to a
// level.

#include "framework/Marrowbeck_Level.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void LevelPasses(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Core::ObjectHandle<Marrowbeck::Level> level(new Marrowbeck::Level());
    std::vector<Marrowbeck::GameObjectHandle> held;
    for (int l = 0; l < 4; ++l)
    {
        Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(static_cast<float>(l)));
        level->AppendLayer(layer.Get());
        for (int i = 0; i < objects / 4; ++i)
        {
            Marrowbeck::GameObjectHandle object(new Marrowbeck::GameObject());
            object->SetNameValue(i % 10 == 0 ? "imp" : "tile");
            object->SetPositionXY(static_cast<float>(i), static_cast<float>(l));
            object->SetRotationAngleValue(static_cast<float>(i % 360));
            layer->Add(object.Get());
            held.push_back(object);
        }
    }
    level->UpdateObjects(0.016f); // takes the queued objects in
    for (auto _ : state)
    {
        level->UpdateObjects(0.016f);
        level->UpdateObjectsStage2(0.016f);
        level->UpdateObjectsStage3(0.016f);
        level->UpdateTransforms();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    level->End();
}
BENCHMARK(LevelPasses)->Arg(1000)->Unit(benchmark::kMicrosecond);

// n viewports appended to a new level, each twice, as a script may: linear in n means the same
// time a viewport.
void ViewportsAppendedToALevel(benchmark::State& state)
{
    std::vector<Marrowbeck::ViewportHandle> viewports(static_cast<std::size_t>(state.range(0)));
    for (auto& viewport : viewports)
        viewport = Marrowbeck::ViewportHandle(new Marrowbeck::Viewport(0, 0, 16, 16));
    for (auto _ : state)
    {
        Core::ObjectHandle<Marrowbeck::Level> level(new Marrowbeck::Level());
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& viewport : viewports)
                level->AppendViewport(viewport.Get());
        benchmark::DoNotOptimize(level->GetViewportsCountValue());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ViewportsAppendedToALevel)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
