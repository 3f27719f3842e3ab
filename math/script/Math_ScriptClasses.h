#pragma once
// The script tables of the 2D shapes: "LineSegment2D", "Circle2D", "Ray2D" and "Line2D".
//
// Shape arguments are userdata of the named class (anything else is a Lua argument error); a
// method whose required argument is missing answers nothing. Points go to scripts as Point2D
// tables ("CreatePoint"), directions as Vector2D tables ("CreateVector"). Shapes made as results
// (overlaps of segments and rays) are copies owned by their userdata.

#include "math/Math_Vector2D.h"

struct lua_State;
struct ScriptClass;

namespace Math
{

class LineSegment2D;
class Ray2D;

extern const ScriptClass LineSegment2DScriptClass;
extern const ScriptClass Circle2DScriptClass;
extern const ScriptClass Ray2DScriptClass;
extern const ScriptClass Line2DScriptClass;

// Registers the four tables with the script host's machinery; run before the host starts.
void RegisterMathScriptClasses();

// Pushes a copy of the shape owned by its userdata; one result.
int PushLineSegment2DCopy(lua_State* state, const LineSegment2D& segment);
int PushRay2DCopy(lua_State* state, const Ray2D& ray);

namespace ScriptDetail
{
// A classification's code, then its points (each a Point2D table): 1 + count results.
int PushCodeAndPoints(lua_State* state, int code, const Vector2D* points, int count);
} // namespace ScriptDetail

} // namespace Math
