/*
 * Holds the process-wide script host: one Lua state, the registry references of its helper
 * functions and shared globals, and the list of LuaScript objects. Init builds the state under a
 * protected call and only then installs core's push function and object hooks; Shutdown deletes
 * the scripts and puts those hooks back before closing the state. EntryGuard counts nested entries
 * in host.depth. While the depth is above zero, DestroyScript and DestroyAll only mark scripts,
 * and the outermost guard's destructor sweeps the marked ones.
 */
#include "script/Script_ScriptEngine.h"

#include "pal/PAL_Paths.h"
#include "script/Script_Bindings.h"
#include "script/Script_Chunk.h"
#include "script/Script_Host.h"
#include "script/Script_LuaScript.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace ScriptEngine
{
namespace Detail
{

Host& GetHost()
{
    // Never destroyed: a host may be shut down from an exit handler.
    static auto* host = new Host();
    return *host;
}

namespace
{

// Marked scripts are moved to the tail, keeping the order of the rest, and erased from the list
// before any is deleted, so the list never holds a pointer that is already freed.
void Sweep()
{
    Host& host = GetHost();
    // A destructor may not run Lua, but take the marked ones out first all the same.
    std::vector<LuaScript*> doomed;
    auto keep = std::stable_partition(host.scripts.begin(), host.scripts.end(),
                                      [](LuaScript* script) { return !script->IsDeleteRequested(); });
    doomed.assign(keep, host.scripts.end());
    host.scripts.erase(keep, host.scripts.end());
    for (LuaScript* script : doomed)
        delete script;
}

int Panic(lua_State* state)
{
    // The error object may not be a string, so a null message is printed as "(no message)".
    const char* message = lua_tostring(state, -1);
    std::fprintf(stderr, "Script host: unprotected error: %s\n", message ? message : "(no message)");
    return 0;
}

// Everything Init does that may raise a Lua error, under lua_cpcall.
int InitBody(lua_State* state)
{
    luaopen_base(state);
    // Each opener may leave values pushed; clearing the stack after each one keeps the next step's
    // stack empty.
    lua_settop(state, 0);
    luaL_openlibs(state);
    lua_settop(state, 0);
    RegisterLibrary(state);
    lua_settop(state, 0);
    Host& host = GetHost();
    // Entry i is stored in host.helpers[i], which PushHelper indexes by Helper, so this order must
    // match the Helper enumeration.
    const lua_CFunction helpers[HelperCount] = {&CallGlobalHelper, &SetGlobalHelper, &ReadValuesHelper,
                                                &WriteValuesHelper, &MakeValueHelper, &CallNamedHelper,
                                                &PushObjectHelper};
    for (int i = 0; i < HelperCount; ++i)
    {
        lua_pushcfunction(state, helpers[i]);
        host.helpers[i] = luaL_ref(state, LUA_REGISTRYINDEX);
    }
    // The shared globals are anchored in the registry; FindScriptByThread reads them, keyed by a
    // thread pointer.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    host.sharedGlobals = luaL_ref(state, LUA_REGISTRYINDEX);
    host.forgetState = CreateHandleRegistry(state);
    DefineConstructors(state);
    return 0;
}

} // namespace

EntryGuard::EntryGuard()
{
    // Only the outermost entry, with no method call running, releases what other threads handed
    // over; nested entries just forget pending handles.
    Host& host = GetHost();
    // A safe point: what other threads released is cleared before any script runs, and let go when
    // nothing of the engine's runs in Lua below this call.
    if (++host.depth == 1 && methodCalls == 0)
        ReleaseHandedOver();
    else
        ForgetPendingHandles();
}

EntryGuard::~EntryGuard()
{
    Host& host = GetHost();
    // The outermost guard's exit is where deferred deletions happen.
    if (--host.depth == 0)
        Sweep();
}

bool PushHelper(lua_State* state, Helper helper, void* data, int extra)
{
    Host& host = GetHost();
    // Room is needed for the helper, its light userdata and the `extra` values the caller pushes;
    // on false nothing has been pushed.
    if (!state || !host.state || !lua_checkstack(state, extra + 2))
        return false;
    lua_rawgeti(state, LUA_REGISTRYINDEX, host.helpers[helper]);
    lua_pushlightuserdata(state, data);
    return true;
}

LuaScript* FindScriptByThread(lua_State* state)
{
    Host& host = GetHost();
    if (!host.state || !lua_checkstack(state, 2))
        return nullptr;
    // Looks up sharedGlobals[thread pointer]; the stored value is only a candidate until it is
    // matched against the host's list.
    lua_rawgeti(state, LUA_REGISTRYINDEX, host.sharedGlobals);
    lua_pushlightuserdata(state, state);
    lua_rawget(state, -2);
    void* found = lua_touserdata(state, -1);
    lua_pop(state, 2);
    // The shared globals are open to scripts: trust only a script the host holds for this thread.
    for (LuaScript* script : host.scripts)
        if (script == found && script->GetLuaState() == state && !script->IsDeleteRequested())
            return script;
    return nullptr;
}

// NaN becomes 0 and out-of-range values clamp; others truncate toward zero, for example 3e10
// becomes INT_MAX and -2.7 becomes -2.
int NumberToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace Detail

using Detail::GetHost;

void Init()
{
    Detail::Host& host = GetHost();
    if (host.state)
        return;
    lua_State* state = luaL_newstate();
    if (!state)
    {
        std::fprintf(stderr, "Script host: no memory for the Lua state\n");
        return;
    }
    lua_atpanic(state, &Detail::Panic);
    // Library setup may raise Lua errors, so it runs protected; on failure the state is closed and
    // host.state stays null, so Init can be tried again.
    if (lua_cpcall(state, &Detail::InitBody, nullptr) != 0)
    {
        ReportScriptError("(host)", lua_tostring(state, -1));
        lua_close(state);
        return;
    }
    lua_settop(state, 0);
    host.state = state;
    host.depth = 0;
    host.registry = lua_topointer(state, LUA_REGISTRYINDEX);
    Detail::OpenHandleRegistry();
    // The push function and hooks that were installed before are saved so that Shutdown can
    // restore them.
    host.previousPush = Core::SetScriptPushFunction(&Detail::PushObject);
    host.previousHooks =
        Core::SetScriptObjectHooks({&Detail::FollowObject, &Detail::ForgetObject, &Detail::HandOverRelease});
}

lua_State* GetLuaState()
{
    return GetHost().state;
}

LuaScript* CreateScript()
{
    Detail::Host& host = GetHost();
    if (!host.state)
        return nullptr;
    auto* script = CORE_NEW LuaScript();
    // A script that cannot attach is deleted here and never enters the list.
    if (!script->Attach(host.state))
    {
        delete script;
        return nullptr;
    }
    host.scripts.push_back(script);
    return script;
}

void DestroyScript(LuaScript* script)
{
    Detail::Host& host = GetHost();
    auto found = std::find(host.scripts.begin(), host.scripts.end(), script);
    if (found == host.scripts.end())
        return;
    // Marking first makes FindScript and FindScriptByThread skip the script even while its
    // deletion waits.
    script->MarkForDeletion();
    // A script may be running below this call (a binding destroying its own object): its thread
    // must outlive the call, so the deletion waits for the engine's call into Lua to end.
    if (host.depth > 0)
        return;
    host.scripts.erase(found);
    delete script;
}

LuaScript* FindScript(const Core::String& name)
{
    for (LuaScript* script : GetHost().scripts)
        if (!script->IsDeleteRequested() && script->GetName() == name)
            return script;
    return nullptr;
}

void UpdateAll(float dt)
{
    Detail::Host& host = GetHost();
    if (!host.state)
        return;
    Detail::EntryGuard guard;
    // Scripts made during the walk are updated too; none is deleted before the walk ends.
    for (std::size_t i = 0; i < host.scripts.size(); ++i)
    {
        // An index is used because Update may create scripts, and push_back can reallocate the
        // vector and invalidate iterators.
        LuaScript* script = host.scripts[i];
        if (!script->IsDeleteRequested())
            script->Update(dt);
    }
}

void DestroyAll()
{
    Detail::Host& host = GetHost();
    for (LuaScript* script : host.scripts)
        script->MarkForDeletion();
    // Under a running script this only marks; the outermost EntryGuard's sweep deletes them.
    if (host.depth > 0)
        return;
    std::vector<LuaScript*> scripts;
    // Swapping empties the host's list before any destructor runs.
    scripts.swap(host.scripts);
    for (LuaScript* script : scripts)
        delete script;
}

void Shutdown()
{
    Detail::Host& host = GetHost();
    if (!host.state)
        return;
    if (host.depth > 0)
    {
        // A state cannot be closed under a running script.
        std::fprintf(stderr, "Script host: shut-down refused while a script runs\n");
        return;
    }
    DestroyAll();
    // Script-made objects and handed-over values are released while the state and hooks are still
    // live; the hooks are then restored before lua_close.
    FreeScriptMadeObjects();
    Detail::ReleaseHandedOver();
    // Objects that go while the state closes (values its userdata own) have no userdata left to clear.
    Core::SetScriptPushFunction(host.previousPush);
    Core::SetScriptObjectHooks(host.previousHooks);
    lua_close(host.state);
    Detail::CloseHandleRegistry();
    // Resetting the host to a default value leaves it as before Init, so Init can build a new
    // state.
    host = Detail::Host();
}

bool CompileFile(const char* source, const char* output)
{
    Detail::Host& host = GetHost();
    if (!source || !output || !host.state)
        return false;
    lua_State* state = host.state;
    if (!lua_checkstack(state, 2))
        return false;
    const int top = lua_gettop(state);
    std::vector<unsigned char> chunk;
    const std::string nativeSource = Core::ToNativePath(source);
    // The chunk is dumped without debug information; settop drops the loaded function or error
    // message in both cases.
    const bool compiled = luaL_loadfile(state, nativeSource.c_str()) == 0 && Detail::DumpStripped(state, chunk);
    lua_settop(state, top);
    if (!compiled)
        return false;
    const std::string nativeOutput = Core::ToNativePath(output);
    std::FILE* file = std::fopen(nativeOutput.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    // A buffered write can fail only at close, so fclose is checked too; a partial output file is
    // removed.
    if (std::fclose(file) != 0 || !written)
    {
        std::remove(nativeOutput.c_str());
        return false;
    }
    return true;
}

Core::String GetScriptPath(const Core::String& name)
{
    // Keeps only the last component, for example "maps/level1.lua" becomes "level1.lua"; "a/.."
    // yields "..", which is refused.
    const std::size_t separator = name.find_last_of("\\/");
    const Core::String bare = separator == Core::String::npos ? name : name.SubstringFrom(static_cast<std::uint32_t>(separator + 1));
    if (bare.empty() || bare == "." || bare == ".." || bare.find('\0') != Core::String::npos)
        return Core::String();
    return Core::String(PAL::GetExecutableDirectory()) + "\\Resources\\Scripts\\" + bare;
}

int GetScriptCount()
{
    return static_cast<int>(GetHost().scripts.size());
}

void ReportScriptError(const Core::String& file, const char* message)
{
    std::string line = message ? message : "(no message)";
    // Line breaks in Lua's message are turned into spaces so that each report stays on one line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    const std::string shown = file.empty() ? std::string("(no file)") : Core::ToNativePath(file.ToStd());
    std::fprintf(stderr, "Script \"%s\": %s\n", shown.c_str(), line.c_str());
}

} // namespace ScriptEngine
