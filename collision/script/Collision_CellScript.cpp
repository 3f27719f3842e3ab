// The tile-map cell's script table and members.

#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

// The object is the Cell held by the script's userdata.
Cell* Self(void* object)
{
    return static_cast<Cell*>(object);
}

int Id(void* object, lua_State* state)
{
    // The id is pushed as a Lua number, and the one return value tells Lua how many results there
    // are.
    lua_pushnumber(state, Self(object)->GetId());
    return 1;
}

int MyImage(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetMyImage());
    return 1;
}

// Members get the object itself (offset 0). The tile is a "Tile" userdata or nil; nil too once the
// tile a script gave has gone.
int GetTile(lua_State* state, void* field)
{
    return ScriptDetail::PushOrNil(state, Self(field)->MyTile.Get());
}

int SetTile(lua_State* state, void* field)
{
    // Argument 3 is the assigned value. nil clears the tile, and anything else is converted as a
    // "Tile" userdata.
    Self(field)->MyTile = lua_isnil(state, 3) ? nullptr : LuaToObject<Tile>(state, 3, "Tile");
    return 0;
}

int GetUsed(lua_State* state, void* field)
{
    // The bool helpers read or write the field through its address, so each member needs only a
    // pointer to its field.
    return LuaPropertyGetBool(state, &Self(field)->isUsed);
}

int SetUsed(lua_State* state, void* field)
{
    return LuaPropertySetBool(state, &Self(field)->isUsed);
}

int GetTileIndex(lua_State* state, void* field)
{
    return LuaPropertyGetInt(state, &Self(field)->myTileIndex);
}

int SetTileIndex(lua_State* state, void* field)
{
    return LuaPropertySetInt(state, &Self(field)->myTileIndex);
}

int Construct(lua_State* state)
{
    // Builds a Cell value inside a new userdata.
    return ScriptConstructValue<Cell>(state);
}

const ScriptMethod CellMethods[] = {{"Id", &Id}, {"MyImage", &MyImage}, SCRIPT_METHODS_END};

// Every offset is 0, so each accessor receives the Cell itself and picks its own field. The
// all-null row ends the table.
const ScriptProperty CellMembers[] = {{"MyTile", &SetTile, &GetTile, 0},
                                      {"isUsed", &SetUsed, &GetUsed, 0},
                                      {"myTileIndex", &SetTileIndex, &GetTileIndex, 0},
                                      {nullptr, nullptr, nullptr, 0}};

} // namespace

// The slot left null holds nothing for Cell; Construct serves script-side creation.
const ScriptClass CellScriptClass{"Cell", CellMethods, CellMembers, nullptr,
                                  &Construct};

} // namespace Collision2D
