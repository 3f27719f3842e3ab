#include "scene/Engine_SceneGraph.h"

#include "renderer/Renderer_IRenderer.h"

namespace Engine
{
namespace
{
SceneGraph* g_currentSceneGraph = nullptr;
} // namespace

SceneGraph* GetCurrentSceneGraph()
{
    return g_currentSceneGraph;
}

void SetCurrentSceneGraph(SceneGraph* sceneGraph)
{
    g_currentSceneGraph = sceneGraph;
}

SceneGraph::SceneGraph(Renderer::IRenderer* renderer_)
    : renderer(renderer_), effect(Renderer::CreateDefaultEffect())
{
    renderQueue.SetRenderer(renderer);
    g_currentSceneGraph = this;
}

SceneGraph::SceneGraph(const SceneGraph& other)
    : Group(other), renderer(other.renderer), viewportsCount(other.viewportsCount),
      currentViewportIndex(other.currentViewportIndex), effect(Renderer::CreateDefaultEffect())
{
    renderQueue.SetRenderer(renderer);
    SetSceneGraph(this);
    g_currentSceneGraph = this;
}

SceneGraph::~SceneGraph()
{
    if (g_currentSceneGraph == this)
        g_currentSceneGraph = nullptr;
}

SceneGraph* SceneGraph::Create()
{
    return CORE_NEW SceneGraph(*this);
}

void SceneGraph::Update(float dt)
{
    RunCallbacks(dt);
    UpdateOwnBox();
    UpdateChildren(dt);
}

void SceneGraph::Draw()
{
    DrawBoundingVolume(effect);
}

void SceneGraph::FlushRenderQueue()
{
    renderQueue.Flush();
    renderQueue.Clear();
}

void SceneGraph::ClearScreen(const Color& color)
{
    if (!renderer)
        return;
    const RenderingContextSettings settings = renderer->GetContextSettings();
    ViewportHandle window(CORE_NEW Viewport(0, 0, settings.width, settings.height, 0));
    window->Apply(*renderer);
    window->SetClearColor(color);
    window->ClearColorBuffer(*renderer);
    window->Restore(*renderer);
}

void SceneGraph::RenderView(const Core::ObjectHandle<Camera>& camera, const ViewportHandle& viewport)
{
    if (!renderer || !camera || !viewport)
        return;
    renderQueue.SetCamera(camera);
    viewport->Apply(*renderer);
    camera->SetupForView(*renderer, viewport->GetWidth(), viewport->GetHeight());
    viewFrustum = camera->GetFrustum();
    Render(viewFrustum);
    viewport->Clear(*renderer);
    viewport->DrawBackground();
    FlushRenderQueue();
    camera->RestoreMatrices(*renderer);
    viewport->Restore(*renderer);
}

void SceneGraph::UpdateAsCurrent(float dt)
{
    g_currentSceneGraph = this;
    Update(dt);
}

} // namespace Engine
