// Sprites in layers and levels: the collision display's line and circle objects in the sprite's
// layer, the saved display lists by reference, sprites found by id, and the partners of
// collision results across a save and load of the collision engine and a level.

#include "framework/tests/Marrowbeck_SpriteSheets.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Marrowbeck::GameObject;
using Marrowbeck::Layer;
using Marrowbeck::Level;
using Marrowbeck::Sprite;
using Marrowbeck::SpriteAnimationList;
using Marrowbeck::SpriteHandle;
using Marrowbeck::Testing::SpriteGameTest;
using Math::Vector2D;
using namespace Collision2D::Testing;

// Frame 0: three segments, two circles; frame 1: one segment, no circle.
std::vector<std::vector<FrameSpec>> DisplayFrames()
{
    // Three segments and two circles: the sizes the display lists are checked against below.
    FrameSpec full{Collision2D::BeckRect(20, -20, 30, -30),
                   {SegmentSpec{Vector2D(-10.0f, 0.0f), Vector2D(10.0f, 0.0f), 1},
                    SegmentSpec{Vector2D(0.0f, -10.0f), Vector2D(0.0f, 10.0f), 2},
                    SegmentSpec{Vector2D(-5.0f, -5.0f), Vector2D(5.0f, 5.0f), 3}},
                   {CircleSpec{Vector2D(4.0f, 2.0f), 3.0f, 4}, CircleSpec{Vector2D(-6.0f, 1.0f), 2.0f, 5}},
                   {}};
    // One segment and no circle, and a smaller rectangle.
    FrameSpec thin{Collision2D::BeckRect(10, -10, 10, -10),
                   {SegmentSpec{Vector2D(-8.0f, 0.0f), Vector2D(8.0f, 0.0f), 6}},
                   {},
                   {}};
    // One animation of two frames, the full frame first.
    return {{full, thin}};
}

// Adds a layer to SpriteGameTest; each sprite made by InLayer goes into it, and TearDown releases
// everything in it.
class SpriteLayerTest : public SpriteGameTest
{
protected:
    void SetUp() override
    {
        SpriteGameTest::SetUp();
        // A skipped test makes no layer, which is why TearDown tests the handle before it
        // releases.
        if (IsSkipped())
            return;
        layer = new Layer(0.0f);
    }
    void TearDown() override
    {
        // The handle is also null after a test sets it to nullptr after it ends the level itself.
        if (layer)
            layer->ReleaseAll();
        layer = nullptr;
        SpriteGameTest::TearDown();
    }

    // A sprite with a body from `actor` (group 0, meets group 0) in the test's layer.
    SpriteHandle InLayer(Collision2D::CollisionActor* actor, const Vector2D& at, std::uint8_t type = 1)
    {
        // Every sprite here uses a two-frame animation named "a".
        SpriteHandle sprite(new Sprite(Animation("a", 2)));
        sprite->SetPositionPoint(at);
        if (actor)
        {
            BodySpec spec;
            spec.collisionType = type;
            spec.collidesWith = {0};
            spec.updateOnIdle = true;
            BodyPointer body = MakeBody(actor, spec);
            // A zero answer means the body was not taken; the body joins the layer's collision id.
            EXPECT_NE(sprite->AddCollisionObject(body.get(), layer->GetCollisionIdValue()), 0u);
            // Once added, the collision engine holds the body, so the local owner gives it up.
            body.release();
        }
        // New objects wait among the layer's pending additions, which the tests below count.
        layer->Add(sprite.Get(), false, nullptr);
        return sprite;
    }

    Core::ObjectHandle<Layer> layer;
    // Outlive the layer's bodies, which are freed when TearDown releases the layer.
    OwnedActor actor{DisplayFrames()};
    // An actor with one animation that holds only the thin frame.
    OwnedActor thin{{{DisplayFrames()[0][1]}}};
};

TEST_F(SpriteLayerTest, TheShapesOfTheCurrentFrameAreShownInTheSpritesLayer)
{
    SpriteHandle sprite = InLayer(actor.Get(), Vector2D(100.0f, 50.0f));
    sprite->SetZOrderValue(2.0f);
    // Shapes are shown only while an actor index is set; the default is -1.
    sprite->SetCollisionActorIndexValue(0);
    sprite->SetVisibleCollisionDataValue(true);
    Collision2D::DynamicObject* body = sprite->GetCollisionObjectPtr();
    ASSERT_NE(body, nullptr);
    // The collision engine runs first to fill the body's current shapes, then the sprite's update
    // builds its display objects from them.
    built->GetCollisionEnginePtr()->Update(0.016f);
    sprite->Update(0.016f);

    const auto& segments = body->GetCurrentLineSegmentList();
    const auto& circles = body->GetCurrentCircleList();
    ASSERT_EQ(segments.size(), 3u);
    ASSERT_EQ(circles.size(), 2u);
    ASSERT_EQ(sprite->GetSegmentDisplayObjects().size(), 3u);
    ASSERT_EQ(sprite->GetCircleDisplayObjects().size(), 2u);
    EXPECT_EQ(sprite->GetSegmentDisplayCount(), 3);
    EXPECT_EQ(sprite->GetCircleDisplayCount(), 2);
    std::vector<GameObject*> shown;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const Marrowbeck::Line& line = *sprite->GetSegmentDisplayObjects()[i];
        EXPECT_EQ(line.GetPointA(), segments[i].pointA) << i;
        EXPECT_EQ(line.GetPointB(), segments[i].pointB) << i;
        shown.push_back(sprite->GetSegmentDisplayObjects()[i].Get());
    }
    for (std::size_t i = 0; i < 2; ++i)
    {
        const Marrowbeck::Circle& circle = *sprite->GetCircleDisplayObjects()[i];
        EXPECT_EQ(circle.GetRadius(), circles[i].radius) << i;
        EXPECT_EQ(circle.GetPositionValue(), circles[i].center) << i;
        shown.push_back(sprite->GetCircleDisplayObjects()[i].Get());
    }
    for (GameObject* object : shown)
    {
        EXPECT_EQ(object->GetLayerPtr(), layer.Get());
        // 2.1 is the sprite's z order 2.0 plus 0.1, so the display objects sit just above the
        // sprite.
        EXPECT_FLOAT_EQ(object->GetZOrderValue(), 2.1f);
        EXPECT_TRUE(object->GetVisibleValue());
        // Opaque black: the default collision data colour.
        EXPECT_EQ(object->GetModulationColorValue(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // Three segment lines and two circles, one addition each, plus the sprite.
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 6u) << "the sprite and its five display objects";

    // An actor of one segment and no circle (a body's shape lists take the size of its actor's
    // largest frame): the first line follows its segment in the new colour, the rest is hidden,
    // nothing new is made.
    sprite->SetCollisionDataColorValue(1.0f, 0.0f, 0.0f, 1.0f);
    // The body takes the thin actor's animation 0, frame 0 in place of the full one.
    body->AttachCollisionActor(thin.Get(), 0, 0);
    sprite->SetPositionXY(110.0f, 50.0f);
    // Sprite, engine, sprite: the first update hands the move over, the engine works out the new
    // shapes, and the second update shows them.
    sprite->Update(0.016f);
    built->GetCollisionEnginePtr()->Update(0.016f);
    sprite->Update(0.016f);
    ASSERT_EQ(body->GetCurrentLineSegmentList().size(), 1u);
    // The display list keeps all three lines; only the counts below follow the current shapes.
    ASSERT_EQ(sprite->GetSegmentDisplayObjects().size(), 3u);
    const Marrowbeck::Line& first = *sprite->GetSegmentDisplayObjects()[0];
    EXPECT_EQ(first.GetPointA(), body->GetCurrentLineSegmentList()[0].pointA);
    EXPECT_EQ(first.GetModulationColorValue(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(first.GetVisibleValue());
    // Entries 1 to 4 of shown are the last two lines and both circles.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_FALSE(shown[i]->GetVisibleValue()) << i;
    EXPECT_EQ(sprite->GetSegmentDisplayCount(), 1);
    EXPECT_EQ(sprite->GetCircleDisplayCount(), 0);
    // Still six: the one line left is reused, and nothing new joins the layer.
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 6u);

    // Off: every listed object is asked to go, the hidden ones too.
    std::vector<Core::ObjectHandle<GameObject>> kept(shown.begin(), shown.end());
    sprite->SetVisibleCollisionDataValue(false);
    for (const auto& object : kept)
        EXPECT_TRUE(object->IsDestroyRequestedValue());
    EXPECT_TRUE(sprite->GetSegmentDisplayObjects().empty());
    EXPECT_TRUE(sprite->GetCircleDisplayObjects().empty());
    EXPECT_EQ(sprite->GetSegmentDisplayCount(), 0);
}

TEST_F(SpriteLayerTest, TheBoundingRectangleIsShownByFourEdges)
{
    SpriteHandle sprite = InLayer(actor.Get(), Vector2D(-40.0f, 10.0f));
    sprite->SetZOrderValue(-1.0f);
    sprite->SetCollisionActorIndexValue(0);
    sprite->SetBoundingRectangleColorValue(0.0f, 0.0f, 1.0f, 0.5f);
    sprite->SetVisibleBoundingRectangleValue(true);
    built->GetCollisionEnginePtr()->Update(0.016f);
    sprite->Update(0.016f);
    const Collision2D::BeckRect r = sprite->GetCollisionObjectPtr()->GetCurrentBoundingRectangleValue();
    // Edges go top, right, bottom, left, and each edge ends where the next one starts.
    const Vector2D corners[4][2] = {{Vector2D(r.left, r.top), Vector2D(r.right, r.top)},
                                    {Vector2D(r.right, r.top), Vector2D(r.right, r.bottom)},
                                    {Vector2D(r.right, r.bottom), Vector2D(r.left, r.bottom)},
                                    {Vector2D(r.left, r.bottom), Vector2D(r.left, r.top)}};
    std::vector<Core::ObjectHandle<Marrowbeck::Line>> edges;
    for (int i = 0; i < 4; ++i)
    {
        const Core::ObjectHandle<Marrowbeck::Line>& edge = sprite->GetBoundingRectangleLines()[static_cast<std::size_t>(i)];
        ASSERT_TRUE(edge) << i;
        EXPECT_EQ(edge->GetPointA(), corners[i][0]) << i;
        EXPECT_EQ(edge->GetPointB(), corners[i][1]) << i;
        EXPECT_EQ(edge->GetLayerPtr(), layer.Get());
        // The sprite's z order -1.0 plus 0.1.
        EXPECT_FLOAT_EQ(edge->GetZOrderValue(), -0.9f);
        EXPECT_EQ(edge->GetModulationColorValue(), Color(0.0f, 0.0f, 1.0f, 0.5f));
        edges.push_back(edge);
    }
    // Only the rectangle display was turned on, so no shape lines are made.
    EXPECT_TRUE(sprite->GetSegmentDisplayObjects().empty()) << "the shape display is off";
    // A second update moves the same four edges.
    sprite->Update(0.016f);
    // The first edge is the same object as before, not a new one.
    EXPECT_EQ(sprite->GetBoundingRectangleLines()[0], edges[0]);
    sprite->SetVisibleBoundingRectangleValue(false);
    for (const auto& edge : edges)
        EXPECT_TRUE(edge->IsDestroyRequestedValue());
    // With the rectangle off, the first of the four edge slots is empty again.
    EXPECT_FALSE(sprite->GetBoundingRectangleLines()[0]);
}

TEST_F(SpriteLayerTest, NothingIsShownWithoutAnActorIndexOrADynamicObject)
{
    // This one has a body but keeps the default actor index -1.
    SpriteHandle noIndex = InLayer(actor.Get(), Vector2D(0.0f, 0.0f));
    // This one has actor index 0 but no body.
    SpriteHandle noBody = InLayer(nullptr, Vector2D(0.0f, 0.0f));
    noBody->SetCollisionActorIndexValue(0);
    for (Sprite* sprite : {noIndex.Get(), noBody.Get()})
    {
        sprite->SetVisibleCollisionDataValue(true);
        sprite->SetVisibleBoundingRectangleValue(true);
    }
    built->GetCollisionEnginePtr()->Update(0.016f);
    for (Sprite* sprite : {noIndex.Get(), noBody.Get()})
    {
        sprite->Update(0.016f);
        // Calling the display update directly builds nothing either.
        sprite->UpdateCollisionDisplay();
        EXPECT_TRUE(sprite->GetSegmentDisplayObjects().empty());
        EXPECT_TRUE(sprite->GetCircleDisplayObjects().empty());
        EXPECT_FALSE(sprite->GetBoundingRectangleLines()[0]);
    }
    // Only the two sprites were added: no display object at all.
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 2u);
}

TEST_F(SpriteLayerTest, AReleasedSpriteTakesItsDisplayObjectsWithIt)
{
    SpriteHandle sprite = InLayer(actor.Get(), Vector2D(0.0f, 0.0f));
    sprite->SetCollisionActorIndexValue(0);
    sprite->SetVisibleCollisionDataValue(true);
    sprite->SetVisibleBoundingRectangleValue(true);
    built->GetCollisionEnginePtr()->Update(0.016f);
    sprite->Update(0.016f);
    std::vector<Core::ObjectHandle<GameObject>> shown(sprite->GetSegmentDisplayObjects().begin(),
                                                      sprite->GetSegmentDisplayObjects().end());
    shown.insert(shown.end(), sprite->GetBoundingRectangleLines().begin(), sprite->GetBoundingRectangleLines().end());
    // Three segment lines and four rectangle edges; the circles are left out of this list.
    ASSERT_EQ(shown.size(), 7u);
    // One layer update before the removal and one after; after the second the sprite is released.
    layer->UpdateObjects(0.016f);
    sprite->RequestDestroy();
    layer->Remove(sprite.Get());
    layer->UpdateObjects(0.016f);
    EXPECT_TRUE(sprite->IsReleasedValue());
    for (const auto& object : shown)
        EXPECT_TRUE(object->IsDestroyRequestedValue());
}

TEST_F(SpriteLayerTest, LayersFindSpritesByIdAndSavedDisplayListsNameTheLayersObjects)
{
    SpriteHandle sprite = InLayer(actor.Get(), Vector2D(0.0f, 0.0f));
    Core::ObjectHandle<Marrowbeck::Line> plain(new Marrowbeck::Line(Vector2D(0, 0), Vector2D(1, 1)));
    layer->Add(plain.Get(), false, nullptr);
    sprite->SetCollisionActorIndexValue(0);
    sprite->SetVisibleCollisionDataValue(true);
    built->GetCollisionEnginePtr()->Update(0.016f);
    sprite->Update(0.016f);
    // After this layer update the layer finds the sprite by its id.
    layer->UpdateObjects(0.016f);
    EXPECT_EQ(layer->FindSpriteById(sprite->GetIDValue()), sprite.Get());
    // The plain line is in the layer, but it is not a sprite.
    EXPECT_EQ(layer->FindSpriteById(plain->GetIDValue()), nullptr) << "not a sprite";
    EXPECT_EQ(layer->FindSpriteById(sprite->GetIDValue() + 1000), nullptr);

    // The layer and its objects through one file: the loaded sprite's lists hold the loaded
    // layer's own line and circle objects.
    Core::MemoryFile file;
    // The layer is written by reference and read back from a second file over the same bytes.
    Core::WriteObjectReference(file, layer.Get());
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Core::ObjectHandle<Layer> loaded(reader.ReadObjectAs<Layer>());
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(reader.HasFailed());
    Sprite* copy = loaded->FindSpriteById(sprite->GetIDValue());
    ASSERT_NE(copy, nullptr);
    // The loaded sprite is a new object that keeps the original's id.
    EXPECT_NE(copy, sprite.Get());
    ASSERT_EQ(copy->GetSegmentDisplayObjects().size(), 3u);
    ASSERT_EQ(copy->GetCircleDisplayObjects().size(), 2u);
    EXPECT_EQ(copy->GetSegmentDisplayCount(), 3);
    EXPECT_TRUE(copy->GetVisibleCollisionDataValue());
    // Each display object is found in the loaded layer by the original's id, so ids survive the
    // load and the loaded lists point into the loaded layer.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->GetSegmentDisplayObjects()[i].Get(),
                  loaded->FindGameObjectById(sprite->GetSegmentDisplayObjects()[i]->GetIDValue()))
            << i;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(copy->GetCircleDisplayObjects()[i].Get(),
                  loaded->FindGameObjectById(sprite->GetCircleDisplayObjects()[i]->GetIDValue()))
            << i;
    // The loaded sprite's collision id names the body the original still owns: only one of the
    // two lets it go.
    copy->RemoveCollisionObject();
    // Releases the loaded layer's objects; the fixture's TearDown only releases the original
    // layer.
    loaded->ReleaseAll();
}

TEST_F(SpriteLayerTest, CollisionPartnersComeBackByIdAfterTheCollisionEngineAndTheLevel)
{
    Core::ObjectHandle<Level> level(new Level());
    level->AppendLayer(layer.Get());
    // The hero's rectangle meets the imp's and the ghost's; the ghost's body goes before the save.
    SpriteHandle hero = InLayer(actor.Get(), Vector2D(0.0f, 0.0f), 0);
    SpriteHandle imp = InLayer(actor.Get(), Vector2D(15.0f, 0.0f), 0);
    SpriteHandle ghost = InLayer(actor.Get(), Vector2D(-15.0f, 0.0f), 0);
    hero->SetNameValue("hero");
    // The hero's old position differs from its current one.
    hero->GetCollisionObjectPtr()->SetOldPositionValue(Vector2D(-1.0f, 0.0f));
    Collision2D::CollisionEngine& collision = *built->GetCollisionEnginePtr();
    layer->UpdateObjects(0.016f);
    collision.Update(0.016f);
    const Collision2D::CollisionResultBuffers& before = *hero->GetCollisionResults().GetBuffers();
    // DescribeResults prints the hero's results when the count is wrong.
    ASSERT_EQ(before.boundingRectangleCount, 2) << DescribeResults(*hero->GetCollisionObjectPtr());
    std::vector<std::uint32_t> partners;
    // Partners are kept as ids, since the loaded level holds new objects.
    for (int i = 0; i < 2; ++i)
        partners.push_back(static_cast<GameObject*>(before.boundingRectangleResults[static_cast<std::size_t>(i)].partnerOwner)
                               ->GetIDValue());
    ghost->RemoveCollisionObject();

    Core::MemoryFile file;
    // The collision state goes into the file before the level, and it is read back in the same
    // order below.
    collision.Save(file);
    Core::WriteObjectReference(file, level.Get());

    // As a game load does: the old level goes, the collision state is read, then the level.
    const std::uint32_t heroId = hero->GetIDValue();
    level->End();
    layer = nullptr;
    // Ending the level, dropping the fixture's layer and clearing the collision engine leave only
    // what the file holds.
    collision.Clear();
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    collision.Load(reader);
    Core::ObjectHandle<Level> loaded(reader.ReadObjectAs<Level>());
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(reader.HasFailed());
    // The two reads together use exactly the bytes that were written.
    EXPECT_EQ(reader.GetBytesLeft(), 0u);

    Sprite* loadedHero = Sprite::FindSpriteById(loaded.Get(), heroId);
    ASSERT_NE(loadedHero, nullptr);
    EXPECT_NE(loadedHero, hero.Get());
    const Collision2D::CollisionResultBuffers& after = *loadedHero->GetCollisionResults().GetBuffers();
    // Results come back in their saved order, so index i matches partners[i].
    ASSERT_EQ(after.boundingRectangleCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        void* owner = after.boundingRectangleResults[static_cast<std::size_t>(i)].partnerOwner;
        if (partners[static_cast<std::size_t>(i)] == imp->GetIDValue())
        {
            Sprite* loadedImp = Sprite::FindSpriteById(loaded.Get(), imp->GetIDValue());
            ASSERT_NE(loadedImp, nullptr);
            // The imp's result now names the loaded imp as a GameObject.
            EXPECT_EQ(owner, static_cast<void*>(static_cast<GameObject*>(loadedImp))) << i;
        }
        else
        {
            EXPECT_EQ(partners[static_cast<std::size_t>(i)], ghost->GetIDValue());
            EXPECT_EQ(owner, nullptr) << "a gone partner reads as none";
        }
    }
    // No current level: the lookup over it finds nothing.
    EXPECT_EQ(Sprite::FindSpriteById(heroId), nullptr);
    // Ends the loaded level, which the fixture's TearDown knows nothing of.
    loaded->End();
}

} // namespace
