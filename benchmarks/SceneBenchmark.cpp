// The scene graph's per-frame update over a level-sized tree.

#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_SceneGraph.h"

#include <benchmark/benchmark.h>

#include <vector>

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

namespace
{

// Per frame: 10,000 sprite items queued, sorted by depth and cleared, as one view of a level.
void BM_QueueSortClearSprites(benchmark::State& state)
{
    Core::ObjectHandle<Engine::SceneGraph> root(new Engine::SceneGraph(nullptr));
    root->SetViewportsCount(1);
    Engine::RenderQueue& queue = root->GetRenderQueue();
    const Renderer::TextureHandle texture(new Renderer::Testing::FakeTexture("sheet.png", 512, 512));
    const int count = static_cast<int>(state.range(0));
    std::vector<Engine::RenderItem> sprites(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Engine::RenderItem& item = sprites[static_cast<std::size_t>(i)];
        item.quad = true;
        item.batchIndex = 0;
        item.worldMatrix.MakeTranslation(static_cast<float>(i % 800), static_cast<float>(i % 600),
                                         static_cast<float>((i * 7919) % 97) - 48.0f);
        item.textureMatrix.MakeScale(0.25f, 0.5f, 1.0f);
        item.color = Color(1.0f, 1.0f, 1.0f, 0.5f);
        item.texture = texture;
    }
    for (auto _ : state)
    {
        for (Engine::RenderItem& item : sprites)
        {
            Engine::RenderItem copy = item;
            queue.AddItem(copy);
        }
        queue.SortByDepth();
        benchmark::DoNotOptimize(queue.GetTransparentBucket().InOrder(0).depth);
        queue.Clear();
    }
}
// Goal: at most 2 ms per frame for 10,000 sprites.
BENCHMARK(BM_QueueSortClearSprites)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
