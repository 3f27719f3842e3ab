/*
 * Tests how a Viewport sets and restores renderer state, using the recording renderer and scene
 * graph from the RenderTest fixture. Apply must install the viewport rectangle and an enabled
 * scissor over it, and Restore must bring back the earlier viewport and scissor. Clear must stay
 * inside that scissor, and the graph's ClearScreen must clear only the colour buffer. A background
 * must be queued as a single text record. RenderView must hand the camera's matrices and the
 * viewport to nodes while they queue, and must flush the queue and restore everything afterwards.
 * Debug bounding-volume and frustum meshes must go to the transparent bucket.
 */
#include "RenderTestSupport.h"
#include "SceneTestSupport.h"

#include "renderer/Renderer_ScissorState.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Viewport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

class ViewportTest : public RenderTest
{
protected:
    // Reads the renderer's current scissor into a fresh state so tests can compare it by value.
    Renderer::ScissorState CurrentScissor()
    {
        Renderer::ScissorState state;
        renderer->GetScissor(state);
        return state;
    }
};

TEST_F(ViewportTest, ApplyAndRestoreRoundTrip)
{
    // One earlier scissor is enabled and one is disabled, so Restore has to bring back the enable
    // flag as well as the rectangle.
    const Renderer::ScissorState earlierScissors[] = {Renderer::ScissorState(5, 6, 70, 80, true),
                                                      Renderer::ScissorState(1, 2, 3, 4, false)};
    for (const auto& earlier : earlierScissors)
    {
        // The depth range 0.25 to 0.75 differs from the 0 to 1 that Apply installs, so restoring
        // the viewport also checks the depth values.
        const Renderer::ViewportRecord earlierViewport{3, 4, 500, 400, 0.25f, 0.75f};
        renderer->SetViewport(earlierViewport);
        renderer->SetScissor(earlier);
        Viewport viewport(10, 20, 300, 200, 0);
        viewport.Apply(*renderer);
        EXPECT_EQ(renderer->GetViewport(), (Renderer::ViewportRecord{10, 20, 300, 200, 0.0f, 1.0f}));
        EXPECT_EQ(CurrentScissor(), Renderer::ScissorState(10, 20, 300, 200, true));
        // The log is cleared so the At lookups below see only the calls Restore makes.
        renderer->ClearLog();
        viewport.Restore(*renderer);
        EXPECT_EQ(renderer->GetViewport(), earlierViewport);
        EXPECT_EQ(CurrentScissor(), earlier);
        // Restore has to set the viewport before the scissor.
        EXPECT_LT(At("SetViewport"), At("SetScissor"));
    }
}

TEST_F(ViewportTest, ClearStaysInsideTheScissorAndClearScreenLeavesDepthAlone)
{
    Viewport viewport(10, 20, 300, 200, 0);
    viewport.SetClearColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    viewport.Apply(*renderer);
    renderer->ClearLog();
    viewport.Clear(*renderer);
    ASSERT_EQ(renderer->CountCalls("ClearAll"), 1u);
    // The first four recorded values are the clear colour set above; the last two are the values
    // the test expects ClearAll to carry.
    EXPECT_EQ(renderer->FindCall("ClearAll")->values, (std::vector<double>{0.25, 0.5, 0.75, 1, 1, 0}));
    EXPECT_EQ(CurrentScissor(), Renderer::ScissorState(10, 20, 300, 200, true));
    viewport.Restore(*renderer);

    const Renderer::ViewportRecord before = renderer->GetViewport();
    renderer->ClearLog();
    // ClearScreen must issue only ClearColorBuffer and no other Clear call, over the full 800 by
    // 600 area, and must leave the viewport as it found it.
    root->ClearScreen(Color(1.0f, 0.0f, 0.0f, 1.0f));
    std::vector<std::string> clears;
    for (const auto& call : renderer->GetLog())
        if (call.name.rfind("Clear", 0) == 0)
            clears.push_back(call.name);
    EXPECT_EQ(clears, std::vector<std::string>{"ClearColorBuffer"});
    EXPECT_EQ(renderer->FindCall("ClearColorBuffer")->values, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(renderer->FindCall("SetViewport")->values, (std::vector<double>{0, 0, 800, 600, 0, 1}));
    EXPECT_EQ(renderer->GetViewport(), before);
}

TEST_F(ViewportTest, BackgroundQueuesOneRecordOverTheRectangle)
{
    // Textures made through CreateTexture inside this scope are fakes; SetSize gives a named fake
    // its size.
    Renderer::Testing::FakeTextureScope textures;
    Viewport plain(0, 0, 400, 300, 0);
    plain.DrawBackground();
    // A viewport without a background queues nothing.
    EXPECT_TRUE(queue.GetTextRecords().empty());

    Viewport viewport(0, 0, 400, 300, 0);
    textures.SetSize("level3.png", 640, 480);
    viewport.SetBackground("level3.png");
    ASSERT_TRUE(viewport.GetBackground());
    EXPECT_EQ(viewport.GetBackground()->GetWidth(), 640);
    // A second request for the same name returns the same handle, so only level3.png and
    // missing.png are made, which gives the count of 2 below.
    EXPECT_EQ(Renderer::CreateTexture("level3.png", true), viewport.GetBackground()); // shared by name
    EXPECT_EQ(Renderer::CreateTexture("missing.png", false)->GetWidth(), 256);
    EXPECT_EQ(textures.GetMadeCount(), 2);
    viewport.DrawBackground();
    ASSERT_EQ(queue.GetTextRecords().size(), 1u);
    const TextRenderContext& record = queue.GetTextRecords()[0];
    // The corners cover the viewport rectangle in pixels, in order from the origin: (0,0),
    // (400,0), (400,300), (0,300).
    const Math::Vector3D corners[4] = {{0, 0, 0}, {400, 0, 0}, {400, 300, 0}, {0, 300, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record.corners[i], corners[i]);
    // Corner 2 is the one opposite the origin, so it gets texture coordinate (1,1).
    EXPECT_EQ(record.texCoords[2], (TexCoord2{1.0f, 1.0f}));
    EXPECT_EQ(record.color, Color(1, 1, 1, 1));
    EXPECT_EQ(record.texture, viewport.GetBackground());
    EXPECT_EQ(record.effect, queue.GetTextEffect());

    // A record without a texture is not queued: the count stays 1 and its effect stays unset.
    TextRenderContext untextured;
    queue.AddText(untextured);
    EXPECT_EQ(queue.GetTextRecords().size(), 1u);
    EXPECT_FALSE(untextured.effect);
}

TEST_F(ViewportTest, TextRenderContextResetsToItsConstructedValues)
{
    // Every field changed below must return to its constructed value after Reset, including an
    // index count of 6 and opaque black.
    TextRenderContext record;
    record.effect = Renderer::CreateDefaultEffect();
    record.corners[2].Set(1, 2, 3);
    record.order = 4.0f;
    record.visible = false;
    record.indices[0] = 9;
    record.Reset();
    EXPECT_FALSE(record.HasEffect());
    EXPECT_EQ(record.corners[2], Math::Vector3D());
    EXPECT_EQ(record.order, 0.0f);
    EXPECT_TRUE(record.IsVisible());
    EXPECT_EQ(record.indices[0], 0);
    EXPECT_EQ(record.GetIndexCount(), 6);
    EXPECT_EQ(record.GetColor(), Color(0, 0, 0, 1));
}

// Records what the renderer holds when the tree is asked to queue its items.
class Spy : public Node
{
public:
    std::size_t GetSize() const override { return sizeof(Spy); }
    // Captures the view, projection and viewport the renderer holds at the moment the tree asks
    // this node to queue its items.
    void Draw() override
    {
        auto renderer = Renderer::GetRenderer();
        view = renderer->GetViewMatrix();
        projection = renderer->GetProjectionMatrix();
        viewport = renderer->GetViewport();
        ++draws;
    }
    Math::Matrix4x4 view;
    Math::Matrix4x4 projection;
    Renderer::ViewportRecord viewport;
    int draws = 0;
};

TEST_F(ViewportTest, RenderViewSetsCameraAndViewportWhileQueueingAndFlushingThenRestores)
{
    Core::ObjectHandle<TransformationGroup> holder(new TransformationGroup());
    Core::ObjectHandle<Camera> camera(new Camera(45.0f, 0.1f, 10000.0f));
    Core::ObjectHandle<Spy> spy(new Spy());
    Core::ObjectHandle<TransformationGroup> shown(new TransformationGroup());
    root->AddChild(holder);
    holder->AddChild(camera);
    root->AddChild(shown);
    shown->AddChild(spy);
    // The camera sits under a group translated by (100,50,0), so its view must be the inverse
    // translation (-100,-50,0).
    holder->SetTransform(Translation(100.0f, 50.0f, 0.0f));
    shown->SetBoundingVolumeVisible(true, false);
    // Propagates the transforms so the camera's world position is known before RenderView.
    root->UpdateAsCurrent(0.0f);

    // The earlier matrices are distinct translations, so checking element 12 (the x translation, 7
    // and 8) shows whether they were restored.
    const Math::Matrix4x4 earlierView = Translation(7, 7, 7), earlierProjection = Translation(8, 8, 8);
    const Renderer::ViewportRecord earlierViewport{1, 2, 3, 4, 0.0f, 1.0f};
    renderer->SetViewMatrix(earlierView);
    renderer->SetProjectionMatrix(earlierProjection);
    renderer->SetViewport(earlierViewport);
    renderer->SetScissor(Renderer::ScissorState(1, 2, 3, 4, false));
    ViewportHandle viewport(new Viewport(0, 0, 400, 300, 0));
    renderer->ClearLog();
    root->RenderView(camera, viewport);

    Math::Matrix4x4 projection;
    // The expected projection takes its aspect from the viewport: 400/300.
    projection.MakePerspective(45.0f, 400.0f / 300.0f, 0.1f, 10000.0f);
    EXPECT_EQ(spy->draws, 1);
    ExpectMatrixNear(Translation(-100.0f, -50.0f, 0.0f), spy->view);
    ExpectMatrixNear(projection, spy->projection);
    EXPECT_EQ(spy->viewport, (Renderer::ViewportRecord{0, 0, 400, 300, 0.0f, 1.0f}));
    EXPECT_EQ(queue.GetCamera(), camera);

    // The shown group's bounding volume is drawn with the camera's view inside the viewport,
    // after the viewport was cleared.
    ASSERT_EQ(renderer->CountCalls("DrawRange"), 1u) << renderer->DumpLog();
    const std::ptrdiff_t draw = At("DrawRange");
    EXPECT_LT(At("ClearAll"), draw);
    // The recorded DrawRange values are the ones the test expects for the bounding-volume mesh.
    EXPECT_EQ(renderer->FindCall("DrawRange")->values, (std::vector<double>{0, 35}));
    const auto* viewAtDraw = renderer->FindCall("SetViewMatrix");
    // The view matrix set before the draw carries the camera's -100 x translation.
    EXPECT_NEAR(viewAtDraw->values[12], -100.0, 1e-3);
    EXPECT_LT(At("SetViewMatrix"), draw);

    EXPECT_EQ(renderer->GetViewMatrix().m[12], 7.0f);
    EXPECT_EQ(renderer->GetProjectionMatrix().m[12], 8.0f);
    EXPECT_EQ(renderer->GetViewport(), earlierViewport);
    EXPECT_EQ(CurrentScissor(), Renderer::ScissorState(1, 2, 3, 4, false));
    // An empty transparent bucket shows that RenderView flushed what it queued.
    EXPECT_EQ(queue.GetTransparentBucket().GetCount(), 0u);
}

TEST_F(ViewportTest, DebugItemsOfTheKindsThatShowTheirBoxes)
{
    Core::ObjectHandle<TransformationGroup> group(new TransformationGroup());
    Core::ObjectHandle<Group> plainGroup(new Group());
    Core::ObjectHandle<Node> plain(new Node());
    Core::ObjectHandle<Camera> camera(new Camera(45.0f, 1.0f, 100.0f));
    // Only the TransformationGroup and the Camera queue a box here; the plain Group and Node queue
    // nothing.
    for (Node* node : {static_cast<Node*>(group.Get()), static_cast<Node*>(plainGroup.Get()), plain.Get(),
                       static_cast<Node*>(camera.Get())})
    {
        node->SetBoundingVolumeVisible(true, false);
        node->Draw();
    }
    // With the frustum shown, the camera queues its box again and then its frustum mesh, which
    // gives the 4 items listed below.
    camera->SetShowFrustum(true);
    camera->Draw();

    const auto& bucket = queue.GetTransparentBucket();
    ASSERT_EQ(bucket.GetCount(), 4u);
    const struct
    {
        const Mesh* mesh;
        const Renderer::Effect* effect;
    } expected[] = {{group->GetBoundingVolume().GetDebugMesh().Get(), group->GetEffect().Get()},
                    {camera->GetBoundingVolume().GetDebugMesh().Get(), camera->GetEffect().Get()},
                    {camera->GetBoundingVolume().GetDebugMesh().Get(), camera->GetEffect().Get()},
                    {camera->GetFrustumMesh().Get(), camera->GetEffect().Get()}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const RenderItem& item = bucket.items[i];
        EXPECT_EQ(item.mesh.Get(), expected[i].mesh) << i;
        EXPECT_EQ(item.effect.Get(), expected[i].effect) << i;
        EXPECT_EQ(item.batchIndex, 0);
        EXPECT_EQ(item.primitiveType, 4);
    }
    // The group's debug mesh follows its current box.
    EXPECT_EQ(group->GetBoundingVolume().GetDebugMesh()->vertices[6], Math::Vector3D(-5, -5, -5));
}

} // namespace
