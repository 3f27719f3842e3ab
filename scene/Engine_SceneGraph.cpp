/*
 * Holds the renderer, a default effect, one render queue and a process-wide pointer to the current
 * scene graph. Construction (copies included) and UpdateAsCurrent set that pointer, while
 * destruction clears it only if it still points here. RenderView drives one view: it sets the
 * queue's camera, applies the viewport and camera matrices, stores the frustum that IsOutsideView
 * tests against, calls Render, clears the viewport and draws its background, flushes and empties
 * the queue, then restores camera and viewport. IsOutsideView is meaningful only once RenderView
 * has stored a frustum.
 */
#include "scene/Engine_SceneGraph.h"

#include "renderer/Renderer_IRenderer.h"

#include <cmath>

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

// Only a current graph clears the pointer; destroying any other leaves it alone.
SceneGraph::~SceneGraph()
{
    if (g_currentSceneGraph == this)
        g_currentSceneGraph = nullptr;
}

// Goes through the copy constructor, so the new copy becomes the current scene graph.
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
    // Emptying right after the flush makes each view start with empty buckets.
    renderQueue.Clear();
}

void SceneGraph::ClearScreen(const Color& color)
{
    if (!renderer)
        return;
    const RenderingContextSettings settings = renderer->GetContextSettings();
    // A temporary viewport covers the whole window; Apply before and Restore after give the caller
    // its own viewport back.
    ViewportHandle window(CORE_NEW Viewport(0, 0, settings.width, settings.height, 0));
    window->Apply(*renderer);
    window->SetClearColor(color);
    window->ClearColorBuffer(*renderer);
    window->Restore(*renderer);
}

void SceneGraph::RenderView(const Core::ObjectHandle<Camera>& camera, const ViewportHandle& viewport)
{
    // With a null renderer, camera or viewport nothing changes, not even the queue's camera.
    if (!renderer || !camera || !viewport)
        return;
    renderQueue.SetCamera(camera);
    viewport->Apply(*renderer);
    camera->SetupForView(*renderer, viewport->GetWidth(), viewport->GetHeight());
    viewFrustum = camera->GetFrustum();
    Render(viewFrustum);
    // The clear and background come after Render and before the flush, so the flush draws the
    // queued items over them.
    viewport->Clear(*renderer);
    viewport->DrawBackground();
    FlushRenderQueue();
    camera->RestoreMatrices(*renderer);
    viewport->Restore(*renderer);
}

namespace
{
// Math::Vector3D::ClassifyToPlane answering "behind", written out (same operations) for the
// per-sprite culling.
inline bool IsBehind(const Math::Vector3D& point, const Math::Plane& plane)
{
    const float dx = point.x - plane.point.x, dy = point.y - plane.point.y, dz = point.z - plane.point.z;
    // Points within 0.05 of the plane's anchor point never count as behind; otherwise the sign of
    // the offset's dot product with the normal decides, so offset (0, 0, -1) against normal (0, 0,
    // 1) gives -1 and counts as behind.
    if (static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz))) < 0.05f)
        return false;
    return dx * plane.normal.x + dy * plane.normal.y + dz * plane.normal.z < 0.0f;
}
} // namespace

// A box counts as outside only when all its corners lie behind one single plane; a box that is
// outside but straddles every plane returns false.
bool SceneGraph::IsOutsideView(const Math::BoundingBox& box) const
{
    for (const Math::Plane& plane : viewFrustum.planes)
    {
        bool allBehind = true;
        for (const Math::Vector3D& corner : box.corners)
            if (!IsBehind(corner, plane))
            {
                allBehind = false;
                break;
            }
        if (allBehind)
            return true;
    }
    return false;
}

void SceneGraph::UpdateAsCurrent(float dt)
{
    // Set before Update, so code run during the update that calls GetCurrentSceneGraph finds this
    // graph.
    g_currentSceneGraph = this;
    Update(dt);
}

} // namespace Engine
