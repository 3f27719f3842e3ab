// The tile map's script table ("CollisionTileMap").

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_TileMap.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "core/Core_String.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

TileMap* Self(void* object)
{
    return static_cast<TileMap*>(object);
}

std::int32_t Signed(lua_State* state, int index)
{
    // luaL_checknumber raises a Lua error for a non-number argument; the double is then converted
    // by LuaNumberToInt32.
    return LuaNumberToInt32(luaL_checknumber(state, index));
}

int ReadInformation(void* object, lua_State* state)
{
    // With no arguments nothing happens; a non-string first argument raises through
    // luaL_checklstring. Passing the length keeps a name with embedded zero bytes whole.
    if (lua_gettop(state) < 1)
        return 0;
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    Self(object)->ReadInformationFile(Core::String(name, length));
    return 0;
}

int SetPosition(void* object, lua_State* state)
{
    // Any first argument that is not a table is ignored silently.
    if (!lua_istable(state, 1))
        return 0;
    Self(object)->SetPositionValue(LuaReadPoint2D(state, 1));
    return 0;
}

int SetZCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetZCollisionValue(Byte(state, 1));
    return 0;
}

// There is one binding per getter. The member pointer is a template argument, so Dimension, Width,
// Height, NumberOfRows and NumberOfColumns share this code, each pushing its int32 result as a Lua
// number.
template <std::int32_t (TileMap::*Value)() const> int PushValue(void* object, lua_State* state)
{
    lua_pushnumber(state, (Self(object)->*Value)());
    return 1;
}

int SetBoundingRectangle(void* object, lua_State* state)
{
    // Fewer than four arguments leave the rectangle unchanged; the four numbers go to
    // SetBoundingRectangleValue in argument order.
    if (lua_gettop(state) < 4)
        return 0;
    Self(object)->SetBoundingRectangleValue(Number(state, 1), Number(state, 2), Number(state, 3), Number(state, 4));
    return 0;
}

int GetBoundingRectangle(void* object, lua_State* state)
{
    return PushRectangleCopy(state, Self(object)->GetBoundingRectangleValue());
}

// A cell outside the map gives nothing.
int GetCell(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    Cell* cell = Self(object)->GetCellAt(Signed(state, 1), Signed(state, 2));
    if (!cell)
        return 0;
    return PushOrNil(state, cell);
}

int GetCellUsed(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // The column is read into a local first because C++ leaves the evaluation order of call
    // arguments open; this way a bad first argument is always the one reported.
    const std::int32_t column = Signed(state, 1);
    lua_pushboolean(state, Self(object)->IsCellUsed(column, Signed(state, 2)));
    return 1;
}

int GetCollidedCellId(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // Likewise, the point is read before the second argument is checked.
    const Math::Vector2D point = LuaReadVector2D(state, 1);
    lua_pushnumber(state, Self(object)->GetCellIdAtPoint(point, Signed(state, 2)));
    return 1;
}

using Collector = void (TileMap::*)(const DynamicObject&, std::int32_t, HeapVector<std::uint8_t>&) const;

template <Collector Collect> int PushCollectedCells(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // The direction is checked before the body, so a non-number direction raises even when the
    // first argument is not userdata; a non-userdata body then returns nothing.
    const std::int32_t direction = Signed(state, 2);
    if (!lua_isuserdata(state, 1))
        return 0;
    const DynamicObject* body = LuaToObject<DynamicObject>(state, 1, "DynamicObject");
    HeapVector<std::uint8_t> ids;
    (Self(object)->*Collect)(*body, direction, ids);
    // The ids become a 1-based Lua array: collected ids {4, 9} give { [1] = 4, [2] = 9 }, and an
    // empty vector gives an empty table.
    luaL_checkstack(state, 3, "no room for the cells");
    lua_createtable(state, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        lua_pushnumber(state, ids[i]);
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int GetCurrentBoundingRectangle(void* object, lua_State* state)
{
    return PushRectangleCopy(state, Self(object)->GetCurrentBoundingRectangleValue());
}

const ScriptMethod TileMapMethods[] = {
    {"ReadInformation", &ReadInformation},
    {"SetPosition", &SetPosition},
    {"SetZCollision", &SetZCollision},
    {"Dimension", &PushValue<&TileMap::GetTileSize>},
    {"Width", &PushValue<&TileMap::GetWidthValue>},
    {"Height", &PushValue<&TileMap::GetHeightValue>},
    {"NumberOfRows", &PushValue<&TileMap::GetNumberOfRowsValue>},
    {"NumberOfColumns", &PushValue<&TileMap::GetNumberOfColumnsValue>},
    {"SetBoundingRectangle", &SetBoundingRectangle},
    {"GetBoundingRectangle", &GetBoundingRectangle},
    {"GetCell", &GetCell},
    {"GetCellUsed", &GetCellUsed},
    {"GetCollidedCellId", &GetCollidedCellId},
    {"GetCollidedCellsIDWithBoundingRectangle", &PushCollectedCells<&TileMap::CollectCellsWithBoundingRectangle>},
    {"GetCollidedCellsIDWithHotSpots", &PushCollectedCells<&TileMap::CollectCellsWithHotSpots>},
    {"GetCurrentBoundingRectangle", &GetCurrentBoundingRectangle},
    SCRIPT_METHODS_END};

} // namespace

// The map is registered as CollisionTileMap with a method table only.
const ScriptClass TileMapScriptClass{"CollisionTileMap", TileMapMethods};

} // namespace Collision2D
