/*
 * Checks a camera hung under a transformation group. It covers the matrices the camera sets on a
 * recording renderer for a view and puts back afterwards, and that its computed frustum matches
 * the one it keeps. It also covers how its position and bounding box follow the parent, and what a
 * fresh or copied camera holds. Before each test the fixture translates the holder to (100, 50, 0)
 * and updates the tree once, so the camera's world position starts there.
 */
#include "SceneTestSupport.h"

#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_SceneGraph.h"

#include <gtest/gtest.h>

namespace
{

using namespace Engine;
using namespace SceneTesting;

class CameraTest : public ::testing::Test
{
protected:
    // Builds root -> holder -> camera and updates once, so the camera's world transform already
    // includes the holder's translation when a test calls SetupForView.
    CameraTest()
    {
        root->AddChild(holder);
        holder->AddChild(camera);
        holder->SetTransform(Translation(100.0f, 50.0f, 0.0f));
        root->UpdateAsCurrent(0.0f);
    }

    // Members are initialized in declaration order before the constructor body runs; the scene
    // graph is built from the renderer pointer, so the renderer must stay declared first.
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<SceneGraph> root{new SceneGraph(renderer.Get())};
    Core::ObjectHandle<TransformationGroup> holder{new TransformationGroup()};
    Core::ObjectHandle<Camera> camera{new Camera(45.0f, 0.1f, 10000.0f)};
};

TEST_F(CameraTest, ViewHoldsTheCameraMatricesUntilRestored)
{
    // Two different translations keep the earlier projection and view apart from each other and
    // from the camera's own matrices, so the restore can be checked exactly.
    const Math::Matrix4x4 earlierProjection = Translation(1.0f, 1.0f, 1.0f);
    const Math::Matrix4x4 earlierView = Translation(2.0f, 2.0f, 2.0f);
    renderer->SetProjectionMatrix(earlierProjection);
    renderer->SetViewMatrix(earlierView);

    camera->SetupForView(*renderer, 800, 600);
    Math::Matrix4x4 projection;
    projection.MakePerspective(45.0f, 800.0f / 600.0f, 0.1f, 10000.0f);
    ExpectMatrixNear(projection, renderer->GetProjectionMatrix());
    // With only a translation in the tree, the view matrix undoes it: holder at (100, 50, 0) gives
    // a view translating by (-100, -50, 0).
    ExpectMatrixNear(Translation(-100.0f, -50.0f, 0.0f), renderer->GetViewMatrix());

    camera->RestoreMatrices(*renderer);
    ExpectMatrixNear(earlierProjection, renderer->GetProjectionMatrix());
    ExpectMatrixNear(earlierView, renderer->GetViewMatrix());
    // Order counts as well: the logged projection call asked for here must come before the view
    // call.
    EXPECT_LT(renderer->IndexOfCall("SetProjectionMatrix", 3), renderer->IndexOfCall("SetViewMatrix", 5));
}

TEST_F(CameraTest, ComputeFrustumMatchesTheViewFrustum)
{
    // One wide and one tall viewport, so the match is not tied to a single aspect ratio.
    for (auto [width, height] : {std::pair{800, 600}, std::pair{320, 480}})
    {
        Math::Frustum computed;
        camera->ComputeFrustum(computed, width, height);
        // SetupForView with the same size fills the frustum the camera keeps; restoring straight
        // away leaves the renderer as it was for the next pass.
        camera->SetupForView(*renderer, width, height);
        camera->RestoreMatrices(*renderer);
        for (int i = 0; i < Math::Frustum::CornerCount; ++i)
            EXPECT_EQ(computed.corners[i], camera->GetFrustum().corners[i]);
        for (int i = 0; i < Math::Frustum::PlaneCount; ++i)
            EXPECT_EQ(computed.planes[i].normal, camera->GetFrustum().planes[i].normal);
        // The frustum sits at the camera's place in the world.
        EXPECT_NEAR(computed.corners[0].x + computed.corners[1].x, 200.0f, 1e-2f);
    }
}

TEST_F(CameraTest, PositionFollowsTheParentAndTheBoxIsMovedCube)
{
    // The fixture's update already placed the camera at the holder's translation.
    EXPECT_EQ(camera->GetPosition(), Math::Vector3D(100.0f, 50.0f, 0.0f));
    holder->SetTransform(Translation(-3.0f, 4.0f, 0.0f));
    root->UpdateAsCurrent(0.0f);
    EXPECT_EQ(camera->GetPosition(), Math::Vector3D(-3.0f, 4.0f, 0.0f));
    // The current box is the local cube of half-size 1 moved to the camera's position: (-3, 4, 0)
    // + (1, 1, 1) gives corner 0 at (-2, 5, 1), and corner 6 is the opposite corner, (-3, 4, 0) +
    // (-1, -1, -1) = (-4, 3, -1).
    EXPECT_EQ(camera->GetBoundingVolume().currentBox.corners[0], Math::Vector3D(-2.0f, 5.0f, 1.0f));
    EXPECT_EQ(camera->GetBoundingVolume().currentBox.corners[6], Math::Vector3D(-4.0f, 3.0f, -1.0f));
}

TEST(CameraConstructionTest, FreshCameraBoxAndFrustumMesh)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Camera> camera(new Camera(60.0f, 0.1f, 100.0f));
    // A fresh camera's local box is the unit cube around the origin, while its current box is ten
    // times larger before any update: corner 2 (-1, 1, -1) becomes (-10, 10, -10).
    EXPECT_EQ(camera->GetBoundingVolume().localBox.corners[2], Math::Vector3D(-1.0f, 1.0f, -1.0f));
    EXPECT_EQ(camera->GetBoundingVolume().currentBox.corners[2], Math::Vector3D(-10.0f, 10.0f, -10.0f));
    const Mesh& mesh = *camera->GetFrustumMesh();
    // The frustum mesh is a closed box: 8 corner vertices and 12 triangles of 3 indices, one batch
    // whose first two fields span 0 to 35, all in half-transparent white.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.indices.size(), 36u);
    EXPECT_EQ(mesh.batches.at(0), (MeshBatch{0, 35, -1, 1}));
    for (const Color& color : mesh.colors)
        EXPECT_EQ(color, Color(1.0f, 1.0f, 1.0f, 0.5f));
}

TEST(CameraConstructionTest, CopySharesTheEffectAndOwnsItsFrustumMesh)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Camera> camera(new Camera(60.0f, 0.5f, 500.0f));
    camera->SetShowFrustum(true);
    camera->SetupForView(*renderer, 640, 480);
    // Create shares the effect by handle but gives the copy a separate frustum mesh with the same
    // indices, and carries over show-frustum, field of view, near and far planes.
    Core::ObjectHandle<Camera> copy(camera->Create());
    EXPECT_EQ(copy->GetEffect().Get(), camera->GetEffect().Get());
    EXPECT_NE(copy->GetFrustumMesh().Get(), camera->GetFrustumMesh().Get());
    EXPECT_EQ(copy->GetFrustumMesh()->indices, camera->GetFrustumMesh()->indices);
    EXPECT_TRUE(copy->GetShowFrustum());
    EXPECT_EQ(copy->GetFieldOfView(), 60.0f);
    EXPECT_EQ(copy->GetNearPlane(), 0.5f);
    EXPECT_EQ(copy->GetFarPlane(), 500.0f);
    // The frustum filled by SetupForView carries over to the copy.
    EXPECT_EQ(copy->GetFrustum().corners[3], camera->GetFrustum().corners[3]);

    // Draw refreshes the frustum mesh's vertices from the current frustum corners.
    camera->Draw();
    EXPECT_EQ(camera->GetFrustumMesh()->vertices[3], camera->GetFrustum().corners[3]);
}

} // namespace
