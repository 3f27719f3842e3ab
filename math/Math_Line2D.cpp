/*
 * Intersection and angle tests of an infinite line against other lines, rays and circles. The line
 * and ray tests solve point + t·direction for the crossing with 2D cross products. A cross product
 * within the tolerance counts as parallel, and an exact zero test then tells the same line from a
 * parallel line apart. The circle tests build the shared quadratic from the line's point and
 * direction and turn its parameters back into points with PointAt.
 */
#include "math/Math_Line2D.h"

#include "math/Math_Circle2D.h"
#include "math/Math_Ray2D.h"
#include "math/Math_ShapeSupport.h"

namespace Math
{

using Detail::CircleQuadratic;
using Detail::PointAt;

namespace
{
float AngleInDegrees(const Vector2D& first, const Vector2D& second)
{
    return Detail::AngleBetween(first.Normalized(), second.Normalized()) * RadiansToDegrees;
}
} // namespace

LuaScript* Line2D::GetScript()
{
    return nullptr;
}

int Line2D::PushToScript(lua_State* state)
{
    Detail::PushUnfollowedShapeToScript(state, this, "Line2D");
    return 1;
}

ClassifyResult Line2D::IntersectLine(const Line2D& other, Vector2D& output) const
{
    const Vector2D offset = other.point.Subtract(point);
    const float c = CrossProduct(direction, other.direction);
    if (IsWithinTolerance(c))
        return CrossProduct(direction, offset) != 0.0f ? ClassifyParallel : ClassifyOverlapping;
    // For this line through (0,0) along (1,0) and the other through (2,-1) along (0,1), c is 1 and
    // the parameter is 2, giving (2,0).
    output = PointAt(point, direction, CrossProduct(offset, other.direction) / c);
    return ClassifyIntersecting;
}

ClassifyResult Line2D::IntersectRay(const Ray2D& ray, Vector2D& output) const
{
    const Vector2D offset = ray.origin.Subtract(point);
    const float c = CrossProduct(direction, ray.direction);
    if (IsWithinTolerance(c))
        return CrossProduct(direction, offset) != 0.0f ? ClassifyParallel : ClassifyOverlapping;
    // s is the parameter along the ray: a negative value puts the crossing behind its origin, and
    // zero, the origin lying on this line, still counts as a crossing.
    const float s = CrossProduct(offset, direction) / c;
    if (s < 0.0f)
        return ClassifyNoIntersection;
    output = PointAt(ray.origin, ray.direction, s);
    return ClassifyIntersecting;
}

ClassifyResult Line2D::IntersectCircle(const Circle2D& circle, Vector2D points[2]) const
{
    const CircleQuadratic q(point, direction, circle.center, circle.radius);
    // A zero direction is no line: its parameters would be undefined.
    if (q.a == 0.0f || q.discriminant < 0.0f)
        return ClassifyNoIntersection;
    // Only an exactly zero discriminant counts as tangent here; a near tangent gives two close
    // points, while TangentToCircle accepts it within the tolerance.
    if (q.discriminant == 0.0f)
    {
        points[0] = PointAt(point, direction, q.TangentParameter());
        return ClassifyTangent;
    }
    points[0] = PointAt(point, direction, q.LowParameter());
    points[1] = PointAt(point, direction, q.HighParameter());
    return ClassifyIntersecting;
}

bool Line2D::TangentToCircle(const Circle2D& circle, Vector2D& output) const
{
    const CircleQuadratic q(point, direction, circle.center, circle.radius);
    // The tolerance also accepts a slightly negative discriminant, that is, a line that just
    // misses the circle.
    if (q.a == 0.0f || !IsWithinTolerance(q.discriminant))
        return false;
    output = PointAt(point, direction, q.TangentParameter());
    return true;
}

bool Line2D::IsPerpendicular(const Line2D& other) const
{
    // Directions are not normalised, so the tolerance applies to the raw product, and longer
    // directions need a closer right angle to pass.
    return IsWithinTolerance(DotProduct(direction, other.direction));
}

bool Line2D::IsPerpendicular(const Ray2D& ray) const
{
    return IsWithinTolerance(DotProduct(direction, ray.direction));
}

bool Line2D::IsParallel(const Line2D& other) const
{
    return IsWithinTolerance(CrossProduct(direction, other.direction));
}

bool Line2D::IsParallel(const Ray2D& ray) const
{
    return IsWithinTolerance(CrossProduct(direction, ray.direction));
}

float Line2D::AngleTo(const Line2D& other) const
{
    return AngleInDegrees(direction, other.direction);
}

float Line2D::AngleTo(const Ray2D& ray) const
{
    return AngleInDegrees(direction, ray.direction);
}

} // namespace Math
