#pragma once
// The "BeckNet" table: the multiplayer layer's operations for scripts (networked objects, groups,
// text messages, players of the session, the LAN time-out).

#include "script/Script_Bindings.h"

struct lua_State;

namespace Marrowbeck
{

class BeckNet;

// Pushes the layer (nil for null); answers 1.
int PushBeckNet(lua_State* state, BeckNet* layer);

extern const ScriptMethod BeckNetScriptMethods[];

// Registers "BeckNet" and the tables of the network values; before the host pushes the first of them.
void RegisterMultiplayerScriptClasses();

} // namespace Marrowbeck
