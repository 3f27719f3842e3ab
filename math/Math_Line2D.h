#pragma once
// Infinite line through a point along a direction (not normalised).

#include "math/Math_ClassifyResult.h"
#include "math/Math_Vector2D.h"

struct lua_State;
class LuaScript;

namespace Math
{
class Circle2D;
class Ray2D;

class Line2D final
{
public:
    Line2D() = default;
    Line2D(const Vector2D& point_, const Vector2D& direction_) : point(point_), direction(direction_) {}
    Line2D(const Line2D&) = default;
    Line2D& operator=(const Line2D&) = default;

    virtual LuaScript* GetScript();
    // Pushes a userdata holding this pointer with the "Line2D" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // 0 crossing (output), 19 same line, 20 parallel apart.
    ClassifyResult IntersectLine(const Line2D& other, Vector2D& output) const;
    // As IntersectLine, and 1 when the crossing lies behind the ray's origin.
    ClassifyResult IntersectRay(const Ray2D& ray, Vector2D& output) const;
    // 0 two points (both written), 13 tangent (points[0]), 1 none or a zero direction.
    ClassifyResult IntersectCircle(const Circle2D& circle, Vector2D points[2]) const;
    bool TangentToCircle(const Circle2D& circle, Vector2D& output) const;

    bool IsPerpendicular(const Line2D& other) const;
    bool IsPerpendicular(const Ray2D& ray) const;
    bool IsParallel(const Line2D& other) const;
    bool IsParallel(const Ray2D& ray) const;
    // Degrees between the two directions; 0 when either direction is zero.
    float AngleTo(const Line2D& other) const;
    float AngleTo(const Ray2D& ray) const;

    Vector2D point;
    Vector2D direction;
};

} // namespace Math
