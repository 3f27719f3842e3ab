// Reads scene nodes (groups, transformation groups, sprites with their animations, texts) from
// arbitrary bytes through a memory file, then updates, draws, copies and saves what was read.

#include "core/Core_File.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_SceneGraph.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
struct Stage
{
    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Engine::SceneGraph> root{new Engine::SceneGraph(renderer.Get())};
    Core::ObjectHandle<Engine::TransformationGroup> holder{new Engine::TransformationGroup()};
    Core::ObjectHandle<Engine::Camera> camera{new Engine::Camera(45.0f, 0.1f, 10000.0f)};
    Engine::ViewportHandle viewport{new Engine::Viewport(0, 0, 800, 600, 0)};

    Stage()
    {
        root->SetViewportsCount(1);
        root->AddChild(holder);
        holder->AddChild(camera);
        Math::Matrix4x4 back;
        back.MakeTranslation(0.0f, 0.0f, 500.0f);
        holder->SetTransform(back);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fresh stage for every input: nothing carries over from one input to the next.
    auto stage = std::make_unique<Stage>();
    Core::MemoryFile file(data, size);
    std::vector<Engine::NodeHandle> nodes;
    while (file.GetBytesLeft() > 0 && !file.HasFailed() && nodes.size() < 64)
    {
        Engine::NodeHandle node;
        Core::ReadHandle(file, node);
        if (!node)
            break;
        nodes.push_back(node);
    }
    if (file.HasFailed())
        return 0;
    for (const auto& node : nodes)
    {
        if (node->GetParent() || node == stage->root.Get())
            continue;
        stage->root->AddChild(node);
        stage->root->UpdateAsCurrent(0.016f);
        stage->renderer->ClearLog();
        stage->root->RenderView(stage->camera, stage->viewport);
        stage->root->RemoveChild(node);
        Engine::NodeHandle copy(node->Create());
        copy->FindByName("x");
        Core::MemoryFile out;
        out.WriteObject(copy.Get());
    }
    return 0;
}
