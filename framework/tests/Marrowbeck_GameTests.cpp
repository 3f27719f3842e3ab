// The Game's construction, accessors, level requests, master volume, collision assets and
// shut-down, in a real window with the real engines and the recording stand-ins.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"
#include "network/Marrowbeck_BeckPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// EH_ASAN marks an AddressSanitizer build: GCC defines __SANITIZE_ADDRESS__, and Clang reports it
// through __has_feature on the next branch.
#define EH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EH_ASAN 1
#endif
#endif
#ifdef EH_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{

using Marrowbeck::Game;
using Marrowbeck::Testing::CallLog;
using Marrowbeck::Testing::GameTest;

// An empty subclass of the fixture that groups the construction tests; GameTest supplies
// BuildGame, DestroyGame, Log, Gui and Network.
class GameConstructionTest : public GameTest
{
};

TEST_F(GameConstructionTest, EnginesStandAsTheConstructorLeavesThem)
{
    // 19 levels starting at index 15: the level count and both current and starting indices below
    // come from these two arguments.
    Game* built = BuildGame(19, 15);
    ASSERT_EQ(Game::GetInstance(), built);
    EXPECT_EQ(Marrowbeck::GetGame(), built);

    SoundEngine* sound = built->GetSoundEnginePtr();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsInitialised());
    EXPECT_EQ(sound->GetDistanceModel(), 2);

    Physics2D::PhysicsEngine* physics = built->GetPhysicsEnginePtr();
    ASSERT_NE(physics, nullptr);
    // Contacts go to the static Game::PhysicsContactCallback, which is handed the game itself as
    // its data pointer so it can reach this instance.
    EXPECT_EQ(physics->GetContactListUpdateCallback(), &Game::PhysicsContactCallback);
    EXPECT_EQ(physics->GetContactListUpdateDataPtr(), built);

    ASSERT_NE(built->GetCollisionEnginePtr(), nullptr);
    EXPECT_TRUE(built->GetCollisionEnginePtr()->GetLayers().empty());

    ASSERT_TRUE(built->GetSceneGraph());
    // The game's scene graph is also made the engine-wide current one, so code that only asks
    // Engine finds the same graph.
    EXPECT_EQ(Engine::GetCurrentSceneGraph(), built->GetSceneGraph().Get());

    EXPECT_EQ(built->GetGUIManagerPtr(), Gui());
    EXPECT_EQ(built->GetNetworkEnginePtr(), Network());
    // The GUI manager comes first, the network layer last.
    EXPECT_EQ(Log().Names(), (std::vector<std::string>{"gui.Created", "net.Created"}));

    EXPECT_EQ(built->GetCurrentLevelPtr(), nullptr);
    // 15 is below 19, so the start index is kept as both current and starting level; no request
    // has been made, so the requested index reads 0.
    EXPECT_EQ(built->GetCurrentLevelIndexValue(), 15u);
    EXPECT_EQ(built->GetStartingLevelIndexValue(), 15u);
    EXPECT_EQ(built->GetLevelsCountValue(), 19u);
    EXPECT_FALSE(built->IsLevelChangePending());
    EXPECT_EQ(built->GetRequestedLevelIndexValue(), 0u);
    EXPECT_EQ(built->GetResolutionWidthValue(), 160);
    EXPECT_EQ(built->GetResolutionHeightValue(), 120);
    EXPECT_EQ(built->GetRequestCode(), Game::kNoRequest);
    EXPECT_FALSE(built->IsRecording());
    EXPECT_FALSE(built->IsReplaying());
    EXPECT_EQ(built->GetCurrentFile(), nullptr);
    EXPECT_EQ(built->GetScript(), nullptr);
    EXPECT_EQ(built->GetLastFrameTime(), 0.0);
    EXPECT_EQ(built->GetOnlineSessionsCountValue(), 0u);
    EXPECT_STREQ(built->GetClassName(), "Object");
    // Nothing was asked of the factory but its level count.
    EXPECT_EQ(Log().Names("factory."), std::vector<std::string>{});
}

TEST_F(GameConstructionTest, StartingIndexBelowTheLevelCountOrZero)
{
    struct Case
    {
        std::uint32_t levels;
        std::uint32_t starting;
        std::uint32_t expected;
    };
    // A start at or past the level count falls back to 0: 19 of 19 gives 0, 18 is the last valid
    // index and is kept, 4000000000 gives 0, and with 0 levels any start gives 0.
    const Case cases[] = {{19, 15, 15}, {19, 19, 0}, {19, 18, 18}, {19, 4000000000u, 0}, {0, 3, 0}};
    for (const Case& c : cases)
    {
        Game* built = BuildGame(c.levels, c.starting);
        EXPECT_EQ(built->GetStartingLevelIndexValue(), c.expected) << c.levels << " levels, start " << c.starting;
        EXPECT_EQ(built->GetCurrentLevelIndexValue(), c.expected) << c.levels << " levels, start " << c.starting;
        // Each case destroys its game before the next is built, so every BuildGame makes the only
        // live instance.
        DestroyGame();
    }
}

TEST_F(GameConstructionTest, TitleAndIconGoToTheWindow)
{
    Game* built = BuildGame();
    // Setting the title on the game forwards it to the window, so both read the same text.
    built->SetTitleValue("Emberhold");
    EXPECT_EQ(built->GetTitleValue().ToStd(), "Emberhold");
    EXPECT_EQ(built->GetWindow().GetTitle().ToStd(), "Emberhold");
    // The game and its window must hold the same icon file.
    built->SetIconValue(Game::GetProgramDirectory() + "\\Resources\\GameIcon\\GameIcon.ico");
    EXPECT_EQ(built->GetIconValue(), built->GetWindow().GetIconFile());
}

TEST_F(GameConstructionTest, ExecutableNamesComeFromTheProgram)
{
    // Read from the running program, so the value depends on how the test binary is named.
    const Core::String name = Game::GetExecutableNameValue();
    EXPECT_FALSE(name.empty());
    // This program's name does not end in ".exe", so nothing is cut.
    EXPECT_EQ(Game::GetExecutableNameNoExtensionValue(), name);
}

TEST_F(GameConstructionTest, TheHostPlayerPlaysWithTheApplicationsDevices)
{
    Game* built = BuildGame();
    // A player made with both flags true picks up the game's keyboard and mouse; one made with
    // both false gets no devices.
    Core::ObjectHandle<Marrowbeck::BeckPlayer> host(
        new Marrowbeck::BeckPlayer("host", true, true, Network::NetAddress()));
    Core::ObjectHandle<Marrowbeck::BeckPlayer> remote(
        new Marrowbeck::BeckPlayer("remote", false, false, Network::NetAddress()));
    ASSERT_TRUE(built->GetKeyboard());
    EXPECT_EQ(host->GetKeyboard(), built->GetKeyboard().Get());
    EXPECT_EQ(host->GetMouse(), built->GetMouse().Get());
    EXPECT_EQ(remote->GetKeyboard(), nullptr);
    // Once the game is gone the host player's device pointers read null.
    DestroyGame();
    EXPECT_EQ(host->GetKeyboard(), nullptr);
    EXPECT_EQ(host->GetMouse(), nullptr);
}

TEST_F(GameConstructionTest, WithoutHooksTheGameRunsOnTheIdleStandIns)
{
    // With the Idle choice no hooks are set, so the game falls back to the idle GUI manager and
    // idle network layer, which log nothing.
    standIns = StandIns::Idle;
    Game* built = BuildGame();
    EXPECT_NE(dynamic_cast<Marrowbeck::IdleGUIManager*>(built->GetGUIManagerPtr()), nullptr);
    Marrowbeck::INetworkLayer* layer = built->GetNetworkEnginePtr();
    ASSERT_NE(dynamic_cast<Marrowbeck::IdleNetworkLayer*>(layer), nullptr);
    EXPECT_TRUE(Log().Calls().empty());

    EXPECT_FALSE(built->IsNetworkGameValue());
    EXPECT_FALSE(built->IsServerValue());
    // Every network call on the idle layer fails or returns an empty value, so a game without a
    // network layer can still be driven through the same calls.
    EXPECT_FALSE(built->StartNetwork("Emberhold"));
    EXPECT_FALSE(built->StopNetwork());
    EXPECT_FALSE(built->HostNetworkGameValue("player", "session", "", 4));
    EXPECT_FALSE(built->JoinNetworkGameValue("player", Marrowbeck::BeckBroadcast(), ""));
    EXPECT_FALSE(layer->AddNetObject(nullptr, 0, nullptr));
    EXPECT_FALSE(layer->OpenBroadcastSocket());
    EXPECT_FALSE(layer->Send(16, nullptr, 0, true));
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_TRUE(layer->GetBroadcastList().empty());

    built->Shutdown();
    EXPECT_EQ(built->GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(built->GetNetworkEnginePtr(), nullptr);
}

// A free function, so its address fits the fixture's guiHook; each call returns a new idle manager
// for the game to hold.
Marrowbeck::IGUIManager* MakeIdleManager()
{
    return new Marrowbeck::IdleGUIManager();
}

TEST_F(GameConstructionTest, TheFixturesHooksStandInForTheRecordingOnes)
{
    guiHook = &MakeIdleManager;
    Game* built = BuildGame();
    EXPECT_NE(dynamic_cast<Marrowbeck::IdleGUIManager*>(built->GetGUIManagerPtr()), nullptr);
    EXPECT_EQ(built->GetNetworkEnginePtr(), Network());
}

class GameLevelRequestTest : public GameTest
{
};

TEST_F(GameLevelRequestTest, RequestsRecordTheIndexOrAreIgnored)
{
    // One row per request: the call made, then the pending flag and requested index expected
    // straight after it.
    struct Step
    {
        const char* what;
        void (*request)(Game&);
        bool pending;
        std::uint32_t requested;
    };
    // One game at level 0 of 19 (names "Level0" ... "Level18"); each step sees the state the
    // steps before it left, so an ignored request keeps the earlier one.
    const Step steps[] = {
        {"index 19", [](Game& g) { g.GoToLevelByIndex(19); }, false, 0},
        {"previous on level 0", [](Game& g) { g.GoToPreviousLevel(); }, false, 0},
        {"unknown name", [](Game& g) { g.GoToLevelByName("Nowhere"); }, false, 0},
        {"next", [](Game& g) { g.GoToNextLevel(); }, true, 1},
        {"next again counts from the current level", [](Game& g) { g.GoToNextLevel(); }, true, 1},
        {"last", [](Game& g) { g.GoToLastLevel(); }, true, 18},
        {"index 19 keeps the earlier request", [](Game& g) { g.GoToLevelByIndex(19); }, true, 18},
        {"by name", [](Game& g) { g.GoToLevelByName("Level7"); }, true, 7},
        {"first", [](Game& g) { g.GoToFirstLevel(); }, true, 0},
        {"index 12", [](Game& g) { g.GoToLevelByIndex(12); }, true, 12},
        {"restart", [](Game& g) { g.RestartLevel(); }, true, 0},
        {"starting", [](Game& g) { g.GoToStartingLevel(); }, true, 0},
        {"unknown name keeps the earlier request", [](Game& g) { g.GoToLevelByName("Level19"); }, true, 0},
    };
    // Requests only record an index: the current level stays 0 throughout and no level is created,
    // so "next" asked twice still asks for 1.
    Game* built = BuildGame(19, 0);
    for (const Step& step : steps)
    {
        step.request(*built);
        EXPECT_EQ(built->IsLevelChangePending(), step.pending) << step.what;
        EXPECT_EQ(built->GetRequestedLevelIndexValue(), step.requested) << step.what;
        EXPECT_EQ(built->GetCurrentLevelIndexValue(), 0u) << step.what;
    }
    // Only the three by-name requests ("Nowhere", "Level7", "Level19") consult the factory; the
    // others work from indices alone.
    EXPECT_EQ(Log().Count("factory.GetLevelIndexByName"), 3u);
    EXPECT_EQ(Log().Count("factory.CreateLevel"), 0u);
}

TEST_F(GameLevelRequestTest, RelativeRequestsAtTheLastLevel)
{
    // At index 18 of 19, "next" would be 19 and is refused; "previous" gives 17 and stays 17 when
    // repeated, since it counts from the current 18, and the starting level is 18.
    Game* built = BuildGame(19, 18);
    built->GoToNextLevel();
    EXPECT_FALSE(built->IsLevelChangePending());
    built->GoToPreviousLevel();
    EXPECT_TRUE(built->IsLevelChangePending());
    EXPECT_EQ(built->GetRequestedLevelIndexValue(), 17u);
    built->GoToPreviousLevel();
    EXPECT_EQ(built->GetRequestedLevelIndexValue(), 17u);
    built->GoToStartingLevel();
    EXPECT_EQ(built->GetRequestedLevelIndexValue(), 18u);
}

TEST_F(GameLevelRequestTest, AFactoryWithoutLevelsTakesNoRequest)
{
    // With no levels every request is refused, whether relative, absolute or by name.
    Game* built = BuildGame(0, 0);
    built->GoToFirstLevel();
    built->GoToLastLevel();
    built->RestartLevel();
    built->GoToStartingLevel();
    built->GoToLevelByName("Level0");
    EXPECT_FALSE(built->IsLevelChangePending());
}

class GameVolumeTest : public GameTest
{
};

TEST_F(GameVolumeTest, MasterVolumeIsClampedIntoTheSoundEngine)
{
    struct Case
    {
        float given;
        float expected;
    };
    // The volume is clamped into 0..10: 12 becomes 10, -1 becomes 0, the infinities go to the
    // nearer bound and NaN goes to 0.
    const Case cases[] = {{12.0f, 10.0f}, {-1.0f, 0.0f},  {0.5f, 0.5f},
                          {10.0f, 10.0f}, {0.0f, 0.0f},   {1.0f, 1.0f},
                          {std::numeric_limits<float>::infinity(), 10.0f},
                          {-std::numeric_limits<float>::infinity(), 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    Game* built = BuildGame();
    for (const Case& c : cases)
    {
        built->SetMasterVolumeValue(c.given);
        EXPECT_EQ(built->GetMasterVolumeValue(), c.expected) << c.given;
        EXPECT_EQ(built->GetSoundEnginePtr()->GetMasterVolume(), c.expected) << c.given;
    }
    // After shut-down there is no sound engine: setting is ignored and the volume reads 0.
    built->Shutdown();
    built->SetMasterVolumeValue(0.5f);
    EXPECT_EQ(built->GetMasterVolumeValue(), 0.0f);
}

// MakeActor records the address of every object it makes so ExpectPartsFreed can check each one
// afterwards.
class GameCollisionAssetsTest : public GameTest
{
protected:
    // An actor of two animations with two and one frames, handed over; its parts are noted.
    Collision2D::CollisionActor* MakeActor()
    {
        using Collision2D::Testing::FrameSpec;
        // One frame spec, with one segment and one circle, is copied into all three frames.
        FrameSpec frame;
        frame.rectangle = Collision2D::BeckRect{10.0f, -10.0f, 10.0f, -10.0f};
        frame.segments.push_back({Math::Vector2D(0.0f, 0.0f), Math::Vector2D(5.0f, 0.0f), 3});
        frame.circles.push_back({Math::Vector2D(1.0f, 1.0f), 2.0f, 4});
        // OwnedActor builds the actor; Release gives up its ownership so the test does not delete
        // it, leaving it to the game once added.
        Collision2D::Testing::OwnedActor owned({{frame, frame}, {frame}});
        Collision2D::CollisionActor* actor = owned.Release();
        // The actor, its two animations and its three frames are recorded, six addresses per
        // actor.
        parts.push_back(actor);
        for (Collision2D::CollisionAnimation* animation : actor->animations)
        {
            parts.push_back(animation);
            for (Collision2D::CollisionFrame* part : animation->frames)
                parts.push_back(part);
        }
        return actor;
    }

    // Under AddressSanitizer the pool poisons what it takes back: every part must be freed.
    void ExpectPartsFreed() const
    {
#ifdef EH_ASAN
        // Outside an AddressSanitizer build this loop is compiled out and the check passes without
        // looking.
        for (const void* part : parts)
            EXPECT_TRUE(__asan_address_is_poisoned(part)) << part;
#endif
    }

    // Addresses of every object made by MakeActor in this test; the list only reads them and never
    // frees them.
    std::vector<const void*> parts;
};

TEST_F(GameCollisionAssetsTest, FreeCollisionAssetsDeletesActorsAnimationsAndFrames)
{
    Game* built = BuildGame();
    Collision2D::CollisionActor* first = MakeActor();
    Collision2D::CollisionActor* second = MakeActor();
    built->AddCollisionActor(first);
    built->AddCollisionActor(second);
    // Null and an actor already held are not taken twice.
    built->AddCollisionActor(nullptr);
    built->AddCollisionActor(first);
    // The list keeps insertion order and holds each actor once.
    EXPECT_EQ(built->GetCollisionAssetsList(), (std::vector<Collision2D::CollisionActor*>{first, second}));

    built->FreeCollisionAssets();
    EXPECT_TRUE(built->GetCollisionAssetsList().empty());
    ExpectPartsFreed();
    // Freeing an empty list again is harmless and leaves it empty.
    built->FreeCollisionAssets();
    EXPECT_TRUE(built->GetCollisionAssetsList().empty());
}

// The game marks the actors it holds: each is refused again however many it holds, whether
// added or read from a saved state, and an actor made after a free is taken.
TEST_F(GameCollisionAssetsTest, HeldActorsAreRefusedAgainAndFreshOnesTaken)
{
    Game* built = BuildGame();
    std::vector<Collision2D::CollisionActor*> added;
    for (int i = 0; i < 50; ++i)
    {
        // Every tenth actor (i = 0, 10, 20, 30, 40, five in all) is a full MakeActor; the other 45
        // are bare actors not recorded in parts.
        added.push_back(i % 10 == 0 ? MakeActor() : new Collision2D::CollisionActor());
        built->AddCollisionActor(added.back());
    }
    // Adding all 50 again leaves the list unchanged, whatever its length.
    for (Collision2D::CollisionActor* actor : added)
        built->AddCollisionActor(actor);
    EXPECT_EQ(built->GetCollisionAssetsList(), added);

    // A state is saved with its level: one update makes it.
    built->Update();
    Core::MemoryFile saved;
    built->SaveState(saved);
    // ResetBeforeLoad frees the collision assets: the list empties and every recorded part is
    // freed.
    built->ResetBeforeLoad();
    ExpectPartsFreed();
    EXPECT_TRUE(built->GetCollisionAssetsList().empty());
    // The saved bytes are copied into a separate file for reading, so loading starts from the
    // buffer's beginning.
    Core::MemoryFile file(saved.GetBuffer().bytes.data(), saved.GetBuffer().bytes.size());
    built->LoadState(file);
    // On failure the game's load error is printed with the assertion.
    ASSERT_FALSE(file.HasFailed()) << built->GetLoadError();
    const std::vector<Collision2D::CollisionActor*> loaded = built->GetCollisionAssetsList();
    // The loaded actors are new objects; adding each again leaves the list unchanged, so actors
    // read from a state are marked held just as added ones are.
    ASSERT_EQ(loaded.size(), added.size());
    for (Collision2D::CollisionActor* actor : loaded)
        built->AddCollisionActor(actor);
    EXPECT_EQ(built->GetCollisionAssetsList(), loaded);

    built->FreeCollisionAssets();
    // Freed actors' memory goes back to the pool: what is made there next starts unheld.
    auto* fresh = new Collision2D::CollisionActor();
    built->AddCollisionActor(fresh);
    EXPECT_EQ(built->GetCollisionAssetsList(), (std::vector<Collision2D::CollisionActor*>{fresh}));
}

TEST_F(GameCollisionAssetsTest, SharedAnimationsAreFreedOnce)
{
    Game* built = BuildGame();
    Collision2D::CollisionActor* first = MakeActor();
    // A bare second actor shares the first actor's first animation, so two actors hold one
    // animation.
    auto* second = new Collision2D::CollisionActor();
    parts.push_back(second);
    second->AppendCollisionAnimation(first->animations[0]);
    built->AddCollisionActor(first);
    built->AddCollisionActor(second);
    // Freeing must delete the shared animation only once; under AddressSanitizer a second delete
    // would be reported as an error.
    built->FreeCollisionAssets();
    ExpectPartsFreed();
}

TEST_F(GameCollisionAssetsTest, ShutdownFreesTheCollisionAssets)
{
    Game* built = BuildGame();
    built->AddCollisionActor(MakeActor());
    // Shut-down also frees the collision assets.
    built->Shutdown();
    EXPECT_TRUE(built->GetCollisionAssetsList().empty());
    ExpectPartsFreed();
}

// Counts the managed objects that are deleted.
class ManagedProbe : public Core::Object
{
public:
    // Holds a reference to a counter kept by the test, so the counter must outlive every probe.
    explicit ManagedProbe(int& deletions_) : deletions(deletions_) {}
    ~ManagedProbe() override { ++deletions; }
    // Reports the object's own size.
    std::size_t GetSize() const override { return sizeof(ManagedProbe); }
    int& deletions;
};

class GameShutdownTest : public GameTest
{
};

TEST_F(GameShutdownTest, GuiFirstNetworkBeforeTheEnginesEveryPointerNullAfter)
{
    Game* built = BuildGame();
    // The recording network is started first so that shut-down has a running network to stop.
    ASSERT_TRUE(Network()->Start(false, &Game::OnNetworkMessage, "", "", 5, 3, 60, 3000, 0));
    int deletions = 0;
    built->AddManagedObject(new ManagedProbe(deletions), "first");
    built->AddManagedObject(new ManagedProbe(deletions), "second");
    // A null object is not taken, so only the two probes are counted.
    built->AddManagedObject(nullptr, "ignored");
    EXPECT_EQ(built->GetManagedObjectsCount(), 2u);

    // What each stand-in sees of the Game at the moment it is called.
    std::vector<std::string> seen;
    Log().Clear();
    // Runs on each logged call and notes which of the game's pointers are still set at that
    // moment.
    Log().observer = [&](const Marrowbeck::Testing::Call& call) {
        std::string state = call.name;
        state += built->GetGUIManagerPtr() ? " gui" : "";
        state += built->GetNetworkEnginePtr() ? " net" : "";
        state += built->GetSoundEnginePtr() ? " sound" : "";
        state += built->GetPhysicsEnginePtr() ? " physics" : "";
        state += built->GetCollisionEnginePtr() ? " collision" : "";
        state += built->GetLevelFactory() ? " factory" : "";
        seen.push_back(state);
    };
    built->Shutdown();
    Log().observer = nullptr;
    // The GUI is destroyed first while everything else stands; the network is shut down with its
    // pointer still set, then destroyed after its pointer and the factory are cleared, while
    // sound, physics and collision remain.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "gui.Destroyed net sound physics collision factory",
                        "net.Shutdown net sound physics collision factory",
                        "net.Destroyed sound physics collision",
                    }));
    EXPECT_EQ(built->GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(built->GetNetworkEnginePtr(), nullptr);
    EXPECT_EQ(built->GetSoundEnginePtr(), nullptr);
    EXPECT_EQ(built->GetPhysicsEnginePtr(), nullptr);
    EXPECT_EQ(built->GetCollisionEnginePtr(), nullptr);
    EXPECT_EQ(built->GetCurrentLevelPtr(), nullptr);
    EXPECT_FALSE(built->GetLevelFactory());
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(built->GetManagedObjectsCount(), 0u);

    // A second shut-down and the destructor find nothing left to delete.
    Log().Clear();
    // A second shut-down and the destructor log nothing and delete no more probes.
    built->Shutdown();
    DestroyGame();
    EXPECT_TRUE(Log().Calls().empty());
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(Game::GetInstance(), nullptr);
    EXPECT_EQ(Marrowbeck::GetGame(), nullptr);
}

TEST_F(GameShutdownTest, TheDestructorAloneLetsGoOfTheEnginesInOrder)
{
    BuildGame();
    Log().Clear();
    // Dropping the fixture's handle destroys the game without an explicit Shutdown; the destructor
    // still releases GUI and network in the same order.
    game = nullptr;
    EXPECT_EQ(Log().Names(), (std::vector<std::string>{"gui.Destroyed", "net.Shutdown", "net.Destroyed"}));
    EXPECT_EQ(Game::GetInstance(), nullptr);
}

TEST_F(GameShutdownTest, TheConstructorWithoutArgumentsBuildsNoEngines)
{
    Core::ObjectHandle<Game> bare(new Game());
    EXPECT_EQ(Game::GetInstance(), nullptr);
    EXPECT_EQ(bare->GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(bare->GetNetworkEnginePtr(), nullptr);
    EXPECT_EQ(bare->GetSoundEnginePtr(), nullptr);
    EXPECT_EQ(bare->GetPhysicsEnginePtr(), nullptr);
    EXPECT_EQ(bare->GetCollisionEnginePtr(), nullptr);
    EXPECT_FALSE(bare->GetSceneGraph());
    EXPECT_EQ(bare->GetLevelsCountValue(), 0u);
    // With no engines or levels every call below is refused or ignored: no level request, no
    // network, and the volume stays 0.
    bare->GoToFirstLevel();
    EXPECT_FALSE(bare->IsLevelChangePending());
    EXPECT_FALSE(bare->StartNetwork("x"));
    EXPECT_FALSE(bare->StopNetwork());
    EXPECT_FALSE(bare->IsNetworkGameValue());
    bare->SetMasterVolumeValue(1.0f);
    EXPECT_EQ(bare->GetMasterVolumeValue(), 0.0f);
    bare->Shutdown();
    // Shutting down a bare game twice is harmless, and destroying it afterwards logs nothing.
    bare->Shutdown();
    bare = nullptr;
    EXPECT_TRUE(Log().Calls().empty());
}

} // namespace
