/*
 * Intersects rays with rays and circles and compares ray directions. Each intersection case is
 * named by a ClassifyResult, and only the output that case names is filled. The circle tests share
 * the quadratic from the support helpers, and the angle queries go through Line2D.
 */
#include "math/Math_Ray2D.h"

#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_ShapeSupport.h"

#include <cmath>

namespace Math
{

using Detail::AxisParameter;
using Detail::CircleQuadratic;
using Detail::PointAt;


// No script object is attached to a ray.
LuaScript* Ray2D::GetScript()
{
    return nullptr;
}

int Ray2D::PushToScript(lua_State* state)
{
    Detail::PushUnfollowedShapeToScript(state, this, "Ray2D");
    // One value is left on the Lua stack.
    return 1;
}

ClassifyResult Ray2D::IntersectRay(const Ray2D& other, Vector2D& point, LineSegment2D& segment,
                                   Ray2D& ray) const
{
    const Vector2D& d = direction;
    const Vector2D& v = other.direction;
    const Vector2D offset = other.origin.Subtract(origin);
    const float c = CrossProduct(d, v);
    // Directions whose cross product lies within the tolerance go to the parallel handling even
    // when it is not exactly zero.
    if (!IsWithinTolerance(c))
    {
        // Solves origin + t d = other.origin + s v. For d = (1, 0), v = (0, 1) and offset (2, -3):
        // c = 1, t = 2, s = 3, and the point is (2, 0).
        const float t = CrossProduct(offset, v) / c;
        const float s = CrossProduct(offset, d) / c;
        if (t >= 0.0f && s >= 0.0f)
        {
            point = PointAt(origin, d, t);
            return ClassifyIntersecting;
        }
        return ClassifyNoIntersection;
    }
    // The collinearity test is exact, so an offset only slightly off the line counts as parallel
    // apart.
    if (CrossProduct(offset, d) != 0.0f)
        return ClassifyParallel;

    // This origin along the other ray, and the other origin along this ray.
    const float l = AxisParameter(origin, other.origin, v);
    const float o = AxisParameter(other.origin, origin, d);
    const Ray2D* candidate = nullptr;
    // A positive parameter means that origin lies strictly ahead on the other ray. With the same
    // direction, the overlap is the ray starting further on. Otherwise the rays face each other
    // and overlap between the origins.
    if (l > 0.0f)
        candidate = this;
    else if (o > 0.0f)
        candidate = &other;
    if (candidate != nullptr)
    {
        if (DotProduct(d, v) > 0.0f)
        {
            ray = *candidate;
            return ClassifyRaysOverlapRay;
        }
        segment = LineSegment2D(origin, other.origin);
        return ClassifyRaysOverlapSegment;
    }
    // Coincident origins meet in a single point.
    if (l == 0.0f)
    {
        point = origin;
        return ClassifyIntersecting;
    }
    if (o == 0.0f)
    {
        point = other.origin;
        return ClassifyIntersecting;
    }
    return ClassifyCollinearApart;
}

ClassifyResult Ray2D::IntersectCircle(const Circle2D& circle, Vector2D points[2]) const
{
    const CircleQuadratic q(origin, direction, circle.center, circle.radius);
    // For a circle at (5, 0) with radius 2, seen from the origin along (1, 0): a = 1, b = -10, c =
    // 21, discriminant 16, parameters 3 and 7.
    if (q.discriminant < 0.0f)
        return ClassifyNoIntersection;
    if (q.discriminant == 0.0f)
    {
        const float t = q.TangentParameter();
        // The test is negated so that a NaN parameter also counts as behind the origin.
        if (!(t >= 0.0f))
            return ClassifyNoIntersection;
        points[0] = PointAt(origin, direction, t);
        return ClassifyOnePoint;
    }
    const float t1 = q.LowParameter();
    const float t2 = q.HighParameter();
    if (t1 >= 0.0f)
    {
        points[0] = PointAt(origin, direction, t1);
        if (!(t2 >= 0.0f))
            return ClassifyOnePoint;
        points[1] = PointAt(origin, direction, t2);
        return ClassifyTwoPoints;
    }
    if (!(t2 >= 0.0f))
        return ClassifyNoIntersection;
    // The ray starts inside the circle.
    points[0] = PointAt(origin, direction, t2);
    return ClassifyOnePoint;
}

bool Ray2D::TangentToCircle(const Circle2D& circle, Vector2D& point) const
{
    const CircleQuadratic q(origin, direction, circle.center, circle.radius);
    // The discriminant here only has to lie within the tolerance, unlike the exact zero test in
    // IntersectCircle.
    if (!IsWithinTolerance(q.discriminant))
        return false;
    const float t = q.TangentParameter();
    if (!(t >= 0.0f))
        return false;
    point = PointAt(origin, direction, t);
    return true;
}

bool Ray2D::IsPerpendicular(const Ray2D& other) const
{
    return IsWithinTolerance(DotProduct(direction, other.direction));
}

bool Ray2D::IsPerpendicular(const Line2D& line) const
{
    return IsWithinTolerance(DotProduct(direction, line.direction));
}

bool Ray2D::IsParallel(const Ray2D& other) const
{
    return IsWithinTolerance(CrossProduct(direction, other.direction));
}

bool Ray2D::IsParallel(const Line2D& line) const
{
    return IsWithinTolerance(CrossProduct(direction, line.direction));
}

float Ray2D::AngleTo(const Ray2D& other) const
{
    // Delegates to Line2D::AngleTo so that rays and lines measure angles alike.
    return Line2D(origin, direction).AngleTo(other);
}

float Ray2D::AngleTo(const Line2D& line) const
{
    return Line2D(origin, direction).AngleTo(line);
}

} // namespace Math
