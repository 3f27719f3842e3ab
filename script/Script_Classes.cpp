// Userdata of engine objects and the registry metatables of their script names.

#include "script/Script_Host.h"

#include <lua.hpp>

namespace ScriptEngine::Detail
{
namespace
{

// Registry key of the table that maps every engine metatable to its script name.
const char* const EngineMetatablesKey = "Emberhold.EngineMetatables";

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
