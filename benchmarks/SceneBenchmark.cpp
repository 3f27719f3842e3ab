// The scene graph's per-frame update over a level-sized tree.

#include "scene/Engine_SceneGraph.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_UpdateAsCurrentLevelTree(benchmark::State& state)
{
    Core::ObjectHandle<Engine::SceneGraph> root(new Engine::SceneGraph(nullptr));
    const int layers = 4;
    const int objects = static_cast<int>(state.range(0));
    Core::ObjectHandle<Engine::TransformationGroup> layerGroups[layers];
    for (int l = 0; l < layers; ++l)
    {
        layerGroups[l] = new Engine::TransformationGroup();
        root->AddChild(layerGroups[l]);
    }
    for (int i = 0; i < objects; ++i)
    {
        Core::ObjectHandle<Engine::TransformationGroup> object(new Engine::TransformationGroup());
        Math::Matrix4x4 matrix;
        matrix.MakeTranslation(static_cast<float>(i), static_cast<float>(i % 37), 0.0f);
        object->SetTransform(matrix);
        object->AddChild(Engine::NodeHandle(new Engine::Node()));
        layerGroups[i % layers]->AddChild(object);
    }
    for (auto _ : state)
    {
        root->UpdateAsCurrent(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
}
// Goal: at most 1 ms per update for 4 layers and 1,000 objects with one leaf each.
BENCHMARK(BM_UpdateAsCurrentLevelTree)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
