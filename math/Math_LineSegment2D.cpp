/*
 * Intersection, tangent and angle tests of a line segment against segments, rays, lines and
 * circles, plus its file form. Each test parameterises the segment as pointA + t·(pointB - pointA)
 * and solves for the crossing with 2D cross products. A crossing is kept only when IsUnitParameter
 * accepts its parameter along the segment. Collinear cases go through ParametersOnLonger, which
 * places the shorter segment's ends on the longer one so that the overlap can be built from those
 * ends.
 */
#include "math/Math_LineSegment2D.h"

#include "core/Core_File.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_Ray2D.h"
#include "math/Math_ShapeSupport.h"

#include <cmath>

namespace Math
{

using Detail::AxisParameter;
using Detail::CircleQuadratic;
using Detail::IsUnitParameter;
using Detail::PointAt;

namespace
{
// Result of ParametersOnLonger: the two pointers refer to its arguments, so they are valid only
// while those live; s1 and s2 belong to the shorter's pointA and pointB.
struct CollinearParameters
{
    const LineSegment2D* longer;
    const LineSegment2D* shorter;
    float s1;
    float s2;
};

// The shorter segment's ends as parameters along the longer one (this counts as the longer
// unless the other is strictly shorter).
CollinearParameters ParametersOnLonger(const LineSegment2D& segment, const LineSegment2D& other)
{
    CollinearParameters result;
    // On equal lengths otherShorter is false, so the second argument is taken as the longer.
    const bool otherShorter = other.GetDirection().Length() < segment.GetDirection().Length();
    result.longer = otherShorter ? &segment : &other;
    result.shorter = otherShorter ? &other : &segment;
    const Vector2D direction = result.longer->GetDirection();
    result.s1 = AxisParameter(result.shorter->pointA, result.longer->pointA, direction);
    result.s2 = AxisParameter(result.shorter->pointB, result.longer->pointA, direction);
    return result;
}
} // namespace

LuaScript* LineSegment2D::GetScript()
{
    return nullptr;
}

int LineSegment2D::PushToScript(lua_State* state)
{
    Detail::PushUnfollowedShapeToScript(state, this, "LineSegment2D");
    return 1;
}

ClassifyResult LineSegment2D::IntersectLineSegment(const LineSegment2D& other, Vector2D& point,
                                                   LineSegment2D& overlap) const
{
    const Vector2D d = GetDirection();
    const Vector2D e = other.GetDirection();
    const Vector2D offset = other.pointA.Subtract(pointA);
    const float c = CrossProduct(d, e);
    if (!IsWithinTolerance(c))
    {
        // t runs along this segment and u along the other. For (0,0)-(2,0) against (1,-1)-(1,1), c
        // is 4, t and u are both 0.5, and the point is (1,0).
        const float t = CrossProduct(offset, e) / c;
        const float u = CrossProduct(offset, d) / c;
        if (IsUnitParameter(t) && IsUnitParameter(u))
        {
            point = PointAt(pointA, d, t);
            return ClassifyIntersecting;
        }
        return ClassifyNoIntersection;
    }

    // Deliberately coarse: nearly parallel segments this close count as one line.
    const float k = CrossProduct(offset, d);
    // k is the length of d times the distance from the other's start to this line, so a segment of
    // length 10 accepts a gap of up to 0.1.
    if (k < -1.0f || k > 1.0f)
        return ClassifyParallel;

    const CollinearParameters p = ParametersOnLonger(*this, other);
    const bool firstIn = IsUnitParameter(p.s1);
    const bool secondIn = IsUnitParameter(p.s2);
    const float alignment = DotProduct(d, e);
    // The shorter segment has both ends inside the longer one, so it is the whole overlap.
    if (firstIn && secondIn)
    {
        overlap = *p.shorter;
        return ClassifyOverlapping;
    }
    // Only the shorter's pointA lies inside; its other end sticks out past the longer end that the
    // directions point toward, which is pointB when they agree and pointA when they oppose.
    if (firstIn && alignment != 0.0f)
    {
        overlap = LineSegment2D(p.shorter->pointA, alignment > 0.0f ? p.longer->pointB : p.longer->pointA);
        return ClassifyOverlapping;
    }
    // Mirror case: the shorter's pointB lies inside, so its pointA sticks out past the longer's
    // start when the directions agree.
    if (secondIn && alignment != 0.0f)
    {
        overlap = LineSegment2D(p.shorter->pointB, alignment > 0.0f ? p.longer->pointA : p.longer->pointB);
        return ClassifyOverlapping;
    }
    return ClassifyCollinearApart;
}

ClassifyResult LineSegment2D::TestLineSegment(const LineSegment2D& segment, const LineSegment2D& other)
{
    const Vector2D d = segment.GetDirection();
    const Vector2D e = other.GetDirection();
    const Vector2D offset = other.pointA.Subtract(segment.pointA);
    const float c = CrossProduct(d, e);
    if (!IsWithinTolerance(c))
    {
        const float t = CrossProduct(offset, e) / c;
        const float u = CrossProduct(offset, d) / c;
        return IsUnitParameter(t) && IsUnitParameter(u) ? ClassifyIntersecting : ClassifyNoIntersection;
    }
    if (CrossProduct(d, offset) != 0.0f)
        return ClassifyParallel;
    const CollinearParameters p = ParametersOnLonger(segment, other);
    // A shorter segment cannot cover the longer one with both of its ends outside it, so one end
    // inside is enough for an overlap.
    return IsUnitParameter(p.s1) || IsUnitParameter(p.s2) ? ClassifyOverlapping : ClassifyCollinearApart;
}

ClassifyResult LineSegment2D::IntersectRay(const Ray2D& ray, Vector2D& point, LineSegment2D& overlap) const
{
    const Vector2D d = GetDirection();
    const Vector2D& v = ray.direction;
    const float c = CrossProduct(d, v);
    if (!IsWithinTolerance(c))
    {
        const Vector2D offset = pointA.Subtract(ray.origin);
        // Both parameters solve origin + r·v = pointA + t·d: rayParameter is r, where zero means
        // the crossing is the ray's origin, and segmentParameter is t.
        const float rayParameter = CrossProduct(offset, d) / CrossProduct(v, d);
        const float segmentParameter = -CrossProduct(offset, v) / c;
        if (rayParameter >= 0.0f && IsUnitParameter(segmentParameter))
        {
            point = PointAt(pointA, d, segmentParameter);
            return ClassifyIntersecting;
        }
        return ClassifyNoIntersection;
    }
    if (CrossProduct(d, ray.origin.Subtract(pointA)) != 0.0f)
        return ClassifyParallel;

    // l and m place pointA and pointB along the ray measured from its origin; only their signs and
    // zeros are used below.
    const float l = AxisParameter(pointA, ray.origin, v);
    const float m = AxisParameter(pointB, ray.origin, v);
    // Example with the ray from (0,0) along (1,0): the segment (2,0)-(-1,0) gives a positive l and
    // a negative m, so the next branch writes the overlap (2,0)-(0,0).
    if (l > 0.0f && m >= 0.0f)
    {
        overlap = *this;
        return ClassifyOverlapping;
    }
    if (l > 0.0f && m < 0.0f)
    {
        overlap = LineSegment2D(pointA, ray.origin);
        return ClassifyOverlapping;
    }
    if (l <= 0.0f && m > 0.0f)
    {
        overlap = LineSegment2D(pointB, ray.origin);
        return ClassifyOverlapping;
    }
    // Reached with both ends at or behind the origin; a zero value means that end sits on the
    // origin, and a zero-length segment at the origin ends here with pointA.
    if (l == 0.0f)
    {
        point = pointA;
        return ClassifyIntersecting;
    }
    if (m == 0.0f)
    {
        point = pointB;
        return ClassifyIntersecting;
    }
    return ClassifyCollinearApart;
}

ClassifyResult LineSegment2D::IntersectLine(const Line2D& line, Vector2D& point) const
{
    const Vector2D d = GetDirection();
    const Vector2D offset = line.point.Subtract(pointA);
    const float c = CrossProduct(d, line.direction);
    if (IsWithinTolerance(c))
        return CrossProduct(d, offset) != 0.0f ? ClassifyParallel : ClassifyOverlapping;
    const float t = CrossProduct(offset, line.direction) / c;
    if (!IsUnitParameter(t))
        return ClassifyNoIntersection;
    point = PointAt(pointA, d, t);
    return ClassifyIntersecting;
}

ClassifyResult LineSegment2D::IntersectCircle(const Circle2D& circle, Vector2D points[2]) const
{
    const Vector2D d = GetDirection();
    const CircleQuadratic q(pointA, d, circle.center, circle.radius);
    if (q.discriminant < 0.0f)
        return ClassifyNoIntersection;
    if (q.discriminant == 0.0f)
    {
        const float t = q.TangentParameter();
        if (!IsUnitParameter(t))
            return ClassifyNoIntersection;
        points[0] = PointAt(pointA, d, t);
        return ClassifyTangent;
    }
    const float t1 = q.LowParameter();
    const float t2 = q.HighParameter();
    // Example: for the unit circle at the origin and the segment (0,0)-(2,0), the crossings lie at
    // t = -0.5 and 0.5, so only (1,0) is written, as one point. A segment lying wholly inside the
    // circle has both crossings outside its range and returns 1.
    if (IsUnitParameter(t1))
    {
        points[0] = PointAt(pointA, d, t1);
        if (!IsUnitParameter(t2))
            return ClassifyOnePoint;
        points[1] = PointAt(pointA, d, t2);
        return ClassifyTwoPoints;
    }
    if (!IsUnitParameter(t2))
        return ClassifyNoIntersection;
    points[0] = PointAt(pointA, d, t2);
    return ClassifyOnePoint;
}

bool LineSegment2D::TangentToCircle(const Circle2D& circle, Vector2D& point) const
{
    const Vector2D d = GetDirection();
    const CircleQuadratic q(pointA, d, circle.center, circle.radius);
    if (!IsWithinTolerance(q.discriminant))
        return false;
    const float t = q.TangentParameter();
    if (!IsUnitParameter(t))
        return false;
    point = PointAt(pointA, d, t);
    return true;
}

bool LineSegment2D::IsPerpendicular(const LineSegment2D& other) const
{
    return IsWithinTolerance(DotProduct(GetDirection(), other.GetDirection()));
}

bool LineSegment2D::IsParallel(const LineSegment2D& other) const
{
    return IsWithinTolerance(CrossProduct(GetDirection(), other.GetDirection()));
}

bool LineSegment2D::IsAligned(const LineSegment2D& other) const
{
    return IsParallel(other) && CrossProduct(GetDirection(), other.pointA.Subtract(pointA)) == 0.0f;
}

float LineSegment2D::AngleTo(const LineSegment2D& other) const
{
    Vector2D first = GetDirection();
    Vector2D second = other.GetDirection();
    first.Normalize();
    second.Normalize();
    return Detail::AngleBetween(first, second);
}

void LineSegment2D::Write(Core::File& file) const
{
    pointA.Write(file);
    pointB.Write(file);
}

void LineSegment2D::Read(Core::File& file)
{
    Vector2D a = pointA;
    Vector2D b = pointB;
    a.Read(file);
    b.Read(file);
    // Both points are read before the single failure check, so a short read of either one leaves
    // both old points in place.
    if (file.HasFailed())
        return;
    pointA = a;
    pointB = b;
}

} // namespace Math
