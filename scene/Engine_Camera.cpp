/*
 * A node that turns a field of view, near and far planes and a view's pixel size into a
 * perspective projection, and installs it on the renderer with the inverse of its world transform
 * as the view. SetupForView saves the renderer's matrices before replacing them and
 * RestoreMatrices puts them back, so the two bracket one view; a second SetupForView in between
 * would save the camera's own matrices. Draw can queue the frustum as a translucent white box
 * built from the last frustum computed.
 */
#include "scene/Engine_Camera.h"

#include "renderer/Renderer_IRenderer.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"

namespace Engine
{
namespace
{
constexpr std::uint32_t kBoxIndices[36] = {0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
                                           5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1};
constexpr float kCubeSigns[8][3] = {{1, 1, 1},  {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                    {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
} // namespace

Camera::Camera(float fieldOfView_, float nearPlane_, float farPlane_)
    : effect(Renderer::CreateDefaultEffect()), fieldOfView(fieldOfView_), frustumMesh(CORE_NEW Mesh()),
      nearPlane(nearPlane_), farPlane(farPlane_)
{
    // The local box has its corners at ±1 (edge 2); the current box starts ten times larger, at
    // ±10, until the first Update rebuilds it from the local box.
    for (int i = 0; i < 8; ++i)
        boundingVolume.localBox.corners[i].Set(kCubeSigns[i][0], kCubeSigns[i][1], kCubeSigns[i][2]);
    boundingVolume.currentBox = boundingVolume.localBox;
    for (int i = 0; i < 8; ++i)
        boundingVolume.currentBox.corners[i] = boundingVolume.localBox.corners[i] * 10.0f;

    frustumMesh->AddBatch(MeshBatch{0, 35, -1, 1});
    for (int i = 0; i < 8; ++i)
    {
        // Eight black vertices at the origin, which UpdateFrustumMesh below moves to the frustum
        // corners and recolours.
        frustumMesh->AddVertex(Math::Vector3D(0.0f, 0.0f, 0.0f));
        frustumMesh->AddColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    }
    for (std::uint32_t index : kBoxIndices)
        frustumMesh->AddIndex(index);
    UpdateFrustumMesh();
}

// When the source has no frustum mesh the copy gets an empty one, and UpdateFrustumMesh then
// changes nothing because SetVertex ignores indices past the vertex list.
Camera::Camera(const Camera& other)
    : Node(other), effect(other.effect), fieldOfView(other.fieldOfView), savedProjection(other.savedProjection),
      savedView(other.savedView), frustum(other.frustum),
      frustumMesh(other.frustumMesh ? CORE_NEW Mesh(*other.frustumMesh) : CORE_NEW Mesh()),
      showFrustum(other.showFrustum), nearPlane(other.nearPlane), farPlane(other.farPlane)
{
}

Camera* Camera::Create()
{
    return CORE_NEW Camera(*this);
}

void Camera::Update(float dt)
{
    RunCallbacks(dt);
    // No local transform is applied: the camera's world transform is the parent's, and its
    // bounding volume is moved by it.
    worldTransform = GetParentWorldTransform();
    boundingVolume.Transform(worldTransform);
    MergeIntoParent();
}

void Camera::Draw()
{
    if (showBoundingVolume)
        QueueBoundingVolume(boundingVolume, effect);
    if (!showFrustum)
        return;
    // Refreshed on every draw, so the mesh shows the frustum from the most recent SetupForView.
    UpdateFrustumMesh();
    if (RenderQueue* queue = RenderQueue::GetInstance())
    {
        RenderItem item;
        item.effect = effect;
        item.mesh = frustumMesh;
        item.batchIndex = 0;
        item.primitiveType = 4;
        queue->AddItem(item);
    }
}

Math::Matrix4x4 Camera::MakeProjection(int width, int height) const
{
    // Height must be nonzero for a finite aspect; 800 by 600 gives about 1.333.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    Math::Matrix4x4 projection;
    projection.MakePerspective(fieldOfView, aspect, nearPlane, farPlane);
    return projection;
}

void Camera::ComputeFrustum(Math::Frustum& output, int width, int height) const
{
    output.SetFromMatrix(MakeProjection(width, height));
    output.Transform(worldTransform);
}

void Camera::SetupForView(Renderer::IRenderer& renderer, int width, int height)
{
    const Math::Matrix4x4 projection = MakeProjection(width, height);
    frustum.SetFromMatrix(projection);
    frustum.Transform(worldTransform);
    savedProjection = renderer.GetProjectionMatrix();
    savedView = renderer.GetViewMatrix();
    renderer.SetProjectionMatrix(projection);
    Math::Matrix4x4 view;
    Math::Matrix4x4::Inverse(worldTransform, view);
    renderer.SetViewMatrix(view);
}

void Camera::RestoreMatrices(Renderer::IRenderer& renderer)
{
    renderer.SetProjectionMatrix(savedProjection);
    renderer.SetViewMatrix(savedView);
}

Math::Vector3D Camera::GetPosition() const
{
    const Math::Matrix4x4 matrix = parent ? parent->GetWorldTransform() : worldTransform;
    return Math::TransformPoint(matrix, Math::Vector3D(0.0f, 0.0f, 0.0f));
}

void Camera::UpdateFrustumMesh()
{
    for (int i = 0; i < Math::Frustum::CornerCount; ++i)
    {
        const Math::Vector3D& corner = frustum.corners[i];
        frustumMesh->SetVertex(static_cast<std::size_t>(i), corner.x, corner.y, corner.z);
        frustumMesh->SetVertexColor(static_cast<std::size_t>(i), 1.0f, 1.0f, 1.0f, 0.5f);
    }
}

} // namespace Engine
