// Layers: the queues and both maps around the update, the passes in ascending id, release,
// the group's matrix, the saved form; with a Game: static shapes, the collision-data and
// partition displays and the network contract.

#include "LoggedObjects.h"

#include "collision/Collision_GeometricCollision.h"
#include "collision/Collision_Layer.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "math/Math_Matrix4x4.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using FrameworkTest::Calls;
using FrameworkTest::LoggedObject;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::GameObjectList;
using Marrowbeck::Layer;
using Marrowbeck::LayerHandle;
using Marrowbeck::Testing::CallLog;
using Math::Vector2D;

using Strings = std::vector<std::string>;

// Each test starts with an empty call log and with object ids counted from the start. Objects made
// in order get ascending ids, which the pass-order test relies on.
class LayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CallLog::Get().Clear();
        GameObject::ResetNextId();
    }
    void TearDown() override { CallLog::Get().Clear(); }

    Core::ObjectHandle<LoggedObject> Make(const char* name) { return Core::ObjectHandle<LoggedObject>(new LoggedObject(name)); }
    // Keeps only the call log's entries under the "obj." prefix.
    Strings Log() const { return Calls({"obj."}); }

    // The constructor's value becomes the group's z translation, as the matrix test checks.
    LayerHandle layer{new Layer(0.0f)};
};

TEST_F(LayerTest, AnObjectAddedAndRemovedBeforeTheUpdateIsStartedThenReleasedNeverUpdated)
{
    auto a = Make("a");
    EXPECT_EQ(layer->Add(a.Get()), a.Get());
    EXPECT_EQ(a->GetLayerPtr(), layer.Get());
    layer->Remove(a.Get());
    layer->UpdateObjects(0.1f);
    // An object queued for both adding and removal still gets OnStart, but it is released without
    // ever being updated.
    EXPECT_EQ(Log(), (Strings{"obj.a.OnStart", "obj.a.Release"}));
    EXPECT_EQ(layer->GetGameObjectsCountValue(), 0u);
    EXPECT_EQ(a->GetLayerPtr(), nullptr);
    EXPECT_TRUE(a->IsDestroyedValue());
    layer->UpdateObjects(0.1f);
    // Once released, the object takes part in no later Update.
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(LayerTest, NamesChangeAtQueueingIdsAtTheUpdate)
{
    auto a = Make("a");
    layer->Add(a.Get());
    EXPECT_EQ(layer->FindGameObjectByName("a"), a.Get());
    // The name map is filled when Add queues an object. The id map and the scene parent are only
    // set at the update.
    EXPECT_EQ(layer->FindGameObjectById(a->GetIDValue()), nullptr);
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 1u);
    EXPECT_EQ(a->GetSceneGroup()->GetParent(), nullptr);
    layer->UpdateObjects(0.1f);
    EXPECT_EQ(layer->FindGameObjectById(a->GetIDValue()), a.Get());
    EXPECT_EQ(a->GetSceneGroup()->GetParent(), layer->GetSceneGroup().Get());
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 0u);

    a->RequestDestroy();
    EXPECT_EQ(layer->FindGameObjectByName("a"), nullptr);
    // Destroying an object empties its name entry at once but keeps the entry itself.
    EXPECT_TRUE(layer->HasNameEntry("a")) << "the entry stays, empty";
    EXPECT_EQ(layer->FindGameObjectById(a->GetIDValue()), a.Get()) << "still in the id map until the update";
    EXPECT_EQ(layer->GetPendingRemovalsCount(), 1u);
    a->RequestDestroy();
    EXPECT_EQ(layer->GetPendingRemovalsCount(), 1u) << "a second request asks nothing";
    layer->UpdateObjects(0.1f);
    EXPECT_EQ(layer->FindGameObjectById(a->GetIDValue()), nullptr);
    EXPECT_EQ(layer->GetSceneGroup()->GetChildCount(), 0u);
    EXPECT_EQ(Log(), (Strings{"obj.a.OnStart", "obj.a.Update", "obj.a.Release"}));
}

TEST_F(LayerTest, ObjectsAddedByOnStartStartInTheSameUpdateThoseAddedDuringTheWalkWait)
{
    auto first = Make("first");
    auto fromStart = Make("fromStart");
    auto fromUpdate = Make("fromUpdate");
    first->onStart = [&](LoggedObject&) { layer->Add(fromStart.Get()); };
    first->onUpdate = [&](LoggedObject& self) {
        if (!fromUpdate->GetLayerPtr())
            layer->Add(fromUpdate.Get());
        self.onUpdate = nullptr;
    };
    layer->Add(first.Get());
    layer->UpdateObjects(0.1f);
    // OnStart runs for each object before the Update walk, so fromStart, added during first's
    // OnStart, is started and updated in the same call.
    EXPECT_EQ(Log(), (Strings{"obj.first.OnStart", "obj.fromStart.OnStart", "obj.first.Update", "obj.fromStart.Update"}));
    CallLog::Get().Clear();
    layer->UpdateObjects(0.1f);
    // fromUpdate, added during the walk, waits for the next call. It starts there before the walk
    // and is then updated last.
    EXPECT_EQ(Log(), (Strings{"obj.fromUpdate.OnStart", "obj.first.Update", "obj.fromStart.Update",
                              "obj.fromUpdate.Update"}));
}

TEST_F(LayerTest, AddingTwiceOrToASecondLayerKeepsOneQueueEntryInTheFirst)
{
    LayerHandle second(new Layer(1.0f));
    auto a = Make("a");
    layer->Add(a.Get());
    layer->Add(a.Get());
    // A second layer returns the object but queues nothing, because the object already belongs to
    // the first layer.
    EXPECT_EQ(second->Add(a.Get()), a.Get());
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 1u);
    EXPECT_EQ(second->GetPendingAdditionsCount(), 0u);
    EXPECT_EQ(layer->GetObjectsFiledUnder("a").size(), 1u);
    EXPECT_EQ(a->GetLayerPtr(), layer.Get());
    // Removing through the wrong layer, or a destroyed object, is ignored.
    second->Remove(a.Get());
    EXPECT_EQ(second->GetPendingRemovalsCount(), 0u);
    auto gone = Make("gone");
    gone->Release();
    // A released object is handed back but not queued, and null gives null. Only a's entry stays
    // pending.
    EXPECT_EQ(layer->Add(gone.Get()), gone.Get());
    EXPECT_EQ(layer->Add(nullptr), nullptr);
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 1u);
}

TEST_F(LayerTest, PassesWalkAscendingIdsNotTheOrderOfAddition)
{
    auto zero = Make("zero");
    auto one = Make("one");
    auto two = Make("two");
    layer->Add(two.Get());
    layer->Add(zero.Get());
    layer->Add(one.Get());
    layer->UpdateObjects(0.1f);
    layer->UpdateObjectsStage2(0.1f);
    layer->UpdateObjectsStage3(0.1f);
    // OnStart follows the order of addition, but all three passes walk ascending ids.
    EXPECT_EQ(Log(), (Strings{"obj.two.OnStart", "obj.zero.OnStart", "obj.one.OnStart", "obj.zero.Update",
                              "obj.one.Update", "obj.two.Update", "obj.zero.Stage2", "obj.one.Stage2",
                              "obj.two.Stage2", "obj.zero.Stage3", "obj.one.Stage3", "obj.two.Stage3"}));
    GameObjectList list;
    layer->CollectGameObjects(list);
    EXPECT_EQ(list, (GameObjectList{zero.Get(), one.Get(), two.Get()}));
}

TEST_F(LayerTest, ReleaseAllReleasesTheObjectsOnceAndLeavesPendingAdditions)
{
    auto in = Make("in");
    auto pending = Make("pending");
    layer->Add(in.Get());
    layer->UpdateObjects(0.1f);
    layer->Add(pending.Get());
    CallLog::Get().Clear();
    layer->ReleaseAll();
    // A second ReleaseAll releases nothing more.
    layer->ReleaseAll();
    EXPECT_EQ(Log(), (Strings{"obj.in.Release"}));
    EXPECT_TRUE(layer->IsReleased());
    EXPECT_FALSE(pending->IsReleasedValue());
    // The maps keep their handles, so the object stays alive while the layer does.
    EXPECT_EQ(layer->GetGameObjectsCountValue(), 1u) << "the maps keep their handles";
    layer = nullptr;
    EXPECT_EQ(Log(), (Strings{"obj.in.Release"})) << "the destructor's release does nothing more";
    EXPECT_EQ(pending->GetLayerPtr(), nullptr) << "a pending object forgets the layer that went";
}

TEST_F(LayerTest, AnObjectPointingAtALayerThatGoesForgetsIt)
{
    // As a damaged saved game can leave it: an object naming a layer that does not hold it.
    auto stray = Make("stray");
    auto held = Make("held");
    {
        LayerHandle gone(new Layer(0.0f));
        stray->SetLayerPtr(gone.Get());
        gone->Add(held.Get());
    }
    EXPECT_EQ(stray->GetLayerPtr(), nullptr);
    EXPECT_EQ(held->GetLayerPtr(), nullptr);
    stray->SetNameValue("renamed");
    stray->RequestDestroy();
    EXPECT_TRUE(stray->IsDestroyRequestedValue());
    // An object that goes first leaves nothing behind in the layer's list.
    {
        auto brief = Make("brief");
        // brief ends before the layer, so the layer's end must find no record of it left.
        brief->SetLayerPtr(layer.Get());
    }
    layer = nullptr;
}

TEST_F(LayerTest, RenamingRefilesOnlyThatObject)
{
    auto first = Make("twin");
    auto second = Make("twin");
    layer->Add(first.Get());
    layer->Add(second.Get());
    // With two objects of the same name, the first one filed under it is found.
    EXPECT_EQ(layer->FindGameObjectByName("twin"), first.Get());
    first->SetNameValue("solo");
    EXPECT_EQ(layer->FindGameObjectByName("twin"), second.Get());
    EXPECT_EQ(layer->FindGameObjectByName("solo"), first.Get());
    GameObjectList list;
    layer->CollectGameObjectsByName("twin", list);
    EXPECT_EQ(list, (GameObjectList{second.Get()}));
    EXPECT_EQ(layer->FindGameObjectByNameAndType(typeid(LoggedObject), "solo"), first.Get());
    EXPECT_EQ(layer->FindGameObjectByNameAndType(typeid(GameObject), "solo"), nullptr) << "exact type only";
    // Unlike the exact-type lookup, this one matches by class, so a LoggedObject counts as a
    // GameObject.
    EXPECT_EQ(layer->FindGameObjectOfClass<GameObject>("solo"), first.Get());
    EXPECT_EQ(layer->FindGameObjectOfClass<Marrowbeck::Line>("solo"), nullptr);
    layer->CollectGameObjectsByNameAndType(typeid(LoggedObject), "twin", list);
    // The list ends holding only the single match, so its earlier contents are not kept.
    EXPECT_EQ(list, (GameObjectList{second.Get()}));
}

TEST_F(LayerTest, TheGroupMatrixIsTranslationRotationScale)
{
    struct Case
    {
        void (*apply)(Layer&);
        Math::Vector3D expected; // where the local point (1, 0, 0) lands
    };
    // Scale applies first, then rotation in degrees anticlockwise about z, then translation. For
    // the last case: (1,0,0) scales to (2,0,0), rotates to (0,2,0) and moves to (0,2,5).
    const Case cases[] = {
        {[](Layer&) {}, {1, 0, 0}},
        {[](Layer& l) { l.SetZOrderValue(5.0f); }, {1, 0, 5}},
        {[](Layer& l) { l.SetScaleXY(2.0f, 3.0f); }, {2, 0, 0}},
        {[](Layer& l) { l.SetRotationValue(90.0f); }, {0, 1, 0}},
        {[](Layer& l) {
             l.SetZOrderValue(5.0f);
             l.SetRotationValue(90.0f);
             l.SetScaleXY(2.0f, 3.0f);
         },
         {0, 2, 5}},
    };
    for (const Case& c : cases)
    {
        Layer target(0.0f);
        c.apply(target);
        const Math::Vector3D p = Math::TransformPoint(*target.GetSceneGroup()->GetTransformMatrix(), {1, 0, 0});
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
    }
    Layer constructed(7.0f);
    // Element 14 is the z translation slot, which the constructor fills.
    EXPECT_EQ(constructed.GetSceneGroup()->GetTransformMatrix()->m[14], 7.0f);
}

TEST_F(LayerTest, SavedAndLoadedWithBothMapsTheQueuesAndTheFlags)
{
    layer->SetNameValue("Map_Layer");
    layer->SetZOrderValue(2.0f);
    layer->SetScaleXY(1.5f, 0.5f);
    layer->SetRotationValue(10.0f);
    layer->SetIndexValue(3);
    layer->SetCollisionGrid(Vector2D(-10.0f, 5.0f), 400, 300, 60);
    layer->SetCollisionDataColorValue(Color(1, 0, 0, 1));
    layer->SetLayerPartitionColorValue(Color(0, 1, 0, 1));
    GameObjectHandle a(new GameObject());
    a->SetNameValue("a");
    GameObjectHandle b(new GameObject());
    b->SetNameValue("b");
    GameObjectHandle c(new GameObject());
    c->SetNameValue("a");
    layer->Add(a.Get());
    layer->Add(b.Get());
    layer->UpdateObjects(0.1f);
    layer->Add(c.Get());
    // The saved state has a and b in the maps, c still waiting to be added, and b waiting to be
    // removed.
    b->RequestDestroy();

    Core::MemoryFile file;
    Core::WriteObjectReference(file, layer.Get());
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    LayerHandle loaded(reader.ReadObjectAs<Layer>());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(reader.HasFailed());
    // Reading consumes exactly what WriteObjectReference wrote.
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetNameValue(), "Map_Layer");
    EXPECT_EQ(loaded->GetZOrderValue(), 2.0f);
    EXPECT_EQ(loaded->GetRotationValue(), 10.0f);
    EXPECT_EQ(loaded->GetIndexValue(), 3u);
    EXPECT_EQ(loaded->GetGridCellSize(), 60);
    EXPECT_EQ(loaded->GetGridOrigin(), Vector2D(-10.0f, 5.0f));
    EXPECT_EQ(loaded->GetCollisionDataColorValue(), Color(1, 0, 0, 1));
    EXPECT_EQ(loaded->GetLayerPartitionColorValue(), Color(0, 1, 0, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded->GetSceneGroup()->GetTransformMatrix()->m[i], layer->GetSceneGroup()->GetTransformMatrix()->m[i]);
    // a and b are in the maps. b's name entry is empty, but its id entry stays until the removal
    // runs.
    EXPECT_EQ(loaded->GetGameObjectsCountValue(), 2u);
    EXPECT_EQ(loaded->GetPendingAdditionsCount(), 1u);
    EXPECT_EQ(loaded->GetPendingRemovalsCount(), 1u);
    ASSERT_EQ(loaded->GetObjectsFiledUnder("a").size(), 2u);
    // Filing order and ids survive: c is the second object under "a".
    EXPECT_EQ(loaded->GetObjectsFiledUnder("a")[1]->GetIDValue(), c->GetIDValue());
    EXPECT_TRUE(loaded->HasNameEntry("b"));
    EXPECT_TRUE(loaded->GetObjectsFiledUnder("b").empty());
    GameObject* loadedA = loaded->FindGameObjectById(a->GetIDValue());
    ASSERT_NE(loadedA, nullptr);
    EXPECT_EQ(loadedA->GetSceneGroup()->GetParent(), loaded->GetSceneGroup().Get());
    EXPECT_EQ(loadedA->GetLayerPtr(), loaded.Get());
    EXPECT_EQ(loaded->GetObjectsFiledUnder("a")[0], loadedA);

    // A file cut anywhere reads what it holds and never faults.
    for (std::size_t cut = 0; cut < file.GetBuffer().GetSize(); cut += 7)
    {
        Core::MemoryFile part(file.GetBuffer().GetData(), cut);
        // Cuts every 7 bytes. A layer that loads at all must also survive an update.
        LayerHandle partial(part.ReadObjectAs<Layer>());
        if (partial)
            partial->UpdateObjects(0.1f);
    }
}

// ---- with a Game: static shapes, displays and the network layer ----

class LayerGameTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        // The layer is made after the game, so it registers a collision layer of its own with the
        // game's collision engine.
        built = BuildGame(2);
        layer = new Layer(0.0f);
        collision = built->GetCollisionEnginePtr();
    }
    void TearDown() override
    {
        // Drops the layer while the game it registered with still exists.
        layer = nullptr;
        GameTest::TearDown();
    }

    Collision2D::CollisionLayer& CollisionLayer() { return *layer->GetCollisionLayerObject(); }

    Marrowbeck::Game* built = nullptr;
    LayerHandle layer;
    Collision2D::CollisionEngine* collision = nullptr;
};

TEST_F(LayerGameTest, EachLayerGetsACollisionLayerOfItsOwnTheDefaultOneNone)
{
    LayerHandle second(new Layer(1.0f));
    // Each new layer takes the next collision id.
    EXPECT_EQ(second->GetCollisionIdValue(), layer->GetCollisionIdValue() + 1);
    EXPECT_NE(layer->GetCollisionLayerObject(), nullptr);
    const std::size_t layers = collision->GetLayers().size();
    LayerHandle bare(dynamic_cast<Layer*>(Core::ClassRegistry::CreateObject("Marrowbeck::Layer")));
    ASSERT_TRUE(bare);
    EXPECT_EQ(collision->GetLayers().size(), layers);
    // A layer made through the registry registers no collision layer and keeps id 0.
    EXPECT_EQ(bare->GetCollisionIdValue(), 0);
    // A bare layer going away leaves layer 0's shapes alone.
    layer->AddStaticCircle(Vector2D(0, 0), 1.0f, 0, 0);
    bare = nullptr;
    EXPECT_NE(CollisionLayer().GetStaticCircle(1), nullptr);
}

TEST_F(LayerGameTest, StaticShapesReachTheCollisionLayerAndReleaseAllClearsThem)
{
    const Collision2D::CollisionId segment = layer->AddStaticLineSegment(Vector2D(0, 0), Vector2D(10, 0), 3, 70);
    const Collision2D::CollisionId circle = layer->AddStaticCircle(Vector2D(5, 5), 2.0f, 4, 71);
    EXPECT_NE(segment, 0u);
    EXPECT_NE(circle, 0u);
    // The first shape of each kind is numbered 1 in the collision layer.
    const Collision2D::StaticCollisionLineSegment* s = CollisionLayer().GetStaticLineSegment(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetLineSegmentValue()->pointB, Vector2D(10, 0));
    EXPECT_EQ(s->GetZCollisionValue(), 3);
    EXPECT_EQ(s->GetUserIdValue(), 70u);
    const Collision2D::StaticCollisionCircle* c = CollisionLayer().GetStaticCircle(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCircleValue()->radius, 2.0f);
    EXPECT_EQ(c->GetUserIdValue(), 71u);
    layer->ReleaseAll();
    // ReleaseAll also takes the layer's static shapes out of the collision layer.
    EXPECT_EQ(CollisionLayer().GetStaticLineSegment(1), nullptr);
    EXPECT_EQ(CollisionLayer().GetStaticCircle(1), nullptr);
}

TEST_F(LayerGameTest, TheCollisionDataDisplayIsBuiltOncePerShapeColouredAndDestroyed)
{
    layer->AddStaticCircle(Vector2D(5, 6), 2.0f, 0, 0);
    layer->AddStaticLineSegment(Vector2D(0, 0), Vector2D(10, 0), 0, 0);
    layer->AddStaticLineSegment(Vector2D(0, 5), Vector2D(0, 9), 0, 0);
    layer->SetCollisionDataColorValue(Color(1, 0, 0, 1));
    layer->SetVisibleCollisionDataValue(true);
    // Switching on a second time builds nothing more: one display object per shape.
    layer->SetVisibleCollisionDataValue(true);
    ASSERT_EQ(layer->GetDebugCircles().size(), 1u);
    ASSERT_EQ(layer->GetDebugLines().size(), 2u);
    // The display objects go in through the same add queue as any other object.
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 3u);
    EXPECT_EQ(layer->GetDebugCircles()[0]->GetPositionValue(), Vector2D(5, 6));
    EXPECT_EQ(layer->GetDebugCircles()[0]->GetRadius(), 2.0f);
    EXPECT_EQ(layer->GetDebugLines()[1]->GetPointB(), Vector2D(0, 9));
    EXPECT_EQ(layer->GetDebugLines()[0]->GetModulationColorValue(), Color(1, 0, 0, 1));
    EXPECT_TRUE(layer->GetDebugLines()[0]->GetVisibleValue());

    // Shapes added since get theirs on the next switch.
    layer->AddStaticLineSegment(Vector2D(1, 1), Vector2D(2, 2), 0, 0);
    layer->SetVisibleCollisionDataValue(true);
    // Only the shape added since gets a new line. The earlier ones are kept.
    EXPECT_EQ(layer->GetDebugLines().size(), 3u);
    EXPECT_EQ(layer->GetDebugCircles().size(), 1u);
    layer->SetCollisionDataColorValue(Color(0, 0, 1, 1));
    // A colour change reaches every display object already built.
    EXPECT_EQ(layer->GetDebugCircles()[0]->GetModulationColorValue(), Color(0, 0, 1, 1));
    EXPECT_EQ(layer->GetDebugLines()[2]->GetModulationColorValue(), Color(0, 0, 1, 1));
    layer->UpdateObjects(0.1f);
    EXPECT_EQ(layer->GetGameObjectsCountValue(), 4u);

    const Core::ObjectHandle<Marrowbeck::Line> shown = layer->GetDebugLines()[0];
    layer->SetVisibleCollisionDataValue(false);
    EXPECT_TRUE(layer->GetDebugLines().empty());
    EXPECT_TRUE(layer->GetDebugCircles().empty());
    EXPECT_FALSE(layer->GetVisibleCollisionDataValue());
    // Switching off empties both lists at once and asks each object to be destroyed. They are
    // released at the next update.
    EXPECT_TRUE(shown->IsDestroyRequestedValue());
    layer->UpdateObjects(0.1f);
    EXPECT_EQ(layer->GetGameObjectsCountValue(), 0u);
    EXPECT_TRUE(shown->IsReleasedValue());
}

TEST_F(LayerGameTest, ThePartitionGridComesFromTheLastGridWithTheEnginesCellSize)
{
    struct Case
    {
        std::int32_t width, height, cell;
        std::size_t horizontal, vertical; // rows + 1, columns + 1
        float step;
    };
    const Case cases[] = {
        {200, 100, 50, 4, 6, 50.0f}, // 3 rows, 5 columns
        {200, 100, 0, 4, 6, 50.0f},  // below 50 counts as 50
        {200, 100, 1, 4, 6, 50.0f},
        {200, 100, -5, 4, 6, 50.0f},
        {99, 99, 100, 2, 2, 100.0f},
    };
    for (const Case& c : cases)
    {
        LayerHandle target(new Layer(0.0f));
        target->SetCollisionGrid(Vector2D(0, 0), 5, 5, 500); // replaced by the next
        target->SetCollisionGrid(Vector2D(10.7f, -20.2f), c.width, c.height, c.cell);
        EXPECT_EQ(target->GetGridCellSize(), c.cell) << "stored as set";
        target->SetLayerPartitionColorValue(Color(0, 1, 0, 1));
        target->SetVisibleLayerPartitionValue(true);
        const auto& lines = target->GetPartitionLines();
        ASSERT_EQ(lines.size(), c.horizontal + c.vertical) << c.cell;
        const float columns = static_cast<float>(c.vertical - 1);
        const float rows = static_cast<float>(c.horizontal - 1);
        // The origin (10.7, -20.2) is drawn from (10, -20). Horizontal lines come first, running
        // along x.
        EXPECT_EQ(lines[0]->GetPointA(), Vector2D(10, -20));
        EXPECT_EQ(lines[0]->GetPointB(), Vector2D(10 + columns * c.step, -20));
        EXPECT_EQ(lines[c.horizontal - 1]->GetPointA(), Vector2D(10, -20 + rows * c.step));
        // The first vertical line follows the horizontals and runs from the origin down the rows.
        EXPECT_EQ(lines[c.horizontal]->GetPointB(), Vector2D(10, -20 + rows * c.step));
        EXPECT_EQ(lines.back()->GetPointA(), Vector2D(10 + columns * c.step, -20));
        EXPECT_EQ(lines[0]->GetModulationColorValue(), Color(0, 1, 0, 1));
        // Each partition line goes in through the add queue.
        EXPECT_EQ(target->GetPendingAdditionsCount(), lines.size());

        // On again: nothing rebuilt; off: removed.
        target->SetVisibleLayerPartitionValue(true);
        // Switching on again adds nothing to the queue.
        EXPECT_EQ(target->GetPendingAdditionsCount(), lines.size());
        EXPECT_TRUE(target->GetVisibleLayerPartitionValue());
        const Core::ObjectHandle<Marrowbeck::Line> first = lines[0];
        target->SetVisibleLayerPartitionValue(false);
        EXPECT_TRUE(target->GetPartitionLines().empty());
        EXPECT_TRUE(first->IsDestroyRequestedValue());
    }
    // An extent no grid would hold draws nothing.
    layer->SetCollisionGrid(Vector2D(0, 0), 2000000000, 2000000000, 0);
    layer->SetVisibleLayerPartitionValue(true);
    EXPECT_TRUE(layer->GetPartitionLines().empty());
}

// An identity (owner 7, object 99) given through a network load, as a host sends it.
void GiveNetworkId(GameObject& object)
{
    Core::MemoryFile form;
    object.NetworkSave(form);
    std::vector<std::uint8_t> bytes(form.GetBuffer().GetData(), form.GetBuffer().GetData() + form.GetBuffer().GetSize());
    // The form's identity byte sits eight bytes from its end. It is swapped for the nine bytes
    // below, and the result is loaded back.
    const std::size_t identity = bytes.size() - 4 - 3 - 1;
    const std::uint8_t withId[] = {1, 7, 0, 0, 0, 99, 0, 0, 0};
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(identity));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(identity), std::begin(withId), std::end(withId));
    Core::MemoryFile reader(bytes.data(), bytes.size());
    object.NetworkLoad(reader);
    ASSERT_TRUE(object.HasNetworkId());
}

TEST_F(LayerGameTest, NetworkRegistrationAndRemovalFollowTheNetworkLayersAnswers)
{
    GameObjectHandle a(new GameObject());
    Network()->addNetObjectAnswer = false;
    // When the network layer refuses the object, nothing is queued and the object takes no layer.
    layer->Add(a.Get(), true, nullptr);
    EXPECT_EQ(Log().Count("net.AddNetObject"), 1u);
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 0u);
    EXPECT_EQ(a->GetLayerPtr(), nullptr);
    Network()->addNetObjectAnswer = true;
    layer->Add(a.Get(), true, nullptr);
    EXPECT_EQ(layer->GetPendingAdditionsCount(), 1u);

    GiveNetworkId(*a);
    // Only the host removes a networked object, and only when the layer agrees.
    Network()->server = false;
    // A client neither removes the object nor asks the network layer.
    layer->Remove(a.Get());
    EXPECT_EQ(layer->GetPendingRemovalsCount(), 0u);
    EXPECT_EQ(Log().Count("net.RemoveNetObject"), 0u);
    Network()->server = true;
    Network()->removeNetObjectAnswer = false;
    layer->Remove(a.Get());
    // The host asks, but a refusal leaves nothing queued.
    EXPECT_EQ(layer->GetPendingRemovalsCount(), 0u);
    Network()->removeNetObjectAnswer = true;
    layer->Remove(a.Get());
    EXPECT_EQ(layer->GetPendingRemovalsCount(), 1u);
    // Both host requests reached the network layer, the refused one and the accepted one.
    EXPECT_EQ(Log().Count("net.RemoveNetObject"), 2u);
}

TEST_F(LayerGameTest, RemoteControlledObjectsSkipPassesTwoAndThree)
{
    Core::ObjectHandle<LoggedObject> local(new LoggedObject("local"));
    Core::ObjectHandle<LoggedObject> remote(new LoggedObject("remote"));
    GiveNetworkId(*remote);
    layer->Add(local.Get());
    layer->Add(remote.Get());
    layer->UpdateObjects(0.1f);
    Network()->server = false;
    CallLog::Get().Clear();
    layer->UpdateObjectsStage2(0.1f);
    layer->UpdateObjectsStage3(0.1f);
    // On a client, the object holding a network id skips passes 2 and 3.
    EXPECT_EQ(Calls({"obj."}), (Strings{"obj.local.Stage2", "obj.local.Stage3"}));
    Network()->server = true;
    CallLog::Get().Clear();
    layer->UpdateObjectsStage2(0.1f);
    // On the host it takes part in pass 2 like the local object.
    EXPECT_EQ(Calls({"obj."}), (Strings{"obj.local.Stage2", "obj.remote.Stage2"}));
}

TEST_F(LayerGameTest, NetworkTemplatesAreClonedOnTheHostOnly)
{
    GameObjectHandle base(new GameObject());
    base->SetNameValue("imp");
    base->SetNetworkTemplateName("ImpTemplate");
    Network()->baseObjects["ImpTemplate"] = base.Get();
    // Cloning needs a network game and the host, and an unknown template name gives null.
    EXPECT_EQ(layer->AddNetworkGameObjectByName("ImpTemplate", nullptr), nullptr) << "no network game";
    Network()->networkGame = true;
    Network()->server = false;
    EXPECT_EQ(layer->AddNetworkGameObjectByName("ImpTemplate", nullptr), nullptr) << "a client";
    Network()->server = true;
    EXPECT_EQ(layer->AddNetworkGameObjectByName("Unknown", nullptr), nullptr);
    GameObject* clone = layer->AddNetworkGameObjectByName("ImpTemplate", nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, base.Get());
    EXPECT_EQ(clone->GetNetworkTemplateName(), "ImpTemplate");
    EXPECT_EQ(clone->GetLayerPtr(), layer.Get());
    // The clone keeps the template's name and is found by it at once, because the name map is
    // filled when the object is added.
    EXPECT_EQ(layer->FindGameObjectByName("imp"), clone);
    Network()->addNetObjectAnswer = false;
    // When the network layer refuses, no clone is returned.
    EXPECT_EQ(layer->AddNetworkGameObjectByName("ImpTemplate", nullptr), nullptr);
}

TEST_F(LayerGameTest, AddingPlacesTheCollisionObjectAndResetsItsMotion)
{
    using namespace Collision2D::Testing;
    OwnedActor actor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
    GameObjectHandle object(new GameObject());
    BodySpec spec;
    BodyPointer body = MakeBody(actor.Get(), spec);
    ASSERT_NE(object->AddCollisionObject(body.get(), layer->GetCollisionIdValue()), 0u);
    // From here the test's pointer no longer frees the body that the object now holds.
    Collision2D::DynamicObject* dynamic = body.release();
    object->SetPositionXY(40.0f, 50.0f);
    EXPECT_NE(dynamic->GetOldPositionValue(), Vector2D(40.0f, 50.0f));
    layer->Add(object.Get());
    EXPECT_EQ(dynamic->GetPositionValue(), Vector2D(40.0f, 50.0f));
    // Adding to the layer moves the body to the object's position and sets its old position to
    // match, so no motion is left from before.
    EXPECT_EQ(dynamic->GetOldPositionValue(), Vector2D(40.0f, 50.0f));
    layer->ReleaseAll();
}

} // namespace
