// The line segment's script table.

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

// Takes the untyped object as a LineSegment2D.
LineSegment2D* Self(void* object)
{
    return static_cast<LineSegment2D*>(object);
}

// The member pointer picks pointA or pointB, so one body serves both ends of the getter pair.
template <Vector2D LineSegment2D::*Point> int GetPoint(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->*Point);
    return 1;
}

template <Vector2D LineSegment2D::*Point> int SetPoint(void* object, lua_State* state)
{
    // A bare call leaves the end as it is; a non-table argument gets past this check, and the test
    // reads (0, 0) after SetPointB(7).
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->*Point = LuaReadPoint2D(state, 1);
    return 0;
}

// The other segment: a LineSegment2D argument, or two point tables from argument 1 to 2.
int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    LineSegment2D other;
    // The two-point form needs tables at both 1 and 2; a single table falls through to the
    // userdata check and errors.
    if (lua_gettop(state) >= 2 && lua_istable(state, 1) && lua_istable(state, 2))
        other = LineSegment2D(LuaReadPoint2D(state, 1), LuaReadPoint2D(state, 2));
    else
        other = *LuaToObject<LineSegment2D>(state, 1, "LineSegment2D");
    Vector2D point;
    LineSegment2D overlap;
    // For the test's overlapping segments (0, 0)–(10, 0) and (5, 0)–(15, 0) the code is 19 and the
    // overlap runs from (10, 0) to (5, 0).
    const int code = Self(object)->IntersectLineSegment(other, point, overlap);
    // Its count is ignored, because the overlap makes three results: code, point and overlap.
    PushCodeAndPoints(state, code, &point, 1);
    // The overlap is pushed whatever the code, each time as a new copy owned by its userdata.
    PushLineSegment2DCopy(state, overlap);
    return 3;
}

// One body serves the three boolean tests, picked by member pointer; each needs a LineSegment2D
// argument.
template <bool (LineSegment2D::*Test)(const LineSegment2D&) const> int PushTest(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, (Self(object)->*Test)(*LuaToObject<LineSegment2D>(state, 1, "LineSegment2D")));
    return 1;
}

int AngleBetween(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // For the test's crossing segments this reads 1.5708, where the line and ray tables read 90
    // for perpendicular shapes.
    lua_pushnumber(state, Self(object)->AngleTo(*LuaToObject<LineSegment2D>(state, 1, "LineSegment2D")));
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
    // Two results, the flag then the point; upper, resting on the x axis, gives true and (5, 0).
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
    LineSegment2D overlap;
    const int code = Self(object)->IntersectRay(*LuaToObject<Ray2D>(state, 1, "Ray2D"), point, overlap);
    PushCodeAndPoints(state, code, &point, 1);
    // As in the segment test: code, point, then the overlap copy.
    PushLineSegment2DCopy(state, overlap);
    return 3;
}

int ClassifyToLine(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const int code = Self(object)->IntersectLine(*LuaToObject<Line2D>(state, 1, "Line2D"), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

// The script name "Alligned" calls IsAligned; the test checks this spelling.
const ScriptMethod LineSegmentMethods[] = {
    {"GetPointA", &GetPoint<&LineSegment2D::pointA>},
    {"SetPointA", &SetPoint<&LineSegment2D::pointA>},
    {"GetPointB", &GetPoint<&LineSegment2D::pointB>},
    {"SetPointB", &SetPoint<&LineSegment2D::pointB>},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    {"Perpendicular", &PushTest<&LineSegment2D::IsPerpendicular>},
    {"Parallel", &PushTest<&LineSegment2D::IsParallel>},
    {"Alligned", &PushTest<&LineSegment2D::IsAligned>},
    {"AngleBetween", &AngleBetween},
    {"ClassifyToCircle", &ClassifyToCircle},
    {"Tangent", &Tangent},
    {"ClassifyToRay", &ClassifyToRay},
    {"ClassifyToLine", &ClassifyToLine},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass LineSegment2DScriptClass{"LineSegment2D", LineSegmentMethods};

} // namespace Math
