// Userdata of engine objects and the registry metatables of their script names.

#include "script/Script_Host.h"

#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ScriptEngine::Detail
{
namespace
{

// Registry key of the table that maps every engine metatable to its script name.
const char* const EngineMetatablesKey = "Emberhold.EngineMetatables";

// Registry keys (their addresses, so a look-up never allocates): the handle registry, key (light
// userdata: a counted object's address or a followed value's) -> weak-keyed set of the userdata
// naming it, and the metatable those sets share. Counted objects, what scripts made and the
// collision world's values all use it.
char HandlesKey;
char WeakKeysKey;
// Registry key of the weak-keyed set of every userdata ever followed: a value copied to another
// script is shared only when it is one of them.
char FollowedKey;
char ForgetThreadKey;

// Handed over from other threads: a release that drops the last reference on the sound or
// network thread must not touch the Lua state, nor destroy an object a script method may be running
// on. A followed value's key (it is gone already) waits here for the host's thread to clear its
// handles; a counted object's last count waits to be let go there.
struct PendingForgets
{
    std::mutex mutex;
    std::vector<const void*> keys;
    std::vector<Core::Object*> objects;
    // Set while a host runs: keys queued without one have no userdata to clear.
    bool open = false;
    std::atomic<std::thread::id> hostThread{};
};

// Never destroyed, like everything a host closed from an exit handler reaches: the handler may run
// after the function-local statics made since it was registered are gone.
PendingForgets& Pending()
{
    static auto* pending = new PendingForgets();
    return *pending;
}

// Owned values whose userdata the collector took during a script method call (host's thread only).
struct DeferredValue
{
    void* value;
    void (*release)(void* value);
};

std::vector<DeferredValue>& DeferredValues()
{
    static auto* values = new std::vector<DeferredValue>();
    return *values;
}

// Frees the owned values collected during script method calls (host's thread, none under way).
void ReleaseDeferredValues()
{
    if (!(pendingWork.load(std::memory_order_relaxed) & PendingValues))
        return;
    pendingWork.fetch_and(~PendingValues, std::memory_order_relaxed);
    // A release may run scripts that defer more: they wait in a new list.
    std::vector<DeferredValue> values;
    values.swap(DeferredValues());
    for (const DeferredValue& deferred : values)
        deferred.release(deferred.value);
}

// Lets go of the counts other threads handed over (host's thread, nothing of the engine's or a
// binding's below that may use them).
void ReleaseObjects()
{
    if (!(pendingWork.load(std::memory_order_acquire) & PendingObjects))
        return;
    PendingForgets& pending = Pending();
    std::vector<Core::Object*> objects;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        objects.swap(pending.objects);
        pendingWork.fetch_and(~PendingObjects, std::memory_order_relaxed);
    }
    // Each last release here clears the object's handles (its destructor runs on this thread).
    for (Core::Object* object : objects)
        object->Release();
}

// Makes every userdata naming `key` hold null and drops its set. Raw reads and removals only, on the
// host's clearing thread, whose stack nothing else uses and which had LUA_MINSTACK free slots from
// its making: nothing here allocates, grows a stack or raises, so it may run from any destructor
// (a binding's, a collector's, or one running while a Lua error unwinds).
void ForgetNow(const void* key)
{
    const Host& host = GetHost();
    lua_State* state = host.forgetState;
    if (!host.state || !state)
        return;
    lua_settop(state, 0);
    lua_pushlightuserdata(state, &HandlesKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
    {
        lua_pushlightuserdata(state, const_cast<void*>(key));
        lua_rawget(state, -2);
        if (lua_istable(state, -1))
        {
            lua_pushnil(state);
            while (lua_next(state, -2) != 0)
            {
                lua_pop(state, 1);
                if (lua_type(state, -1) == LUA_TUSERDATA)
                    *static_cast<void**>(lua_touserdata(state, -1)) = nullptr;
            }
            lua_pop(state, 1);
            // Only an entry that exists is removed: a new key would allocate.
            lua_pushlightuserdata(state, const_cast<void*>(key));
            lua_pushnil(state);
            lua_rawset(state, -3);
        }
    }
    lua_settop(state, 0);
}

void PushEngineMetatables(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, EngineMetatablesKey);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, EngineMetatablesKey);
}

} // namespace

void PushClassMetatable(lua_State* state, const char* name)
{
    luaL_checkstack(state, 4, "no room for a metatable");
    if (luaL_newmetatable(state, name) == 0)
        return;
    BuildClassMetatable(state, name);
    // New: mark it as an engine metatable.
    PushEngineMetatables(state);
    lua_pushvalue(state, -2);
    lua_pushstring(state, name);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void PushObject(lua_State* state, void* object, const char* metatableName)
{
    auto** slot = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
    *slot = object;
    PushClassMetatable(state, metatableName ? metatableName : "Object");
    lua_setmetatable(state, -2);
}

lua_State* CreateHandleRegistry(lua_State* state)
{
    lua_pushlightuserdata(state, &ForgetThreadKey);
    lua_State* forget = lua_newthread(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &HandlesKey);
    lua_newtable(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &WeakKeysKey);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &FollowedKey);
    lua_newtable(state);
    lua_pushlightuserdata(state, &WeakKeysKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_setmetatable(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return forget;
}

void OpenHandleRegistry()
{
    PendingForgets& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.keys.clear();
    pending.open = true;
    pendingWork.fetch_and(~PendingKeys, std::memory_order_relaxed);
    pending.hostThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void CloseHandleRegistry()
{
    PendingForgets& pending = Pending();
    std::vector<Core::Object*> objects;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.keys.clear();
        objects.swap(pending.objects);
        pending.open = false;
        pendingWork.fetch_and(~(PendingKeys | PendingObjects), std::memory_order_relaxed);
        pending.hostThread.store(std::thread::id(), std::memory_order_release);
    }
    // Handed over while the state closed: no handle is left to clear.
    for (Core::Object* object : objects)
        object->Release();
}

bool OnHostThread()
{
    return std::this_thread::get_id() == Pending().hostThread.load(std::memory_order_acquire);
}

void ForgetPendingHandles()
{
    if (!(pendingWork.load(std::memory_order_acquire) & PendingKeys) || !OnHostThread())
        return;
    PendingForgets& pending = Pending();
    std::vector<const void*> keys;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        keys.swap(pending.keys);
        pendingWork.fetch_and(~PendingKeys, std::memory_order_relaxed);
    }
    for (const void* key : keys)
        ForgetNow(key);
}

bool HandOverRelease(Core::Object* object)
{
    if (!object || OnHostThread())
        return false;
    PendingForgets& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    if (!pending.open)
        return false;
    try
    {
        pending.objects.push_back(object);
    }
    catch (...)
    {
        // Released where it is then: its handles are queued as before.
        return false;
    }
    pendingWork.fetch_or(PendingObjects, std::memory_order_release);
    return true;
}

void ReleaseHandedOver()
{
    if (pendingWork.load(std::memory_order_acquire) == 0 || methodCalls != 0 || !OnHostThread())
        return;
    ForgetPendingHandles();
    ReleaseDeferredValues();
    ReleaseObjects();
}

// Within an engine call into Lua the engine's own frames below may still use what was handed
// over: the outermost engine call lets go of it when it starts instead. An owned value is the
// collected userdata's alone, so the outermost method call frees it at any depth.
void StartMethodCallWithWork()
{
    if (!OnHostThread())
        return;
    if (methodCalls == 0 && GetHost().depth == 0)
        ReleaseHandedOver();
    else
        ForgetPendingHandles();
}

void EndMethodCallsWithWork()
{
    if (methodCalls != 0 || std::uncaught_exceptions() != 0 || !OnHostThread())
        return;
    if (GetHost().depth == 0)
        ReleaseHandedOver();
    else
        ReleaseDeferredValues();
}

bool DeferValueRelease(void* value, void (*release)(void* value))
{
    if (!value || !release || methodCalls == 0 || !OnHostThread())
        return false;
    try
    {
        DeferredValues().push_back(DeferredValue{value, release});
    }
    catch (...)
    {
        return false;
    }
    pendingWork.fetch_or(PendingValues, std::memory_order_relaxed);
    return true;
}

int CountPendingHandleForgets()
{
    PendingForgets& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    return static_cast<int>(pending.keys.size() + pending.objects.size());
}

bool FollowObject(lua_State* state, const void* key)
{
    const Host& host = GetHost();
    if (!host.state || !key || lua_topointer(state, LUA_REGISTRYINDEX) != host.registry ||
        lua_type(state, -1) != LUA_TUSERDATA || !OnHostThread())
        return false;
    // A value that went on another thread may have left its memory to this one: its old handles
    // are cleared before the new one joins them.
    ForgetPendingHandles();
    luaL_checkstack(state, 5, "no room to follow an object");
    const int userdata = lua_gettop(state);
    lua_pushlightuserdata(state, &HandlesKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1))
    {
        lua_settop(state, userdata);
        return false;
    }
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_rawget(state, -2);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_createtable(state, 0, 1);
        lua_pushlightuserdata(state, &WeakKeysKey);
        lua_rawget(state, LUA_REGISTRYINDEX);
        lua_setmetatable(state, -2);
        lua_pushlightuserdata(state, const_cast<void*>(key));
        lua_pushvalue(state, -2);
        lua_rawset(state, -4);
    }
    lua_pushvalue(state, userdata);
    lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    lua_settop(state, userdata);
    lua_pushlightuserdata(state, &FollowedKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, userdata);
        lua_pushboolean(state, 1);
        lua_rawset(state, -3);
    }
    lua_settop(state, userdata);
    return true;
}

bool IsFollowedHandle(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_checkstack(state, 2))
        return false;
    const int top = lua_gettop(state);
    if (index < 0)
        index = top + 1 + index;
    lua_pushlightuserdata(state, &FollowedKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    bool followed = false;
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, index);
        lua_rawget(state, -2);
        followed = lua_toboolean(state, -1) != 0;
    }
    lua_settop(state, top);
    return followed;
}

void ForgetObject(const void* key)
{
    if (!key)
        return;
    PendingForgets& pending = Pending();
    if (!OnHostThread())
    {
        // The Lua state belongs to the host's thread: the key waits for it.
        std::lock_guard<std::mutex> lock(pending.mutex);
        if (!pending.open)
            return;
        try
        {
            pending.keys.push_back(key);
        }
        catch (...)
        {
            std::fprintf(stderr, "Script host: no memory to hand a released object's handles over\n");
            return;
        }
        pendingWork.fetch_or(PendingKeys, std::memory_order_release);
        return;
    }
    ForgetPendingHandles();
    ForgetNow(key);
}

bool IsEngineObject(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(void*))
        return false;
    if (!lua_checkstack(state, 3) || !lua_getmetatable(state, index))
        return false;
    lua_getfield(state, LUA_REGISTRYINDEX, EngineMetatablesKey);
    bool engine = false;
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        engine = !lua_isnil(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return engine;
}

} // namespace ScriptEngine::Detail
