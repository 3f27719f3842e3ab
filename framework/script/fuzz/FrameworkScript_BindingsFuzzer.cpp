// The framework's script tables called from a script with arguments from an alphabet, in one Game
// (a window with OpenGL: run under Xvfb). Each input gets a fresh fixture level (a layer holding
// each kind, a viewport, a juke-box, an animation) and is read as calls: a table (or, past the
// last, a script constructor), an entry, an argument count and one byte per argument choosing
// from nil, booleans, numbers (NaN, infinities, huge, negative, fractions), strings, point,
// vector and colour tables, empty and odd tables, the fixture's objects of every class, a
// userdata holding nothing, a light userdata, a function and a value its userdata owns. The object
// "plain" runs a script whose function "map" keeps and returns its arguments, so ObjectFunction
// hands values to another script and back. Each call runs protected; the stack must come back
// balanced, the level must run a frame after them, and nothing may crash or leak.

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

// D-Bus keeps process-wide data that only its own shutdown call frees, and SDL never makes
// that call.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{

using namespace Marrowbeck;

// The fixture level: layer "map" with one object of each kind, a viewport, a juke-box.
class FuzzLevelFactory : public LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(FuzzLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 2; }
    LevelHandle CreateLevel(std::uint32_t index) override
    {
        if (index >= 2)
            return LevelHandle();
        LevelHandle level(new Level());
        level->SetNameValue(index == 0 ? "first" : "second");
        Core::ObjectHandle<Layer> layer(new Layer(0.0f));
        layer->SetNameValue("map");
        level->AppendLayer(layer.Get());
        const auto add = [&](GameObject* object, const char* name) {
            object->SetNameValue(name);
            layer->Add(object);
        };
        add(new GameObject(), "plain");
        SpriteAnimationHandle animation(new SpriteAnimation("missing.png", 2, 1, std::vector<float>{0.1f, 0.2f}));
        add(new Sprite(SpriteAnimationList{animation, animation}), "hero");
        add(new Text("t"), "label");
        add(new Sound(), "beep");
        auto* camera = new Camera(45.0f);
        add(camera, "eye");
        Core::ObjectHandle<Viewport> viewport(new Viewport(0, 0, 160, 120));
        viewport->SetNameValue("main");
        viewport->SetCameraValue(camera);
        level->AppendViewport(viewport.Get());
        level->AttachJukeBox(new JukeBox());
        return level;
    }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override
    {
        index = name == "second" ? 1 : 0;
        return name == "first" || name == "second";
    }
};

std::string g_folder;
Game* g_game = nullptr;

Game& TheGame()
{
    if (g_game)
        return *g_game;
    {
        PAL::Window probe(16, 16);
        if (!probe.GetHandle())
        {
            std::fprintf(stderr, "framework_bindings_fuzzer needs a display (run it under xvfb-run)\n");
            std::abort();
        }
    }
    g_folder = (std::filesystem::temp_directory_path() / ("eh_bindings_fuzzer_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(g_folder + "/Resources/Scripts");
    std::ofstream(g_folder + "/Resources/Scripts/echo.lua") << "function map(...) kept = {...} return ... end\n";
    PAL::SetExecutableDirectoryOverride(g_folder.c_str());
    RegisterFrameworkScriptClasses();
    Engine::RenderingSettings settings(160, 120);
    settings.fullScreen = false;
    settings.verticalSync = false;
    // Held for the whole run: the Game lives as long as the process.
    g_game = new Game(new FuzzLevelFactory(), settings, 0);
    g_game->AddReference();
    g_game->LockFrameRate(false);
    g_game->Update();
    lua_State* state = ScriptEngine::GetLuaState();
    luaL_dostring(state, "function CreatePoint() return { className = 'Point2D', X = 0, Y = 0 } end\n"
                         "function CreateVector() return { className = 'Vector2D', X = 0, Y = 0 } end\n"
                         "function CreateColor() return { className = 'Color', R = 0, G = 0, B = 0, A = 1 } end\n");
    lua_settop(state, 0);
    // Let go before the allocator's clean-up at exit, so the leak check sees only real leaks.
    std::atexit([] {
        g_game->Shutdown();
        g_game->Release();
        g_game = nullptr;
        PAL::SetExecutableDirectoryOverride(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return *g_game;
}

// The tables in order; past the last, the constructors.
const char* const Tables[] = {"Game", "Level", "Layer", "GameObject", "Sprite", "SpriteAnimation",
                              "Text", "Sound", "Camera", "Viewport", "JukeBox"};
constexpr int kTableCount = sizeof(Tables) / sizeof(Tables[0]);
const char* const Constructors[] = {"Layer", "GameObject", "Sprite", "SpriteAnimation", "Text",
                                    "Sound", "Camera", "Viewport", "JukeBox"};

// Window-mode changes are left out: they ask the display server for modes and take long.
bool IsLeftOut(const char* name)
{
    return std::strcmp(name, "ToggleFullScreen") == 0 || std::strcmp(name, "AutoToggleFullScreen") == 0;
}

// The fixture's objects, pushed as the shared globals their class names would suggest.
Core::Object* FixtureObject(const char* table)
{
    Game& game = TheGame();
    Level* level = game.GetCurrentLevelPtr();
    Layer* map = level ? level->GetLayerByName("map") : nullptr;
    const std::string name(table);
    if (name == "Game")
        return &game;
    if (name == "Level")
        return level;
    if (name == "Layer")
        return map;
    if (name == "Viewport")
        return level ? level->GetViewportAt(0) : nullptr;
    if (name == "JukeBox")
        return level ? level->GetJukeBoxPtr() : nullptr;
    if (!map)
        return nullptr;
    if (name == "GameObject")
        return map->FindGameObjectByName("plain");
    if (name == "Sprite")
        return map->FindGameObjectByName("hero");
    if (name == "Text")
        return map->FindGameObjectByName("label");
    if (name == "Sound")
        return map->FindGameObjectByName("beep");
    if (name == "Camera")
        return map->FindGameObjectByName("eye");
    return nullptr;
}

int PushFunction(lua_State* state)
{
    lua_pushinteger(state, 1);
    return 1;
}

// One argument from the alphabet.
void PushArgument(lua_State* state, std::uint8_t choice)
{
    static const double numbers[] = {0.0,
                                     1.0,
                                     -1.0,
                                     2.0,
                                     0.5,
                                     300.7,
                                     -2.5,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     1e300,
                                     -1e300,
                                     9007199254740993.0,
                                     9.3e18,
                                     4294967296.0,
                                     1e-300};
    static const char* const strings[] = {"", "map", "first", "second", "..", "hero", "Default", "walk",
                                          "\\Saves\\x", "a/b"};
    constexpr int kNumbers = sizeof(numbers) / sizeof(numbers[0]);
    constexpr int kStrings = sizeof(strings) / sizeof(strings[0]);
    int index = choice % (4 + kNumbers + kStrings + 8 + kTableCount + 4);
    if (index == 0)
        return lua_pushnil(state);
    if (index == 1 || index == 2)
        return lua_pushboolean(state, index == 1);
    if (index == 3)
    {
        // A string with a zero byte in it and a long one.
        const std::string text = (choice & 0x80) ? std::string(4096, 'a') : std::string("a\0b", 3);
        return lua_pushlstring(state, text.data(), text.size());
    }
    index -= 4;
    if (index < kNumbers)
        return lua_pushnumber(state, numbers[index]);
    index -= kNumbers;
    if (index < kStrings)
        return lua_pushstring(state, strings[index]);
    index -= kStrings;
    static const char* const tables[] = {"return CreatePoint()",
                                         "return { className = 'Vector2D', X = 1e300, Y = -1 }",
                                         "return { className = 'Color', R = 0/0, G = 1, B = 2, A = -1 }",
                                         "return {}",
                                         "return { X = 'a', Y = {} }",
                                         "return { R = 1 }",
                                         "return { className = 'Point2D' }",
                                         "return { 1, 2, 3, n = print }"};
    if (index < 8)
    {
        if (luaL_loadstring(state, tables[index]) != 0 || lua_pcall(state, 0, 1, 0) != 0)
        {
            lua_pop(state, 1);
            lua_pushnil(state);
        }
        return;
    }
    index -= 8;
    if (index < kTableCount)
        return static_cast<void>(LuaPushObject(state, FixtureObject(Tables[index])));
    index -= kTableCount;
    static int anything = 0;
    switch (index)
    {
    case 0:
        return lua_pushlightuserdata(state, &anything);
    case 1:
        return lua_pushcfunction(state, &PushFunction);
    case 2:
        // A userdata whose object is gone (it holds null).
        return lua_getfield(state, LUA_GLOBALSINDEX, "stale");
    default:
        // A copy the script owns, or a userdata of no engine class.
        if (choice & 0x80)
            return lua_getfield(state, LUA_GLOBALSINDEX, "owned");
        *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = &anything;
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Game& game = TheGame();
    lua_State* state = ScriptEngine::GetLuaState();
    // A fresh fixture level; what the last input's scripts made goes with the old one.
    luaL_dostring(state, "stale = GameObject()");
    lua_settop(state, 0);
    game.GoToLevelByIndex(data && size > 0 && (data[0] & 1) ? 1 : 0);
    game.RestartLevel();
    game.ChangeLevel();
    if (Level* level = game.GetCurrentLevelPtr())
        if (Layer* map = level->GetLayerByName("map"))
            if (GameObject* plain = map->FindGameObjectByName("plain"))
            {
                plain->SetScriptName("echo.lua");
                plain->StartScript(true);
            }
    luaL_dostring(state, "owned = Game:GetCurrentLevel():GetGameObjects('plain')[1]:GetMassProperties()");
    lua_settop(state, 0);
    std::size_t at = 1;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    for (int call = 0; call < 8 && at < size; ++call)
    {
        const int table = next() % (kTableCount + 1);
        const std::uint8_t entry = next();
        const int arguments = next() % 8;
        const int base = lua_gettop(state);
        if (!lua_checkstack(state, arguments + 4))
            break;
        if (table == kTableCount)
        {
            lua_getfield(state, LUA_GLOBALSINDEX, Constructors[entry % (sizeof(Constructors) / sizeof(Constructors[0]))]);
        }
        else
        {
            const ScriptClass* scriptClass = FindScriptClass(Tables[table]);
            const int count = scriptClass ? CountScriptMethods(*scriptClass) : 0;
            if (count == 0)
                continue;
            const char* name = scriptClass->methods[entry % count].name;
            if (IsLeftOut(name))
                continue;
            LuaPushObject(state, FixtureObject(Tables[table]));
            if (lua_isnil(state, -1))
            {
                lua_settop(state, base);
                continue;
            }
            lua_getfield(state, -1, name);
            lua_insert(state, -2);
        }
        for (int i = 0; i < arguments; ++i)
            PushArgument(state, next());
        const int passed = lua_gettop(state) - base - 1;
        lua_pcall(state, passed, LUA_MULTRET, 0);
        if (lua_gettop(state) < base)
            std::abort();
        lua_settop(state, base);
    }
    if (lua_gettop(state) != 0)
        std::abort();
    // The level runs a frame with whatever the calls left it.
    game.UpdateFrame(1.0f / 60.0f);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
