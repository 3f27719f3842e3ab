// Userdata of engine objects and the registry metatables of their script names.

#include "script/Script_Host.h"

#include <lua.hpp>

namespace ScriptEngine::Detail
{
namespace
{

// Registry key of the table that maps every engine metatable to its script name.
const char* const EngineMetatablesKey = "Emberhold.EngineMetatables";

// Registry keys (their addresses, so a look-up never allocates): the table object (light
// userdata) -> weak-keyed set of the userdata naming it, and the metatable those sets share.
char FollowedObjectsKey;
char WeakKeysKey;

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
    TrackPushedObject(state, object);
}

void CreateFollowedObjects(lua_State* state)
{
    lua_pushlightuserdata(state, &FollowedObjectsKey);
    lua_newtable(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &WeakKeysKey);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_rawset(state, LUA_REGISTRYINDEX);
}

bool FollowObject(lua_State* state, Core::Object* object)
{
    const Host& host = GetHost();
    if (!host.state || !object || lua_topointer(state, LUA_REGISTRYINDEX) != host.registry ||
        lua_type(state, -1) != LUA_TUSERDATA)
        return false;
    luaL_checkstack(state, 5, "no room to follow an object");
    const int userdata = lua_gettop(state);
    lua_pushlightuserdata(state, &FollowedObjectsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1))
    {
        lua_settop(state, userdata);
        return false;
    }
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_createtable(state, 0, 1);
        lua_pushlightuserdata(state, &WeakKeysKey);
        lua_rawget(state, LUA_REGISTRYINDEX);
        lua_setmetatable(state, -2);
        lua_pushlightuserdata(state, object);
        lua_pushvalue(state, -2);
        lua_rawset(state, -4);
    }
    lua_pushvalue(state, userdata);
    lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    lua_settop(state, userdata);
    return true;
}

void ForgetObject(Core::Object* object)
{
    // Raw reads and removals only: nothing here allocates or raises, so it may run from any
    // destructor, a binding's or a collector's among them.
    lua_State* state = GetHost().state;
    if (!state || !lua_checkstack(state, 4))
        return;
    const int top = lua_gettop(state);
    lua_pushlightuserdata(state, &FollowedObjectsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
    {
        lua_pushlightuserdata(state, object);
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
        }
        lua_pop(state, 1);
        lua_pushlightuserdata(state, object);
        lua_pushnil(state);
        lua_rawset(state, -3);
    }
    lua_settop(state, top);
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
