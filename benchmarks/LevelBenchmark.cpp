// Level passes 1 to 4 over 1,000 game objects in four layers (goal: at most 0.5 ms per frame in
// Release). No Game: the passes' own work, without the engines.

#include "framework/Marrowbeck_Level.h"

#include <benchmark/benchmark.h>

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

} // namespace
