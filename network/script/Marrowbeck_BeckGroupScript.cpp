// The "BeckGroup" table.

#include "network/Marrowbeck_BeckGroup.h"
#include "network/script/Marrowbeck_NetScript.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

// Goes through Core::Object because the userdata holds that pointer; casting void* straight to
// BeckGroup* is only valid for the exact stored type.
BeckGroup* Self(void* object)
{
    return static_cast<BeckGroup*>(static_cast<Core::Object*>(object));
}

Core::String Name(lua_State* state, int position)
{
    std::size_t length = 0;
    // Raises a Lua error for anything but a string or a number, e.g. "string expected, got table".
    const char* text = luaL_checklstring(state, position, &length);
    return Core::String(text, length);
}

int GetName(void* object, lua_State* state)
{
    const Core::String& name = Self(object)->GetNameValue();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int GetID(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetIDValue());
    return 1;
}

int GetOwner(void* object, lua_State* state)
{
    return PushBeckPlayer(state, Self(object)->GetOwnerPlayer());
}

int AddPlayer(void* object, lua_State* state)
{
    // No argument, or a non-userdata such as 5, returns no values. A userdata of another class
    // raises "BeckPlayer expected" inside LuaToObject.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    BeckPlayer* player = LuaToObject<BeckPlayer>(state, 1, "BeckPlayer");
    // False when the player is already a member: adding the same player twice answers true, then
    // false.
    lua_pushboolean(state, Self(object)->AddMember(player) ? 1 : 0);
    return 1;
}

int RemovePlayer(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // A Lua number is an id and anything else a name, so 3 removes the player with id 3, while '3'
    // removes the player named "3".
    const bool removed = IsScriptId(state, 1) ? Self(object)->RemovePlayerById(ReadScriptId(state, 1))
                                              : Self(object)->RemovePlayerByName(Name(state, 1));
    lua_pushboolean(state, removed ? 1 : 0);
    return 1;
}

int QueryPlayer(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    BeckPlayer* player = IsScriptId(state, 1) ? Self(object)->QueryPlayerById(ReadScriptId(state, 1))
                                              : Self(object)->QueryPlayerByName(Name(state, 1));
    // A missing player comes back as nil through PushBeckPlayer.
    return PushBeckPlayer(state, player);
}

int GetSize(void* object, lua_State* state)
{
    lua_pushnumber(state, static_cast<lua_Number>(Self(object)->GetSize()));
    return 1;
}

} // namespace

const ScriptMethod BeckGroupScriptMethods[] = {
    {"GetName", &GetName},           {"GetID", &GetID},
    {"GetOwner", &GetOwner},         {"AddPlayer", &AddPlayer},
    {"RemovePlayer", &RemovePlayer}, {"QueryPlayer", &QueryPlayer},
    {"GetSize", &GetSize},           SCRIPT_METHODS_END,
};

int PushBeckGroup(lua_State* state, BeckGroup* group)
{
    return LuaPushObject(state, group);
}

bool IsScriptId(lua_State* state, int position)
{
    // The type, not lua_isnumber: the text "3" is a name.
    return lua_type(state, position) == LUA_TNUMBER;
}

std::uint32_t ReadScriptId(lua_State* state, int position)
{
    // Example: 4.7 reads as id 4. The 64-bit value is then cut to 32 bits.
    return static_cast<std::uint32_t>(LuaNumberToInt64(lua_tonumber(state, position)));
}

} // namespace Marrowbeck
