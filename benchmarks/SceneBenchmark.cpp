// The scene graph's per-frame update over a level-sized tree.

#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"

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

namespace
{

// Per frame: 10,000 sprite nodes under their object groups drawn through DrawAll (culling and
// queueing), depth-sorted and cleared.
void BM_DrawSortSpriteNodes(benchmark::State& state)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Engine::SceneGraph> root(new Engine::SceneGraph(renderer.Get()));
    root->SetViewportsCount(1);
    Core::ObjectHandle<Engine::TransformationGroup> cameraGroup(new Engine::TransformationGroup());
    Core::ObjectHandle<Engine::Camera> camera(new Engine::Camera(45.0f, 0.1f, 10000.0f));
    Math::Matrix4x4 back;
    back.MakeTranslation(400.0f, 300.0f, 724.0f);
    cameraGroup->SetTransform(back);
    cameraGroup->AddChild(camera);
    root->AddChild(cameraGroup);
    Core::ObjectHandle<Engine::TransformationGroup> layer(new Engine::TransformationGroup());
    root->AddChild(layer);

    const Renderer::TextureHandle texture(new Renderer::Testing::FakeTexture("sheet.png", 512, 512));
    Engine::SpriteFrameList frames;
    for (std::uint32_t i = 0; i < 8; ++i)
        frames.push_back(Engine::SpriteFrame{i % 4, i / 4, 0.05f});
    Engine::SpriteAnimationHandle animation(new Engine::SpriteAnimation(texture, 64, 64, frames));
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
    {
        Core::ObjectHandle<Engine::TransformationGroup> object(new Engine::TransformationGroup());
        Math::Matrix4x4 place;
        // Most on screen, every fourth far off to the right (culled).
        place.MakeTranslation(static_cast<float>((i % 4 == 3 ? 100000 : 0) + i % 800), static_cast<float>(i % 600),
                              static_cast<float>(i % 7));
        object->SetTransform(place);
        Engine::SpriteHandle sprite(new Engine::Sprite(Engine::SpriteAnimationList{animation}));
        sprite->SetCurrentFrameIndex(static_cast<std::uint32_t>(i % 8), true);
        object->AddChild(sprite);
        layer->AddChild(object);
    }
    root->UpdateAsCurrent(0.0f);
    // One view drawn whole first: it sets the view frustum the sprites are culled against.
    Engine::ViewportHandle viewport(new Engine::Viewport(0, 0, 800, 600, 0));
    root->RenderView(camera, viewport);
    Engine::RenderQueue& queue = root->GetRenderQueue();
    std::size_t queued = 0;
    for (auto _ : state)
    {
        root->DrawAll();
        queue.SortByDepth();
        queued = queue.GetTransparentBucket().GetCount();
        benchmark::DoNotOptimize(queued);
        queue.Clear();
    }
    state.counters["queued"] = static_cast<double>(queued);
}
// Goal: at most 2 ms per frame for 10,000 sprites.
BENCHMARK(BM_DrawSortSpriteNodes)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
