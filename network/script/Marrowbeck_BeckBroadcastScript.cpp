// The "BeckBroadcast" table: a LAN session entry. The entries scripts make or are handed are
// copies their userdata own.

#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Marrowbeck_BeckGroup.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/script/Marrowbeck_NetScript.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

// The userdata pointer is the entry itself, so it is cast directly; players and groups pass
// through Core::Object instead.
const BeckBroadcast* Self(void* object)
{
    return static_cast<const BeckBroadcast*>(object);
}

// The explicit length keeps embedded zero bytes. It answers 1, the count of values the method
// returns to Lua.
int PushText(lua_State* state, const Core::String& text)
{
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int GetNetworkID(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetNetworkIDValue());
}

int GetHostName(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetHostNameValue());
}

int GetSessionMaxPlayers(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetSessionMaxPlayersValue());
    return 1;
}

int GetSessionPlayersNumber(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetSessionPlayersNumberValue());
    return 1;
}

int IsPasswordProtected(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsPasswordProtectedValue() ? 1 : 0);
    return 1;
}

// The deleter paired with the plain `new` in ConstructEntry and PushBeckBroadcast, so only entries
// allocated that way may be handed to it.
void ReleaseEntry(void* value)
{
    delete static_cast<BeckBroadcast*>(value);
}

// The shared global "BeckBroadcast": an empty entry the script owns.
int ConstructEntry(lua_State* state)
{
    // Handed over with ReleaseEntry and a copier, so collecting the userdata frees the entry. The
    // tests read it as an empty host name, 0 maximum players and no password.
    return LuaPushOwnedValue(state, new BeckBroadcast(state), "BeckBroadcast", &ReleaseEntry,
                             ScriptValueCopier<BeckBroadcast>());
}

} // namespace

// Order matters: the tests check it entry by entry. SCRIPT_METHODS_END stops any walk over the
// table, which reads names until a null one.
const ScriptMethod BeckBroadcastScriptMethods[] = {
    {"GetNetworkID", &GetNetworkID},
    {"GetHostName", &GetHostName},
    {"GetSessionMaxPlayers", &GetSessionMaxPlayers},
    {"GetSessionPlayersNumber", &GetSessionPlayersNumber},
    {"IsPasswordProtected", &IsPasswordProtected},
    SCRIPT_METHODS_END,
};

int PushBeckBroadcastObject(lua_State* state, BeckBroadcast* entry)
{
    // PushToScript may push nothing. Comparing with the saved top turns that case into nil, and
    // settop(top + 1) keeps exactly one value even if more were pushed.
    const int top = lua_gettop(state);
    if (entry)
        entry->PushToScript(state);
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    return 1;
}

int PushBeckBroadcast(lua_State* state, const BeckBroadcast& entry)
{
    // Copy-assigned into a fresh entry, so later changes to or destruction of `entry` never reach
    // the script's value.
    auto* copy = new BeckBroadcast();
    *copy = entry;
    return LuaPushOwnedValue(state, copy, "BeckBroadcast", &ReleaseEntry, ScriptValueCopier<BeckBroadcast>());
}

void RegisterNetworkScriptClasses()
{
    // Static, so the class records live for the whole program, whatever the registry keeps of
    // them.
    static const ScriptClass player{"BeckPlayer", BeckPlayerScriptMethods, nullptr, nullptr,
                                    &ScriptConstruct<BeckPlayer>};
    static const ScriptClass group{"BeckGroup", BeckGroupScriptMethods, nullptr, nullptr,
                                   &ScriptConstruct<BeckGroup>};
    static const ScriptClass entry{"BeckBroadcast", BeckBroadcastScriptMethods, nullptr, nullptr,
                                   &ConstructEntry};
    RegisterScriptClasses({&player, &group, &entry});
    // Only players and groups are declared as object classes. BeckBroadcast values are owned
    // values, counted apart from script-made objects.
    DeclareScriptObjectClasses({"BeckPlayer", "BeckGroup"});
}

} // namespace Marrowbeck
