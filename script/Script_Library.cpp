// The "Script" library: the functions scripts call on the host.

#include "script/Script_Host.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <string>

namespace ScriptEngine::Detail
{
namespace
{

// FindScriptByThread finds the script through the shared globals, where only a script's body
// thread is registered. luaL_error does not return, so callers never receive null, and an engine
// call running on a script's call thread cannot wait.
LuaScript* CallingScript(lua_State* state, const char* function)
{
    LuaScript* script = FindScriptByThread(state);
    if (!script)
        luaL_error(state, "%s: only a script's body can wait", function);
    return script;
}

int WaitFrame(lua_State* state)
{
    // NumberToInt turns NaN into 0 and clamps out-of-range numbers, so any number gives a defined
    // frame count.
    const int frames = NumberToInt(luaL_checknumber(state, 1));
    LuaScript* script = CallingScript(state, "WaitFrame");
    // lua_yield raises when the body cannot yield here; the wait starts only once it can.
    const int result = lua_yield(state, 1);
    // Runs before lua_resume returns to Resume, so Resume sees a waiting state rather than Running
    // and keeps this count instead of its one-frame default. LuaScript::Update decrements first,
    // so WaitFrame(2) resumes on the second update.
    LuaScriptAccessForLibrary::StartFrameWait(script, frames);
    return result;
}

int WaitTime(lua_State* state)
{
    // An absolute time, measured on the script's own elapsed clock, not a delay.
    const float time = static_cast<float>(luaL_checknumber(state, 1));
    LuaScript* script = CallingScript(state, "WaitTime");
    const int result = lua_yield(state, 1);
    LuaScriptAccessForLibrary::StartTimeWait(script, time);
    return result;
}

int WaitSeconds(lua_State* state)
{
    const float seconds = static_cast<float>(luaL_checknumber(state, 1));
    LuaScript* script = CallingScript(state, "WaitSeconds");
    const int result = lua_yield(state, 1);
    // Relative to the elapsed time at the call: at 3.0 elapsed, WaitSeconds(1.5) waits until 4.5.
    LuaScriptAccessForLibrary::StartTimeWait(script, script->GetElapsed() + seconds);
    return result;
}

int Compile(lua_State* state)
{
    // Fewer than two arguments does nothing, without raising.
    if (lua_gettop(state) < 2)
        return 0;
    const std::string source = luaL_checkstring(state, 1);
    const std::string output = luaL_checkstring(state, 2);
    ScriptEngine::CompileFile(source.c_str(), output.c_str());
    return 0;
}

int Run(lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const Core::String requested = luaL_checkstring(state, 1);
    // An empty answer means the name was refused; the refusal is reported rather than raised.
    const Core::String path = ScriptEngine::GetScriptPath(requested);
    if (path.empty())
    {
        ScriptEngine::ReportScriptError(requested, "refused: not a script file name");
        return 0;
    }
    // The file runs on the host's main state, not on the calling script's thread, so its globals
    // are the shared ones.
    lua_State* global = GetHost().state;
    if (!lua_checkstack(global, 4))
        return 0;
    const int top = lua_gettop(global);
    const std::string native = Core::ToNativePath(path);
    // A file that cannot be loaded is ignored.
    if (luaL_loadfile(global, native.c_str()) == 0)
    {
        // Counts this as an engine call into Lua, so scripts marked for deletion while the file
        // runs are deleted only after it ends.
        EntryGuard guard;
        if (lua_pcall(global, 0, LUA_MULTRET, 0) != 0)
            ScriptEngine::ReportScriptError(path, lua_tostring(global, -1));
    }
    // Drops whatever is left: the load error, the call's error message or its results.
    lua_settop(global, top);
    return 0;
}

// The library's form of the method that heads the engine's method tables: it calls nothing.
int ObjectFunction(lua_State*)
{
    return 0;
}

const luaL_Reg ScriptFunctions[] = {{"WaitFrame", &WaitFrame}, {"WaitTime", &WaitTime},
                                    {"WaitSeconds", &WaitSeconds}, {"Compile", &Compile},
                                    {"Run", &Run}, {"ObjectFunction", &ObjectFunction},
                                    {nullptr, nullptr}};

} // namespace

void RegisterLibrary(lua_State* state)
{
    // luaL_register reuses or creates the global table "Script", fills it, and leaves it on the
    // stack.
    luaL_register(state, "Script", ScriptFunctions);
}

} // namespace ScriptEngine::Detail
