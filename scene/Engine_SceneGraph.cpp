#include "scene/Engine_SceneGraph.h"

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
    g_currentSceneGraph = this;
}

SceneGraph::SceneGraph(const SceneGraph& other)
    : Group(other), renderer(other.renderer), viewportsCount(other.viewportsCount),
      currentViewportIndex(other.currentViewportIndex), effect(Renderer::CreateDefaultEffect())
{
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

void SceneGraph::UpdateAsCurrent(float dt)
{
    g_currentSceneGraph = this;
    Update(dt);
}

} // namespace Engine
