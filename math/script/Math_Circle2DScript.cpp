// The circle's script table.

#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/script/Math_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Math
{
namespace
{

using ScriptDetail::PushCodeAndPoints;

// The binding passes the userdata's object untyped; every method here takes it as a Circle2D.
Circle2D* Self(void* object)
{
    return static_cast<Circle2D*>(object);
}

int GetCenter(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->center);
    return 1;
}

int SetCenter(void* object, lua_State* state)
{
    // With no argument the setter answers nothing and the centre stays as it was.
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->center = LuaReadPoint2D(state, 1);
    return 0;
}

int GetRadius(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->radius);
    return 1;
}

int SetRadius(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // luaL_checknumber raises a Lua argument error for a non-number, before the radius is touched.
    Self(object)->radius = static_cast<float>(luaL_checknumber(state, 1));
    return 0;
}

// The other circle: a Circle2D argument, or a centre table and a radius.
int ClassifyToCircle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Circle2D other;
    if (lua_istable(state, 1))
    {
        // A centre table alone returns nothing, because the radius at argument 2 is required.
        if (lua_gettop(state) < 2)
            return 0;
        other = Circle2D(LuaReadPoint2D(state, 1), static_cast<float>(luaL_checknumber(state, 2)));
    }
    else
        other = *LuaToObject<Circle2D>(state, 1, "Circle2D");
    Vector2D points[2];
    // Both point slots are pushed whatever the code; for the same circle the test reads code 19
    // with two (0, 0) points.
    const int code = Self(object)->IntersectCircle(other, points);
    return PushCodeAndPoints(state, code, points, 2);
}

int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D points[2];
    const int code =
        Self(object)->IntersectLineSegment(*LuaToObject<LineSegment2D>(state, 1, "LineSegment2D"), points);
    return PushCodeAndPoints(state, code, points, 2);
}

// Ends with SCRIPT_METHODS_END; scripts see the methods in this order.
const ScriptMethod CircleMethods[] = {
    {"GetCenter", &GetCenter},
    {"SetCenter", &SetCenter},
    {"GetRadius", &GetRadius},
    {"SetRadius", &SetRadius},
    {"ClassifyToCircle", &ClassifyToCircle},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    SCRIPT_METHODS_END};

} // namespace

// Binds the table to the class name "Circle2D", the same name the argument checks use.
const ScriptClass Circle2DScriptClass{"Circle2D", CircleMethods};

} // namespace Math
