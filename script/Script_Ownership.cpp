#include "script/Script_Ownership.h"

#include "script/Script_Host.h"

#include <lua.hpp>

#include <string>
#include <unordered_map>

namespace
{

struct OwnedValue
{
    void* value;
    ScriptValueRelease release;
    ScriptValueCopy copy;
};

// Keyed by the userdata's own block: unique while it lives, so a stale userdata of the same class
// that happens to hold the same address can never free a value it does not own.
std::unordered_map<const void*, OwnedValue>& Owned()
{
    // Never destroyed: a host closed from an exit handler still finds and frees what it lists.
    static auto* owned = new std::unordered_map<const void*, OwnedValue>();
    return *owned;
}

// "__gc" of every class that has owned values; other userdata of the class are not in the list.
int CollectOwnedValue(lua_State* state)
{
    void* block = lua_touserdata(state, 1);
    if (!block)
        return 0;
    auto found = Owned().find(block);
    if (found == Owned().end())
        return 0;
    const OwnedValue owned = found->second;
    Owned().erase(found);
    *static_cast<void**>(block) = nullptr;
    // A method call may be running on the value (its userdata is off the stack then): it is freed
    // when the calls end.
    if (!ScriptEngine::Detail::DeferValueRelease(owned.value, owned.release))
        owned.release(owned.value);
    return 0;
}

// The script name of the engine metatable of the value at `index`, or "".
std::string EngineClassName(lua_State* state, int index)
{
    std::string name;
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_checkstack(state, 3) ||
        !lua_getmetatable(state, index))
        return name;
    lua_getfield(state, LUA_REGISTRYINDEX, "Emberhold.EngineMetatables");
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING)
            name = lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return name;
}

} // namespace

int LuaPushOwnedValue(lua_State* state, void* value, const char* className, ScriptValueRelease release,
                      ScriptValueCopy copy)
{
    const int top = lua_gettop(state);
    if (!value || !release || Core::PushUnfollowedPointerToScript(state, value, className) == 0 ||
        lua_type(state, -1) != LUA_TUSERDATA)
    {
        if (value && release)
            release(value);
        lua_settop(state, top);
        lua_pushnil(state);
        return 1;
    }
    // Owned from here on: a failure below still frees the value with its userdata.
    Owned()[lua_touserdata(state, -1)] = OwnedValue{value, release, copy};
    luaL_checkstack(state, 3, "no room for an owned value");
    if (lua_getmetatable(state, -1))
    {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, -2);
        const bool collected = lua_tocfunction(state, -1) == &CollectOwnedValue;
        lua_pop(state, 1);
        if (!collected)
        {
            lua_pushliteral(state, "__gc");
            lua_pushcfunction(state, &CollectOwnedValue);
            lua_rawset(state, -3);
        }
        lua_pop(state, 1);
    }
    return 1;
}

namespace ScriptEngine::Detail
{

OwnedKind GetOwnedKind(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA)
        return OwnedKind::NotOwned;
    const auto found = Owned().find(lua_touserdata(state, index));
    if (found == Owned().end())
        return OwnedKind::NotOwned;
    return found->second.copy ? OwnedKind::Copyable : OwnedKind::NotCopyable;
}

int PushOwnedCopy(lua_State* state, int index)
{
    const auto found = lua_type(state, index) == LUA_TUSERDATA ? Owned().find(lua_touserdata(state, index))
                                                               : Owned().end();
    if (found == Owned().end() || !found->second.copy)
        return luaL_error(state, "not a value that can be copied");
    const OwnedValue owned = found->second;
    const std::string className = EngineClassName(state, index);
    void* copy = owned.copy(owned.value);
    if (!copy)
        return luaL_error(state, "could not copy a %s", className.c_str());
    return LuaPushOwnedValue(state, copy, className.c_str(), owned.release, owned.copy);
}

} // namespace ScriptEngine::Detail

int GetOwnedScriptValueCount()
{
    return static_cast<int>(Owned().size());
}
