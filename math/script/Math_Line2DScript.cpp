// The line's script table.

#include "math/Math_LineSegment2D.h"
#include "math/script/Math_LineRayScript.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Math
{
namespace
{

using ScriptDetail::PushCodeAndPoints;

// Takes the untyped object as a Line2D.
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
    // With no argument nothing is answered and the point is unchanged.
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
    // The guard keeps the direction as it is when called bare; the test reads (1, 0) afterwards.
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
    // A line meets a line in at most one point, so there are two results, code and point; the same
    // line gives code 19 with (0, 0).
    const int code = Self(object)->IntersectLine(*LuaToObject<Line2D>(state, 1, "Line2D"), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

int ClassifyToRay(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    // Argument 1 must be a Ray2D userdata; in the test the upward ray meets this x-axis line at
    // (5, 0).
    const int code = Self(object)->IntersectRay(*LuaToObject<Ray2D>(state, 1, "Ray2D"), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

// The segment's own line test.
int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    // Roles swap: the argument segment runs its IntersectLine with this line, so the code comes
    // from the segment's test.
    const int code = LuaToObject<LineSegment2D>(state, 1, "LineSegment2D")->IntersectLine(*Self(object), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

// Perpendicular to Tangent come from the shared templates, which also accept a Ray2D as the other
// shape.
const ScriptMethod LineMethods[] = {
    {"GetPoint", &GetPoint},
    {"SetPoint", &SetPoint},
    {"GetDirection", &GetDirection},
    {"SetDirection", &SetDirection},
    {"ClassifyToLine", &ClassifyToLine},
    {"Perpendicular", &ScriptDetail::Perpendicular<Line2D>},
    {"Parallel", &ScriptDetail::Parallel<Line2D>},
    {"AngleBetween", &ScriptDetail::AngleBetween<Line2D>},
    {"ClassifyToCircle", &ScriptDetail::ClassifyToCircle<Line2D>},
    {"Tangent", &ScriptDetail::Tangent<Line2D>},
    {"ClassifyToRay", &ClassifyToRay},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    SCRIPT_METHODS_END};

} // namespace

// Registered under "Line2D", the name Line2D arguments are checked against.
const ScriptClass Line2DScriptClass{"Line2D", LineMethods};

} // namespace Math
