/*
 * Registers the four shape tables in one call and supplies the pushers the bindings share: owned
 * copies of segment and ray results, and a code followed by its points.
 */
#include "math/script/Math_ScriptClasses.h"

#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

namespace Math
{

void RegisterMathScriptClasses()
{
    RegisterScriptClasses({&LineSegment2DScriptClass, &Circle2DScriptClass, &Ray2DScriptClass, &Line2DScriptClass});
}

int PushLineSegment2DCopy(lua_State* state, const LineSegment2D& segment)
{
    return LuaPushOwnedCopy(state, segment, "LineSegment2D");
}

int PushRay2DCopy(lua_State* state, const Ray2D& ray)
{
    return LuaPushOwnedCopy(state, ray, "Ray2D");
}

namespace ScriptDetail
{

int PushCodeAndPoints(lua_State* state, int code, const Vector2D* points, int count)
{
    // Reserves room for the code and the count points plus one slot; luaL_checkstack raises a Lua
    // error if the stack cannot grow that far.
    luaL_checkstack(state, count + 2, "no room for the results");
    lua_pushnumber(state, code);
    for (int i = 0; i < count; ++i)
        LuaPushPoint2D(state, points[i]);
    return 1 + count;
}

} // namespace ScriptDetail

} // namespace Math
