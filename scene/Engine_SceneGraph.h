#pragma once
// The root of the tree: renders one view (a camera into a viewport) at a time.

#include "renderer/Renderer_Effect.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_Viewport.h"

namespace Renderer
{
class IRenderer;
}

namespace Engine
{

class SceneGraph : public Group
{
public:
    // Becomes the current scene graph.
    explicit SceneGraph(Renderer::IRenderer* renderer);
    // The group part, renderer, view counters and a fresh default effect; becomes current.
    SceneGraph(const SceneGraph& other);
    ~SceneGraph() override;

    SceneGraph* Create() override;
    std::size_t GetSize() const override { return sizeof(SceneGraph); }

    std::int32_t GetNodeType() const override { return NodeTypeSceneGraph; }
    void Update(float dt) override;
    void Draw() override;

    virtual void OnSceneHook() {}
    // Draws what the queue holds, then empties it.
    virtual void FlushRenderQueue();
    // Becomes the current scene graph, then updates the tree.
    virtual void UpdateAsCurrent(float dt);

    // Clears the whole window's colour buffer (depth and stencil stay).
    void ClearScreen(const Color& color);
    // Renders the tree through `camera` into `viewport`; the renderer's matrices, viewport
    // and scissor are given back afterwards.
    void RenderView(const Core::ObjectHandle<Camera>& camera, const ViewportHandle& viewport);
    RenderQueue& GetRenderQueue() { return renderQueue; }

    void SetViewportsCount(std::int32_t count) { viewportsCount = count; }
    std::int32_t GetViewportsCount() const { return viewportsCount; }
    void SetCurrentViewportIndex(std::int32_t index) { currentViewportIndex = index; }
    std::int32_t GetCurrentViewportIndex() const { return currentViewportIndex; }
    Renderer::IRenderer* GetRenderer() const { return renderer; }
    const Math::Frustum& GetViewFrustum() const { return viewFrustum; }
    // Whether the box lies wholly behind one plane of the view frustum (the frustum's box
    // classification answering "apart"), stopping at the first corner that is not behind.
    bool IsOutsideView(const Math::BoundingBox& box) const;
    const Renderer::EffectHandle& GetEffect() const { return effect; }

private:
    Math::Frustum viewFrustum;
    Renderer::IRenderer* renderer;
    std::int32_t viewportsCount = 0;
    std::int32_t currentViewportIndex = 0;
    Renderer::EffectHandle effect;
    RenderQueue renderQueue;
};

// The current scene graph, or null; cleared when that scene graph is destroyed.
SceneGraph* GetCurrentSceneGraph();
void SetCurrentSceneGraph(SceneGraph* sceneGraph);

} // namespace Engine
