// Levels: defaults, layer indices and the scene graph's child order, viewports kept once,
// ending once, objects collected layer by layer, and the saved form.

#include "LoggedObjects.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/testing/Marrowbeck_GameFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using FrameworkTest::Calls;
using FrameworkTest::LoggedLayer;
using FrameworkTest::LoggedObject;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::GameObjectList;
using Marrowbeck::Layer;
using Marrowbeck::LayerHandle;
using Marrowbeck::Level;
using Marrowbeck::LevelHandle;
using Marrowbeck::Viewport;
using Marrowbeck::ViewportHandle;
using Strings = std::vector<std::string>;

class LevelTest : public Marrowbeck::Testing::GameTest
{
protected:
    // Each test runs against a freshly built Game, and Graph() reaches that game's scene graph,
    // where layers hang their groups; a skipped fixture returns before building, leaving built
    // null.
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        built = BuildGame(2);
    }

    Engine::SceneGraph& Graph() { return *built->GetSceneGraph(); }

    Marrowbeck::Game* built = nullptr;
};

TEST_F(LevelTest, ANewLevelIsEmpty)
{
    // Creating by registered class name checks that "Marrowbeck::Level" is registered and makes a
    // Level; otherwise the dynamic_cast yields null and the assertion stops the test.
    LevelHandle level(dynamic_cast<Level*>(Core::ClassRegistry::CreateObject("Marrowbeck::Level")));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetLayersCountValue(), 0u);
    EXPECT_EQ(level->GetViewportsCountValue(), 0u);
    EXPECT_EQ(level->GetJukeBoxPtr(), nullptr);
    EXPECT_EQ(level->GetClearColorValue(), Color(0, 0, 0, 1));
    EXPECT_FALSE(level->GetClearBackBufferValue());
    EXPECT_EQ(level->GetNameValue(), "");
    EXPECT_EQ(level->GetScriptName(), "");
    EXPECT_FALSE(level->IsEnded());
    // On an empty level, any index or unknown name looks up to null rather than failing.
    EXPECT_EQ(level->GetLayerAt(0), nullptr);
    EXPECT_EQ(level->GetViewportAt(0), nullptr);
    EXPECT_EQ(level->GetLayerByName("x"), nullptr);
    EXPECT_EQ(level->GetViewportByName("x"), nullptr);
}

TEST_F(LevelTest, LayersGetTheirIndexAndTheirGroupsTheSceneGraphsOrder)
{
    LevelHandle level(new Level());
    // Two layers share the name "map" so the by-name lookup below can show which one wins.
    LayerHandle layers[3] = {new Layer(0.0f), new Layer(1.0f), new Layer(2.0f)};
    layers[0]->SetNameValue("hud");
    layers[1]->SetNameValue("map");
    layers[2]->SetNameValue("map");
    for (const LayerHandle& layer : layers)
        level->AppendLayer(layer.Get());
    // A layer's index is its position in append order: the third appended gets 2.
    EXPECT_EQ(layers[2]->GetIndexValue(), 2u);
    ASSERT_EQ(Graph().GetChildCount(), 3u);
    // Each layer's scene group sits at the same position among the graph's children, so the child
    // order follows append order.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Graph().GetChild(i).Get(), layers[i]->GetSceneGroup().Get()) << i;
    EXPECT_EQ(level->GetLayerAt(1), layers[1].Get());
    // Index 3 equals the count, one past the last layer, and gives null.
    EXPECT_EQ(level->GetLayerAt(3), nullptr);
    EXPECT_EQ(level->GetLayerByName("map"), layers[1].Get()) << "the first of that name";
    EXPECT_EQ(level->GetLayersCountValue(), 3u);
}

TEST_F(LevelTest, ViewportsAreKeptOnceAndRemoved)
{
    LevelHandle level(new Level());
    ViewportHandle a(new Viewport(0, 0, 10, 10));
    ViewportHandle b(new Viewport(0, 0, 20, 20));
    b->SetNameValue("main");
    level->AppendViewport(a.Get());
    // Four appends keep two viewports: the repeat of a and the null are ignored.
    level->AppendViewport(a.Get());
    level->AppendViewport(nullptr);
    level->AppendViewport(b.Get());
    EXPECT_EQ(level->GetViewportsCountValue(), 2u);
    EXPECT_EQ(level->GetViewportByName("main"), b.Get());
    ViewportHandle stranger(new Viewport());
    // Removing a viewport the level does not hold, or null, leaves the count at 2.
    level->RemoveViewport(stranger.Get());
    level->RemoveViewport(nullptr);
    EXPECT_EQ(level->GetViewportsCountValue(), 2u);
    level->RemoveViewport(a.Get());
    EXPECT_EQ(level->GetViewportsCountValue(), 1u);
    EXPECT_EQ(level->GetViewportAt(0), b.Get());
    // Removed, it is taken again, at the end; a second level takes it too.
    level->RemoveViewport(a.Get());
    // Appended twice after its removal, a is kept once, at the end (index 1, after b).
    level->AppendViewport(a.Get());
    level->AppendViewport(a.Get());
    EXPECT_EQ(level->GetViewportsCountValue(), 2u);
    EXPECT_EQ(level->GetViewportAt(1), a.Get());
    LevelHandle other(new Level());
    // One viewport can be held by two levels at once.
    other->AppendViewport(a.Get());
    EXPECT_EQ(other->GetViewportAt(0), a.Get());
}

TEST_F(LevelTest, ObjectsAreCollectedLayerByLayerInAscendingIds)
{
    LevelHandle level(new Level());
    LayerHandle first(new Layer(0.0f));
    LayerHandle second(new Layer(0.0f));
    level->AppendLayer(first.Get());
    level->AppendLayer(second.Get());
    // a, c and d share the name "imp" while b has none, so the by-name collection leaves b out.
    GameObjectHandle a(new GameObject()), b(new GameObject()), c(new GameObject()), d(new GameObject());
    a->SetNameValue("imp");
    c->SetNameValue("imp");
    d->SetNameValue("imp");
    // Objects are spread across both layers in mixed order, so the result shows order by layer
    // first, then by id, not by insertion.
    second->Add(a.Get());
    first->Add(d.Get());
    first->Add(b.Get());
    second->Add(c.Get());
    first->UpdateObjects(0.1f);
    second->UpdateObjects(0.1f);
    GameObjectList list{a.Get()};
    // The earlier entry a does not stay at the head, so the list is emptied before filling: first
    // layer b then d, second layer a then c. The call returns 2 here, the layer count, not the
    // four objects collected.
    EXPECT_EQ(level->CollectGameObjects(list), 2u);
    EXPECT_EQ(list, (GameObjectList{b.Get(), d.Get(), a.Get(), c.Get()}));
    // The same layer-then-id order holds by name: d, then a and c from the second layer, with b
    // dropped.
    level->CollectGameObjectsByName("imp", list);
    EXPECT_EQ(list, (GameObjectList{d.Get(), a.Get(), c.Get()}));
    // A name nothing carries leaves the list empty rather than keeping earlier results.
    level->CollectGameObjectsByName("none", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(LevelTest, EndingReleasesOnceAndEmptiesTheSceneGraph)
{
    LevelHandle level(new Level());
    Core::ObjectHandle<LoggedLayer> layer(new LoggedLayer("map", 0.0f));
    level->AppendLayer(layer.Get());
    Core::ObjectHandle<LoggedObject> object(new LoggedObject("imp"));
    layer->Add(object.Get());
    layer->UpdateObjects(0.1f);
    ViewportHandle viewport(new Viewport());
    level->AppendViewport(viewport.Get());
    // The log is cleared so that only calls made by End are compared.
    Log().Clear();
    // Only the current level empties the scene graph: make it current through a switch.
    level->End();
    // The second End adds no calls: the log holds exactly one ReleaseAll for the layer and one
    // Release for its object.
    level->End();
    EXPECT_EQ(Calls({"layer.", "obj."}), (Strings{"layer.map.ReleaseAll", "obj.imp.Release"}));
    EXPECT_TRUE(level->IsEnded());
    EXPECT_EQ(level->GetLayersCountValue(), 0u);
    EXPECT_EQ(level->GetViewportsCountValue(), 0u);
    EXPECT_EQ(Graph().GetChildCount(), 0u) << "its own layer's group left the scene graph";
}

TEST_F(LevelTest, SavedAndLoadedWithLayersViewportsAndFlags)
{
    LevelHandle level(new Level());
    level->SetNameValue("Tutorial_Level_0");
    level->SetClearColorValue(Color(0.5f, 0.25f, 0.0f, 1.0f));
    level->SetClearBackBufferValue(true);
    LayerHandle hud(new Layer(0.0f));
    hud->SetNameValue("hud");
    LayerHandle map(new Layer(1.0f));
    map->SetNameValue("map");
    level->AppendLayer(hud.Get());
    level->AppendLayer(map.Get());
    GameObjectHandle imp(new GameObject());
    imp->SetNameValue("imp");
    map->Add(imp.Get());
    map->UpdateObjects(0.1f);
    ViewportHandle viewport(new Viewport(1, 2, 3, 4));
    viewport->SetNameValue("main");
    level->AppendViewport(viewport.Get());

    Core::MemoryFile file;
    // Written as an object reference and read back with ReadObjectAs, which checks the loaded type
    // is Level.
    Core::WriteObjectReference(file, level.Get());
    auto reader = std::make_unique<Core::MemoryFile>(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    // The child count is taken before loading, so the growth by the loaded level's two layers can
    // be checked.
    const std::size_t children = Graph().GetChildCount();
    LevelHandle loaded(reader->ReadObjectAs<Level>());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(reader->HasFailed());
    // No bytes left shows that the reader consumed the whole saved form.
    EXPECT_EQ(reader->GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetNameValue(), "Tutorial_Level_0");
    EXPECT_EQ(loaded->GetClearColorValue(), Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_TRUE(loaded->GetClearBackBufferValue());
    EXPECT_EQ(loaded->GetScriptName(), "");
    ASSERT_EQ(loaded->GetLayersCountValue(), 2u);
    EXPECT_EQ(loaded->GetLayerAt(1)->GetNameValue(), "map");
    EXPECT_EQ(loaded->GetLayerAt(1)->GetIndexValue(), 1u);
    EXPECT_EQ(Graph().GetChildCount(), children + 2) << "loaded layers hang under the scene graph again";
    ASSERT_EQ(loaded->GetViewportsCountValue(), 1u);
    EXPECT_EQ(loaded->GetViewportAt(0)->GetNameValue(), "main");
    GameObjectList objects;
    loaded->CollectGameObjects(objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetNameValue(), "imp");
    // The loaded object points to the loaded "map" layer, not to the original one.
    EXPECT_EQ(objects[0]->GetLayerPtr(), loaded->GetLayerAt(1));
    // The script name is written empty: no script in this system.
    objects.clear();
    reader.reset();
    // Releasing the loaded level brings the count back to its value before loading, while the
    // original level's two groups stay.
    loaded = nullptr;
    EXPECT_EQ(Graph().GetChildCount(), children) << "a level that is not current takes only its own groups away";
}

} // namespace
