#pragma once
// Circle given by centre and radius.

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
class LineSegment2D;

class Circle2D final
{
public:
    Circle2D() : center(), radius(1.0f) {}
    Circle2D(const Vector2D& center_, float radius_) : center(center_), radius(radius_) {}
    Circle2D(const Circle2D&) = default;
    Circle2D& operator=(const Circle2D&) = default;

    virtual LuaScript* GetScript();
    // Pushes a userdata holding this pointer with the "Circle2D" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // 26 other inside this, 3 this inside other, 19 identical, 27 touching inside (points[0]),
    // 2 apart, 28 touching outside (points[0]), 15 two crossing points.
    ClassifyResult IntersectCircle(const Circle2D& other, Vector2D points[2]) const;
    // The segment's circle test against this circle.
    ClassifyResult IntersectLineSegment(const LineSegment2D& segment, Vector2D points[2]) const;

    // Centre x, centre y, radius as 4-byte floats. Read keeps the old value when the file runs short.
    void Write(Core::File& file) const;
    void Read(Core::File& file);

    Vector2D center;
    float radius;
};

} // namespace Math
