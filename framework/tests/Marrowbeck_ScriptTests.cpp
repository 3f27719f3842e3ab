// The framework's calls into scripts, in a running Game under Xvfb whose host runs scripts from
// the temp program folder's "Resources/Scripts": the hooks of game objects and levels, clones
// sharing one compiled chunk, managed objects through saves and loads, names that would leave the
// scripts folder, "OnClone" of each kind, and scripted objects read without a host. The scripts
// talk back through a few test functions in the shared globals (Log, Manage, CounterValue,
// SetCounter).

#include "core/Core_File.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"
#include "sound/testing/Sound_TestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ScriptFrameworkTests
{

// An object a script hands to its owner: a number saved and loaded with it.
class Counter : public Core::Object
{
    CORE_DECLARE_CLASS(Counter)

public:
    Counter() = default;
    explicit Counter(std::int32_t value_) : value(value_) {}
    Core::Object* Create() override { return new Counter(value); }
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "Counter"); }
    void Save(Core::File& file) override { Core::WriteInt32(file, value); }
    void Load(Core::File& file) override { Core::ReadInt32(file, value); }
    std::int32_t value = 0;
};
CORE_IMPLEMENT_CLASS(Counter, "ScriptTests::Counter")

} // namespace ScriptFrameworkTests

namespace
{

using Marrowbeck::Game;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::Layer;
using Marrowbeck::Level;
using Marrowbeck::LevelHandle;
using ScriptFrameworkTests::Counter;
using Strings = std::vector<std::string>;

Strings g_log;

Core::Object* ObjectArgument(lua_State* state, int index)
{
    if (!lua_isuserdata(state, index) || lua_islightuserdata(state, index))
        return nullptr;
    auto** slot = static_cast<Core::Object**>(lua_touserdata(state, index));
    return slot ? *slot : nullptr;
}

int LogFunction(lua_State* state)
{
    const char* text = lua_tostring(state, 1);
    g_log.push_back(text ? text : "?");
    return 0;
}

// Manage(owner, name, value): a new counter handed to the owner (a game object or a level).
int ManageFunction(lua_State* state)
{
    Core::Object* owner = ObjectArgument(state, 1);
    const char* name = lua_tostring(state, 2);
    auto* counter = new Counter(static_cast<std::int32_t>(lua_tonumber(state, 3)));
    if (auto* object = dynamic_cast<GameObject*>(owner))
        object->AddManagedObject(counter, name ? name : "");
    else if (auto* level = dynamic_cast<Level*>(owner))
        level->AddManagedObject(counter, name ? name : "");
    else
    {
        delete counter;
        return 0;
    }
    counter->PushToScript(state);
    return 1;
}

int CounterValueFunction(lua_State* state)
{
    auto* counter = dynamic_cast<Counter*>(ObjectArgument(state, 1));
    lua_pushnumber(state, counter ? counter->value : -1);
    return 1;
}

int SetCounterFunction(lua_State* state)
{
    if (auto* counter = dynamic_cast<Counter*>(ObjectArgument(state, 1)))
        counter->value = static_cast<std::int32_t>(lua_tonumber(state, 2));
    return 0;
}

// Logs every hook with the object's name; "Constructor" hands over a counter that "Update"
// counts up.
constexpr const char* kHooks = R"(
Log("body")
function Constructor() Log("Constructor"); counter = Manage(self, "counter", 5) end
function OnStart() Log("OnStart") end
function Update(dt) Log("Update"); SetCounter(counter, CounterValue(counter) + 1) end
function Destroy() Log("Destroy") end
function Save() Log("Save") end
function Load() Log("Load") end
function NetworkSave() Log("NetworkSave") end
function NetworkLoad() Log("NetworkLoad") end
function NetworkSyncSend() Log("NetworkSyncSend") end
function NetworkSyncReceive() Log("NetworkSyncReceive") end
)";

class ScriptFrameworkTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        g_log.clear();
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
        std::filesystem::create_directories(programFolder.Path("Resources/Scripts"));
        std::filesystem::create_directories(programFolder.Path("Saves"));
        WriteScript("hooks.lua", kHooks);
    }
    void TearDown() override
    {
        level = nullptr;
        GameTest::TearDown();
        clock.reset();
        g_log.clear();
    }

    void WriteScript(const std::string& name, const std::string& text)
    {
        std::ofstream(programFolder.Path("Resources/Scripts/" + name)) << text;
    }

    // A Game over one level (a layer "map") whose objects the test adds; the test functions are
    // in the host's shared globals.
    Game* Build()
    {
        auto* levelFactory = new Marrowbeck::Testing::TestLevelFactory(2);
        levelFactory->builder = [this](std::uint32_t index) {
            LevelHandle made(new Level());
            Core::ObjectHandle<Layer> map(new Layer(0.0f));
            map->SetNameValue("map");
            made->AppendLayer(map.Get());
            // Level 1 stays empty.
            if (onBuild && index == 0)
                onBuild(*made, *map);
            return made;
        };
        Game* made = BuildGameOver<Game>(levelFactory, 0);
        lua_State* shared = ScriptEngine::GetLuaState();
        EXPECT_NE(shared, nullptr);
        lua_register(shared, "Log", &LogFunction);
        lua_register(shared, "Manage", &ManageFunction);
        lua_register(shared, "CounterValue", &CounterValueFunction);
        lua_register(shared, "SetCounter", &SetCounterFunction);
        made->Update();
        level = made->GetCurrentLevelPtr();
        return made;
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    void Frame()
    {
        if (game->GetLastFrameTime() == 0.0)
        {
            clock->Advance(16.0);
            game->Update();
        }
        clock->Advance(16.0);
        game->Update();
    }

    // A scripted object of that script, started, named `name`.
    static GameObjectHandle Scripted(const char* name, const char* script, Layer* layer = nullptr)
    {
        GameObjectHandle object(new GameObject(nullptr));
        object->SetNameValue(name);
        object->SetScriptName(script);
        object->StartScript(false);
        if (layer)
            layer->Add(object.Get());
        return object;
    }

    Layer* Map() const { return game->GetCurrentLevelPtr()->GetLayerByName("map"); }
    GameObject* Find(const char* name) const
    {
        Marrowbeck::GameObjectList found;
        game->GetCurrentLevelPtr()->CollectGameObjectsByName(name, found);
        return found.empty() ? nullptr : found.front();
    }
    static std::int32_t CounterOf(const GameObject& object)
    {
        auto* counter = dynamic_cast<Counter*>(object.GetManagedObject(0));
        return counter ? counter->value : -1;
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    std::function<void(Level&, Layer&)> onBuild;
    Core::ObjectHandle<Level> level;
};

TEST_F(ScriptFrameworkTest, HooksRunWhereTheFrameAndTheObjectCallThem)
{
    onBuild = [](Level&, Layer& map) { Scripted("door", "hooks.lua", &map); };
    Build();
    EXPECT_EQ(g_log, (Strings{"body", "Constructor"}));
    g_log.clear();
    Frame();
    // The layer takes the object in (OnStart), then updates it.
    EXPECT_EQ(g_log, (Strings{"OnStart", "Update"}));
    GameObject* door = Find("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(CounterOf(*door), 6);
    g_log.clear();
    door->RequestDestroy();
    door->RequestDestroy();
    EXPECT_EQ(g_log, (Strings{"Destroy"}));

    // The network forms call their functions.
    g_log.clear();
    Core::MemoryFile network;
    door->NetworkSave(network);
    door->NetworkSyncSend(network);
    EXPECT_EQ(g_log, (Strings{"NetworkSave", "NetworkSyncSend"}));

    // Unscripted: the same script started, no hook runs.
    g_log.clear();
    GameObjectHandle plain = Scripted("plain", "hooks.lua");
    plain->SetScriptedValue(false);
    g_log.clear();
    plain->OnStart();
    plain->Update(0.1f);
    plain->RequestDestroy();
    Core::MemoryFile saved;
    plain->Save(saved);
    plain->NetworkSave(network);
    EXPECT_TRUE(g_log.empty()) << g_log.front();
    plain->Release();
}

TEST_F(ScriptFrameworkTest, NoHookRunsWhileTheBodyWaits)
{
    WriteScript("waits.lua", std::string(kHooks) + "Script.WaitFrame(3)\nLog(\"resumed\")\n");
    onBuild = [](Level&, Layer& map) { Scripted("slow", "waits.lua", &map); };
    Build();
    // The body waits before "Constructor" could run: it is skipped too.
    EXPECT_EQ(g_log, (Strings{"body"}));
    g_log.clear();
    Frame();
    Frame();
    EXPECT_TRUE(g_log.empty()) << g_log.front();
    Frame();
    // The third update resumes the body (before pass 1); from then on the hooks run.
    EXPECT_EQ(g_log, (Strings{"resumed", "Update"}));
}

TEST_F(ScriptFrameworkTest, ALevelScriptRunsItsHooksAndGoesWithTheLevel)
{
    WriteScript("level.lua", R"(
Log("level body")
function Constructor() Log("level Constructor"); total = Manage(self, "total", 40) end
function OnStart() Log("level OnStart") end
function Update(dt) Log("level Update"); SetCounter(total, CounterValue(total) + 1) end
function Save() Log("level Save") end
function Load() Log("level Load") end
)");
    onBuild = [](Level& made, Layer&) {
        made.SetScriptName("level.lua");
        made.StartScript();
    };
    Game* made = Build();
    EXPECT_EQ(g_log, (Strings{"level body", "level Constructor", "level OnStart"}));
    g_log.clear();
    Frame();
    Frame();
    EXPECT_EQ(g_log, (Strings{"level Update", "level Update"}));
    ASSERT_EQ(level->GetManagedObjectsCount(), 1u);
    EXPECT_EQ(dynamic_cast<Counter*>(level->GetManagedObject(0))->value, 42);

    // Saved and loaded: "Constructor" makes the counter again, the saved value comes back.
    made->RequestSaveGame("lv");
    made->RunSaveLoadRequest();
    Frame();
    g_log.clear();
    made->RequestLoadGame("lv");
    made->RunSaveLoadRequest();
    EXPECT_EQ(g_log, (Strings{"level body", "level Constructor", "level Load"}));
    Level* loaded = made->GetCurrentLevelPtr();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetManagedObjectsCount(), 1u);
    EXPECT_EQ(dynamic_cast<Counter*>(loaded->GetManagedObject(0))->value, 42);
    const int scripts = ScriptEngine::GetScriptCount();
    // A level switch ends the level: its script goes with it.
    made->GoToLevelByIndex(1);
    Frame();
    EXPECT_EQ(ScriptEngine::GetScriptCount(), scripts - 1);
}

TEST_F(ScriptFrameworkTest, ManagedObjectsOfScriptedObjectsComeBackThroughASave)
{
    WriteScript("waiter.lua", std::string(kHooks) + "Script.WaitFrame(1000)\n");
    onBuild = [](Level&, Layer& map) {
        Scripted("door", "hooks.lua", &map);
        // Its body waits at save and at load time: no managed object is saved or read.
        Scripted("sleeper", "waiter.lua", &map);
        GameObjectHandle after(new GameObject());
        after->SetNameValue("after");
        after->SetPositionXY(7.0f, 8.0f);
        map.Add(after.Get());
    };
    Game* made = Build();
    RunFrames(3);
    ASSERT_EQ(CounterOf(*Find("door")), 8);
    made->RequestSaveGame("s");
    made->RunSaveLoadRequest();
    Frame();
    EXPECT_EQ(CounterOf(*Find("door")), 9);
    g_log.clear();
    testing::internal::CaptureStderr();
    made->RequestLoadGame("s");
    made->RunSaveLoadRequest();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    GameObject* door = Find("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(CounterOf(*door), 8);
    ASSERT_NE(door->GetScript(), nullptr);
    GameObject* sleeper = Find("sleeper");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(sleeper->GetManagedObjectsCount(), 0u);
    GameObject* after = Find("after");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPositionXValue(), 7.0f);
    EXPECT_EQ(after->GetPositionYValue(), 8.0f);
    // The door's hooks ran again: its body and constructor, then "Load".
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Load"), g_log.end());
    Frame();
    EXPECT_EQ(CounterOf(*Find("door")), 9);
}

TEST_F(ScriptFrameworkTest, AFileWhoseManagedObjectsTheScriptDoesNotMakeFailsTheLoad)
{
    onBuild = [](Level&, Layer& map) { Scripted("door", "hooks.lua", &map); };
    Game* made = Build();
    Frame();
    made->RequestSaveGame("s");
    made->RunSaveLoadRequest();
    // The script no longer hands over a counter: the saved block has no reader.
    WriteScript("hooks.lua", "function Constructor() end\n");
    testing::internal::CaptureStderr();
    made->RequestLoadGame("s");
    made->RunSaveLoadRequest();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    ASSERT_NE(made->GetCurrentLevelPtr(), nullptr);
    ASSERT_NE(made->GetPhysicsEnginePtr(), nullptr);
}

TEST_F(ScriptFrameworkTest, ClonesRunOneCompiledChunkWithGlobalsAndSelfOfTheirOwn)
{
    WriteScript("clone.lua", R"(
mine = tostring(self)
function Constructor() counter = Manage(self, "counter", 3) end
)");
    Build();
    GameObjectHandle first = Scripted("first", "clone.lua");
    // A second object of the same file reuses the first one's chunk.
    GameObjectHandle second = Scripted("second", "clone.lua");
    EXPECT_EQ(second->GetChunkSource(), first->GetScript());
    // A clone gets a script of its own, empty, with a copy of each managed object under its name.
    GameObjectHandle clone(first->Create());
    ASSERT_NE(clone->GetScript(), nullptr);
    EXPECT_NE(clone->GetScript(), first->GetScript());
    EXPECT_TRUE(clone->IsScriptCopied());
    EXPECT_EQ(clone->GetChunkSource(), first->GetScript());
    ASSERT_EQ(clone->GetManagedObjectsCount(), 1u);
    EXPECT_NE(clone->GetManagedObject(0), first->GetManagedObject(0));
    EXPECT_EQ(CounterOf(*clone), 3);
    lua_State* cloneState = clone->GetScript()->GetLuaState();
    EXPECT_EQ(ScriptTesting::Evaluate(cloneState, "CounterValue(counter)"), "3");
    // As the kinds' Clone does: "self" bound, the source's chunk loaded.
    clone->GetScript()->SetGlobalObject("self", clone.Get());
    clone->GetScript()->ReloadChunk(clone->GetChunkSource());
    EXPECT_EQ(clone->GetScript()->GetChunk(), first->GetScript()->GetChunk());
    const std::string a = ScriptTesting::Evaluate(first->GetScript()->GetLuaState(), "mine");
    const std::string b = ScriptTesting::Evaluate(second->GetScript()->GetLuaState(), "mine");
    const std::string c = ScriptTesting::Evaluate(cloneState, "mine");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_EQ(ScriptTesting::Evaluate(ScriptEngine::GetLuaState(), "mine"), "nil");
    const int scripts = ScriptEngine::GetScriptCount();
    clone->Release();
    EXPECT_EQ(ScriptEngine::GetScriptCount(), scripts - 1);
    EXPECT_EQ(clone->GetManagedObjectsCount(), 0u);
    first->Release();
    second->Release();
}

TEST_F(ScriptFrameworkTest, NamesThatWouldLeaveTheScriptsFolderRunNothingOutsideIt)
{
    // A script beside the program and one inside the scripts folder with the same last name.
    std::ofstream(programFolder.Path("evil.lua")) << "Log(\"outside\")\n";
    WriteScript("evil.lua", "Log(\"inside\")\n");
    Build();
    struct Case
    {
        const char* name;
        const char* logged; // null: nothing starts
    };
    const Case cases[] = {
        {"..\\evil.lua", "inside"},
        {"../evil.lua", "inside"},
        {"..\\..\\..\\evil.lua", "inside"},
        {"/tmp/../evil.lua", "inside"},
        {"C:\\evil.lua", "inside"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"Scripts\\..", nullptr},
    };
    for (const Case& entry : cases)
    {
        g_log.clear();
        GameObjectHandle object = Scripted("x", entry.name);
        if (entry.logged)
            EXPECT_EQ(g_log, (Strings{entry.logged})) << entry.name;
        else
        {
            EXPECT_TRUE(g_log.empty()) << entry.name;
            EXPECT_EQ(object->GetScript(), nullptr) << entry.name;
        }
        object->Release();
    }

    // Received names pick nothing: an object without a local script name starts none, and the
    // per-frame state never starts one.
    GameObjectHandle sender = Scripted("sender", "hooks.lua");
    sender->SetScriptName("..\\evil.lua");
    Core::MemoryFile form;
    sender->NetworkSave(form);
    Core::MemoryFile sync;
    sender->NetworkSyncSend(sync);
    g_log.clear();
    GameObjectHandle receiver(new GameObject(nullptr));
    Core::MemoryFile formReader(form.GetBuffer().GetData(), form.GetBuffer().GetSize());
    receiver->NetworkLoad(formReader);
    Core::MemoryFile syncReader(sync.GetBuffer().GetData(), sync.GetBuffer().GetSize());
    receiver->NetworkSyncReceive(syncReader);
    EXPECT_FALSE(formReader.HasFailed());
    EXPECT_FALSE(syncReader.HasFailed());
    EXPECT_TRUE(g_log.empty()) << g_log.front();
    EXPECT_EQ(receiver->GetScript(), nullptr);
    EXPECT_EQ(receiver->GetScriptName(), "");
    // A networked clone of a local template runs the template's script.
    GameObjectHandle templateObject = Scripted("template", "hooks.lua");
    GameObjectHandle networked(templateObject->Create());
    g_log.clear();
    Core::MemoryFile again(form.GetBuffer().GetData(), form.GetBuffer().GetSize());
    networked->NetworkLoad(again);
    EXPECT_EQ(g_log, (Strings{"body", "Constructor", "NetworkLoad"}));
    sender->Release();
    receiver->Release();
    templateObject->Release();
    networked->Release();
}

TEST_F(ScriptFrameworkTest, EachKindCallsOnCloneWhenCopied)
{
    std::filesystem::create_directories(programFolder.Path("Resources/Sounds"));
    ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/beep.wav"), 1, 8000, 800));
    WriteScript("plain.lua", "function Constructor() end\n");
    Build();
    // A copy's script is still empty when the copy constructor calls it: "OnClone" is found in
    // the shared globals.
    ASSERT_EQ(ScriptTesting::RunChunk(ScriptEngine::GetLuaState(),
                                      "Cloned = {} function OnClone(other) Cloned[#Cloned + 1] = other end"),
              "");
    auto clonedArgument = [] {
        lua_State* shared = ScriptEngine::GetLuaState();
        lua_getglobal(shared, "Cloned");
        const int count = static_cast<int>(lua_objlen(shared, -1));
        Core::Object* last = nullptr;
        if (count > 0)
        {
            lua_rawgeti(shared, -1, count);
            last = ObjectArgument(shared, -1);
            lua_pop(shared, 1);
        }
        lua_pop(shared, 1);
        return std::make_pair(count, last);
    };
    auto start = [](GameObject& object) {
        object.SetScriptedValue(true);
        object.SetScriptName("plain.lua");
        object.StartScript(false);
    };

    GameObjectHandle sprite(new Marrowbeck::Sprite());
    start(*sprite);
    GameObjectHandle spriteCopy(sprite->Create());
    EXPECT_EQ(clonedArgument(), std::make_pair(1, static_cast<Core::Object*>(sprite.Get())));

    GameObjectHandle text(new Marrowbeck::Text("hello"));
    start(*text);
    GameObjectHandle textCopy(text->Create());
    EXPECT_EQ(clonedArgument(), std::make_pair(2, static_cast<Core::Object*>(text.Get())));

    GameObjectHandle camera(new Marrowbeck::Camera(45.0f));
    start(*camera);
    GameObjectHandle cameraCopy(camera->Create());
    EXPECT_EQ(clonedArgument(), std::make_pair(3, static_cast<Core::Object*>(camera.Get())));

    // A sound's clone has no script: the source's script hears of the clone.
    GameObjectHandle sound(new Marrowbeck::Sound(Game::GetProgramDirectory() + "\\Resources\\Sounds\\beep.wav", 0,
                                                 1.0f, false, 0.0f, false));
    start(*sound);
    GameObjectHandle soundCopy(sound->Create());
    EXPECT_EQ(clonedArgument(), std::make_pair(4, static_cast<Core::Object*>(soundCopy.Get())));

    // Unscripted sources call nothing.
    GameObjectHandle quiet(new Marrowbeck::Sprite());
    GameObjectHandle quietCopy(quiet->Create());
    EXPECT_EQ(clonedArgument().first, 4);
    for (GameObjectHandle* each : {&sprite, &spriteCopy, &text, &textCopy, &camera, &cameraCopy, &sound, &soundCopy,
                                   &quiet, &quietCopy})
        (*each)->Release();
}

TEST_F(ScriptFrameworkTest, AScriptedObjectReadWithoutAHostRunsNothing)
{
    Build();
    GameObjectHandle door = Scripted("door", "hooks.lua");
    Core::MemoryFile withBlocks;
    Core::WriteObjectReference(withBlocks, door.Get());
    GameObjectHandle waiting(new GameObject(nullptr));
    waiting->SetScriptName("hooks.lua");
    Core::MemoryFile withoutBlocks;
    Core::WriteObjectReference(withoutBlocks, waiting.Get());
    door->Release();
    waiting->Release();
    DestroyGame();
    ASSERT_EQ(ScriptEngine::GetLuaState(), nullptr);

    g_log.clear();
    // Blocks the loader cannot read without the script that makes their objects: the file fails.
    Core::MemoryFile reader(withBlocks.GetBuffer().GetData(), withBlocks.GetBuffer().GetSize());
    GameObjectHandle loaded(reader.ReadObjectAs<GameObject>());
    EXPECT_TRUE(reader.HasFailed());
    // No blocks: it loads, without a script.
    Core::MemoryFile plainReader(withoutBlocks.GetBuffer().GetData(), withoutBlocks.GetBuffer().GetSize());
    GameObjectHandle plain(plainReader.ReadObjectAs<GameObject>());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plainReader.HasFailed());
    EXPECT_EQ(plain->GetScript(), nullptr);
    plain->OnStart();
    plain->Update(0.1f);
    plain->RequestDestroy();
    EXPECT_TRUE(g_log.empty());
}

} // namespace
