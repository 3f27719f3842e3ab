// The "BeckPlayer" table.

#include "network/Marrowbeck_BeckPlayer.h"
#include "network/script/Marrowbeck_NetScript.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

BeckPlayer* Self(void* object)
{
    // Cast through Core::Object, the type the userdata holds, before narrowing to the player.
    return static_cast<BeckPlayer*>(static_cast<Core::Object*>(object));
}

int GetName(void* object, lua_State* state)
{
    const Core::String& name = Self(object)->GetNameValue();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int IsLocal(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsLocalValue() ? 1 : 0);
    return 1;
}

int IsHost(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsHostValue() ? 1 : 0);
    return 1;
}

int GetID(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetIDValue());
    return 1;
}

int GetPingTime(void* object, lua_State* state)
{
    // A player that was never pinged answers 0.
    lua_pushnumber(state, Self(object)->GetPingTimeValue());
    return 1;
}

} // namespace

// The order is checked by the tests; the END marker ends the walk over the names.
const ScriptMethod BeckPlayerScriptMethods[] = {
    {"GetName", &GetName}, {"IsLocal", &IsLocal},         {"IsHost", &IsHost},
    {"GetID", &GetID},     {"GetPingTime", &GetPingTime}, SCRIPT_METHODS_END,
};

int PushBeckPlayer(lua_State* state, BeckPlayer* player)
{
    // Also used by the group's GetOwner and QueryPlayer, so players reach scripts through this one
    // path.
    return LuaPushObject(state, player);
}

} // namespace Marrowbeck
