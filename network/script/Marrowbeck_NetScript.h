#pragma once
// The script tables of the multiplayer values: "BeckPlayer", "BeckGroup" and "BeckBroadcast"
// (a LAN session entry), their push functions and their script constructors (the shared globals
// of those names). The userdata hold no reference: the object must outlive the script's use,
// except for the LAN entries of PushBeckBroadcast and of the constructor, which the userdata own.

#include "script/Script_Bindings.h"

#include <cstdint>

struct lua_State;

namespace Marrowbeck
{

class BeckBroadcast;
class BeckGroup;
class BeckPlayer;

// Each pushes one value (nil for null) and answers 1.
int PushBeckPlayer(lua_State* state, BeckPlayer* player);
int PushBeckGroup(lua_State* state, BeckGroup* group);
int PushBeckBroadcastObject(lua_State* state, BeckBroadcast* entry);
// A new copy of the entry, owned by the userdata (freed when it is collected).
int PushBeckBroadcast(lua_State* state, const BeckBroadcast& entry);

extern const ScriptMethod BeckPlayerScriptMethods[];
extern const ScriptMethod BeckGroupScriptMethods[];
extern const ScriptMethod BeckBroadcastScriptMethods[];

// Shared by the tables: an id is a Lua number (truncated); anything else is a name.
bool IsScriptId(lua_State* state, int position);
std::uint32_t ReadScriptId(lua_State* state, int position);

// Registers the three classes (players and groups are engine objects); before the host pushes the
// first of them.
void RegisterNetworkScriptClasses();

} // namespace Marrowbeck
