/*
 * Intersects a circle with another circle by plane geometry, hands line-segment intersection to
 * the segment, and writes and reads the centre followed by a four-byte radius.
 */
#include "math/Math_Circle2D.h"

#include "core/Core_File.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_ShapeSupport.h"

namespace Math
{

LuaScript* Circle2D::GetScript()
{
    return nullptr;
}

// Returns 1, the number of values left on the Lua stack.
int Circle2D::PushToScript(lua_State* state)
{
    Detail::PushUnfollowedShapeToScript(state, this, "Circle2D");
    return 1;
}

ClassifyResult Circle2D::IntersectCircle(const Circle2D& other, Vector2D points[2]) const
{
    const float r1 = radius;
    const float r2 = other.radius;
    const Vector2D between = other.center.Subtract(center);
    const float distance = between.Length();
    // The containment tests are strict: a radius 2 circle at distance 3 inside a radius 5 circle
    // gives 2 + 3 = 5, not below 5, and falls through to the inner tangency test, where 9 equals
    // (5 - 2) squared.
    if (r2 + distance < r1)
        return ClassifyOtherInside;
    if (distance + r1 < r2)
        return ClassifyInside;
    // A zero distance with unequal radii has already returned above, so the division below never
    // sees zero.
    if (center == other.center && r1 == r2)
        return ClassifyOverlapping;

    const float distanceSquared = distance * distance;
    // Distance from this centre to the chord (or the touching point) along the centre line.
    const float along = (distanceSquared + r1 * r1 - r2 * r2) / (2.0f * distance);
    Vector2D unit = between;
    unit.Normalize();

    const float inner = (r1 - r2) * (r1 - r2);
    // Tangency is found only on exact float equality.
    if (distanceSquared == inner)
    {
        points[0] = center.Add(unit * along);
        return ClassifyTouchInside;
    }
    const float outer = (r1 + r2) * (r1 + r2);
    if (distanceSquared > outer)
        return ClassifyApart;
    if (distanceSquared == outer)
    {
        points[0] = center.Add(unit * along);
        return ClassifyTouchOutside;
    }

    // Rounding next to a tangency can push the square slightly negative.
    const float heightSquared = r1 * r1 - along * along;
    const float height = heightSquared > 0.0f ? Sqrt(heightSquared) : 0.0f;
    Vector2D normal(-between.y, between.x);
    normal.Normalize();
    const Vector2D middle = center.Add(unit * along);
    points[0] = middle.Add(normal * height);
    points[1] = middle.Subtract(normal * height);
    return ClassifyTwoPoints;
}

ClassifyResult Circle2D::IntersectLineSegment(const LineSegment2D& segment, Vector2D points[2]) const
{
    return segment.IntersectCircle(*this, points);
}

void Circle2D::Write(Core::File& file) const
{
    center.Write(file);
    file.Write(&radius, 4);
}

void Circle2D::Read(Core::File& file)
{
    // Reading into copies leaves the circle unchanged if the file fails part way.
    Vector2D readCenter = center;
    float readRadius = radius;
    readCenter.Read(file);
    file.Read(&readRadius, 4);
    if (file.HasFailed())
        return;
    center = readCenter;
    radius = readRadius;
}

} // namespace Math
