#pragma once
// What the framework's bindings share: argument readers over the script machinery and the
// hand-over rules for objects that scripts made.

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

#include <cstdint>
#include <vector>

namespace Marrowbeck::ScriptSupport
{

inline float CheckFloat(lua_State* state, int index)
{
    return static_cast<float>(luaL_checknumber(state, index));
}

// Integers and indexes: defined for every number (NaN 0, huge values held at the ends).
inline std::int32_t CheckInt(lua_State* state, int index)
{
    return LuaNumberToInt32(luaL_checknumber(state, index));
}

inline std::int64_t CheckInt64(lua_State* state, int index)
{
    return LuaNumberToInt64(luaL_checknumber(state, index));
}

inline Core::String CheckString(lua_State* state, int index)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    return Core::String(text, length);
}

inline bool ToBool(lua_State* state, int index)
{
    return lua_toboolean(state, index) != 0;
}

inline void PushString(lua_State* state, const Core::String& text)
{
    lua_pushlstring(state, text.data(), text.size());
}

// One-result pushes of the bindings.
inline int PushNumber(lua_State* state, double value)
{
    lua_pushnumber(state, value);
    return 1;
}

inline int PushBool(lua_State* state, bool value)
{
    lua_pushboolean(state, value);
    return 1;
}

// An object for an owner that deletes it: only one a script made and has not handed over (it
// is handed over now); null for anything else.
inline Core::Object* TakeObjectArgument(lua_State* state, int index)
{
    auto* object = static_cast<Core::Object*>(LuaToAnyObject(state, index));
    return object && TakeScriptMadeObject(object) ? object : nullptr;
}

// A new table holding the objects at keys 1, 2, 3 ...
template <class T> int PushObjectTable(lua_State* state, const std::vector<T*>& objects)
{
    luaL_checkstack(state, 3, "no room for a table");
    lua_createtable(state, static_cast<int>(objects.size()), 0);
    int key = 1;
    for (T* object : objects)
    {
        LuaPushObject(state, object);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

// A script-made object: followed by the host and pushed.
inline int PushScriptMade(lua_State* state, Core::Object* object)
{
    AdoptScriptMadeObject(object);
    return LuaPushObject(state, object);
}

} // namespace Marrowbeck::ScriptSupport
