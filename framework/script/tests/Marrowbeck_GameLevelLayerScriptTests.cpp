// The Game's, the level's and the layer's tables from scripts in the fixture Game: every entry
// with its results or the engine state behind it, too few arguments and wrong types.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "framework/Marrowbeck_JukeBox.h"

#include <set>

namespace
{

using Marrowbeck::Testing::ScriptRow;

class GameLevelLayerScriptTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    // Every entry of the class has a row.
    static void ExpectEveryEntryCalled(const char* className, const std::vector<ScriptRow>& rows)
    {
        // Collected as a set, so an entry that several rows test (SetTitle has two rows, GetLayer
        // has five) counts once; only whether a method appears matters.
        std::set<std::string> called;
        for (const ScriptRow& row : rows)
            called.insert(row.method);
        // If the class name is unknown, the ASSERT_NE below returns from this helper alone, so the
        // loop never dereferences a null class; the calling test still goes on and fails.
        const ScriptClass* scriptClass = FindScriptClass(className);
        ASSERT_NE(scriptClass, nullptr);
        // The method table ends at an entry whose name is null. Every named entry before it must
        // appear as some row's method, and a miss is reported as Class.entry, for example
        // Game.Exit.
        for (const ScriptMethod* entry = scriptClass->methods; entry->name; ++entry)
            EXPECT_TRUE(called.count(entry->name)) << className << "." << entry->name;
    }
};

TEST_F(GameLevelLayerScriptTest, GameRows)
{
    // The Saves folder holds a subfolder, a bare file and three files with suffixes. The rows
    // expect GetSavedGames to answer {a}, from a_gameSaved, and GetReplayFiles to answer a and b,
    // from a_replayData and b_REPLAYDATA. So the subfolder and the bare a count for neither, and
    // the replay suffix matches whatever its case.
    std::filesystem::create_directories(programFolder.Path("Saves/folder"));
    // Each temporary stream writes one byte and closes at the end of the statement, so every file
    // exists before any row runs.
    for (const char* name : {"a", "a_gameSaved", "a_replayData", "b_REPLAYDATA"})
        std::ofstream(programFolder.Path(std::string("Saves/") + name)) << "x";
    // Rows run in order against one shared script state, so a row may read what an earlier row
    // set. A chunk that returns nothing expects nil, and one that must raise expects error. In the
    // SetMasterVolume row, 12 reads back as 10, -1 and NaN read back as 0, and 5 survives the call
    // without an argument, giving [10;0;0;5].
    const std::vector<ScriptRow> rows = {
        {"ObjectFunction", "return S(Game:ObjectFunction('Anything', 1))", "[]"},
        {"SetTitle", "Game:SetTitle('Emberhold test') Game:SetTitle() return S(Game:GetTitle())", "[Emberhold test]"},
        {"SetTitle", "Game:SetTitle({})", "error"},
        {"GetTitle", "return S(type(Game:GetTitle()))", "[string]"},
        {"SetIcon", "Game:SetIcon('icon.bmp') Game:SetIcon() return S(type(Game:GetIcon()))", "[string]"},
        {"GetIcon", "return S(type(Game:GetIcon()))", "[string]"},
        {"GetDirectory", "return S(Game:GetDirectory() == DIRECTORY)", "[true]"},
        {"GetExecutableName", "return S(type(Game:GetExecutableName()))", "[string]"},
        {"GetExecutableNameNoExtension", "return S(type(Game:GetExecutableNameNoExtension()))", "[string]"},
        {"GetCurrentLevel", "return S(Game:GetCurrentLevel())", "[first]"},
        {"GetCurrentLevelIndex", "return S(Game:GetCurrentLevelIndex())", "[0]"},
        {"GetLevelsCount", "return S(Game:GetLevelsCount())", "[3]"},
        {"GoToLevel", "Game:GoToLevel(-1) Game:GoToLevel(3) Game:GoToLevel(2^32 + 1) Game:GoToLevel(0/0) "
                      "Game:GoToLevel({}) Game:GoToLevel()", "nil"},
        {"GoToLevel", "Game:GoToLevel(1.9)", "nil"},
        {"GoToLevel", "Game:GoToLevel('Level2') Game:GoToLevel('nowhere')", "nil"},
        {"GoToNextLevel", "Game:GoToNextLevel()", "nil"},
        {"GoToPreviousLevel", "Game:GoToPreviousLevel()", "nil"},
        {"GoToLastLevel", "Game:GoToLastLevel()", "nil"},
        {"GoToFirstLevel", "Game:GoToFirstLevel()", "nil"},
        {"GoToStartingLevel", "Game:GoToStartingLevel()", "nil"},
        {"RestartLevel", "Game:RestartLevel()", "nil"},
        {"Save", "Game:Save('slot') Game:Save()", "nil"},
        {"Load", "Game:Load('slot') Game:Load()", "nil"},
        {"Save", "Game:Save({})", "error"},
        {"GetCollisionEngine", "return S(Game:GetCollisionEngine() ~= nil)", "[true]"},
        {"GetPhysicsEngine", "return S(type(Game:GetPhysicsEngine()))", "[userdata]"},
        {"GetSoundEngine", "return S(Game:GetSoundEngine())", "[]"},
        {"GetNetworkEngine", "return S(select('#', Game:GetNetworkEngine()))", "[1]"},
        {"GetSceneGraph", "return S(Game:GetSceneGraph())", "[]"},
        {"SetMasterVolume", "Game:SetMasterVolume(12) local high = Game:GetMasterVolume() Game:SetMasterVolume(-1) "
                            "local low = Game:GetMasterVolume() Game:SetMasterVolume(0/0) local nan = Game:GetMasterVolume() "
                            "Game:SetMasterVolume(5) Game:SetMasterVolume() return S(high, low, nan, Game:GetMasterVolume())",
         "[10;0;0;5]"},
        {"GetMasterVolume", "Game:SetMasterVolume(1) return S(Game:GetMasterVolume())", "[1]"},
        {"GetResolutionWidth", "return S(Game:GetResolutionWidth())", "[160]"},
        {"GetResolutionHeight", "return S(Game:GetResolutionHeight())", "[120]"},
        // Nothing a script made as an actor: nothing is taken.
        {"AddCollisionAssets", "Game:AddCollisionAssets() Game:AddCollisionAssets(1) return S(Game:GetCollisionAssets())",
         "[{}]"},
        {"AddCollisionAssets", "Game:AddCollisionAssets(plain)", "error"},
        {"GetCollisionAssets", "return S(#Game:GetCollisionAssets())", "[0]"},
        {"IsNetworkGame", "return S(Game:IsNetworkGame())", "[false]"},
        {"IsServer", "return S(Game:IsServer())", "[false]"},
        {"GetOnlineSessionsCount", "return S(Game:GetOnlineSessionsCount())", "[0]"},
        {"GetOnlineSession", "Game:GetOnlineSession() return S(Game:GetOnlineSession(0))", "[]"},
        {"GetOnlineSession", "return S(Game:GetOnlineSession(-1))", "[]"},
        {"NetworkStart", "Game:NetworkStart() Game:NetworkStart('session')", "nil"},
        {"NetworkShutdown", "return S(type(Game:NetworkShutdown()))", "[boolean]"},
        {"HostNetworkGame", "return S(Game:HostNetworkGame('p', 's', 't'))", "[]"},
        {"HostNetworkGame", "return S(type(Game:HostNetworkGame('p', 's', 't', -5)))", "[boolean]"},
        {"JoinNetworkGame", "return S(Game:JoinNetworkGame('p', 'a'))", "[]"},
        {"JoinNetworkGame", "Game:JoinNetworkGame('p', plain, 't')", "error"},
        {"JoinNetworkGame", "Game:JoinNetworkGame('p', Light(), 't')", "error"},
        {"ReplayRecordingStart", "Game:ReplayRecordingStart() Game:ReplayRecordingStart('take')", "nil"},
        {"ReplayRecordingStop", "Game:ReplayRecordingStop()", "nil"},
        {"ReplayStart", "Game:ReplayStart() Game:ReplayStart('none')", "nil"},
        {"ReplayStop", "Game:ReplayStop()", "nil"},
        {"SetDesiredFrameRate", "Game:SetDesiredFrameRate(30) Game:SetDesiredFrameRate() return S(Game:GetDesiredFrameRate())",
         "[30]"},
        {"GetDesiredFrameRate", "Game:SetDesiredFrameRate(60) return S(Game:GetDesiredFrameRate())", "[60]"},
        {"LockFrameRate", "Game:LockFrameRate(true) local locked = Game:IsFrameRateLocked() Game:LockFrameRate(false) "
                          "Game:LockFrameRate() return S(locked, Game:IsFrameRateLocked())", "[true;false]"},
        {"IsFrameRateLocked", "return S(Game:IsFrameRateLocked())", "[false]"},
        {"GetCurrentFrameRate", "return S(type(Game:GetCurrentFrameRate()))", "[number]"},
        {"GetKeyboard", "return S(type(Game:GetKeyboard()))", "[userdata]"},
        {"GetMouse", "return S(type(Game:GetMouse()))", "[userdata]"},
        {"SetVSync", "Game:SetVSync(false) Game:SetVSync() return S(type(Game:IsVSync()))", "[boolean]"},
        {"IsVSync", "return S(type(Game:IsVSync()))", "[boolean]"},
        {"ToggleFullScreen", "Game:ToggleFullScreen() return S(Game:IsFullScreen())", "[false]"},
        {"IsFullScreen", "return S(Game:IsFullScreen())", "[false]"},
        {"AutoToggleFullScreen", "return S(type(Game.AutoToggleFullScreen))", "[function]"},
        {"GetReplayFiles", "local t = Game:GetReplayFiles() table.sort(t) return S(t)", "[{a,b}]"},
        {"GetSavedGames", "return S(Game:GetSavedGames())", "[{a}]"},
        {"SetOneWayCollision", "Game:SetOneWayCollision(true) Game:SetOneWayCollision()", "nil"},
        {"AddManagedObject", "Game:AddManagedObject(plain, 'p') Game:AddManagedObject(Layer()) "
                             "Game:AddManagedObject(Light(), 'x') Game:AddManagedObject(1, 'y')", "nil"},
        {"Exit", "return S(type(Game.Exit))", "[function]"},
    };
    // The GetDirectory row compares against this global, so it must exist in the shared state
    // before RunRows; an empty answer means the chunk ran without error.
    ASSERT_TRUE(ScriptTesting::RunChunk(Shared(), "DIRECTORY = '" + std::string(Marrowbeck::Game::GetProgramDirectory().c_str()) + "'").empty());
    // The prefix labels each failing row with its class.
    RunRows(rows, "Game: ");
    // This runs after the rows, so every entry of the Game table is known to have at least one
    // row.
    ExpectEveryEntryCalled("Game", rows);
    // SetOneWayCollision(true) followed by a call without an argument leaves the flag set. The
    // flag is static and outlives this fixture, so it is cleared right after the check to keep
    // later tests from seeing it.
    EXPECT_TRUE(Marrowbeck::Game::s_oneWayCollision);
    Marrowbeck::Game::s_oneWayCollision = false;
    // None of the four AddManagedObject calls adds to the Game's managed objects: a fixture
    // object, a new Layer, a light userdata and a number.
    EXPECT_EQ(game->GetManagedObjectsCount(), 0u);
}

TEST_F(GameLevelLayerScriptTest, GameLevelRequestsAreRecordedAndServed)
{
    // Holds one chunk from the GoToLevel family, whether it must leave a level change pending, and
    // the index that change must name.
    struct Case
    {
        const char* chunk;
        bool pending;
        std::uint32_t requested;
    };
    // The first case's indexes are all out of range for three levels: -1, 3, and 2^32 + 1, which
    // is past any unsigned 32-bit index. So nothing is pending. 1.9 is taken as 1. From level 0
    // the next level is 1, the last level is 2, and a restart asks for 0 again.
    for (const Case& c : {Case{"Game:GoToLevel(-1) Game:GoToLevel(3) Game:GoToLevel(2^32 + 1)", false, 0},
                          Case{"Game:GoToLevel(1.9)", true, 1}, Case{"Game:GoToLevel('Level2')", true, 2},
                          Case{"Game:GoToNextLevel()", true, 1}, Case{"Game:GoToLastLevel()", true, 2},
                          Case{"Game:RestartLevel()", true, 0}})
    {
        EXPECT_EQ(Call(c.chunk), "nil") << c.chunk;
        EXPECT_EQ(game->IsLevelChangePending(), c.pending) << c.chunk;
        if (c.pending)
        {
            // The requested index means something only while a change is pending, so it is read
            // only then.
            EXPECT_EQ(game->GetRequestedLevelIndexValue(), c.requested) << c.chunk;
        }
        // Served by the next frame; then back at the first level.
        Frame();
        // Each case must start from level 0, or GoToNextLevel would land on 2 instead of 1. A case
        // that moved is sent back by index and served by one more frame.
        if (game->GetCurrentLevelIndexValue() != 0)
        {
            game->GoToLevelByIndex(0);
            Frame();
        }
        // This check is fatal: if the level could not be restored, the remaining cases would run
        // from the wrong start.
        ASSERT_EQ(game->GetCurrentLevelIndexValue(), 0u);
    }
    // With nothing pending, a request for index 1 is served by one frame, and the script then sees
    // the level named other at index 1.
    EXPECT_EQ(Call("Game:GoToLevel(1)"), "nil");
    Frame();
    EXPECT_EQ(game->GetCurrentLevelIndexValue(), 1u);
    EXPECT_EQ(Call("return S(Game:GetCurrentLevel(), Game:GetCurrentLevelIndex())"), "[other;1]");
    // Save and Load only record a request code on the Game, which is read back at once; even the
    // name with '..' still records the load request.
    EXPECT_EQ(Call("Game:Save('slot')"), "nil");
    EXPECT_EQ(game->GetRequestCode(), Marrowbeck::Game::kSaveRequest);
    EXPECT_EQ(Call("Game:Load('../slot')"), "nil");
    EXPECT_EQ(game->GetRequestCode(), Marrowbeck::Game::kLoadRequest);
}

TEST_F(GameLevelLayerScriptTest, GameIsTheSharedGlobalWhileItLives)
{
    // Game is a userdata in the shared state and reports the fixture's three levels.
    EXPECT_EQ(Call("return S(type(Game), Game:GetLevelsCount())"), "[userdata;3]");
    // Every script of the host sees it.
    LuaScript* script = ScriptEngine::CreateScript();
    ASSERT_NE(script, nullptr);
    // Evaluate answers the bare value, here the index 0, without the brackets that S adds.
    EXPECT_EQ(ScriptTesting::Evaluate(script->GetLuaState(), "Game:GetCurrentLevelIndex()"), "0");
    // The script is destroyed here, while the Game it reads is still alive.
    ScriptEngine::DestroyScript(script);
}

TEST_F(GameLevelLayerScriptTest, LevelRows)
{
    // GetLayer answers the map layer for 0 and for 'map', and no value at all for -1, for
    // out-of-range indexes and for a table. That is why [map;map] has two entries, where
    // GetJukeBox's [nil] shows one nil value. AddLayer ignores a missing argument, a number, and
    // the map that is already in the level. The layer named top, added twice, counts once, at
    // index 1. Viewports work alike: second, added twice, gives a count of 2, and removing it
    // gives 1.
    const std::vector<ScriptRow> rows = {
        {"ObjectFunction", "return S(level:ObjectFunction('Anything', 2))", "[]"},
        {"AddManagedObject", "level:AddManagedObject() level:AddManagedObject(plain, 'p') "
                             "level:AddManagedObject(Light(), 'l')", "nil"},
        {"SetName", "level:SetName('renamed') level:SetName() local n = level:GetName() level:SetName('first') return S(n)",
         "[renamed]"},
        {"GetName", "return S(level:GetName())", "[first]"},
        {"GetLayersCount", "return S(level:GetLayersCount())", "[1]"},
        {"GetLayer", "return S(level:GetLayer(0), level:GetLayer('map'), level:GetLayer(-1))", "[map;map]"},
        {"GetLayer", "return S(level:GetLayer(1))", "[]"},
        {"GetLayer", "return S(level:GetLayer('none'))", "[]"},
        {"GetLayer", "return S(level:GetLayer(2^40))", "[]"},
        {"GetLayer", "return S(level:GetLayer({}))", "[]"},
        {"AddLayer", "level:AddLayer() level:AddLayer(5) level:AddLayer(map) return S(level:GetLayersCount())", "[1]"},
        {"AddLayer", "level:AddLayer(plain)", "error"},
        {"AddLayer", "local l = Layer(3) l:SetName('top') level:AddLayer(l) level:AddLayer(l) "
                     "return S(level:GetLayersCount(), level:GetLayer(1), level:GetLayer(1):GetIndex())", "[2;top;1]"},
        {"GetViewportsCount", "return S(level:GetViewportsCount())", "[1]"},
        {"GetViewport", "return S(level:GetViewport(0), level:GetViewport('main'))", "[main;main]"},
        {"GetViewport", "return S(level:GetViewport(1))", "[]"},
        {"GetViewport", "return S(level:GetViewport('none'))", "[]"},
        {"AddViewport", "local v = Viewport() v:SetName('second') level:AddViewport(v) level:AddViewport(v) "
                        "level:AddViewport() return S(level:GetViewportsCount(), level:GetViewport(1))", "[2;second]"},
        {"AddViewport", "level:AddViewport(plain)", "error"},
        {"RemoveViewport", "level:RemoveViewport(level:GetViewport('second')) level:RemoveViewport() "
                           "return S(level:GetViewportsCount())", "[1]"},
        {"RemoveViewport", "level:RemoveViewport(Light())", "error"},
        {"GetJukeBox", "return S(level:GetJukeBox())", "[nil]"},
        {"CreateJukeBox", "level:CreateJukeBox(JukeBox()) level:CreateJukeBox() return S(type(level:GetJukeBox()))",
         "[userdata]"},
        {"CreateJukeBox", "level:CreateJukeBox(map)", "error"},
        {"SetClearBackBuffer", "level:SetClearBackBuffer(true) level:SetClearBackBuffer() return S(level:GetClearBackBuffer())",
         "[true]"},
        {"GetClearBackBuffer", "level:SetClearBackBuffer(false) return S(level:GetClearBackBuffer())", "[false]"},
        {"SetClearColor", "level:SetClearColor({R = 0.5, G = 0.25, B = 0, A = 1}) level:SetClearColor(1) "
                          "return S(level:GetClearColor())", "[C(0.5,0.25,0,1)]"},
        {"GetClearColor", "return S(level:GetClearColor())", "[C(0.5,0.25,0,1)]"},
        {"GetGameObjects", "return S(#level:GetGameObjects(), level:GetGameObjects('hero'), level:GetGameObjects('none'))",
         "[6;{hero};{}]"},
        {"GetGameObjectsByName", "return S(level:GetGameObjectsByName('eye'), level:GetGameObjectsByName())", "[{eye}]"},
        {"GetGameObjectsByName", "level:GetGameObjectsByName({})", "error"},
        {"SetScript", "level:SetScript('..') level:SetScript()", "nil"},
        {"RunScript", "level:RunScript()", "nil"},
    };
    RunRows(rows, "Level: ");
    ExpectEveryEntryCalled("Level", rows);
    // Neither the fixture game object nor the light userdata passed to AddManagedObject ends up
    // managed by the level.
    EXPECT_EQ(level->GetManagedObjectsCount(), 0u);
    // These are the map and the layer named top; the repeated and rejected additions left no
    // trace.
    EXPECT_EQ(level->GetLayersCountValue(), 2u);
    // CreateJukeBox(JukeBox()) installed one, and the later call without an argument did not clear
    // it.
    ASSERT_NE(level->GetJukeBoxPtr(), nullptr);
    // The level and the host each hold it; the level keeps it past the host's count.
    EXPECT_EQ(level->GetJukeBoxPtr()->GetReferenceCount(), 2);
}

TEST_F(GameLevelLayerScriptTest, LayerRows)
{
    // This is a static collision file for ReadInformation_StaticCollision. Each section names its
    // shape kind and count, followed by one line of numbers per shape; here there is one line
    // segment and one circle.
    std::ofstream(programFolder.Path("walls.txt")) << "LineSegments 1\n0 0 10 0 3 7\nCircles 1\n5 5 2 4 9\n";
    // The path is joined with a backslash, the Windows separator.
    const std::string walls = std::string(Marrowbeck::Game::GetProgramDirectory().c_str()) + "\\walls.txt";
    // A Lua long string keeps the backslashes literal, where a quoted string would read them as
    // escapes.
    ASSERT_EQ(ScriptTesting::RunChunk(Shared(), "WALLS = [[" + walls + "]]"), "");
    // AddGameObject ignores a missing argument and a number, and queues added; RemoveGameObject
    // queues the removal of mount. Both wait for the next frame, so the count stays at 6
    // throughout the rows. SetScale(5), SetRotation() and the other short calls leave the earlier
    // values in place.
    const std::vector<ScriptRow> rows = {
        {"SetName", "map:SetName('renamed') map:SetName() local n = map:GetName() map:SetName('map') return S(n)",
         "[renamed]"},
        {"GetName", "return S(map:GetName())", "[map]"},
        {"SetZOrder", "map:SetZOrder(2) map:SetZOrder() return S(map:GetZOrder())", "[2]"},
        {"GetZOrder", "map:SetZOrder(0) return S(map:GetZOrder())", "[0]"},
        {"SetScale", "map:SetScale(2, 3) map:SetScale(5) return S(map:GetScale())", "[V(2,3)]"},
        {"GetScale", "map:SetScale(1, 1) return S(map:GetScale())", "[V(1,1)]"},
        {"SetRotation", "map:SetRotation(45) map:SetRotation() return S(map:GetRotation())", "[45]"},
        {"GetRotation", "map:SetRotation(0) return S(map:GetRotation())", "[0]"},
        {"GetIndex", "return S(map:GetIndex())", "[0]"},
        {"GetLayerCollision", "return S(select('#', map:GetLayerCollision()))", "[1]"},
        {"GetGameObjectsCount", "return S(map:GetGameObjectsCount())", "[6]"},
        {"GetGameObjects", "local t = map:GetGameObjects() return S(#t, t[1])", "[6;plain]"},
        {"AddGameObject", "local o = GameObject() o:SetName('added') map:AddGameObject(o) map:AddGameObject() "
                          "map:AddGameObject(5) return S(map:GetGameObjectsCount())", "[6]"},
        {"AddGameObject", "map:AddGameObject(level)", "error"},
        {"AddGameObject", "map:AddGameObject(plain, false, plain)", "error"},
        {"AddNetworkGameObject", "map:AddNetworkGameObject() return S(map:AddNetworkGameObject('none'))", "[]"},
        {"RemoveGameObject", "map:RemoveGameObject(mount) map:RemoveGameObject() map:RemoveGameObject(1)", "nil"},
        {"RemoveGameObject", "map:RemoveGameObject(Light())", "error"},
        {"GetCollisionId", "return S(map:GetCollisionId() >= 0)", "[true]"},
        {"AddCollisionData", "map:AddCollisionData(CreatePoint(), 5, 1) "
                             "map:AddCollisionData({X = 0, Y = 0}, {X = 10, Y = 0}, 300.7, 9) "
                             "map:AddCollisionData({X = 0, Y = 0}, 'x', 1) map:AddCollisionData(1, 2, 3) "
                             "map:AddCollisionData({X = 0, Y = 0}, 1)", "nil"},
        {"AddCollisionData", "map:AddCollisionData({X = 0, Y = 0}, 1, 'z')", "error"},
        {"ReadInformation_StaticCollision", "map:ReadInformation_StaticCollision(WALLS) "
                                            "map:ReadInformation_StaticCollision('missing.txt') "
                                            "map:ReadInformation_StaticCollision()", "nil"},
        {"SetCollisionProperties", "map:SetCollisionProperties({X = 1, Y = 2}, 300, 200) "
                                   "map:SetCollisionProperties(1, 2, 3) map:SetCollisionProperties({X = 0, Y = 0}, 5)", "nil"},
        {"SetVisibleCollisionData", "map:SetVisibleCollisionData(true) map:SetVisibleCollisionData() "
                                    "return S(map:GetVisibleCollisionData())", "[true]"},
        {"GetVisibleCollisionData", "map:SetVisibleCollisionData(false) return S(map:GetVisibleCollisionData())",
         "[false]"},
        {"SetCollisionDataColor", "map:SetCollisionDataColor({R = 1, G = 0, B = 0, A = 1}) map:SetCollisionDataColor(2) "
                                  "return S(map:GetCollisionDataColor())", "[C(1,0,0,1)]"},
        {"GetCollisionDataColor", "return S(map:GetCollisionDataColor())", "[C(1,0,0,1)]"},
        {"SetVisibleLayerPartition", "map:SetVisibleLayerPartition(true) return S(map:GetVisibleLayerPartition())",
         "[true]"},
        {"GetVisibleLayerPartition", "map:SetVisibleLayerPartition(false) return S(map:GetVisibleLayerPartition())",
         "[false]"},
        {"SetLayerPartitionColor", "map:SetLayerPartitionColor({R = 0, G = 1, B = 0, A = 0.5}) map:SetLayerPartitionColor() "
                                   "return S(map:GetLayerPartitionColor())", "[C(0,1,0,0.5)]"},
        {"GetLayerPartitionColor", "return S(map:GetLayerPartitionColor())", "[C(0,1,0,0.5)]"},
    };
    RunRows(rows, "Layer: ");
    ExpectEveryEntryCalled("Layer", rows);
    // The grid always takes cell size 100; the file's shapes and the script's joined the layer.
    EXPECT_EQ(map->GetGridCellSize(), 100);
    // The 300 by 200 come from the first SetCollisionProperties call. The later calls changed
    // nothing: one passed a number where a point goes, and one was an argument short.
    EXPECT_EQ(map->GetGridWidth(), 300);
    EXPECT_EQ(map->GetGridHeight(), 200);
    // This frame applies the queued addition and removal.
    Frame();
    EXPECT_NE(map->FindGameObjectByName("added"), nullptr);
    EXPECT_EQ(map->FindGameObjectByName("mount"), nullptr);
    // 6 + 1 added - 1 removed, so the script sees 6 again.
    EXPECT_EQ(Call("return S(map:GetGameObjectsCount())"), "[6]");
}

} // namespace
