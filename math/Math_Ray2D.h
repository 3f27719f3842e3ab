#pragma once
// Ray: the points origin + t direction for t >= 0 (the direction is not normalised).

#include "math/Math_ClassifyResult.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"

struct lua_State;
class LuaScript;

namespace Math
{
class Circle2D;
class Line2D;

class Ray2D final
{
public:
    Ray2D() = default;
    Ray2D(const Vector2D& origin_, const Vector2D& direction_) : origin(origin_), direction(direction_) {}
    Ray2D(const Ray2D&) = default;
    Ray2D& operator=(const Ray2D&) = default;

    virtual LuaScript* GetScript();
    // Pushes a userdata holding this pointer with the "Ray2D" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // 0 crossing (point), 1, 20 parallel apart, 21 collinear apart, 22 overlap between the
    // origins (segment), 23 overlap in a ray (ray).
    ClassifyResult IntersectRay(const Ray2D& other, Vector2D& point, LineSegment2D& segment,
                                Ray2D& ray) const;
    // 1, 14 one point (points[0], also a tangent), 15 two points.
    ClassifyResult IntersectCircle(const Circle2D& circle, Vector2D points[2]) const;
    bool TangentToCircle(const Circle2D& circle, Vector2D& point) const;

    bool IsPerpendicular(const Ray2D& other) const;
    bool IsPerpendicular(const Line2D& line) const;
    bool IsParallel(const Ray2D& other) const;
    bool IsParallel(const Line2D& line) const;
    // Degrees, as for lines.
    float AngleTo(const Ray2D& other) const;
    float AngleTo(const Line2D& line) const;

    Vector2D origin;
    Vector2D direction;
};

} // namespace Math
