// The ray's script table.

#include "math/Math_LineSegment2D.h"
#include "math/script/Math_LineRayScript.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Math
{
namespace
{

using ScriptDetail::PushCodeAndPoints;

// Takes the untyped object as a Ray2D.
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
    // A bare call keeps the origin.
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
    // There is no count check here, unlike SetOrigin, so every call overwrites the direction.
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
    // Two shared-part outputs: for the facing rays r and down the test reads code 22 and a segment
    // from (5, -5) to (5, 10).
    const int code = Self(object)->IntersectRay(*LuaToObject<Ray2D>(state, 1, "Ray2D"), point, segment, ray);
    PushCodeAndPoints(state, code, &point, 1);
    PushLineSegment2DCopy(state, segment);
    // Both copies are pushed every time, four results in all; the ownership test counts two new
    // owned values per call.
    PushRay2DCopy(state, ray);
    return 4;
}

// The segment's own ray test.
int ClassifyToLineSegment(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    LineSegment2D overlap;
    // Roles swap: the argument segment tests itself against this ray, giving code, point and
    // overlap.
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
    // The argument line tests itself against this ray, giving one point and two results.
    const int code = LuaToObject<Line2D>(state, 1, "Line2D")->IntersectRay(*Self(object), point);
    return PushCodeAndPoints(state, code, &point, 1);
}

// Perpendicular to Tangent are the templates shared with Line2D, which accept a Line2D or a Ray2D
// argument.
const ScriptMethod RayMethods[] = {
    {"GetOrigin", &GetOrigin},
    {"SetOrigin", &SetOrigin},
    {"GetDirection", &GetDirection},
    {"SetDirection", &SetDirection},
    {"ClassifyToRay", &ClassifyToRay},
    {"Perpendicular", &ScriptDetail::Perpendicular<Ray2D>},
    {"Parallel", &ScriptDetail::Parallel<Ray2D>},
    {"AngleBetween", &ScriptDetail::AngleBetween<Ray2D>},
    {"ClassifyToCircle", &ScriptDetail::ClassifyToCircle<Ray2D>},
    {"Tangent", &ScriptDetail::Tangent<Ray2D>},
    {"ClassifyToLineSegment", &ClassifyToLineSegment},
    {"ClassifyToLine", &ClassifyToLine},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass Ray2DScriptClass{"Ray2D", RayMethods};

} // namespace Math
