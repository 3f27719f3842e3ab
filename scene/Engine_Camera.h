#pragma once
// The perspective camera through which a view is seen. It is saved and read back as a plain node.

#include "math/Math_Frustum.h"
#include "renderer/Renderer_Effect.h"
#include "scene/Engine_Mesh.h"
#include "scene/Engine_Node.h"

namespace Renderer
{
class IRenderer;
}

namespace Engine
{

class Camera : public Node
{
public:
    Camera(float fieldOfView, float nearPlane, float farPlane);
    // Shares the effect; copies the frustum mesh into a mesh of its own.
    Camera(const Camera& other);

    Camera* Create() override;
    std::size_t GetSize() const override { return sizeof(Camera); }

    std::int32_t GetNodeType() const override { return NodeTypeCamera; }
    void Update(float dt) override;
    void Render(const Math::Frustum&) override {}
    void Draw() override;

    void SetFieldOfView(float degrees) { fieldOfView = degrees; }
    float GetFieldOfView() const { return fieldOfView; }
    float GetNearPlane() const { return nearPlane; }
    float GetFarPlane() const { return farPlane; }

    // Projection and frustum for a view of this size; saves the renderer's projection and
    // view, then gives it the camera's.
    void SetupForView(Renderer::IRenderer& renderer, int width, int height);
    // Gives the renderer back the matrices saved by SetupForView.
    void RestoreMatrices(Renderer::IRenderer& renderer);
    // The frustum SetupForView would make for this size; touches nothing else.
    void ComputeFrustum(Math::Frustum& frustum, int width, int height) const;
    const Math::Frustum& GetFrustum() const { return frustum; }
    // The camera's place in the world: the parent's world transform applied to the origin.
    Math::Vector3D GetPosition() const;

    void SetShowFrustum(bool show) { showFrustum = show; }
    bool GetShowFrustum() const { return showFrustum; }
    // Frustum mesh vertex i := frustum corner i, in white at half opacity.
    void UpdateFrustumMesh();
    const MeshHandle& GetFrustumMesh() const { return frustumMesh; }
    const Renderer::EffectHandle& GetEffect() const { return effect; }
    // The projection the camera sets for a view of that size.
    Math::Matrix4x4 MakeProjection(int width, int height) const;

private:

    Renderer::EffectHandle effect;
    float fieldOfView;
    Math::Matrix4x4 savedProjection;
    Math::Matrix4x4 savedView;
    Math::Frustum frustum;
    // Counted, so render items can hold it while it is drawn.
    MeshHandle frustumMesh;
    bool showFrustum = false;
    float nearPlane;
    float farPlane;
};

} // namespace Engine
