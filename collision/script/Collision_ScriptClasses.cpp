/*
 * Registers the collision script tables after the math tables and implements the argument readers
 * and pushers that the collision bindings share.
 */
#include "collision/script/Collision_ScriptClasses.h"

#include "math/script/Math_ScriptClasses.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

namespace Collision2D
{

void RegisterCollisionScriptClasses()
{
    Math::RegisterMathScriptClasses();
    RegisterScriptClasses({&CollisionFrameScriptClass, &CollisionAnimationScriptClass, &CollisionActorScriptClass,
                           &DynamicCollisionCircleScriptClass, &DynamicCollisionLineSegmentScriptClass,
                           &DynamicCollisionHotSpotScriptClass, &StaticCollisionCircleScriptClass,
                           &StaticCollisionLineSegmentScriptClass, &DynamicObjectScriptClass,
                           &CollisionEngineScriptClass, &CollisionLayerScriptClass, &TileMapScriptClass,
                           &TileScriptClass, &CellScriptClass, &BeckRectScriptClass});
}

namespace ScriptDetail
{

std::uint32_t Integer(lua_State* state, int index)
{
    // A non-number is a Lua argument error. The value -2.7 becomes -2, which the unsigned cast
    // turns into 4294967294.
    return static_cast<std::uint32_t>(LuaNumberToInt32(luaL_checknumber(state, index)));
}

std::uint8_t Byte(lua_State* state, int index)
{
    // For example, 258.9 truncates to 258, whose low 8 bits give 2.
    return LuaNumberToByte(luaL_checknumber(state, index));
}

float Number(lua_State* state, int index)
{
    // The Lua double is narrowed to float, so precision beyond float is lost.
    return static_cast<float>(luaL_checknumber(state, index));
}

int PushNil(lua_State* state)
{
    lua_pushnil(state);
    return 1;
}

int PushRectangleCopy(lua_State* state, const BeckRect& rectangle)
{
    return LuaPushOwnedCopy(state, rectangle, "BeckRect");
}

int PushPointList(lua_State* state, const HeapVector<Math::Vector2D>* list)
{
    if (!list)
        return 0;
    luaL_checkstack(state, 3, "no room for a list");
    // The array part is presized to the list length; an empty list gives an empty table.
    lua_createtable(state, static_cast<int>(list->size()), 0);
    int key = 0;
    for (const Math::Vector2D& point : *list)
    {
        LuaPushPoint2D(state, point);
        // The table is new, so rawseti skips metamethods; the keys run 1 to n in list order.
        lua_rawseti(state, -2, ++key);
    }
    return 1;
}

} // namespace ScriptDetail

} // namespace Collision2D
