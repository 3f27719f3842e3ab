/*
 * Unit tests for the render queue, run against the RenderTest fixture's queue, scene root and
 * logging renderer. AddItem picks the opaque, transparent or overlay bucket for an item, or drops
 * it, and may swap the item's effect and mesh. AddText and AddScreenObject queue text records and
 * screen objects. Flush draws the text records, then the opaque, transparent and overlay buckets
 * in that order; SortByDepth, SortOpaqueItems and DrawBucket are also called on their own to test
 * a single pass. Each item gets its own red, so RedAtDraws can be compared against the expected
 * draw order.
 */
#include "RenderTestSupport.h"
#include "SceneTestSupport.h"

#include "renderer/Renderer_States.h"
#include "renderer/Renderer_TextureOGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

// Empty subclass, so every test below uses the RenderTest fixture's members under this suite name.
class RenderQueueTest : public RenderTest
{
};

TEST_F(RenderQueueTest, AddItemRoutesByFlagsMeshEffectAndView)
{
    // Which effect a case gives the item: none, the default effect or the textured alpha effect.
    // The two ASSERTs below show that the first is transparent and the second opaque.
    enum EffectKind { NoEffect, TransparentEffect, OpaqueEffect };
    // Expected bucket. Dropped is index 0, which matches the fixed zero in counts[0], so a dropped
    // case expects every bucket to stay empty.
    enum Where { Dropped, Opaque, Transparent, Overlay };
    // What item.effect must be after AddItem: unchanged, the queue's coloured-textured effect for
    // quads, or its particle effect.
    enum Swap { Same, QueueQuad, Particle };
    struct Case
    {
        const char* what;
        bool quad, overlay, particle, mesh, transparentBatch;
        EffectKind effect;
        int primitiveType;
        // Written into the root before AddItem, so the overlay rule can see whether the current
        // view is the last one.
        int viewCount, viewIndex;
        Where where;
        Swap effectAfter;
    };
    // The table encodes these rules. An overlay item reaches the overlay bucket only in the last
    // view (index 1 of 2, or 0 of 1) and is dropped otherwise. A plain quad goes to the
    // transparent bucket. A mesh item goes transparent if its effect is transparent or its mesh
    // has a transparent batch. A particle is routed by the effect it came with, even though that
    // effect is swapped afterwards. Without a mesh, the primitive type alone decides.
    const Case cases[] = {
        {"quad", true, false, false, false, false, NoEffect, 4, 2, 0, Transparent, QueueQuad},
        {"quad overlay, not last view", true, true, false, false, false, NoEffect, 4, 2, 0, Dropped, QueueQuad},
        {"quad overlay, last view", true, true, false, false, false, NoEffect, 4, 2, 1, Overlay, QueueQuad},
        {"quad overlay, one view", true, true, false, false, false, NoEffect, 4, 1, 0, Overlay, QueueQuad},
        {"overlay mesh item, not last", false, true, false, true, false, OpaqueEffect, 4, 2, 0, Dropped, Same},
        {"overlay mesh item, last", false, true, false, true, false, OpaqueEffect, 4, 2, 1, Overlay, Same},
        {"overlay particle, last", false, true, true, false, false, NoEffect, 4, 1, 0, Overlay, Particle},
        {"opaque batch, opaque effect", false, false, false, true, false, OpaqueEffect, 4, 1, 0, Opaque, Same},
        {"opaque batch, transparent effect", false, false, false, true, false, TransparentEffect, 4, 1, 0,
         Transparent, Same},
        {"transparent batch, opaque effect", false, false, false, true, true, OpaqueEffect, 4, 1, 0, Transparent,
         Same},
        {"particle read as it came", false, false, true, true, false, OpaqueEffect, 4, 1, 0, Opaque, Particle},
        {"particle, transparent effect", false, false, true, true, false, TransparentEffect, 4, 1, 0, Transparent,
         Particle},
        {"no mesh, lines", false, false, false, false, false, NoEffect, 1, 1, 0, Transparent, Same},
        {"no mesh, points", false, false, false, false, false, NoEffect, 0, 1, 0, Transparent, Same},
        {"no mesh, line strip", false, false, false, false, false, NoEffect, 2, 1, 0, Dropped, Same},
        {"no mesh, triangles", false, false, false, false, false, OpaqueEffect, 4, 1, 0, Dropped, Same},
    };
    const Renderer::EffectHandle transparentEffect = Renderer::CreateDefaultEffect();
    const Renderer::EffectHandle opaqueEffect = Renderer::CreateTexturedAlphaEffect();
    // These guard the table: if either factory's transparency changed, every effect column would
    // read wrong.
    ASSERT_TRUE(transparentEffect->IsTransparent());
    ASSERT_FALSE(opaqueEffect->IsTransparent());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        root->SetViewportsCount(c.viewCount);
        root->SetCurrentViewportIndex(c.viewIndex);
        RenderItem item;
        item.quad = c.quad;
        item.overlay = c.overlay;
        item.particle = c.particle;
        item.primitiveType = c.primitiveType;
        item.batchIndex = 1;
        // MakeMesh(true) gives a mesh with a transparent batch, which on its own sends an
        // opaque-effect item to the transparent bucket.
        if (c.mesh)
            item.mesh = MakeMesh(c.transparentBatch);
        item.effect = c.effect == NoEffect ? nullptr : (c.effect == OpaqueEffect ? opaqueEffect : transparentEffect);
        // Copied before AddItem because AddItem writes the swapped effect back into item, so the
        // Same case must compare against this copy.
        const Renderer::EffectHandle before = item.effect;
        queue.AddItem(item);

        // counts is indexed by Where, and its fixed 0 fills the Dropped slot. The loop checks only
        // the three real buckets, expecting 1 in the chosen one and 0 elsewhere.
        const std::size_t counts[] = {0, queue.GetOpaqueBucket().GetCount(), queue.GetTransparentBucket().GetCount(),
                                      queue.GetOverlayBucket().GetCount()};
        for (int where = Opaque; where <= Overlay; ++where)
            EXPECT_EQ(counts[where], where == c.where ? 1u : 0u) << "bucket " << where;
        const Renderer::EffectHandle expected =
            c.effectAfter == QueueQuad ? queue.GetColoredTexturedEffect()
                                       : (c.effectAfter == Particle ? queue.GetParticleEffect() : before);
        EXPECT_EQ(item.effect, expected);
        if (c.quad)
        {
            // A quad also has its mesh replaced by the queue's shared quad mesh.
            EXPECT_EQ(item.mesh, queue.GetQuadMesh());
        }
        // Clear runs with the current view set to the last one, whatever view the case used.
        root->SetCurrentViewportIndex(c.viewCount - 1);
        queue.Clear();
    }
}

TEST_F(RenderQueueTest, FlushRunsItsPassesInOrder)
{
    root->SetViewportsCount(1);
    Renderer::Testing::FakeTextureScope textures;
    TextRenderContext record;
    record.texture = Renderer::CreateTexture("back.png", false);
    record.color = Color(0.1f, 0, 0, 1);
    queue.AddText(record);

    RenderItem overlay = QuadItem(0.5f, 0.0f);
    overlay.overlay = true;
    queue.AddItem(overlay);
    RenderItem transparent = QuadItem(0.4f, 0.0f);
    queue.AddItem(transparent);
    RenderItem opaque;
    opaque.mesh = MakeMesh(false);
    opaque.batchIndex = 2;
    opaque.effect = Renderer::CreateTexturedAlphaEffect();
    opaque.color = Color(0.2f, 0, 0, 1);
    queue.AddItem(opaque);
    // A mesh-less item with raw vertices and the primitive type the routing table calls lines, so
    // it joins the transparent bucket.
    RenderItem lines;
    static const float vertices[6] = {0, 0, 0, 1, 1, 0};
    lines.vertices = vertices;
    lines.vertexCount = 2;
    lines.primitiveType = 1;
    lines.color = Color(0.3f, 0, 0, 1);
    queue.AddItem(lines);

    renderer->ClearLog();
    queue.Flush();
    // Text records, opaque, transparent (lines among them, at the same depth in queue order), overlay.
    EXPECT_EQ(RedAtDraws(), (std::vector<float>{0.1f, 0.2f, 0.4f, 0.3f, 0.5f})) << renderer->DumpLog();
    // The overlay pass sets the whole window as viewport after the scene is drawn.
    const auto* overlayViewport = renderer->FindCall("SetViewport");
    ASSERT_NE(overlayViewport, nullptr);
    EXPECT_EQ(overlayViewport->values, (std::vector<double>{0, 0, 800, 600, 0, 1}));
    EXPECT_LT(renderer->IndexOfCall("SetViewport"), renderer->IndexOfCall("DrawRange", At("Draw")));
    // After Flush, the texture matrix's x translation is back at 0.
    EXPECT_EQ(renderer->GetTextureMatrix(0).m[12], 0.0f);

    // Clear empties all three buckets and the text records.
    queue.Clear();
    EXPECT_EQ(queue.GetOpaqueBucket().GetCount() + queue.GetTransparentBucket().GetCount() +
                  queue.GetOverlayBucket().GetCount() + queue.GetTextRecords().size(),
              0u);
}

TEST_F(RenderQueueTest, EachItemBindsSavesAppliesDrawsRestoresAndUnbinds)
{
    // A quad with a texture and a texture matrix moved 0.25 in x. The log must show each per-item
    // step for it, in order.
    RenderItem item = QuadItem(0.7f, 0.0f);
    item.texture = new Renderer::Testing::FakeTexture("sprite.png");
    item.textureMatrix.MakeTranslation(0.25f, 0.0f, 0.0f);
    queue.AddItem(item);
    queue.SortByDepth();
    renderer->ClearLog();
    // The getter returns a const bucket but DrawBucket takes a mutable one, hence the cast.
    // Drawing one bucket alone leaves out Flush's other passes.
    queue.DrawBucket(const_cast<RenderQueue::Bucket&>(queue.GetTransparentBucket()));

    const auto& log = renderer->GetLog();
    std::vector<std::string> steps;
    // Keeps only the calls the order check cares about. Binds of nothing get "(none)" so they can
    // be told apart from real binds.
    for (const auto& call : log)
    {
        if (call.name == "SetTexture" || call.name == "SetVertexArray")
            steps.push_back(call.name + (call.object ? "" : "(none)"));
        else if (call.name == "GetDepthBuffer" || call.name == "SetDepthBuffer" || call.name == "SetWorldMatrix" ||
                 call.name == "SetTextureMatrix" || call.name == "DrawRange")
            steps.push_back(call.name);
    }
    // Bind the texture, save the depth state, apply it, bind the vertices, set the world and
    // texture matrices, draw. Then undo in reverse: unbind the vertices, restore the depth state,
    // unbind the texture.
    EXPECT_EQ(steps, (std::vector<std::string>{"SetTexture", "GetDepthBuffer", "SetDepthBuffer", "SetVertexArray",
                                               "SetWorldMatrix", "SetTextureMatrix", "DrawRange",
                                               "SetVertexArray(none)", "SetDepthBuffer", "SetTexture(none)"}))
        << renderer->DumpLog();
    EXPECT_EQ(log[At("SetTexture")].object, item.texture.Get());
    // AddItem gave the quad the coloured-textured effect, and the item's texture also ends up in
    // that effect's slot 1.
    EXPECT_EQ(queue.GetColoredTexturedEffect()->GetTexture(1), item.texture);
    // A leading 0, then the sixteen entries of the 0.25 translation, with 0.25 in the x
    // translation place.
    EXPECT_EQ(renderer->FindCall("SetTextureMatrix")->values, (std::vector<double>{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                                                                    1, 0, 0.25, 0, 0, 1}));
    EXPECT_EQ(RedAtDraws(), std::vector<float>{0.7f});
    // The item's colour is set after its vertices are bound and before the draw.
    EXPECT_LT(renderer->IndexOfCall("SetCurrentColor", At("SetVertexArray")), At("DrawRange"));
}

TEST_F(RenderQueueTest, IdentityViewItemGivesTheCameraViewBackForTheNext)
{
    const Math::Matrix4x4 cameraView = Translation(0.0f, 0.0f, -50.0f);
    renderer->SetViewMatrix(cameraView);
    // First sits at depth -1 and second at 1, so the far-to-near sort draws the identity-view item
    // first.
    RenderItem first = QuadItem(0.1f, -1.0f);
    first.identityView = true;
    RenderItem second = QuadItem(0.2f, 1.0f);
    queue.AddItem(first);
    queue.AddItem(second);
    queue.SortByDepth();
    renderer->ClearLog();
    queue.DrawBucket(const_cast<RenderQueue::Bucket&>(queue.GetTransparentBucket()));

    // Two view calls: the identity for the first item (z translation 0), then the camera view
    // (-50) put back for the second.
    const auto views = renderer->FindCalls("SetViewMatrix");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->values[14], 0.0);
    EXPECT_EQ(views[1]->values[14], -50.0);
    // The restoring view call comes after the first draw, not before it.
    EXPECT_LT(At("DrawRange"), renderer->IndexOfCall("SetViewMatrix", At("SetViewMatrix") + 1));
    EXPECT_EQ(renderer->GetViewMatrix().m[14], -50.0f);
}

TEST_F(RenderQueueTest, ParticleItemsBlendWithTheirOwnFactors)
{
    const Renderer::EffectHandle opaqueEffect = Renderer::CreateTexturedAlphaEffect();
    // Two factor pairs with the same source and different destinations. The numbers are passed
    // through and compared, not interpreted.
    for (auto [source, destination] : {std::pair{6, 1}, std::pair{6, 7}})
    {
        RenderItem item;
        item.particle = true;
        // A mesh with a transparent batch puts the particle in the transparent bucket, which is
        // the bucket drawn below.
        item.mesh = MakeMesh(true);
        item.batchIndex = 0;
        item.effect = opaqueEffect;
        item.sourceBlendFactor = source;
        item.destinationBlendFactor = destination;
        queue.AddItem(item);
        queue.SortByDepth();
        renderer->ClearLog();
        queue.DrawBucket(const_cast<RenderQueue::Bucket&>(queue.GetTransparentBucket()));
        const auto* applied = renderer->FindCall("SetAlphaBlending");
        ASSERT_NE(applied, nullptr);
        const auto* blending = applied->GetStateAs<Renderer::AlphaBlendingState>();
        ASSERT_NE(blending, nullptr);
        EXPECT_EQ(blending->sourceFactor, source);
        EXPECT_EQ(blending->destinationFactor, destination);
        // Cleared each time, so the second iteration finds only its own blending call.
        queue.Clear();
    }
}

TEST_F(RenderQueueTest, DepthSortsDrawFarToNearKeepingQueueOrderForEqualDepths)
{
    root->SetViewportsCount(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float red;
        float z;
    } items[] = {{0.1f, 5.0f}, {0.2f, -10.0f}, {0.3f, 0.0f}, {0.4f, 0.0f}, {0.5f, -0.0f}, {0.6f, nan}, {0.7f, 5.0f}};
    // The overlay bucket must sort like the transparent one. With a single view, overlay items are
    // kept.
    for (bool overlay : {false, true})
    {
        SCOPED_TRACE(overlay ? "overlay" : "transparent");
        for (const auto& entry : items)
        {
            RenderItem item = QuadItem(entry.red, entry.z);
            item.overlay = overlay;
            queue.AddItem(item);
        }
        renderer->ClearLog();
        queue.Flush();
        // Cleared after each pass, so the overlay run starts from an empty queue.
        queue.Clear();
        EXPECT_EQ(RedAtDraws(), (std::vector<float>{0.6f, 0.2f, 0.3f, 0.4f, 0.5f, 0.1f, 0.7f}));
    }
}

TEST_F(RenderQueueTest, OpaqueItemsOfOneEffectAndMeshComeInBatchOrder)
{
    const Renderer::EffectHandle effectA = Renderer::CreateTexturedAlphaEffect();
    const Renderer::EffectHandle effectB = Renderer::CreateTexturedOpaqueEffect();
    const MeshHandle mesh1 = MakeMesh(false), mesh2 = MakeMesh(false);
    struct Entry
    {
        float red;
        Renderer::EffectHandle effect;
        MeshHandle mesh;
        int batch;
    };
    // Expected 0.6, 0.4, 0.1, 0.3, 0.2, 0.5. That is: the null-effect item first; then effectA
    // with mesh1 in batch order 1, 3; then effectA with mesh2; then effectB in batch order 0, 2.
    const Entry entries[] = {{0.1f, effectA, mesh1, 3}, {0.2f, effectB, mesh1, 0}, {0.3f, effectA, mesh2, 0},
                             {0.4f, effectA, mesh1, 1}, {0.5f, effectB, mesh1, 2}, {0.6f, nullptr, mesh2, 1}};
    for (const Entry& entry : entries)
    {
        RenderItem item;
        item.color = Color(entry.red, 0, 0, 1);
        item.effect = entry.effect;
        item.mesh = entry.mesh;
        item.batchIndex = entry.batch;
        queue.AddItem(item);
    }
    // All six land in the opaque bucket, the null-effect item included.
    ASSERT_EQ(queue.GetOpaqueBucket().GetCount(), 6u);
    queue.SortOpaqueItems();
    renderer->ClearLog();
    queue.DrawBucket(const_cast<RenderQueue::Bucket&>(queue.GetOpaqueBucket()));
    EXPECT_EQ(RedAtDraws(), (std::vector<float>{0.6f, 0.4f, 0.1f, 0.3f, 0.2f, 0.5f}));
}

TEST_F(RenderQueueTest, TextRecordsSharingTextureAndEffectBindSaveAndRestoreOnce)
{
    Renderer::Testing::FakeTextureScope textures;
    TextRenderContext record;
    record.texture = Renderer::CreateTexture("font.png", false);
    for (int i = 0; i < 3; ++i)
        queue.AddText(record);
    TextRenderContext other;
    other.texture = Renderer::CreateTexture("other.png", false);
    queue.AddText(other);
    // AddText writes the queue's text effect into the caller's record.
    EXPECT_EQ(record.effect, queue.GetTextEffect());

    // A viewport away from the origin, so the text projection can be checked against it.
    renderer->SetViewport(Renderer::ViewportRecord{10, 20, 300, 200, 0.0f, 1.0f});
    renderer->ClearLog();
    queue.DrawTextRecords();
    std::vector<const void*> bound;
    for (const auto* call : renderer->FindCalls("SetTexture"))
        bound.push_back(call->object);
    // The font is bound for the run of three and then unbound; the other texture is bound and
    // unbound for its single record.
    EXPECT_EQ(bound, (std::vector<const void*>{record.texture.Get(), nullptr, other.texture.Get(), nullptr}));
    // One technique for the whole run: saved and restored once.
    EXPECT_EQ(renderer->CountCalls("GetDepthBuffer"), 1u);
    EXPECT_EQ(renderer->CountCalls("SetDepthBuffer"), 2u);
    // One draw per record, four in all.
    EXPECT_EQ(renderer->CountCalls("DrawRange"), 4u);
    Math::Matrix4x4 orthographic;
    // Orthographic bounds from the viewport: left 10, right 10 + 300, bottom 20, top 20 + 200.
    orthographic.MakeOrthographic(10.0f, 310.0f, 20.0f, 220.0f);
    const auto* projection = renderer->FindCall("SetProjectionMatrix");
    ASSERT_NE(projection, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection->values[i], orthographic.m[i]);
}

TEST_F(RenderQueueTest, OverlayPassUsesTheWindowAndRestoresInOrderInTheLastViewOnly)
{
    // Every piece of state differs from the window's, so each restore after the overlay pass can
    // be seen.
    const Renderer::ViewportRecord viewport{10, 20, 300, 200, 0.0f, 1.0f};
    renderer->SetViewport(viewport);
    renderer->SetScissor(Renderer::ScissorState(10, 20, 300, 200, true));
    renderer->SetViewMatrix(Translation(1, 2, 3));
    renderer->SetProjectionMatrix(Translation(4, 5, 6));

    // In view 0 of 2, the overlay item is dropped at AddItem, so Flush draws nothing. View 1 is
    // the last and draws it.
    for (int index : {0, 1})
    {
        root->SetViewportsCount(2);
        root->SetCurrentViewportIndex(index);
        RenderItem item = QuadItem(0.9f, 0.0f);
        item.overlay = true;
        queue.AddItem(item);
        renderer->ClearLog();
        queue.Flush();
        queue.Clear();
        if (index == 0)
        {
            EXPECT_EQ(renderer->CountCalls("DrawRange"), 0u);
            continue;
        }
        ASSERT_EQ(RedAtDraws(), std::vector<float>{0.9f});
        const std::ptrdiff_t draw = At("DrawRange");
        // Before the draw: scissor off over the window, the window viewport, the overlay camera.
        const auto* scissor = renderer->FindCall("SetScissor")->GetStateAs<Renderer::ScissorState>();
        EXPECT_EQ(*scissor, Renderer::ScissorState(0, 0, 800, 600, false));
        EXPECT_EQ(renderer->FindCall("SetViewport")->values, (std::vector<double>{0, 0, 800, 600, 0, 1}));
        Math::Matrix4x4 projection;
        // The projection the overlay pass is expected to set: 45 degrees over the 800 x 600
        // window, near 1, far 10000.
        projection.MakePerspective(45.0f, 800.0f / 600.0f, 1.0f, 10000.0f);
        const auto projections = renderer->FindCalls("SetProjectionMatrix");
        // Second to last, because the last projection call is the restore after the draw.
        const auto* overlayProjection = projections[projections.size() - 2];
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(overlayProjection->values[i], projection.m[i]);
        const auto views = renderer->FindCalls("SetViewMatrix");
        // 300 / tan(22.5°) ≈ 724.26. At that distance the z 0 plane shows 600 units over 600
        // pixels, one unit per pixel; the view stores it as a negative z translation.
        EXPECT_NEAR(views[views.size() - 2]->values[14], -724.26, 0.01);
        // After it, view, projection, viewport and scissor come back in this order.
        const std::ptrdiff_t view = renderer->IndexOfCall("SetViewMatrix", draw);
        const std::ptrdiff_t projectionBack = renderer->IndexOfCall("SetProjectionMatrix", draw);
        const std::ptrdiff_t viewportBack = renderer->IndexOfCall("SetViewport", draw);
        const std::ptrdiff_t scissorBack = renderer->IndexOfCall("SetScissor", draw);
        EXPECT_TRUE(view < projectionBack && projectionBack < viewportBack && viewportBack < scissorBack);
        EXPECT_EQ(renderer->GetViewport(), viewport);
        Renderer::ScissorState now;
        renderer->GetScissor(now);
        EXPECT_EQ(now, Renderer::ScissorState(10, 20, 300, 200, true));
        EXPECT_EQ(renderer->GetViewMatrix().m[12], 1.0f);
        EXPECT_EQ(renderer->GetProjectionMatrix().m[12], 4.0f);
    }
}

// Text record for the screen-object tests. It carries an order, a red of order / 10 so its draws
// can be told apart, an optional effect and a chosen index count, and it counts Prepare calls.
class OrderedRecord : public TextRenderContext
{
public:
    OrderedRecord(float order_, bool withEffect, int indexCount_ = 6) : indexCount(indexCount_)
    {
        order = order_;
        color = Color(order_ / 10.0f, 0, 0, 1);
        // Without withEffect the effect stays unset, and AddScreenObject refuses such a record
        // below.
        if (withEffect)
            effect = Renderer::CreateTexturedAlphaEffect();
    }
    std::size_t GetSize() const override { return sizeof(OrderedRecord); }
    // An index count of 0 makes a record that is prepared but gives no draw.
    std::int32_t GetIndexCount() const override { return indexCount; }
    void Prepare() override { ++prepared; }
    int indexCount;
    int prepared = 0;
};

TEST_F(RenderQueueTest, ScreenObjectsDrawInAscendingOrderOverTheWindowAndLeave)
{
    const Renderer::ViewportRecord viewport{10, 20, 300, 200, 0.0f, 1.0f};
    renderer->SetViewport(viewport);
    renderer->SetScissor(Renderer::ScissorState(10, 20, 300, 200, true));
    std::vector<Core::ObjectHandle<OrderedRecord>> records;
    // Orders 2, 0, 1 and 1, with reds 0.2, 0.0, 0.1 and 0.1; the last is then changed to 0.15.
    for (float order : {2.0f, 0.0f, 1.0f, 1.0f})
        records.emplace_back(new OrderedRecord(order, true));
    records[3]->color = Color(0.15f, 0, 0, 1); // same order as records[2], queued after it
    for (const auto& record : records)
        queue.AddScreenObject(record);
    queue.AddScreenObject(Core::ObjectHandle<OrderedRecord>(new OrderedRecord(5.0f, false))); // refused
    Core::ObjectHandle<OrderedRecord> empty(new OrderedRecord(9.0f, true, 0));
    queue.AddScreenObject(empty);
    // The four records plus the empty one make 5; the effectless one is not counted.
    ASSERT_EQ(queue.GetScreenObjects().size(), 5u);

    // A view's clear leaves them queued.
    queue.Flush();
    queue.Clear();
    ASSERT_EQ(queue.GetScreenObjects().size(), 5u);

    renderer->ClearLog();
    queue.DrawScreenObjects();
    // Ascending order, with ties in queue order: 0.0, 0.1, 0.15, 0.2. The empty record adds no
    // draw.
    EXPECT_EQ(RedAtDraws(), (std::vector<float>{0.0f, 0.1f, 0.15f, 0.2f}));
    EXPECT_EQ(empty->prepared, 1); // set up, drawn with nothing
    // DrawScreenObjects empties the list once it has drawn.
    EXPECT_TRUE(queue.GetScreenObjects().empty());
    const auto* scissor = renderer->FindCall("SetScissor")->GetStateAs<Renderer::ScissorState>();
    EXPECT_FALSE(scissor->enabled);
    EXPECT_LT(renderer->IndexOfCall("SetScissor"), At("DrawRange"));
    // The viewport and scissor set before the call are back afterwards.
    EXPECT_EQ(renderer->GetViewport(), viewport);
    Renderer::ScissorState now;
    renderer->GetScissor(now);
    EXPECT_EQ(now, Renderer::ScissorState(10, 20, 300, 200, true));
    // The last texture matrix has 0 in the same logged place where the earlier test saw its 0.25
    // translation.
    EXPECT_EQ(renderer->FindLastCall("SetTextureMatrix")->values[13], 0.0);
    // No 16-bit index array is left bound.
    EXPECT_EQ(renderer->GetIndexArray16(), nullptr);

    queue.AddScreenObject(records[0]);
    // ClearScreenObjects drops queued objects without drawing them.
    queue.ClearScreenObjects();
    EXPECT_TRUE(queue.GetScreenObjects().empty());
}

TEST_F(RenderQueueTest, QueueIsForgottenWhenDestroyedAndQuadMeshIsTheUnitSquare)
{
    // The fixture's queue is the one GetInstance returns.
    EXPECT_EQ(RenderQueue::GetInstance(), &queue);
    const Mesh& quad = *queue.GetQuadMesh();
    // Six vertices, two triangles, in one batch.
    ASSERT_EQ(quad.vertices.size(), 6u);
    EXPECT_EQ(quad.batches.at(0), (MeshBatch{0, 5, -1, 1}));
    // A corner at (0.5, 0.5, 0), as in a unit square centred on the origin.
    EXPECT_EQ(quad.vertices[2], Math::Vector3D(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(quad.texCoords[4], (TexCoord{0.0f, 1.0f}));
    // Releasing the root destroys the queue here, and GetInstance then returns null.
    root = nullptr;
    EXPECT_EQ(RenderQueue::GetInstance(), nullptr);
}

} // namespace
