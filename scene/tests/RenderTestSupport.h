#pragma once
// A recording renderer with a scene graph (and so a render queue) for the drawing tests.

#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_SceneGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SceneTesting
{

class RenderTest : public ::testing::Test
{
protected:
    RenderTest() { root->SetViewportsCount(1); }

    // The red value of the current colour at each draw call, in call order.
    std::vector<float> RedAtDraws() const
    {
        std::vector<float> reds;
        float red = -1.0f;
        for (const auto& call : renderer->GetLog())
        {
            if (call.name == "SetCurrentColor")
                red = static_cast<float>(call.values[0]);
            else if (call.name == "DrawRange" || call.name == "Draw")
                reds.push_back(red);
        }
        return reds;
    }

    // Position of the occurrence-th call named `name` (counting from `from`), or -1.
    std::ptrdiff_t At(const char* name, std::size_t from = 0) const { return renderer->IndexOfCall(name, from); }

    static Engine::MeshHandle MakeMesh(bool transparentBatch)
    {
        Engine::MeshHandle mesh(new Engine::Mesh());
        for (int i = 0; i < 4; ++i)
        {
            mesh->AddVertex(Math::Vector3D(float(i), 0.0f, 0.0f));
            mesh->AddIndex(static_cast<std::uint32_t>(i));
        }
        for (int b = 0; b < 4; ++b)
            mesh->AddBatch(Engine::MeshBatch{b, b, -1, static_cast<std::uint8_t>(transparentBatch)});
        return mesh;
    }

    static Engine::RenderItem QuadItem(float red, float z)
    {
        Engine::RenderItem item;
        item.quad = true;
        item.color = Color(red, 0.0f, 0.0f, 1.0f);
        item.worldMatrix.MakeTranslation(0.0f, 0.0f, z);
        item.batchIndex = 0;
        return item;
    }

    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Engine::SceneGraph> root{new Engine::SceneGraph(renderer.Get())};
    Engine::RenderQueue& queue = root->GetRenderQueue();
};

} // namespace SceneTesting
