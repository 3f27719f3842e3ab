#include "script/testing/Script_HostFixture.h"

#include "pal/PAL_Paths.h"

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ScriptTesting
{

const char* const ValueConstructors =
    "function CreatePoint() return { className = 'Point2D', X = 0, Y = 0 } end\n"
    "function CreateVector() return { className = 'Vector2D', X = 0, Y = 0 } end\n"
    "function CreateColor() return { className = 'Color', R = 0, G = 0, B = 0, A = 1 } end\n";

ScriptHost::ScriptHost()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "eh_scripts_XXXXXX").string();
    if (mkdtemp(pattern.data()))
        root = pattern;
    std::error_code ignored;
    std::filesystem::create_directories(ScriptsFolder(), ignored);
    PAL::SetExecutableDirectoryOverride(root.c_str());
    ScriptEngine::Init();
    if (lua_State* state = ScriptEngine::GetLuaState())
        RunChunk(state, ValueConstructors);
}

ScriptHost::~ScriptHost()
{
    ScriptEngine::Shutdown();
    PAL::SetExecutableDirectoryOverride(nullptr);
    std::error_code ignored;
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

std::string ScriptHost::WriteScript(const std::string& name, const std::string& text) const
{
    std::ofstream(ScriptsFolder() + "/" + name, std::ios::binary) << text;
    return ScriptPath(name);
}

std::string ScriptHost::ScriptPath(const std::string& name) const
{
    return root + "\\Resources\\Scripts\\" + name;
}

std::string RunChunk(lua_State* state, const std::string& code)
{
    const int top = lua_gettop(state);
    std::string error;
    if (luaL_loadbuffer(state, code.data(), code.size(), "=test") != 0 || lua_pcall(state, 0, 0, 0) != 0)
    {
        const char* message = lua_tostring(state, -1);
        error = message ? message : "(no message)";
    }
    lua_settop(state, top);
    return error;
}

std::string Evaluate(lua_State* state, const std::string& expression)
{
    const int top = lua_gettop(state);
    const std::string code = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(state, code.data(), code.size(), "=test") != 0 || lua_pcall(state, 0, 1, 0) != 0)
        result = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "");
    else
        result = lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
    lua_settop(state, top);
    return result;
}

int CountRegistryEntries(lua_State* state)
{
    int count = 0;
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX) != 0)
    {
        // Released references leave numbers (the free list) behind.
        if (lua_type(state, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(state, 1);
    }
    return count;
}

void ScriptHostTest::SetUp()
{
    host = new ScriptHost();
    ASSERT_NE(Global(), nullptr);
}

void ScriptHostTest::TearDown()
{
    delete host;
    host = nullptr;
}

LuaScript* ScriptHostTest::LoadScript(const std::string& name, const std::string& text)
{
    const std::string path = host->WriteScript(name, text);
    LuaScript* script = ScriptEngine::CreateScript();
    if (script)
        script->LoadFile(path.c_str());
    return script;
}

} // namespace ScriptTesting
