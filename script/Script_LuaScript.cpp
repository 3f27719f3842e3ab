/*
 * Runs one script's body as a coroutine on its own thread of the host's Lua state. The thread's
 * globals are a private table that falls back to the shared globals. Loading compiles the file,
 * keeps a stripped copy of the chunk for ReloadChunk, and leaves the function on the thread's
 * stack. Resume runs the body until it yields or ends. Update counts frames or time down to resume
 * the waits that the library's wait functions set. Engine calls in (CallFunction, SetGlobalObject)
 * push a registry helper and run it under lua_pcall. They use the body thread when its status is 0
 * and a second thread when the body is suspended. The resuming flag and the calls count stop a new
 * body from loading while either is under way.
 */
#include "script/Script_LuaScript.h"

#include "pal/PAL_MessageBox.h"
#include "pal/PAL_Window.h"
#include "script/Script_Chunk.h"
#include "script/Script_Host.h"

#include <lua.hpp>

#include <string>

using ScriptEngine::Detail::EntryGuard;
using ScriptEngine::Detail::GetHost;

// What the protected bodies below need of a script's private members.
struct LuaScriptAccess
{
    LuaScript* script;
    // True only for the body thread, which is registered in the shared globals so the wait
    // functions can find the script.
    bool main;
    lua_State* made = nullptr;
    // Starts negative, a value luaL_unref ignores, so a failure before luaL_ref frees nothing.
    int reference = -2;

    // On `global`: a new thread anchored in the registry whose globals are the script's private
    // table (made on first use: empty, falling back to the shared globals through "__index").
    static int MakeThread(lua_State* global)
    {
        auto* access = static_cast<LuaScriptAccess*>(lua_touserdata(global, 1));
        LuaScript* script = access->script;
        lua_State* thread = lua_newthread(global);
        // luaL_ref pops the thread and anchors it, so the collector keeps it while it is
        // referenced.
        access->reference = luaL_ref(global, LUA_REGISTRYINDEX);
        access->made = thread;
        // Made once and shared by the body thread and the call thread. Functions the body defines
        // are therefore visible to engine calls made while it is suspended.
        if (script->globalsReference == LUA_NOREF)
        {
            lua_newtable(global);
            lua_newtable(global);
            lua_pushvalue(global, LUA_GLOBALSINDEX);
            lua_setfield(global, -2, "__index");
            lua_setmetatable(global, -2);
            script->globalsReference = luaL_ref(global, LUA_REGISTRYINDEX);
        }
        // An error here is raised inside lua_cpcall, and NewThread reports it.
        if (!lua_checkstack(thread, 100))
            return luaL_error(global, "no room on a new script's stack");
        lua_rawgeti(global, LUA_REGISTRYINDEX, script->globalsReference);
        lua_xmove(global, thread, 1);
        // Replacing LUA_GLOBALSINDEX sets this thread's globals table.
        lua_replace(thread, LUA_GLOBALSINDEX);
        if (access->main)
        {
            // The wait functions find their script through the shared globals.
            lua_pushlightuserdata(global, thread);
            lua_pushlightuserdata(global, script);
            lua_rawset(global, LUA_GLOBALSINDEX);
        }
        return 0;
    }
};

namespace
{

// found is set only when the named global exists, so CallFunction can tell a missing function from
// a successful call.
struct CallRequest
{
    const char* name;
    LuaScript::ArgumentPusher push;
    void* data;
    bool found = false;
};

struct SetGlobalRequest
{
    const char* name;
    Core::Object* object;
};

int PushNumber(lua_State* state, void* data)
{
    lua_pushnumber(state, *static_cast<const double*>(data));
    return 1;
}

struct ChunkReader
{
    const std::vector<unsigned char>* bytes;
    bool done = false;
};

const char* ReadChunk(lua_State*, void* data, std::size_t* size)
{
    auto* reader = static_cast<ChunkReader*>(data);
    // The whole buffer is handed over on the first read; done makes the second read end the chunk.
    if (reader->done || reader->bytes->empty())
    {
        *size = 0;
        return nullptr;
    }
    reader->done = true;
    *size = reader->bytes->size();
    return reinterpret_cast<const char*>(reader->bytes->data());
}

void RemoveThreadKey(lua_State* global, lua_State* thread)
{
    // Without three free slots the key is left in place.
    if (!thread || !lua_checkstack(global, 3))
        return;
    lua_rawgeti(global, LUA_REGISTRYINDEX, GetHost().sharedGlobals);
    lua_pushlightuserdata(global, thread);
    lua_pushnil(global);
    lua_rawset(global, -3);
    lua_pop(global, 1);
}

} // namespace

namespace ScriptEngine::Detail
{

int CallGlobalHelper(lua_State* state)
{
    auto* request = static_cast<CallRequest*>(lua_touserdata(state, 1));
    // Reads the script's private table, falling back to the shared globals through __index.
    lua_getfield(state, LUA_GLOBALSINDEX, request->name);
    if (lua_isnil(state, -1))
        return 0;
    request->found = true;
    const int count = request->push ? request->push(state, request->data) : 0;
    // An unprotected call inside the caller's lua_pcall: errors from the pusher or from the
    // function reach CallFunction as a status.
    lua_call(state, count, 0);
    return 0;
}

int SetGlobalHelper(lua_State* state)
{
    auto* request = static_cast<SetGlobalRequest*>(lua_touserdata(state, 1));
    const int top = lua_gettop(state);
    if (request->object)
        request->object->PushToScript(state);
    // Pushes nil when there is no object or PushToScript pushed nothing; settop then keeps exactly
    // one value.
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    // The private table has only an __index metamethod, so the write lands in the script's table,
    // not in the shared globals.
    lua_setfield(state, LUA_GLOBALSINDEX, request->name);
    return 0;
}

} // namespace ScriptEngine::Detail

LuaScript::LuaScript() = default;

LuaScript::~LuaScript()
{
    lua_State* global = GetHost().state;
    // With no host state the registry is gone too, so nothing is left to release.
    if (!global)
        return;
    RemoveThreadKey(global, thread);
    luaL_unref(global, LUA_REGISTRYINDEX, threadReference);
    luaL_unref(global, LUA_REGISTRYINDEX, callThreadReference);
    luaL_unref(global, LUA_REGISTRYINDEX, globalsReference);
}

lua_State* LuaScript::NewThread(lua_State* global, int& reference)
{
    // The reference's address tells body thread from call thread.
    LuaScriptAccess access{this, &reference == &threadReference};
    if (!lua_checkstack(global, 4))
        return nullptr;
    if (lua_cpcall(global, &LuaScriptAccess::MakeThread, &access) != 0)
    {
        Report(lua_tostring(global, -1));
        lua_pop(global, 1);
        luaL_unref(global, LUA_REGISTRYINDEX, access.reference);
        return nullptr;
    }
    reference = access.reference;
    return access.made;
}

bool LuaScript::Attach(lua_State* global)
{
    thread = NewThread(global, threadReference);
    return thread != nullptr;
}

void LuaScript::ReplaceDeadThread()
{
    // A thread whose body failed cannot run again; a new one keeps the script's globals, so the
    // functions the body defined before the failure still answer the engine's calls.
    lua_State* global = GetHost().state;
    // The key is the old thread's address, so it is removed before the new thread registers its
    // own.
    RemoveThreadKey(global, thread);
    luaL_unref(global, LUA_REGISTRYINDEX, threadReference);
    threadReference = LUA_NOREF;
    thread = NewThread(global, threadReference);
    bodyPending = false;
}

void LuaScript::Report(const char* message) const
{
    ScriptEngine::ReportScriptError(name, message);
}

lua_State* LuaScript::GetCallState()
{
    if (!thread)
        return nullptr;
    // A suspended body cannot take a call, so calls go to a second thread, made on first need.
    if (lua_status(thread) == 0)
        return thread;
    if (!callThread)
        callThread = NewThread(GetHost().state, callThreadReference);
    return callThread;
}

bool LuaScript::PrepareBody()
{
    if (!thread)
        return false;
    // Loading during a resume or an engine call would replace the stack or thread that is running.
    if (resuming || calls > 0)
    {
        Report("a script cannot load a new body while it runs");
        return false;
    }
    if (lua_status(thread) != 0)
        ReplaceDeadThread();
    else
        lua_settop(thread, 0);
    bodyPending = false;
    return thread != nullptr;
}

void LuaScript::LoadFile(const char* path)
{
    if (!path)
        return;
    name = path;
    CompileChunk(path);
    Resume();
}

void LuaScript::CompileChunk(const char* path)
{
    chunk.clear();
    chunkSize = 0;
    if (!path || !PrepareBody())
        return;
    const std::string native = Core::ToNativePath(path);
    if (luaL_loadfile(thread, native.c_str()) != 0)
    {
        const char* message = lua_tostring(thread, -1);
        // A body that fails to compile shows the message and asks the application to quit.
        PAL::ShowMessageBox("Script Error", message ? message : "(no message)", PAL::MessageError, PAL::AnswerOK);
        PAL::RequestQuit();
        lua_settop(thread, 0);
        return;
    }
    // Leaves the loaded function on the thread's stack as the body; bodyPending lets Resume start
    // it.
    ScriptEngine::Detail::DumpStripped(thread, chunk);
    chunkSize = static_cast<std::int32_t>(chunk.size());
    bodyPending = true;
}

void LuaScript::ReloadChunk(LuaScript* source)
{
    if (!source)
        return;
    const std::vector<unsigned char> bytes = source->chunk;
    if (PrepareBody() && !bytes.empty())
    {
        ChunkReader reader{&bytes};
        if (lua_load(thread, &ReadChunk, &reader, "loaded_chunk") == 0)
        {
            chunk = bytes;
            chunkSize = static_cast<std::int32_t>(chunk.size());
            bodyPending = true;
        }
        else
        {
            Report(lua_tostring(thread, -1));
            lua_settop(thread, 0);
        }
    }
    // Also called when nothing loaded; it then only sets state to Running, since the prepared
    // thread is neither yielded nor pending.
    Resume();
}

void LuaScript::Resume()
{
    // Set before resuming, so that after a yield Running means a bare yield and not a wait
    // function, which changes state itself.
    state = Running;
    if (!thread || resuming || calls > 0)
        return;
    if (lua_status(thread) != LUA_YIELD && !bodyPending)
        return;
    bodyPending = false;
    EntryGuard guard;
    resuming = true;
    const int status = lua_resume(thread, 0);
    resuming = false;
    if (status == LUA_YIELD)
    {
        lua_settop(thread, 0);
        // A bare coroutine.yield in the body waits for the next update like WaitFrame (1).
        if (state == Running)
        {
            state = WaitingForFrames;
            framesToWait = 1;
        }
        return;
    }
    if (status != 0)
    {
        Report(lua_tostring(thread, -1));
        // A failed body leaves the thread dead, and it is replaced while keeping the script's
        // globals.
        if (lua_status(thread) != 0)
        {
            ReplaceDeadThread();
            return;
        }
    }
    lua_settop(thread, 0);
}

void LuaScript::Update(float dt)
{
    // Accumulates even while not waiting, since WaitSeconds adds to it.
    elapsed += dt;
    if (state == WaitingForTime)
    {
        if (waitUntil <= elapsed)
            Resume();
    }
    else if (state == WaitingForFrames)
    {
        if (--framesToWait <= 0)
            Resume();
    }
}

bool LuaScript::CallFunction(const char* functionName, ArgumentPusher push, void* data)
{
    lua_State* target = functionName ? GetCallState() : nullptr;
    if (!target)
        return false;
    EntryGuard guard;
    CallRequest request{functionName, push, data};
    const int top = lua_gettop(target);
    if (!ScriptEngine::Detail::PushHelper(target, ScriptEngine::Detail::HelperCallGlobal, &request))
        return false;
    // Counted so that PrepareBody and Resume refuse while the function runs.
    ++calls;
    const int status = lua_pcall(target, 1, 0, 0);
    --calls;
    if (status != 0)
        Report(lua_tostring(target, -1));
    // Also removes the error message left by a failed call.
    lua_settop(target, top);
    // False for a missing function as well as for an error.
    return status == 0 && request.found;
}

bool LuaScript::CallFunction(const char* functionName, double number)
{
    return CallFunction(functionName, &PushNumber, &number);
}

bool LuaScript::CallHook(const char* functionName, ArgumentPusher push, void* data)
{
    return !IsSuspended() && CallFunction(functionName, push, data);
}

bool LuaScript::CallHook(const char* functionName, double number)
{
    return !IsSuspended() && CallFunction(functionName, number);
}

bool LuaScript::SetGlobalObject(const char* globalName, Core::Object* object)
{
    lua_State* target = globalName ? GetCallState() : nullptr;
    if (!target)
        return false;
    EntryGuard guard;
    SetGlobalRequest request{globalName, object};
    const int top = lua_gettop(target);
    if (!ScriptEngine::Detail::PushHelper(target, ScriptEngine::Detail::HelperSetGlobal, &request))
        return false;
    const int status = lua_pcall(target, 1, 0, 0);
    if (status != 0)
        Report(lua_tostring(target, -1));
    lua_settop(target, top);
    return status == 0;
}

void LuaScriptAccessForLibrary::StartFrameWait(LuaScript* script, int frames)
{
    script->framesToWait = frames;
    script->state = LuaScript::WaitingForFrames;
}

void LuaScriptAccessForLibrary::StartTimeWait(LuaScript* script, float until)
{
    script->waitUntil = until;
    script->state = LuaScript::WaitingForTime;
}
