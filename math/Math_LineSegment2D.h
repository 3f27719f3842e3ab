#pragma once
// Line segment from point A to point B; its direction is B - A.

#include "math/Math_ClassifyResult.h"
#include "math/Math_Vector2D.h"

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Math
{
class Circle2D;
class Line2D;
class Ray2D;

// The classification tests answer a ClassifyResult code; outputs the code does not name are
// left untouched.
class LineSegment2D final
{
public:
    LineSegment2D() = default;
    LineSegment2D(const Vector2D& a, const Vector2D& b) : pointA(a), pointB(b) {}
    LineSegment2D(const LineSegment2D&) = default;
    LineSegment2D& operator=(const LineSegment2D&) = default;

    // Shapes carry no script.
    virtual LuaScript* GetScript();
    // Pushes a userdata holding this pointer with the "LineSegment2D" metatable; one result.
    virtual int PushToScript(lua_State* state);

    Vector2D GetDirection() const { return pointB.Subtract(pointA); }

    // 0 crossing (point), 1, 19 collinear overlap (overlap), 20 parallel apart, 21 collinear apart.
    // Nearly parallel segments count as one line while the cross product of this direction and
    // the offset to the other's start stays within 1.
    ClassifyResult IntersectLineSegment(const LineSegment2D& other, Vector2D& point,
                                        LineSegment2D& overlap) const;
    // The same classification without outputs; here only an exactly zero offset product is one line.
    static ClassifyResult TestLineSegment(const LineSegment2D& segment, const LineSegment2D& other);
    ClassifyResult TestLineSegment(const LineSegment2D& other) const { return TestLineSegment(*this, other); }
    // 0 crossing or touching at an end (point), 1, 19 collinear overlap (overlap), 20, 21.
    ClassifyResult IntersectRay(const Ray2D& ray, Vector2D& point, LineSegment2D& overlap) const;
    // 0 crossing (point), 1, 19 on the line, 20 parallel apart.
    ClassifyResult IntersectLine(const Line2D& line, Vector2D& point) const;
    // 1, 13 tangent (points[0]), 14 one point (points[0]), 15 two points.
    ClassifyResult IntersectCircle(const Circle2D& circle, Vector2D points[2]) const;
    // Touching within the tolerance of the discriminant, at a point of the segment.
    bool TangentToCircle(const Circle2D& circle, Vector2D& point) const;

    bool IsPerpendicular(const LineSegment2D& other) const;
    bool IsParallel(const LineSegment2D& other) const;
    // Parallel and on one line.
    bool IsAligned(const LineSegment2D& other) const;
    // Radians between the two directions; 0 when either direction is zero.
    float AngleTo(const LineSegment2D& other) const;

    // A x, A y, B x, B y as 4-byte floats. Read keeps the old value when the file runs short.
    void Write(Core::File& file) const;
    void Read(Core::File& file);

    Vector2D pointA;
    Vector2D pointB;
};

} // namespace Math
