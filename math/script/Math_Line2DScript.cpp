// The line's script table.

#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "math/script/Math_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Math
{
namespace
{

using ScriptDetail::PushCodeAndPoints;

Line2D* Self(void* object)
{
    return static_cast<Line2D*>(object);
}

int GetPoint(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->point);
    return 1;
}

int SetPoint(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->point = LuaReadPoint2D(state, 1);
    return 0;
}

int GetDirection(void* object, lua_State* state)
{
    LuaPushVector2D(state, Self(object)->direction);
    return 1;
}

int SetDirection(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->direction = LuaReadVector2D(state, 1);
    return 0;
}

int ClassifyToLine(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const int code = Self(object)->IntersectLine(*LuaToObject<Line2D>(state, 1, "Line2D"), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

template <bool (Line2D::*WithLine)(const Line2D&) const, bool (Line2D::*WithRay)(const Ray2D&) const>
int PushTest(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const bool result = LuaIsObject(state, 1, "Ray2D")
                            ? (Self(object)->*WithRay)(*LuaToObject<Ray2D>(state, 1, "Ray2D"))
                            : (Self(object)->*WithLine)(*LuaToObject<Line2D>(state, 1, "Line2D"));
    lua_pushboolean(state, result);
    return 1;
}

int AngleBetween(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const float angle = LuaIsObject(state, 1, "Ray2D") ? Self(object)->AngleTo(*LuaToObject<Ray2D>(state, 1, "Ray2D"))
                                                       : Self(object)->AngleTo(*LuaToObject<Line2D>(state, 1, "Line2D"));
    lua_pushnumber(state, angle);
    return 1;
}

int ClassifyToCircle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D points[2];
    const int code = Self(object)->IntersectCircle(*LuaToObject<Circle2D>(state, 1, "Circle2D"), points);
    return PushCodeAndPoints(state, code, points, 2);
}

int Tangent(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const bool tangent = Self(object)->TangentToCircle(*LuaToObject<Circle2D>(state, 1, "Circle2D"), point);
    lua_pushboolean(state, tangent);
    LuaPushPoint2D(state, point);
    return 2;
}

int ClassifyToRay(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const int code = Self(object)->IntersectRay(*LuaToObject<Ray2D>(state, 1, "Ray2D"), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

// The segment's own line test.
int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const int code = LuaToObject<LineSegment2D>(state, 1, "LineSegment2D")->IntersectLine(*Self(object), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

const ScriptMethod LineMethods[] = {
    {"GetPoint", &GetPoint},
    {"SetPoint", &SetPoint},
    {"GetDirection", &GetDirection},
    {"SetDirection", &SetDirection},
    {"ClassifyToLine", &ClassifyToLine},
    {"Perpendicular", &PushTest<&Line2D::IsPerpendicular, &Line2D::IsPerpendicular>},
    {"Parallel", &PushTest<&Line2D::IsParallel, &Line2D::IsParallel>},
    {"AngleBetween", &AngleBetween},
    {"ClassifyToCircle", &ClassifyToCircle},
    {"Tangent", &Tangent},
    {"ClassifyToRay", &ClassifyToRay},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass Line2DScriptClass{"Line2D", LineMethods};

} // namespace Math
