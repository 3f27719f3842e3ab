// The ray's script table.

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

Ray2D* Self(void* object)
{
    return static_cast<Ray2D*>(object);
}

int GetOrigin(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->origin);
    return 1;
}

int SetOrigin(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->origin = LuaReadPoint2D(state, 1);
    return 0;
}

int GetDirection(void* object, lua_State* state)
{
    LuaPushVector2D(state, Self(object)->direction);
    return 1;
}

// A missing or non-table argument gives (0, 0).
int SetDirection(void* object, lua_State* state)
{
    Self(object)->direction = LuaReadVector2D(state, 1);
    return 0;
}

int ClassifyToRay(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    LineSegment2D segment;
    Ray2D ray;
    const int code = Self(object)->IntersectRay(*LuaToObject<Ray2D>(state, 1, "Ray2D"), point, segment, ray);
    PushCodeAndPoints(state, code, &point, 1);
    PushLineSegment2DCopy(state, segment);
    PushRay2DCopy(state, ray);
    return 4;
}

// Rays and lines are compared by direction: the other is either.
template <bool (Ray2D::*WithRay)(const Ray2D&) const, bool (Ray2D::*WithLine)(const Line2D&) const>
int PushTest(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const bool result = LuaIsObject(state, 1, "Line2D")
                            ? (Self(object)->*WithLine)(*LuaToObject<Line2D>(state, 1, "Line2D"))
                            : (Self(object)->*WithRay)(*LuaToObject<Ray2D>(state, 1, "Ray2D"));
    lua_pushboolean(state, result);
    return 1;
}

int AngleBetween(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const float angle = LuaIsObject(state, 1, "Line2D") ? Self(object)->AngleTo(*LuaToObject<Line2D>(state, 1, "Line2D"))
                                                        : Self(object)->AngleTo(*LuaToObject<Ray2D>(state, 1, "Ray2D"));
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

// The segment's own ray test.
int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    LineSegment2D overlap;
    const int code = LuaToObject<LineSegment2D>(state, 1, "LineSegment2D")->IntersectRay(*Self(object), point, overlap);
    PushCodeAndPoints(state, code, &point, 1);
    PushLineSegment2DCopy(state, overlap);
    return 3;
}

// The line's own ray test.
int ClassifyToLine(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const int code = LuaToObject<Line2D>(state, 1, "Line2D")->IntersectRay(*Self(object), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

const ScriptMethod RayMethods[] = {
    {"GetOrigin", &GetOrigin},
    {"SetOrigin", &SetOrigin},
    {"GetDirection", &GetDirection},
    {"SetDirection", &SetDirection},
    {"ClassifyToRay", &ClassifyToRay},
    {"Perpendicular", &PushTest<&Ray2D::IsPerpendicular, &Ray2D::IsPerpendicular>},
    {"Parallel", &PushTest<&Ray2D::IsParallel, &Ray2D::IsParallel>},
    {"AngleBetween", &AngleBetween},
    {"ClassifyToCircle", &ClassifyToCircle},
    {"Tangent", &Tangent},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    {"ClassifyToLine", &ClassifyToLine},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass Ray2DScriptClass{"Ray2D", RayMethods};

} // namespace Math
