/*
 * Binds the BeckNet layer's operations into Lua. Each function below receives the layer as an
 * untyped pointer together with the Lua stack, checks its arguments, calls the layer, pushes at
 * most one result and returns how many values it pushed. When arguments are missing, most
 * functions push nothing, so Lua sees nil rather than false. BeckNetScriptMethods maps Lua method
 * names onto these functions. RegisterMultiplayerScriptClasses registers that table under
 * "BeckNet" and then the network classes, and PushBeckNet hands a layer, or nil, to Lua.
 */
#include "multiplayer/script/Marrowbeck_BeckNetScript.h"

#include "framework/Marrowbeck_GameObject.h"
#include "multiplayer/Marrowbeck_BeckNet.h"
#include "network/script/Marrowbeck_NetScript.h"

#include <lua.hpp>

#include <algorithm>

namespace Marrowbeck
{
namespace
{

BeckNet* Self(void* object)
{
    return static_cast<BeckNet*>(object);
}

bool Missing(lua_State* state, int count)
{
    return lua_gettop(state) < count;
}

Core::String Text(lua_State* state, int position)
{
    std::size_t length = 0;
    // luaL_checklstring raises a Lua error when the argument is neither a string nor a number. The
    // length is kept, so zero bytes inside the string survive.
    const char* text = luaL_checklstring(state, position, &length);
    return Core::String(text, length);
}

bool Flag(lua_State* state, int position)
{
    // Follows Lua truthiness: only nil, false or an absent argument give false, so 0 and "" count
    // as true.
    return lua_toboolean(state, position) != 0;
}

int PushBool(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// A player argument at `position`, or null when the value there is no userdata.
BeckPlayer* OptionalPlayer(lua_State* state, int position)
{
    if (Missing(state, position) || !lua_isuserdata(state, position))
        return nullptr;
    return LuaToObject<BeckPlayer>(state, position, "BeckPlayer");
}

int AddBaseNetObject(void* object, lua_State* state)
{
    // Needs the object as userdata at position 1 and its name at position 2; otherwise it returns
    // no value.
    if (Missing(state, 2) || !lua_isuserdata(state, 1))
        return 0;
    GameObject* gameObject = LuaToObject<GameObject>(state, 1, "GameObject");
    return PushBool(state, Self(object)->RegisterBaseNetObject(gameObject, Text(state, 2)));
}

int RemoveNetObjectsControlledBy(void* object, lua_State* state)
{
    // A missing or non-userdata argument is ignored, and no error is raised.
    if (BeckPlayer* player = OptionalPlayer(state, 1))
        Self(object)->RemoveNetObjectsOwnedBy(player);
    return 0;
}

int CreateGroup(void* object, lua_State* state)
{
    if (Missing(state, 1) || !lua_isuserdata(state, 1))
        return 0;
    BeckNet* layer = Self(object);
    BeckGroup* group = LuaToObject<BeckGroup>(state, 1, "BeckGroup");
    // A group the layer lists already is not listed twice.
    if (layer->HoldsGroup(group))
        return PushBool(state, false);
    const bool created = layer->NewGroup(group);
    // The hand-over is checked only after NewGroup succeeds, so a refused group is never passed to
    // HandScriptMadeObjectToHolder.
    if (created && IsScriptMadeObject(group))
        HandScriptMadeObjectToHolder(group);
    return PushBool(state, created);
}

int DestroyGroup(void* object, lua_State* state)
{
    if (Missing(state, 1) || !lua_isuserdata(state, 1))
        return 0;
    return PushBool(state, Self(object)->DeleteGroup(LuaToObject<BeckGroup>(state, 1, "BeckGroup")));
}

int SendTextMessage(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 2)
        return 0;
    const bool reliable = Flag(state, 1);
    const Core::String text = Text(state, 2);
    // Two or three arguments broadcast the text, with an absent third flag counting as false. Four
    // or more send the text to the group at argument 3, with argument 4 as the flag. For example,
    // (true, "hi") broadcasts with the flag false, and (true, "hi", g, true) goes to group g.
    if (count < 4)
        return PushBool(state,
                        Self(object)->BroadcastTextMessage(reliable, text, count == 3 && Flag(state, 3)));
    if (!lua_isuserdata(state, 3))
        return 0;
    BeckGroup* group = LuaToObject<BeckGroup>(state, 3, "BeckGroup");
    return PushBool(state, Self(object)->SendTextMessageToGroup(reliable, text, group, Flag(state, 4)));
}

int SendTextMessageToPlayer(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    // The player is argument 3, and an absent fourth flag counts as false.
    if (count < 3 || !lua_isuserdata(state, 3))
        return 0;
    const bool reliable = Flag(state, 1);
    const Core::String text = Text(state, 2);
    BeckPlayer* player = LuaToObject<BeckPlayer>(state, 3, "BeckPlayer");
    return PushBool(state,
                    Self(object)->SendTextToPlayer(reliable, text, player, count >= 4 && Flag(state, 4)));
}

// Registered for both data-message methods, which accept any arguments and return nothing.
int DoNothing(void*, lua_State*)
{
    return 0;
}

int QueryPlayer(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    BeckNet* layer = Self(object);
    // An id argument is looked up by id. Anything else is read as a name, and Text raises a Lua
    // error if it is not a string or number.
    BeckPlayer* player = IsScriptId(state, 1) ? layer->QueryPlayerById(ReadScriptId(state, 1))
                                              : layer->QueryPlayerByName(Text(state, 1));
    return PushBeckPlayer(state, player);
}

int QueryGroup(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    BeckNet* layer = Self(object);
    // When argument 2 is userdata, the lookup is narrowed to that owner; otherwise null is passed.
    BeckPlayer* owner = OptionalPlayer(state, 2);
    BeckGroup* group = IsScriptId(state, 1) ? layer->QueryGroupById(ReadScriptId(state, 1), owner)
                                            : layer->QueryGroupByName(Text(state, 1), owner);
    return PushBeckGroup(state, group);
}

int GetSessionPlayers(void* object, lua_State* state)
{
    const std::vector<BeckPlayer*> players = Self(object)->GetSessionPlayersVector();
    // An empty session gives nil, not an empty table.
    if (players.empty())
    {
        lua_pushnil(state);
        return 1;
    }
    // lua_rawseti pops each pushed player into the 1-based index i + 1, so only the table stays on
    // the stack.
    luaL_checkstack(state, 3, "no room for the players");
    lua_createtable(state, static_cast<int>(players.size()), 0);
    for (std::size_t i = 0; i < players.size(); ++i)
    {
        PushBeckPlayer(state, players[i]);
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int GetSessionPlayersNumber(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetSessionPlayersCount());
    return 1;
}

int GetLocalPlayer(void* object, lua_State* state)
{
    return PushBeckPlayer(state, Self(object)->GetLocalPlayerPtr());
}

int GetBroadcastTimeOut(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetBroadcastTimeOutValue());
    return 1;
}

} // namespace

const ScriptMethod BeckNetScriptMethods[] = {
    {"AddBaseNetObject", &AddBaseNetObject},
    {"RemoveNetObjectsControlledBy", &RemoveNetObjectsControlledBy},
    {"CreateGroup", &CreateGroup},
    {"DestroyGroup", &DestroyGroup},
    {"SendTextMessage", &SendTextMessage},
    {"SendTextMessageToPlayer", &SendTextMessageToPlayer},
    {"SendDataMessage", &DoNothing},
    {"SendDataMessageToPlayer", &DoNothing},
    {"QueryPlayer", &QueryPlayer},
    {"QueryGroup", &QueryGroup},
    {"GetSessionPlayers", &GetSessionPlayers},
    {"GetSessionPlayersNumber", &GetSessionPlayersNumber},
    {"GetLocalPlayer", &GetLocalPlayer},
    {"GetBroadcastTimeOut", &GetBroadcastTimeOut},
    SCRIPT_METHODS_END,
};

int PushBeckNet(lua_State* state, BeckNet* layer)
{
    // Exactly one value ends up above the old top: nil when the layer is null or PushToScript
    // pushed nothing. lua_settop drops any extra values.
    const int top = lua_gettop(state);
    if (layer)
        layer->PushToScript(state);
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    return 1;
}

void RegisterMultiplayerScriptClasses()
{
    // The class record is static, so the pointer given to RegisterScriptClasses stays valid after
    // this function returns.
    static const ScriptClass layer{"BeckNet", BeckNetScriptMethods};
    RegisterScriptClasses({&layer});
    RegisterNetworkScriptClasses();
}

} // namespace Marrowbeck
