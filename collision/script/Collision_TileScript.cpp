// The tile's script table and member.

#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

Tile* Self(void* object)
{
    return static_cast<Tile*>(object);
}

int CurrentId(void* object, lua_State* state)
{
    // Both getters push the tile's current value as a Lua number.
    lua_pushnumber(state, Self(object)->GetCurrentId());
    return 1;
}

int CurrentImage(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetCurrentImage());
    return 1;
}

// Members get the object itself (offset 0).
int GetActivated(lua_State* state, void* field)
{
    // The bool property helpers read and write isActivated directly in the tile.
    return LuaPropertyGetBool(state, &Self(field)->isActivated);
}

int SetActivated(lua_State* state, void* field)
{
    return LuaPropertySetBool(state, &Self(field)->isActivated);
}

int Construct(lua_State* state)
{
    // Unlike the static shapes, which use ConstructOwned, a script-made Tile goes through
    // ScriptConstructValue.
    return ScriptConstructValue<Tile>(state);
}

const ScriptMethod TileMethods[] = {{"CurrentId", &CurrentId}, {"CurrentImage", &CurrentImage}, SCRIPT_METHODS_END};

// There is one member, isActivated, with setter before getter; the all-null row ends the list.
const ScriptProperty TileMembers[] = {{"isActivated", &SetActivated, &GetActivated, 0}, {nullptr, nullptr, nullptr, 0}};

} // namespace

const ScriptClass TileScriptClass{"Tile", TileMethods, TileMembers, nullptr, &Construct};

} // namespace Collision2D
