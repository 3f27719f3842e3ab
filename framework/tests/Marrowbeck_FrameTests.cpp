// The Game's frame with the real engines under Xvfb: start-up, the time step from the engine
// clock, one frame's order seen through the stand-ins, logging game, level, layer and objects, a
// rigid body's two callbacks and the picture read back; level switches; the contact callback
// over records written into real bodies' buffers; a body falling onto a segment read from a
// static-collision file.

#include "LoggedObjects.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Forces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{

using FrameworkTest::Calls;
using FrameworkTest::LoggedLayer;
using FrameworkTest::LoggedLevel;
using FrameworkTest::LoggedObject;
using Marrowbeck::Camera;
using Marrowbeck::Game;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::LevelHandle;
using Marrowbeck::Testing::CallLog;
using Math::Vector2D;
using Strings = std::vector<std::string>;
using namespace Collision2D::Testing;

// A Game that records each hook it receives under "game." in the call log, so a test can read a
// frame's order from the log alone.
class LoggingGame : public Game
{
public:
    using Game::Game;
    std::size_t GetSize() const override { return sizeof(LoggingGame); }
    void OnLevelCreated() override { CallLog::Get().Add("game.OnLevelCreated"); }
    void OnUpdate(float dt) override { CallLog::Get().Add("game.OnUpdate", {std::to_string(dt)}); }
    void OnAfterCollision(float) override { CallLog::Get().Add("game.OnAfterCollision"); }
    // Records the call and lets the base Game set restitution and friction first. A test's filter
    // may then overwrite both and decide the pair; with no filter set, every pair is accepted.
    bool FilterCollisionPair(Marrowbeck::Sprite* a, Marrowbeck::Sprite* b, float& restitution, float& friction) override
    {
        CallLog::Get().Add("game.Filter");
        Game::FilterCollisionPair(a, b, restitution, friction);
        return filter ? filter(restitution, friction) : true;
    }
    // Set by a test to change a pair's restitution and friction, and to refuse the pair by
    // returning false. It is empty by default.
    std::function<bool(float& restitution, float& friction)> filter;
};

// Logs, then forwards to GameObject's own update callback, so the body moves exactly as it would
// unwatched.
void LogBodyUpdate(Physics2D::RigidBody* body, void* data)
{
    CallLog::Get().Add("body.Update");
    GameObject::OnRigidBodyUpdate(body, data);
}

// The same wrapping for the post-collision callback: the log entry comes before the object's own
// handling.
void LogBodyPostCollision(Physics2D::RigidBody* body, void* data)
{
    CallLog::Get().Add("body.PostCollision");
    GameObject::OnRigidBodyPostCollision(body, data);
}

// Attached to a scene node under a layer, so the log shows where the scene graph's update falls in
// the frame.
void LogSceneUpdate(const Engine::NodeHandle&, float)
{
    CallLog::Get().Add("scene.Update");
}

class FrameTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        // The active listener camera is held at process level. It is reset here and in TearDown so
        // one test's camera never carries into the next.
        Camera::ResetProcessState();
        // Each test starts with the engine clock at 1000 ms; time moves only when a test calls
        // Advance.
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
    }
    void TearDown() override
    {
        // The game is torn down before the clock it reads from is dropped.
        GameTest::TearDown();
        clock.reset();
        Camera::ResetProcessState();
    }

    // A game over `levels` levels made by `build` (index -> level).
    LoggingGame* Build(std::uint32_t levels, std::function<LevelHandle(std::uint32_t)> build, std::uint32_t start = 0)
    {
        auto* levelFactory = new Marrowbeck::Testing::TestLevelFactory(levels);
        levelFactory->builder = std::move(build);
        LoggingGame* made = BuildGameOver<LoggingGame>(levelFactory, start);
        // Calls made while the game is built are cleared, so a test's first Update is the first
        // thing it sees in the log.
        Log().Clear();
        return made;
    }

    // A level "L<index>" with one layer "layer<index>" holding one object "o<index>".
    static LevelHandle SimpleLevel(std::uint32_t index)
    {
        // For example, index 2 gives level "L2", layer "layer2" and object "o2". These names are
        // how the log tells levels apart after a switch.
        const std::string suffix = std::to_string(index);
        LevelHandle level(new LoggedLevel(("L" + suffix).c_str()));
        Core::ObjectHandle<LoggedLayer> layer(new LoggedLayer(("layer" + suffix).c_str(), 0.0f));
        level->AppendLayer(layer.Get());
        layer->Add(new LoggedObject(("o" + suffix).c_str()));
        return level;
    }

    // An object with a circle of radius 10 as its collision shape and a rigid body of mass 1,
    // at `at` in the layer's collision layer.
    GameObjectHandle Body(Marrowbeck::Layer& layer, const char* name, Vector2D at)
    {
        GameObjectHandle object(new LoggedObject(name));
        object->SetPositionPoint(at);
        BodySpec spec;
        // The collision shape comes from the fixture's actor: one frame whose single circle has
        // radius 10 at the centre.
        spec.collisionType = 1;
        spec.collidesWith = {0};
        // Tested every frame even at rest.
        spec.updateOnIdle = true;
        BodyPointer body = MakeBody(actor->Get(), spec);
        // The body is added under the layer's collision id; a zero answer means it was not added
        // and fails the test.
        EXPECT_NE(object->AddCollisionObject(body.get(), layer.GetCollisionIdValue()), 0u);
        // Once attached, the unique pointer gives up the body, so it is not deleted when the
        // pointer leaves scope.
        body.release();
        EXPECT_TRUE(object->CreateRigidBody(Physics2D::MassProperties(1.0f, 50.0f, Vector2D(0, 0)), 0));
        layer.Add(object.Get());
        return object;
    }

    Physics2D::RigidBody* BodyOf(const GameObject& object)
    {
        // Physics ids count from 1 while the engine's body vector counts from 0, so id 1 is
        // element 0.
        return game->GetPhysicsEnginePtr()->GetRigidBodyVector()[object.GetPhysicsIdValue() - 1].Get();
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    // One animation frame with bounds and a single circle of radius 10 centred on the object, the
    // shape each Body gets.
    std::unique_ptr<OwnedActor> actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{
        {FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Vector2D(0, 0), 10.0f, 5}}, {}}}});
};

TEST_F(FrameTest, TheFirstUpdateBuildsAndStartsTheLevelAndDoesNoFrameWork)
{
    // Three levels, starting at index 2: the factory is asked for level 2, which is named L2.
    LoggingGame* made = Build(3, SimpleLevel, 2);
    made->Update();
    // Start-up only creates and starts the level: no GUI, network or object call, and no frame
    // time recorded.
    EXPECT_EQ(Calls({"factory.", "game.", "level.", "gui.", "net.", "obj."}),
              (Strings{"factory.CreateLevel", "game.OnLevelCreated", "level.L2.OnStart"}));
    ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
    EXPECT_EQ(made->GetCurrentLevelPtr()->GetNameValue(), "L2");
    EXPECT_EQ(made->GetLastFrameTime(), 0.0);
}

TEST_F(FrameTest, TheTimeStepComesFromTheEngineClockAndZeroSkipsTheFrame)
{
    LoggingGame* made = Build(1, SimpleLevel);
    made->Update(); // start-up at 1000 ms
    clock->Advance(16.0);
    made->Update(); // the last frame took no time: skipped
    EXPECT_EQ(Log().Count("gui.Update"), 0u);
    // The 16 ms since start-up is recorded now but only used by the following Update.
    EXPECT_EQ(made->GetLastFrameTime(), 16.0);
    clock->Advance(25.0);
    made->Update();
    ASSERT_NE(Log().Find("level.L0.Update"), nullptr);
    // The step is the previous frame's time in seconds. The 16 ms recorded last Update arrives
    // here as 0.016, while the 25 ms just measured waits for the next frame.
    EXPECT_EQ(Log().Find("level.L0.Update")->arguments[0], std::to_string(0.016f));
    EXPECT_EQ(made->GetLastFrameTime(), 25.0);
    // No time passes: the next update does nothing at all (no input, GUI, level or drawing).
    made->Update();
    // The Update above still ran a frame with the 25 ms step and recorded 0 ms. Only this Update
    // has a zero step and does nothing.
    Log().Clear();
    made->Update();
    EXPECT_TRUE(Calls({"gui.", "net.", "game.", "level.", "obj."}).empty());
}

TEST_F(FrameTest, OneFrameRunsItsStepsInOrderAndDrawsTheViewports)
{
    Core::ObjectHandle<Marrowbeck::Layer> held;
    GameObjectHandle ball;
    Core::ObjectHandle<Camera> camera;
    LoggingGame* made = Build(1, [&](std::uint32_t) {
        LevelHandle level(new LoggedLevel("L0"));
        held = new LoggedLayer("map", 0.0f);
        level->AppendLayer(held.Get());
        // A grid from (-500, -500), 1000 by 1000, with cells of 100, which takes in the segment
        // and the ball.
        held->SetCollisionGrid(Vector2D(-500, -500), 1000, 1000, 100);
        // A static segment along y 0 from x -200 to 200. The ball below sits at y 9 with radius
        // 10, so its circle reaches y -1, one unit past the segment.
        held->AddStaticLineSegment(Vector2D(-200, 0), Vector2D(200, 0), 0, 9);
        // Resting a little into the segment: a contact in the first frame.
        ball = Body(*held, "ball", Vector2D(0, 9));
        camera = new Camera(45.0f);
        // The camera's own z order is 145, yet the listener check below expects z 0, the z order
        // of the layer it stands in.
        camera->SetZOrderValue(145.0f);
        held->Add(camera.Get());
        // A 160 by 120 viewport, the size the read-back pixel count below assumes.
        Core::ObjectHandle<Marrowbeck::Viewport> viewport(new Marrowbeck::Viewport(0, 0, 160, 120));
        viewport->SetClearColorValue(Color(0, 0, 1, 1));
        viewport->SetCameraValue(camera.Get());
        level->AppendViewport(viewport.Get());
        Engine::NodeHandle watcher(new Engine::Node());
        watcher->SetUpdateCallback(&LogSceneUpdate);
        held->GetSceneGroup()->AddChild(watcher);
        return level;
    });
    made->Update();
    // The wrappers can only be installed once the first Update has built the level and its rigid
    // bodies.
    BodyOf(*ball)->SetUpdateCallback(&LogBodyUpdate);
    BodyOf(*ball)->SetPostCollisionUpdateCallback(&LogBodyPostCollision);
    clock->Advance(16.0);
    // No frame time has been measured yet, so this frame's step is zero and it is skipped.
    made->Update();
    clock->Advance(16.0);
    made->Update(); // the objects' first frame (their OnStart)
    clock->Advance(16.0);
    Log().Clear();
    made->Update();
    Strings steps = Calls({"gui.", "game.", "level.", "layer.", "obj.ball.", "obj.", "body.", "net.", "scene."});
    // One filter call per contact point: the segment touches the circle at one or two.
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    // Input and GUI update, game and level hooks, layer and object stages, the body's update, then
    // after-collision, filtering and post-collision, then network, scene graph and GUI render.
    const Strings expected = {"gui.Update",       "game.OnUpdate",        "level.L0.Update",
                              "layer.map.OnUpdate", "obj.ball.Update",   "obj.ball.Stage2",
                              "obj.ball.Stage3",  "body.Update",          "game.OnAfterCollision",
                              "game.Filter",      "body.PostCollision",   "net.UpdateNetworkInput",
                              "net.Update",       "scene.Update",         "gui.Render"};
    EXPECT_EQ(steps, expected);
    // Pass 5 drew the camera's view: the viewport's clear colour fills the window.
    std::vector<std::uint8_t> pixels;
    made->GetRenderer()->ReadPixels(pixels);
    // Three bytes per pixel for 160 by 120.
    ASSERT_EQ(pixels.size(), 160u * 120u * 3u);
    // Pixel at row 60, column 20 starts at byte (60 × 160 + 20) × 3 = 28860. Its red byte is 28860
    // and its blue byte 28862; the clear colour (0, 0, 1, 1) gives 0 and 255.
    EXPECT_EQ(pixels[(60 * 160 + 20) * 3 + 2], 255);
    EXPECT_EQ(pixels[(60 * 160 + 20) * 3 + 0], 0);
    // The listener stands at the camera, at its layer's z order.
    ASSERT_EQ(Camera::GetActiveListener(), camera.Get());
    EXPECT_EQ(made->GetSoundEnginePtr()->GetListenerPosition().z, 0.0f);
    held = nullptr;
}

TEST_F(FrameTest, ALevelSwitchRunsItsStepsAndTheRestOfTheFrameOnTheNewLevel)
{
    std::uint32_t firstId = 99;
    LoggingGame* made = Build(3, [&](std::uint32_t index) {
        LevelHandle level = SimpleLevel(index);
        // Records the id of the object just built; after the switch it holds o1's id.
        firstId = level->GetLayerAt(0)
                      ->GetObjectsFiledUnder(std::string("o").append(std::to_string(index)).c_str())[0]
                      ->GetIDValue();
        return level;
    });
    made->Update();
    clock->Advance(10.0);
    made->Update();
    clock->Advance(10.0);
    made->Update(); // o0 enters its layer
    clock->Advance(10.0);
    // The request only marks the switch; the next Update carries it out and clears the pending
    // flag.
    made->GoToLevelByIndex(1);
    Log().Clear();
    made->Update();
    // In one Update, the GUI is cleared, the old layer and object are released, and the factory is
    // reset. The new level is then built and started, and a full frame runs on L1, with o1
    // starting before its layer updates.
    EXPECT_EQ(Calls({"gui.", "game.", "level.", "layer.", "obj.", "factory."}),
              (Strings{"gui.Clear", "layer.layer0.ReleaseAll", "obj.o0.Release", "factory.Reset",
                       "factory.CreateLevel", "level.L1.OnStart", "gui.Update", "game.OnUpdate", "level.L1.Update",
                       "obj.o1.OnStart", "layer.layer1.OnUpdate", "obj.o1.Update", "obj.o1.Stage2", "obj.o1.Stage3",
                       "game.OnAfterCollision", "gui.Render"}));
    EXPECT_EQ(made->GetCurrentLevelIndexValue(), 1u);
    EXPECT_FALSE(made->IsLevelChangePending());
    EXPECT_EQ(firstId, 0u) << "ids start again from 0";
    EXPECT_EQ(made->GetCollisionEnginePtr()->GetLayers().size(), 1u) << "the old level's collision layers are gone";
    // The switch's own time does not count: the clock restarted inside the frame.
    EXPECT_EQ(made->GetLastFrameTime(), 0.0);

    // A request for the current index restarts the level; the start-up hook never runs again.
    clock->Advance(10.0);
    made->Update();
    // Restarting asks for the current index again, here 1, and the next Update handles it like a
    // switch.
    made->RestartLevel();
    Log().Clear();
    clock->Advance(10.0);
    made->Update();
    // Filtering to these three names shows the old layer is released before the level is built
    // again.
    EXPECT_EQ(Calls({"factory.CreateLevel", "level.L1.OnStart", "layer.layer1.ReleaseAll"}),
              (Strings{"layer.layer1.ReleaseAll", "factory.CreateLevel", "level.L1.OnStart"}));
    EXPECT_EQ(Log().Find("factory.CreateLevel")->arguments[0], "1");
    EXPECT_EQ(Log().Count("game.OnLevelCreated"), 0u);
}

TEST_F(FrameTest, AClientTellsTheHostItSwitched)
{
    LoggingGame* made = Build(2, SimpleLevel);
    made->Update();
    Core::ObjectHandle<Marrowbeck::BeckPlayer> me(new Marrowbeck::BeckPlayer("me", true, true, Network::NetAddress()));
    // The id 0x0A0B0C0D is expected in the sent message as "0d0c0b0a", its bytes lowest first.
    me->SetID(0x0A0B0C0D);
    Network()->localPlayer = me;
    Network()->networkGame = true;
    // A network game with the server flag off makes this game a client.
    Network()->server = false;
    made->GoToLevelByIndex(1);
    clock->Advance(10.0);
    made->Update();
    clock->Advance(10.0);
    made->Update();
    // By the second timed Update after the request, the switch has cleared the base net objects
    // once and sent one message.
    EXPECT_EQ(Log().Count("net.ClearBaseNetObjects"), 1u);
    ASSERT_NE(Log().Find("net.Send"), nullptr);
    EXPECT_EQ(Log().Find("net.Send")->arguments, (std::vector<std::string>{"16", "0d0c0b0a", "true"}));
}

TEST_F(FrameTest, AFactoryThatAnswersNoLevelIsAskedAgainNextFrame)
{
    bool answer = false;
    // The factory returns an empty handle until `answer` is set.
    LoggingGame* made = Build(1, [&](std::uint32_t index) { return answer ? SimpleLevel(index) : LevelHandle(); });
    made->Update();
    EXPECT_EQ(made->GetCurrentLevelPtr(), nullptr);
    clock->Advance(10.0);
    made->Update();
    clock->Advance(10.0);
    made->Update(); // a frame without a level
    // Of the three Updates only the third ran a frame, and it reached the GUI render even without
    // a level.
    EXPECT_EQ(Log().Count("gui.Render"), 1u);
    answer = true;
    // No time passes here, yet the factory is asked again and the level made. The start-up hook
    // runs once, for this level.
    made->Update();
    ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
    EXPECT_EQ(Log().Count("game.OnLevelCreated"), 1u);
}

TEST_F(FrameTest, OnlineSessionsAreTheAnnouncementsOfTheLayersSession)
{
    LoggingGame* made = Build(1, SimpleLevel);
    // The game's own session name; only announcements carrying exactly this name count.
    Network()->SetNetworkID("Beck");
    // The match is exact in case and spaces. "Beck" appears twice and both count; "beck", "Beck "
    // and "Bec" do not, giving 2.
    for (const char* session : {"Beck", "beck", "Beck ", "Bec", "Beck"})
    {
        // An announcement: 29 fixed bytes (no host name), then the session name and its end.
        std::vector<std::uint8_t> payload(29, 0);
        payload.insert(payload.end(), session, session + std::strlen(session) + 1);
        Marrowbeck::BeckBroadcast announcement;
        ASSERT_TRUE(Marrowbeck::BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), announcement));
        Network()->broadcasts.push_back(announcement);
    }
    made->RefreshOnlineSessions();
    EXPECT_EQ(made->GetOnlineSessionsCountValue(), 2u);
    Marrowbeck::BeckBroadcast copy;
    // Index 1 is the second matching announcement.
    EXPECT_TRUE(made->GetOnlineSessionCopy(1, copy));
    EXPECT_EQ(copy.GetNetworkIDValue(), "Beck");
    Network()->broadcasts.clear();
    // Refreshing with no announcements empties the list rather than keeping the old two.
    made->RefreshOnlineSessions();
    EXPECT_EQ(made->GetOnlineSessionsCountValue(), 0u);
}

TEST_F(FrameTest, PassOnePlacesTheListenerAtTheActiveCamera)
{
    Core::ObjectHandle<Camera> inLayer;
    Core::ObjectHandle<Camera> loose;
    LoggingGame* made = Build(1, [&](std::uint32_t) {
        LevelHandle level(new Marrowbeck::Level());
        // This layer's z order, 7, becomes the listener's z.
        Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(7.0f));
        level->AppendLayer(layer.Get());
        inLayer = new Camera(45.0f);
        inLayer->SetPositionXY(3.0f, 4.0f);
        layer->Add(inLayer.Get());
        // This camera is never added to a layer.
        loose = new Camera(45.0f);
        loose->SetPositionXY(-5.0f, 6.0f);
        return level;
    });
    made->Update();
    clock->Advance(16.0);
    made->Update();
    clock->Advance(16.0);
    made->Update();
    // After the objects' first frame the listener stands at the layer's camera: x 3 and y 4 from
    // its position, z 7 from its layer.
    EXPECT_EQ(made->GetSoundEnginePtr()->GetListenerPosition(), Math::Vector3D(3.0f, 4.0f, 7.0f));
    // Choosing the loose camera moves the listener on the next frame.
    loose->SetActiveListener();
    clock->Advance(16.0);
    made->Update();
    EXPECT_EQ(made->GetSoundEnginePtr()->GetListenerPosition(), Math::Vector3D(-5.0f, 6.0f, 0.0f))
        << "a camera in no layer: z 0";
    // No listener: the listener stays where it is.
    Camera::ResetProcessState();
    clock->Advance(16.0);
    made->Update();
    EXPECT_EQ(made->GetSoundEnginePtr()->GetListenerPosition(), Math::Vector3D(-5.0f, 6.0f, 0.0f));
}

TEST_F(FrameTest, LookupsByNameAndClassOverTheCurrentLevel)
{
    GameObjectHandle plain;
    Core::ObjectHandle<Marrowbeck::Line> line;
    LoggingGame* made = Build(1, [&](std::uint32_t) {
        LevelHandle level(new Marrowbeck::Level());
        Core::ObjectHandle<Marrowbeck::Layer> first(new Marrowbeck::Layer(0.0f));
        Core::ObjectHandle<Marrowbeck::Layer> second(new Marrowbeck::Layer(0.0f));
        level->AppendLayer(first.Get());
        level->AppendLayer(second.Get());
        // A plain GameObject and a Line share the name "hero" in different layers, so the class
        // asked for decides which one a lookup returns.
        plain = new GameObject();
        plain->SetNameValue("hero");
        first->Add(plain.Get());
        line = new Marrowbeck::Line(Vector2D(0, 0), Vector2D(1, 1));
        line->SetNameValue("hero");
        second->Add(line.Get());
        return level;
    });
    Marrowbeck::GameObjectList list{plain.Get()};
    // With no current level the list is emptied, even of the object it already held.
    Marrowbeck::CollectGameObjectsByName("hero", list);
    EXPECT_TRUE(list.empty()) << "no current level yet";
    EXPECT_EQ(Marrowbeck::FindGameObjectByName<GameObject>("hero"), nullptr);
    made->Update();
    // A GameObject lookup gives the plain object in the first layer, the Line lookup the one in
    // the second, and no Circle bears the name.
    EXPECT_EQ(Marrowbeck::FindGameObjectByName<GameObject>("hero"), plain.Get());
    EXPECT_EQ(Marrowbeck::FindGameObjectByName<Marrowbeck::Line>("hero"), line.Get());
    EXPECT_EQ(Marrowbeck::FindGameObjectByName<Marrowbeck::Circle>("hero"), nullptr);
    Marrowbeck::CollectGameObjectsByName("hero", list);
    // Both objects, the first layer's first.
    EXPECT_EQ(list, (Marrowbeck::GameObjectList{plain.Get(), line.Get()}));
}

TEST_F(FrameTest, ShowCollisionGridLinesTheCellBordersOfThatLayer)
{
    Core::ObjectHandle<Marrowbeck::Layer> held;
    LoggingGame* made = Build(1, [&](std::uint32_t) {
        LevelHandle level(new Marrowbeck::Level());
        held = new Marrowbeck::Layer(0.0f);
        level->AppendLayer(held.Get());
        // 2 rows and 3 columns of 50 (a cell size below 50 counts as 50).
        held->SetCollisionGrid(Vector2D(10, 20), 120, 60, 5);
        return level;
    });
    made->ShowCollisionGrid(0); // no current level yet: nothing
    made->Update();
    // Index 3 names no layer of this one-layer level, so no lines are added.
    made->ShowCollisionGrid(3);
    EXPECT_EQ(held->GetPendingAdditionsCount(), 0u);
    made->ShowCollisionGrid(0);
    ASSERT_EQ(held->GetPendingAdditionsCount(), 7u); // 3 row borders, 4 column borders
    // The lines wait as pending additions until the layer's objects update.
    held->UpdateObjects(0.0f);
    Marrowbeck::GameObjectList lines;
    held->CollectGameObjects(lines);
    auto* first = dynamic_cast<Marrowbeck::Line*>(lines.front());
    auto* last = dynamic_cast<Marrowbeck::Line*>(lines.back());
    ASSERT_TRUE(first && last);
    // The first line is the row border at y 20, running 3 × 50 = 150 from x 10 to x 160.
    EXPECT_EQ(first->GetPointA(), Vector2D(10, 20));
    EXPECT_EQ(first->GetPointB(), Vector2D(160, 20));
    // The last line is the right column border at x 160, from y 20 to y 20 + 2 × 50 = 120.
    EXPECT_EQ(last->GetPointA(), Vector2D(160, 20));
    EXPECT_EQ(last->GetPointB(), Vector2D(160, 120));
    held = nullptr;
}

TEST_F(FrameTest, ShutDownEndsTheCurrentLevel)
{
    LoggingGame* made = Build(1, SimpleLevel);
    made->Update();
    clock->Advance(10.0);
    made->Update();
    clock->Advance(10.0);
    made->Update();
    Log().Clear();
    // Destroying the game releases the level's layer and then its object.
    DestroyGame();
    EXPECT_EQ(Calls({"layer.", "obj."}), (Strings{"layer.layer0.ReleaseAll", "obj.o0.Release"}));
}

// ---- the contact callback over records written by hand ----

class ContactTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (IsSkipped())
            return;
        made = Build(1, SimpleLevel);
        // A layer held only by the test, outside the level; the two bodies stand 100 apart.
        layer = new Marrowbeck::Layer(0.0f);
        a = Body(*layer, "a", Vector2D(0, 0));
        b = Body(*layer, "b", Vector2D(100, 0));
    }
    void TearDown() override
    {
        a = nullptr;
        b = nullptr;
        layer = nullptr;
        FrameTest::TearDown();
    }

    // The object's collision result records, which these tests fill by hand in place of a
    // collision pass.
    static Collision2D::CollisionResultBuffers& Buffers(GameObject& object)
    {
        return *object.GetCollisionResults().GetBuffers();
    }

    // Fills `count` contact points at (base + i, 1), each with normal (0, 1), depth base / 100 and
    // contact position (base, -base). For base 30 that is point (30, 1), depth 0.3 and position
    // (30, -30).
    template <class T> static void Points(T& record, int count, float base)
    {
        record.numberOfIntersectedPoints = count;
        for (int i = 0; i < count; ++i)
        {
            record.contactPoint[i] = Vector2D(base + i, 1.0f);
            record.normal[i] = Vector2D(0.0f, 1.0f);
        }
        record.penetrationDistance = base / 100.0f;
        record.contactPosition = Vector2D(base, -base);
    }

    LoggingGame* made = nullptr;
    Core::ObjectHandle<Marrowbeck::Layer> layer;
    GameObjectHandle a;
    GameObjectHandle b;
};

TEST_F(ContactTest, ContactsComeInOrderWithTheFiltersValues)
{
    Collision2D::CollisionResultBuffers& mine = Buffers(*a);
    // One dynamic partner: a segment contact with two points, a circle contact with one.
    mine.dgeoCount = 1;
    Collision2D::DGEO_C& pair = mine.dgeoResults[0];
    pair.partnerOwner = b.Get();
    pair.contactPosition = Vector2D(1, 2);
    pair.currentLineSegmentsNumber = 1;
    pair.currentCirclesNumber = 1;
    Points(pair.lineSegments[0], 2, 10.0f);
    Points(pair.circles[0], 1, 20.0f);
    // The partner's own record of this pair gives the point on its body.
    Collision2D::CollisionResultBuffers& theirs = Buffers(*b);
    // Both of b's records name a; the later one, at (8, 8), is the one the contact uses.
    theirs.dgeoCount = 2;
    theirs.dgeoResults[0].partnerOwner = a.Get();
    theirs.dgeoResults[0].contactPosition = Vector2D(7, 7);
    theirs.dgeoResults[1].partnerOwner = a.Get();
    theirs.dgeoResults[1].contactPosition = Vector2D(8, 8);
    // Static segment and circle contacts, and records that make none.
    mine.lnsCount = 1;
    Points(mine.lnsResults[0], 1, 30.0f);
    mine.cirCount = 1;
    Points(mine.cirResults[0], 1, 40.0f);
    // Tile map and bounding rectangle records are counted as present but bring no contact or
    // filter call.
    mine.tmapCount = 1;
    mine.boundingRectangleCount = 1;
    // A record beyond the count is not read.
    Points(mine.lnsResults[1], 3, 50.0f);

    int call = 0;
    // Calls come in order: the pair's two segment points (1, 2), its circle point (3), the static
    // segment (4) and the static circle (5). Each call's restitution is 0.1 times its number.
    made->filter = [&](float& restitution, float& friction) {
        ++call;
        restitution = 0.1f * call;
        friction = 0.01f * call;
        // The second call sets the one-way flag: that contact goes against the static world.
        if (call == 2)
            Game::s_oneWayCollision = true;
        return call != 3; // the circle contact with the partner is refused
    };
    Physics2D::PhysicsEngine& physics = *made->GetPhysicsEnginePtr();
    // Reads a's and b's records and adds one physics contact per accepted point. b's records hold
    // no shapes, so every contact has a as body 1.
    Game::PhysicsContactCallback(&physics, made);
    const auto& contacts = physics.GetContacts();
    // Five filter calls with one refused give four contacts.
    ASSERT_EQ(contacts.size(), 4u);
    struct Expected
    {
        Vector2D point;
        float restitution;
        bool partnerSide; // body 2 is b (else the static world)
        bool pair;
    };
    // The second contact came from the pair, but call 2 set the one-way flag, so it goes against
    // the static world.
    const Expected expected[] = {
        {Vector2D(10, 1), 0.1f, true, true},
        {Vector2D(11, 1), 0.2f, false, true},
        {Vector2D(30, 1), 0.4f, false, false},
        {Vector2D(40, 1), 0.5f, false, false},
    };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Physics2D::Contact& contact = *contacts[i];
        EXPECT_EQ(contact.GetPoint(), expected[i].point) << i;
        EXPECT_FLOAT_EQ(contact.GetRestitution(), expected[i].restitution) << i;
        EXPECT_EQ(contact.GetBody1Ptr(), BodyOf(*a)) << i;
        EXPECT_EQ(contact.GetBody2Ptr() == BodyOf(*b), expected[i].partnerSide) << i;
    }
    EXPECT_FLOAT_EQ(contacts[0]->GetFriction(), 0.01f);
    EXPECT_EQ(contacts[0]->GetReferencePosition1(), Vector2D(1, 2));
    EXPECT_EQ(contacts[0]->GetReferencePosition2(), Vector2D(8, 8)) << "the partner's last record of the pair";
    EXPECT_EQ(contacts[2]->GetReferencePosition1(), Vector2D(30, -30));
    // Depth 0.3 is base 30 / 100.
    EXPECT_FLOAT_EQ(contacts[2]->GetDepth(), 0.3f);
    EXPECT_EQ(call, 5);
}

TEST_F(ContactTest, BodiesWithoutAnObjectOrResultsMakeNoContacts)
{
    // Without callback data the body has no object, so b's two static segment points add nothing.
    BodyOf(*b)->SetCallbackData(nullptr);
    Collision2D::CollisionResultBuffers& theirs = Buffers(*b);
    theirs.lnsCount = 1;
    Points(theirs.lnsResults[0], 2, 5.0f);
    // A partner record naming no object: its point on body 2 is the origin, body 2 the world.
    Collision2D::CollisionResultBuffers& mine = Buffers(*a);
    mine.dgeoCount = 1;
    mine.dgeoResults[0].partnerOwner = nullptr;
    mine.dgeoResults[0].currentLineSegmentsNumber = 1;
    Points(mine.dgeoResults[0].lineSegments[0], 1, 3.0f);
    Physics2D::PhysicsEngine& physics = *made->GetPhysicsEnginePtr();
    Game::PhysicsContactCallback(&physics, made);
    // Only a's record makes the single contact.
    ASSERT_EQ(physics.GetContacts().size(), 1u);
    EXPECT_EQ(physics.GetContacts()[0]->GetReferencePosition2(), Vector2D(0, 0));
    // A null engine or a null game is accepted; the test checks only that both calls return.
    Game::PhysicsContactCallback(nullptr, made);
    Game::PhysicsContactCallback(&physics, nullptr);
}

// ---- end to end ----

TEST_F(FrameTest, ABodyFallsOntoASegmentFromAStaticCollisionFileAndStaysOnIt)
{
    std::filesystem::create_directories(programFolder.Path("Resources/Layers Collisions"));
    // The file holds one static segment from (-300, 0) to (300, 0) and no circles.
    std::ofstream(programFolder.Path("Resources/Layers Collisions/level0_layer0.txt"))
        << "LineSegments 1\n-300,0,300,0,0,1\nCircles 0\n";
    GameObjectHandle ball;
    LoggingGame* made = Build(1, [&](std::uint32_t) {
        LevelHandle level(new Marrowbeck::Level());
        Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(0.0f));
        level->AppendLayer(layer.Get());
        layer->SetCollisionGrid(Vector2D(-500, -500), 1000, 1000, 100);
        layer->ReadStaticCollisionFile(Game::GetProgramDirectory() +
                                       "\\Resources\\Layers Collisions\\level0_layer0.txt");
        // The ball starts at y 60; with radius 10 its lowest point is at y 50, above the segment.
        ball = Body(*layer, "ball", Vector2D(0, 60));
        // Gravity pulls the ball down along -y.
        ball->AddForceObject(new Physics2D::GravityForce(Vector2D(0, -1), 400.0f));
        return level;
    });
    made->Update();
    float lowest = 1000.0f;
    // 180 frames of 16 ms, about 2.9 s of engine time.
    for (int frame = 0; frame < 180; ++frame)
    {
        clock->Advance(16.0);
        made->Update();
        if (frame > 0)
            lowest = std::min(lowest, ball->GetPositionYValue());
    }
    // A ball resting on the segment stands at y 10, its radius. Staying above 5 means it never
    // sank more than halfway through.
    EXPECT_GT(lowest, 5.0f) << "never fell through";
    EXPECT_NEAR(ball->GetPositionYValue(), 10.0f, 2.0f) << "resting on the segment";
    // The filter ran, so contacts with the segment were found.
    EXPECT_GT(Log().Count("game.Filter"), 0u);
}

} // namespace
